#pragma once

#include "platform/report.h"

// Prints the report in a full new run (count, lay out, paint) on the program's
// shared printer; a printer that cannot be opened is said in an error box and
// answers false.
bool PrintOnSharedPrinter(platform::Report& report);
