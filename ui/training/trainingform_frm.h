#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "core/data/users.h"
#include "core/training/gridcellrules.h"
#include "ui/main/basemdi_frm.h"
#include "ui/training/trainingrights.h"

class Member;
class PersonVisit;
class QAction;
class QelTrProgram;
class QGroupBox;
class QMenu;
class QSplitter;
class QTabBar;
class QTabWidget;
class QWidget;
class TMachPictForm;
class TTrProgramValidationErrorForm;
class TrainingCardPage;
class TrainingEditorRoads;
class TrainingProgramHeader;
class Training_Exercise;
class TrainingGrid;
class TrSpecification;

namespace DBNodesInfo {
struct PersonNodeInfo;
}

// The training editor of one person: the member's named training programs, composed
// exercise by exercise in the exercise grid and set by set in the sets grid, and the member card.
// One editor exists per person; it keeps the person's ID and finds the person's tree node by it
// whenever it needs it. Who may change what is decided once, when the pages are filled.
class TTrainingForm : public TBaseMDIForm {
  Q_OBJECT
public:
  // `node` is read for the call only (the person's ID and flags); `personText` is the text of the
  // person's tree node.
  TTrainingForm(QWidget* owner, const DBNodesInfo::PersonNodeInfo& node, const QString& personText);
  ~TTrainingForm() override;

  void ExecuteMDIAction(int bit) override;

  const QString& PersonID() const { return personID_; }
  bool ViewMode() const { return viewMode_; }
  // View mode as the user logged in now has it over the member as opened: an action's enabled
  // state may be an earlier user's.
  bool ViewModeNow() const;
  // The rights of the user logged in now over the member as the editor opened it.
  TrainingEditorRights RightsNow() const;
  const TrainingEditorRights& Rights() const { return rights_; }
  TrSpecification& Specification() const { return *specification_; }
  QelTrProgram* CurrentProgram() const { return currentProgram_; }
  Training_Exercise* CurrentExercise() const { return currentExercise_; }
  // The exercise of a data row of the exercise grid (row 0 is the first exercise), or nullptr.
  Training_Exercise* RowExercise(int row) const;
  bool HasCard() const { return hasCard_; }
  bool HasTrPrograms() const { return hasTrPrograms_; }

  // The pages from the member's data, then the rights of the logged-in user.
  void RefreshPages();
  void FillPersonInfo();
  void FillProgramPage();
  void FillExercisesGrid();
  void FillSetsGrid();
  void ApplyUserRights();

  // Program commands.
  void AddNewTrProgram();
  void DeleteTrProgram();
  void RenameTrProgram();
  void CopyTrProgram();
  void PasteTrProgram();
  void TrainingProgramTabControlChange();
  void RefreshProgramTab();

  // Exercise commands.
  void DeleteExercise();
  bool FillInsertExerciseMenu();
  void InsertExercise(int row, int index);
  // Moves the exercise row `from` to `to` (data rows, from 0), as dragging it by its name does.
  void MoveExerciseRow(int from, int to);
  // The row order becomes the program's order: order index 0, 1, 2 ... in row order.
  void ApplyExerciseOrder();
  void ShowAdditionalInfo(bool shown);

  // Saves the current program (validated first; with `ask` after a question); true when saved.
  bool SaveProgram(bool ask);
  bool ValidateProgram();
  // The steps of the actions that leave the window (save, validate, write to card, print, export).
  TrainingEditorRoads& Roads() const { return *roads_; }

  // Controls named as the window has always named them.
  QTabWidget* MainPageControl;
  QWidget* CurrentTrainingTabSheet;
  QWidget* CardTabSheet;
  TrainingCardPage* CardPage;
  QTabBar* TrainingProgramTabControl;
  QWidget* TrProgramPanel;
  TrainingProgramHeader* TrProgramInfoPanel;
  QSplitter* TrProgramSplitter;
  TrainingGrid* ExercisesStringGrid;
  TrainingGrid* SetsStringGrid;
  QMenu* ExercisesPopupMenu;
  QMenu* TrProgramPopupMenu;
  QMenu* InsertExerciseItem;
  QAction* DeleteExerciseItem;
  QAction* DeleteTrProgram_Item;
  QAction* DeleteTrProgram_Item_1;
  QAction* PasteTrainingProgram_Item;
  QAction* PasteTrainingProgram_Item_1;
  QAction* ShowAdditionalInfo_Item;
  QAction* ShowAdditionalInfo_Item_1;
  TMachPictForm* MachPictForm;
  TTrProgramValidationErrorForm* TrProgramValidationErrorForm;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Activated() override;

private:
  void BuildWindow();
  QMenu* BuildProgramMenu(QMenu* menu);
  void LoadSupervisors();
  void OpenLastVisit();
  // Switches an action, never one the user's rights keep off.
  void SwitchAction(int bit, bool on);
  void SwitchProgramActions(bool on);
  void SwitchClipboardActions();
  void ExercisesGridEnter();
  void ExercisesGridExit();
  void SelectExerciseRow(int row);
  void MarkRowCurrent();
  CellEdit EditExerciseCell(int row, int column, const QString& text);
  CellEdit EditSetCell(int row, int column, const QString& text);
  void CellTextEdited();
  void ProgramModified();
  void ShowRefusal(const QString& message);
  bool ExercisesGridMouse(QEvent* event);
  void PopupExercisesMenu(const QPoint& globalPos);
  void PopupProgramMenu(const QPoint& globalPos);
  int ProgramTabIndex(const QelTrProgram* program) const;
  QelTrProgram* TabProgram(int index) const;
  void PaintProgramTabs();
  void SetTreeFlags();
  void BuildRoads();
  void CardSaved();
  void ProgramSaved();
  int DataRows() const;
  // A width (or height) of the design in pixels of the window's font.
  int DesignWidth(int pixels) const;
  std::vector<int> SetColumnWidths(const std::vector<int>& designWidths, const QStringList& headers);
  void MeasureSetColumns();

  QString personText_;
  QString personID_;
  bool hasCard_ = false;
  bool hasTrPrograms_ = false;
  std::unique_ptr<Member> member_;
  std::unique_ptr<TrSpecification> specification_;
  QelTrProgram* currentProgram_ = nullptr;
  Training_Exercise* currentExercise_ = nullptr;
  std::vector<int> strengthSetWidths_, bikeSetWidths_;
  std::vector<User> supervisors_;
  std::unique_ptr<PersonVisit> lastVisit_;
  std::unique_ptr<TrainingEditorRoads> roads_;
  TrainingEditorRights rights_;
  bool viewMode_ = false;
  QString openedSupervisorID_; // the card's supervisor when the rights were last applied
  bool shown_ = false;
  // The client the window asks for when it first shows: its design size or what its pages prefer.
  QSize openingClient_;
  bool fillingTabs_ = false;
  int dragRow_ = -1;
};
