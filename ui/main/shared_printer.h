#pragma once

class QPrinter;

// The one process-wide printer: Print Setup changes it and every report prints on it.
QPrinter& SharedPrinter();
