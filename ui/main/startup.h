#pragma once

#include <functional>

#include "core/card/cardcontrol.h"

class TMainForm;

// How the program runs; the program uses the defaults, tests give their own.
struct StartupOptions {
  // Runs the message loop once the main window is shown and returns its result; empty:
  // QApplication::exec.
  std::function<int()> runLoop;
  // How the card control is built (the system's PC/SC service when empty).
  CardControlOptions card;
  // Called after the long-lived windows and the data module exist, before the loop runs
  // (tests look at them here); the program gives none.
  std::function<void()> beforeLoop;
};

// The start-up routine of plintor, inside a running QApplication: splash, title, the main
// window, the data module and its database, the long-lived windows, the settings, then the
// message loop; afterwards the shutdown in its order (the card control with its reader thread
// and observers, then the windows, then the data module). A start-up failure shows its box and
// returns before any main window is shown. Returns the program's exit code.
int RunPlintor(const StartupOptions& options = {});

// Makes the long-lived windows of the libraries above this one (the training program's validation
// dialog), right after the run's own; they belong to the main window and go with it.
using RunWindowsMaker = std::function<void(TMainForm& mainWindow)>;
void SetRunWindowsMaker(RunWindowsMaker maker);

// The title of the program and of every message box.
QString ApplicationTitle();
