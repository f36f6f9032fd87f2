#include "ui/training/trainingrights.h"

#include "ui/main/mdiactions.h"

namespace {

// Every action the editor knows: its own mask and the ones it switches as focus moves.
constexpr int EditActions = TrainingFormActionMask | MDIDelete | MDIAddTrProgram | MDIDeleteTrProgram |
                            MDIRenameTrProgram | MDISaveTrProgram | MDIInsertExerciseMenu;
// What is left of them in view mode: nothing that stores, writes a card or changes a program.
constexpr int ViewActions = MDIPrint | MDIExport | MDIPrintPreview | MDICopyTrProgram;

} // namespace

QString TrainingEditorRights::CaptionSuffix() const {
  return viewMode ? QStringLiteral(" (view mode)") : QString();
}

TrainingEditorRights TrainingEditorRightsFor(std::optional<AccessLevel> logged, CardSupervisor card) {
  TrainingEditorRights rights;
  const AccessLevel level = logged.value_or(AccessLevel::Client);
  if (level == AccessLevel::Administrator) {
    rights.supervisorComboEnabled = true;
    rights.cardPageEnabled = true;
  } else if (level == AccessLevel::Supervisor &&
             (card == CardSupervisor::NoCard || card == CardSupervisor::None)) {
    rights.supervisorComboEnabled = true;
    rights.cardPageEnabled = true;
  } else if (level == AccessLevel::Supervisor && card == CardSupervisor::Self) {
    rights.cardPageEnabled = true;
  } else {
    rights.viewMode = true;
    rights.writeCardInViewMode = level == AccessLevel::Supervisor && card == CardSupervisor::Other;
  }
  rights.allowedActions =
      rights.viewMode ? ViewActions | (rights.writeCardInViewMode ? MDIWriteToCard : 0) : EditActions;
  return rights;
}

CardSupervisor CardSupervisorOf(bool hasCard, const QString& cardSupervisorID, const QString& loggedID) {
  if (!hasCard)
    return CardSupervisor::NoCard;
  if (cardSupervisorID.isEmpty())
    return CardSupervisor::None;
  return cardSupervisorID == loggedID ? CardSupervisor::Self : CardSupervisor::Other;
}
