#pragma once

class TMainForm;
class CardControl;
class PersonVisit;

#include <memory>

// Registers the card observers of the visit side with the main window: when it is first shown,
// the card animation, the visit logger (with the day's visits, the comments dialog and the
// active-visits window) and the exercise store that opens the results window join the card
// control. Called once by the program before its main window exists.
void InstallVisitObservers();

// What InstallVisitObservers has the main window do: adds the card animation, the window's own
// card-state observer, the visit logger and the exercise store to `control`, in that order.
void AddVisitObservers(TMainForm& window, CardControl& control);

// Opens the results window of a card read in the main window, at top 0 and left 50, and prints the
// visit report at once when the setting "AutomaticPrint" is on (after the window is filled).
void OpenCardVisitWindow(TMainForm& window, std::unique_ptr<PersonVisit> visit);
