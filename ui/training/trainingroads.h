#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "core/data/users.h"

class CardOperationControl;
class Member;
class QWidget;
class QelTrProgram;
class TTrProgramValidationErrorForm;
class TrSpecification;
class TrainingCardPage;
class TrainingProgramHeader;

// The steps that the training editor's actions chain. Each answers whether the road goes on.
class TrainingRoadSteps {
public:
  virtual ~TrainingRoadSteps() = default;
  // Whether the shown program and the member can go onto a card at all, asked before anything is
  // stored, so a refused write changes nothing; a refusal is said. In view mode the shown program
  // must also be the member's current program as stored, since nothing may be stored from there.
  virtual bool CheckCardWrite(bool viewMode) = 0;
  virtual bool SaveMemberCard() = 0;
  virtual bool ValidateProgram() = 0;
  virtual bool SaveProgram(bool ask) = 0;
  // Makes the shown program the member's current one (the one that goes onto the card).
  virtual bool SetCurrentProgram() = 0;
  // Fills the card image and requests the card write.
  virtual bool WriteToCard() = 0;
  virtual bool PrintProgram(bool preview) = 0;
  virtual bool ExportProgram() = 0;
};

// Runs the road of the editor action `actionTag` (print, export, write to card, save to the
// database, preview, save program), stopping at the first step that answers false; saving to the
// database saves the program whatever the card's save gave. A card write is checked before
// anything is stored. In view mode nothing is saved: print, preview and export take what is shown,
// a card write puts the member's stored current program onto the card as it is, and the saving
// actions do nothing. The caller decides whether the user may write a card in view mode. True
// when the road ran to its end.
bool RunTrainingRoad(int actionTag, TrainingRoadSteps& steps, bool viewMode = false);

// Validates the program; with problems, fills and shows the validation dialog. True when there
// was no problem, or when only warnings were found and the dialog was closed with OK.
bool ValidateProgramWithDialog(const QelTrProgram& program, TTrProgramValidationErrorForm& dialog);

// What the editor does to a program right before it is stored (its exercise order, its header).
using BeforeProgramSave = std::function<void(QelTrProgram&)>;

// Validates the program (a refused validation says that nothing was saved), asks when `ask`,
// lets `beforeSave` bring the program up to date and stores it. True when it was stored.
bool SaveTrainingProgram(TrSpecification& training, QelTrProgram& program, bool ask,
                         TTrProgramValidationErrorForm& dialog, const BeforeProgramSave& beforeSave);

// Reads the card page into the member, stores the card (a new card gets its card ID and issue
// date) and shows the stored card. False when the card could not be stored.
bool SaveMemberCardFromPage(TrainingCardPage& page, Member& member, const std::vector<User>& supervisors);

// What became of a card write.
enum class CardWriteResult {
  Requested,          // header and program are in the card image; the write is requested
  HeaderNotFilled,    // the card is not stored or the person cannot be read: nothing requested
  TooManyRecords,     // the program has more exercises with sets than a card holds
  ExercisesNotFilled, // an exercise could not be put into the image: nothing requested
  NotCurrentProgram,  // view mode: the shown program is not the member's stored current program
};

// The program records a write would put on the card: the active exercises with sets.
int CardRecordCount(const QelTrProgram& program);

// What WriteProgramToCard would answer, found without touching the card image or the database:
// the program's records fit a card and each can be written, and the member's person can be read
// (the card itself is stored by the road before the write).
CardWriteResult CheckProgramForCard(Member& member, const QelTrProgram& program);

// Fills the card image with the member's header and the program's exercises and requests the
// write, holding the card lock from the first byte filled to the request, so the reader never
// writes a half-filled image or another member's header. The write is requested only when both
// fills succeeded.
CardWriteResult WriteProgramToCard(Member& member, const QelTrProgram& program,
                                   CardOperationControl& control);

// The message for a write that was not requested (empty for Requested).
QString CardWriteMessage(CardWriteResult result, const QelTrProgram& program);

// Chooses the file of an export; empty when the user gave up.
using ExportFileChooser = std::function<QString(QWidget* owner)>;
// The save dialog "Save Export Data As" for tab-separated text files (.txt added when missing).
QString ChooseExportFile(QWidget* owner);
// Writes the program as tab-separated text to the chosen file; a failed write is said in an error
// box. False when nothing was chosen or the write failed.
bool ExportProgramToFile(const QelTrProgram& program, QWidget* owner,
                         const ExportFileChooser& chooser = ChooseExportFile);

// Prints (or previews) the training information of the member's program of that name.
bool PrintTrainingProgram(TrSpecification& training, const QString& programName, bool preview,
                          QWidget* owner);

// The steps as the training editor runs them, built from the pieces above. The editor hands in
// its parts and the hooks for what belongs to the window (the exercise order, the tree flags, the
// tabs).
class TrainingEditorRoads : public TrainingRoadSteps {
public:
  TrainingEditorRoads(Member& member, TrSpecification& training, TrainingCardPage& cardPage,
                      TrainingProgramHeader& header, TTrProgramValidationErrorForm& dialog);

  bool CheckCardWrite(bool viewMode) override;
  bool SaveMemberCard() override;
  bool ValidateProgram() override;
  bool SaveProgram(bool ask) override;
  bool SetCurrentProgram() override;
  bool WriteToCard() override;
  bool PrintProgram(bool preview) override;
  bool ExportProgram() override;

  // The program the editor shows (the member's current program when unset).
  std::function<QelTrProgram*()> shownProgram;
  // The card control that takes the write request (CardControl::Instance when unset).
  std::function<CardOperationControl&()> cardControl;
  ExportFileChooser chooseExportFile = ChooseExportFile;
  std::vector<User> supervisors;
  QWidget* owner = nullptr;
  // The editor's share of a program save, before it is stored (after this the header is read).
  std::function<void(QelTrProgram&)> applyExerciseOrder;
  // Told after the card was stored, after a program was stored and after the current program moved.
  std::function<void()> cardSaved;
  std::function<void(QelTrProgram&)> programSaved;
  std::function<void()> currentProgramChanged;
  // The result of the last card write.
  CardWriteResult lastCardWrite = CardWriteResult::Requested;

private:
  QelTrProgram* Shown() const;

  Member& member_;
  TrSpecification& training_;
  TrainingCardPage& cardPage_;
  TrainingProgramHeader& header_;
  TTrProgramValidationErrorForm& dialog_;
};
