#pragma once

#include <QString>

#include <exception>
#include <utility>

// The program's one exception boundary. Every handler that can reach the data layer runs
// inside Guarded: an exception never unwinds through a Qt frame; it is shown in an error box,
// then the program ends.

// The text an exception shows.
QString ExceptionText(std::exception_ptr error);

// Shows the exception and asks the program to end.
void OnApplicationException(std::exception_ptr error);

// Asks the program to end: a running message loop leaves; a loop that has not started yet
// does not start (the start-up routine asks TerminationRequested before it runs one).
void RequestTermination();
bool TerminationRequested();
// For a new run of the start-up routine in the same process (tests).
void ResetTermination();

template <class Handler> void Guarded(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    OnApplicationException(std::current_exception());
  }
}
