#pragma once

#include "platform/report.h"

// Prints the report in a full new run (count, lay out, paint) on the program's
// shared printer. When no printer or file is set up yet, the print dialog asks
// where to print first (Cancel prints nothing and answers false). A file that is
// already there is replaced only after the user says Yes; No offers the print
// dialog for another place. A printer that
// cannot be opened is said in an error box and answers false; the shared printer
// stays usable for the next print and for Print Setup.
bool PrintOnSharedPrinter(platform::Report& report);
