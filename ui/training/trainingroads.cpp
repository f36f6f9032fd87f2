/*
 * Carries out the training editor's save, card, print and export actions. RunTrainingRoad picks
 * the steps for an action and runs them in order, and TrainingEditorRoads supplies steps of those
 * names for the program on screen. Those steps pass the work to the free functions here and call
 * the owner's callbacks after a successful save or change of current program. Writing to the card
 * only fills the card image and requests the operation, so success there means that the request
 * was made. lastCardWrite keeps the latest outcome of a card check or write.
 */
#include "ui/training/trainingroads.h"

#include <QFileDialog>

#include <array>
#include <cstdint>
#include <memory>

#include "core/card/cardcontrol.h"
#include "core/card/cardimage.h"
#include "core/config/strtable.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"
#include "core/training/trprogramexport.h"
#include "platform/messagebox.h"
#include "ui/main/mdiactions.h"
#include "ui/reports/modalrunner.h"
#include "ui/reports/qelreportpreview_frm.h"
#include "ui/reports/reportprint.h"
#include "ui/training/trainingcardpage.h"
#include "ui/training/traininginfo_qrt.h"
#include "ui/training/trainingprogramheader.h"
#include "ui/training/trprogramvalidationerror_frm.h"

namespace {

platform::MsgButton ShowBox(const QString& caption, const QString& text, platform::MsgIcon icon, int buttons,
                            platform::MsgButton defaultButton) {
  platform::MessageRequest request;
  request.caption = caption;
  request.text = text;
  request.icon = icon;
  request.buttons = buttons;
  request.defaultButton = defaultButton;
  return platform::messageBoxes().show(request);
}

} // namespace

// Returns true only when the steps the action requires have succeeded. The && chains stop at the
// first step that fails, but what earlier steps have stored stays stored.
bool RunTrainingRoad(int actionTag, TrainingRoadSteps& steps, bool viewMode) {
  // What is shown goes out as it is in view mode: nothing may be stored from there.
  const auto saveForOutput = [&] { return viewMode || (steps.SaveMemberCard() && steps.SaveProgram(false)); };
  switch (actionTag) {
  case MDIWriteToCard:
    if (viewMode)
      return steps.CheckCardWrite(true) && steps.WriteToCard();
    // The check comes first so that a program the card cannot take is refused before anything is
    // saved. The program is saved before it is made current, and the card is written last, from
    // the saved state.
    return steps.CheckCardWrite(false) && steps.SaveMemberCard() && steps.SaveProgram(false) &&
           steps.SetCurrentProgram() && steps.WriteToCard();
  case MDISaveToDB: {
    if (viewMode)
      return false;
    // Both saves run before the results are joined, so a card that fails to save does not keep the
    // program from being saved. The action still counts as failed if either one fails.
    const bool cardSaved = steps.SaveMemberCard();
    const bool programSaved = steps.SaveProgram(true);
    return cardSaved && programSaved;
  }
  case MDISaveTrProgram:
    return !viewMode && steps.SaveProgram(true);
  case MDIPrint:
    return saveForOutput() && steps.PrintProgram(false);
  case MDIPrintPreview:
    return saveForOutput() && steps.PrintProgram(true);
  case MDIExport:
    return saveForOutput() && steps.ExportProgram();
  default:
    return false;
  }
}

bool ValidateProgramWithDialog(const QelTrProgram& program, TTrProgramValidationErrorForm& dialog) {
  ValidationLines lines;
  // Validate can return true and still leave lines behind; then the dialog is shown as well, and
  // its result decides whether the save may go on.
  if (program.Validate(lines) && lines.isEmpty())
    return true;
  dialog.Fill(program.Data().Name, lines);
  const int result = RunModal(dialog);
  return dialog.SaveAllowed(result);
}

// The order is validation, question, beforeSave, store. As beforeSave comes after both refusals, a
// declined save leaves the program without the values still waiting in the form. Validation
// therefore sees the program as it was before beforeSave changed it.
bool SaveTrainingProgram(TrSpecification& training, QelTrProgram& program, bool ask,
                         TTrProgramValidationErrorForm& dialog, const BeforeProgramSave& beforeSave) {
  if (!ValidateProgramWithDialog(program, dialog)) {
    ShowBox(LoadStr(10057), LoadStr(10197), platform::MsgIcon::Information, platform::MbOk, platform::MbOk);
    return false;
  }
  if (ask && ShowBox(LoadStr(10060), LoadStr(10061), platform::MsgIcon::Question,
                     platform::MbYes | platform::MbNo, platform::MbYes) != platform::MbYes)
    return false;
  if (beforeSave)
    beforeSave(program);
  // Only the name is handed over, not the object, so program has to be the one that training holds
  // under that name.
  return training.SaveProgram(program.Data().Name);
}

// The page is read into the member before saving. If the save fails, the member keeps the values
// read and the page is not refilled, so the entries stay on screen.
bool SaveMemberCardFromPage(TrainingCardPage& page, Member& member, const std::vector<User>& supervisors) {
  page.ReadCardPage(member);
  if (!member.SaveCard())
    return false;
  page.FillCardPage(member, supervisors, true);
  return true;
}

// Counts the exercises that take a record on the card. Of one active with 3 sets, one active with
// 0 sets and one inactive with 4 sets, only the first counts.
int CardRecordCount(const QelTrProgram& program) {
  int count = 0;
  for (const auto& exercise : program.Exercises()) {
    if (exercise->active && exercise->numberOfSets > 0)
      ++count;
  }
  return count;
}

// Tests a program without touching the card image. Requested means here that nothing stands in the
// way; no operation has been started.
CardWriteResult CheckProgramForCard(Member& member, const QelTrProgram& program) {
  if (CardRecordCount(program) > MaxProgramRecords)
    return CardWriteResult::TooManyRecords;
  for (const auto& exercise : program.Exercises()) {
    if (!exercise->active || exercise->numberOfSets <= 0)
      continue;
    // Each record is written into a throwaway buffer, which shows whether the exercise can be
    // converted. The exercises skipped are the same ones that CardRecordCount leaves out.
    std::array<std::uint8_t, CardProgramRecordSize> scratch{};
    if (!exercise->WriteCardRecord(scratch))
      return CardWriteResult::ExercisesNotFilled;
  }
  if (member.GetPersonInfo() == nullptr)
    return CardWriteResult::HeaderNotFilled;
  return CardWriteResult::Requested;
}

CardWriteResult WriteProgramToCard(Member& member, const QelTrProgram& program,
                                   CardOperationControl& control) {
  // Both refusals that could show a box are made before the lock is taken: a box runs the event
  // loop, and the card observers it would let run must not find the image half filled.
  if (CardRecordCount(program) > MaxProgramRecords)
    return CardWriteResult::TooManyRecords;
  if (!member.IsCardStored() || member.GetPersonInfo() == nullptr)
    return CardWriteResult::HeaderNotFilled;

  // From the first byte filled to the request: the reader thread cannot take the image between
  // them, so it writes this member's header and program or nothing.
  MutexLock lock(CardMutex);
  if (!member.WriteCardHeader())
    return CardWriteResult::HeaderNotFilled;
  if (!program.WriteCardExercises())
    return CardWriteResult::ExercisesNotFilled;
  // The request is the last step under the lock. Both failures above return before it, so a partly
  // filled image is not requested from here.
  control.SetOperation(CardOperation::WriteCard);
  return CardWriteResult::Requested;
}

// The text for the user, empty for Requested. The program is needed for its name and for the
// record count, which is worked out again.
QString CardWriteMessage(CardWriteResult result, const QelTrProgram& program) {
  switch (result) {
  case CardWriteResult::Requested:
    return {};
  case CardWriteResult::HeaderNotFilled:
    return QStringLiteral("The member card was not written: the member's card or personal data could not be "
                          "read.");
  case CardWriteResult::TooManyRecords:
    return QStringLiteral("The training program '%1' has %2 exercises with sets, but a member card holds at "
                          "most %3.\nThe card was not written.")
        .arg(program.Data().Name)
        .arg(CardRecordCount(program))
        .arg(MaxProgramRecords);
  case CardWriteResult::NotCurrentProgram:
    return QStringLiteral("In view mode only the member's current training program, as it is stored, can be "
                          "written onto the member card; '%1' is not.\nThe card was not written.")
        .arg(program.Data().Name);
  case CardWriteResult::ExercisesNotFilled:
    return QStringLiteral(
               "The training program '%1' could not be put onto the member card.\nThe card was not "
               "written.")
        .arg(program.Data().Name);
  }
  // Reached only by a value outside the listed cases; the switch has no default.
  return {};
}

QString ChooseExportFile(QWidget* owner) {
  QFileDialog dialog(owner, QStringLiteral("Save Export Data As"));
  dialog.setObjectName(QStringLiteral("SaveExportDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Tab separated text files (*.txt)"));
  // A name typed without an ending gets this one: "plan" becomes "plan.txt".
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().constFirst();
}

bool ExportProgramToFile(const QelTrProgram& program, QWidget* owner, const ExportFileChooser& chooser) {
  // An empty chooser falls back to the file dialog. An empty path means that the choice was
  // cancelled, which returns false without a message, while a failed export shows its error.
  const QString path = chooser ? chooser(owner) : ChooseExportFile(owner);
  if (path.isEmpty())
    return false;
  QString error;
  if (!ExportTabSeparatedProgram(program.Exercises(), path, error)) {
    platform::ShowError(
        QStringLiteral("The training program could not be exported to \"%1\":\n%2").arg(path, error));
    return false;
  }
  return true;
}

bool PrintTrainingProgram(TrSpecification& training, const QString& programName, bool preview,
                          QWidget* owner) {
  // The constructor throws std::invalid_argument when training has no program of that name. When
  // printing directly, the report is freed on return.
  auto report = std::make_unique<TPersonTrSpecQuickReport>(training, programName);
  report->CountPages();
  if (preview) {
    // The preview window owns the report and frees it when it closes.
    return TFQelReportPreviewForm::ShowPreview(owner, std::move(report)) != nullptr;
  }
  return PrintOnSharedPrinter(*report);
}

// --- TrainingEditorRoads ---

TrainingEditorRoads::TrainingEditorRoads(Member& member, TrSpecification& training,
                                         TrainingCardPage& cardPage, TrainingProgramHeader& header,
                                         TTrProgramValidationErrorForm& dialog)
    : member_(member), training_(training), cardPage_(cardPage), header_(header), dialog_(dialog) {}

// The callback, when set, has the last word: a null from it means that no program is shown and
// does not fall back to the current one.
QelTrProgram* TrainingEditorRoads::Shown() const {
  return shownProgram ? shownProgram() : training_.CurrentProgram();
}

// With no program shown this returns false without a message and leaves lastCardWrite as it was.
// The later tests run only while the result is still Requested, so the first reason found is the
// one reported.
bool TrainingEditorRoads::CheckCardWrite(bool viewMode) {
  QelTrProgram* program = Shown();
  if (program == nullptr)
    return false;
  lastCardWrite = CheckProgramForCard(member_, *program);
  // From view mode nothing is stored: what goes onto the card is what the member trains by
  // already, the stored current program with the stored card.
  if (lastCardWrite == CardWriteResult::Requested && viewMode &&
      (program->State() != ProgramStored || program->Data().Name != training_.CurrentProgramName()))
    lastCardWrite = CardWriteResult::NotCurrentProgram;
  // Asked only in view mode, because in edit mode RunTrainingRoad saves the card after this check
  // and before the write.
  if (lastCardWrite == CardWriteResult::Requested && viewMode && !member_.IsCardStored())
    lastCardWrite = CardWriteResult::HeaderNotFilled;
  if (lastCardWrite != CardWriteResult::Requested) {
    platform::ShowError(CardWriteMessage(lastCardWrite, *program));
    return false;
  }
  return true;
}

bool TrainingEditorRoads::SaveMemberCard() {
  if (!SaveMemberCardFromPage(cardPage_, member_, supervisors))
    return false;
  if (cardSaved)
    cardSaved();
  return true;
}

bool TrainingEditorRoads::ValidateProgram() {
  QelTrProgram* program = Shown();
  return program != nullptr && ValidateProgramWithDialog(*program, dialog_);
}

bool TrainingEditorRoads::SaveProgram(bool ask) {
  QelTrProgram* program = Shown();
  if (program == nullptr)
    return false;
  // The lambda runs only once validation and the question are passed: first the exercise order,
  // then the header fields go into the program, so both are part of what is stored.
  const bool saved = SaveTrainingProgram(training_, *program, ask, dialog_, [this](QelTrProgram& toSave) {
    if (applyExerciseOrder)
      applyExerciseOrder(toSave);
    header_.ReadProgramHeader(toSave);
  });
  if (saved && programSaved)
    programSaved(*program);
  return saved;
}

bool TrainingEditorRoads::SetCurrentProgram() {
  QelTrProgram* program = Shown();
  // A missing program and a refused change end the same way, and the callback is told only of a
  // change that succeeded.
  if (program == nullptr || !training_.SetCurrentProgram(program->Data().Name))
    return false;
  if (currentProgramChanged)
    currentProgramChanged();
  return true;
}

bool TrainingEditorRoads::WriteToCard() {
  QelTrProgram* program = Shown();
  if (program == nullptr)
    return false;
  // Without a cardControl callback the shared CardControl instance takes the request.
  CardOperationControl& control = cardControl ? cardControl() : *CardControl::Instance();
  lastCardWrite = WriteProgramToCard(member_, *program, control);
  // WriteProgramToCard has returned and released the card lock by now, so the message box does not
  // hold up the card reader.
  if (lastCardWrite != CardWriteResult::Requested) {
    platform::ShowError(CardWriteMessage(lastCardWrite, *program));
    return false;
  }
  return true;
}

bool TrainingEditorRoads::PrintProgram(bool preview) {
  QelTrProgram* program = Shown();
  // The report looks the program up again by name in training_, so the shown program must be known
  // there under its name.
  return program != nullptr && PrintTrainingProgram(training_, program->Data().Name, preview, owner);
}

bool TrainingEditorRoads::ExportProgram() {
  QelTrProgram* program = Shown();
  return program != nullptr && ExportProgramToFile(*program, owner, chooseExportFile);
}
