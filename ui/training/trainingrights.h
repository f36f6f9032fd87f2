#pragma once

#include <QString>

#include <optional>

#include "core/data/users.h"

// Who the member card names as its supervisor, seen from the logged-in user.
enum class CardSupervisor {
  NoCard, // the person has no member card yet (so it names nobody)
  None,   // a card that names no supervisor
  Self,   // the card names the logged-in user
  Other,  // the card names someone else
};

// What the logged-in user may do in the training editor of one member.
struct TrainingEditorRights {
  bool viewMode = false;               // programs and card are only looked at
  bool supervisorComboEnabled = false; // the supervisor may be chosen on the card page
  bool cardPageEnabled = false;        // the card page can be edited
  bool writeCardInViewMode = false;    // view mode that still writes the stored program onto the card
  int allowedActions = 0;              // the main window's action bits the editor may switch on

  // The caption's suffix: " (view mode)" in view mode, else empty.
  QString CaptionSuffix() const;

  bool operator==(const TrainingEditorRights&) const = default;
};

// Only an administrator or a supervisor edits: nobody logged in (an empty optional) and a client
// always look at the member in view mode, whatever supervisor the card names. A supervisor edits
// the members whose card names him or nobody; only an administrator, or a supervisor taking an
// unsupervised member, chooses the card's supervisor. In view mode nothing can be stored:
// printing, previewing, exporting and copying a program stay, and a supervisor looking at another
// supervisor's member still writes the member's stored current program onto a card (the member
// trains by the plan his own supervisor made; nothing of it changes). Clients and nobody write no
// card.
TrainingEditorRights TrainingEditorRightsFor(std::optional<AccessLevel> logged, CardSupervisor card);

// Whose the card's supervisor ID is for the user of `loggedID` (an empty card supervisor is none).
CardSupervisor CardSupervisorOf(bool hasCard, const QString& cardSupervisorID, const QString& loggedID);
