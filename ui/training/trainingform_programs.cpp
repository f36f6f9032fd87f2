// The program tabs of the training editor and the commands on whole programs: add, rename, delete,
// copy and paste, and the program page that shows the selected program.
#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include "core/config/strtable.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"
#include "core/training/trprogramstorage.h"
#include "platform/bgrcolor.h"
#include "platform/messagebox.h"
#include "ui/main/mdiactions.h"
#include "ui/reports/modalrunner.h"
#include "ui/training/trainingform_frm.h"
#include "ui/training/traininggrid.h"
#include "ui/training/trainingprogramheader.h"

namespace {

// The name typed into the program name box; empty when it was cancelled.
QString AskProgramName(QWidget* parent, int caption, int prompt, const QString& value) {
  QInputDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ProgramNameInputBox"));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(LoadStr(caption));
  dialog.setLabelText(LoadStr(prompt));
  dialog.setTextValue(value);
  if (RunModal(dialog) != QDialog::Accepted)
    return QString();
  // An accepted box with no text also returns an empty string, so the callers treat it like a
  // cancel and change nothing.
  return dialog.textValue();
}

void ShowNameTaken(const QString& name) {
  platform::ShowInformation(name + QLatin1Char(' ') + LoadStr(10148));
}

} // namespace

// The tab data holds a plain pointer to the program, stored as void* by AddNewTrProgram, and the
// tab does not own it. Index -1, which an empty tab bar reports as current, gives nullptr.
QelTrProgram* TTrainingForm::TabProgram(int index) const {
  if (index < 0 || index >= TrainingProgramTabControl->count())
    return nullptr;
  return static_cast<QelTrProgram*>(TrainingProgramTabControl->tabData(index).value<void*>());
}

// Compares pointers, not names or captions, so the tab is still found after a rename.
int TTrainingForm::ProgramTabIndex(const QelTrProgram* program) const {
  for (int tab = 0; tab < TrainingProgramTabControl->count(); ++tab) {
    if (TabProgram(tab) == program)
      return tab;
  }
  return -1;
}

void TTrainingForm::PaintProgramTabs() {
  // The program on the card is green.
  const QColor green = platform::fromBgr(0x008000);
  for (int tab = 0; tab < TrainingProgramTabControl->count(); ++tab) {
    const QelTrProgram* program = TabProgram(tab);
    // The match is by name, so the colours must be worked out again after a program is renamed.
    const bool onCard = program != nullptr && program->Data().Name == specification_->CurrentProgramName();
    TrainingProgramTabControl->setTabTextColor(tab, onCard ? green : QColor(Qt::black));
  }
}

// Brings the page in line with the selected tab. currentProgram_ must be set first, because
// FillProgramPage reads it; with no tabs left it becomes nullptr.
void TTrainingForm::TrainingProgramTabControlChange() {
  currentProgram_ = TabProgram(TrainingProgramTabControl->currentIndex());
  FillProgramPage();
  SwitchProgramActions(true);
  ExercisesStringGrid->setFocus(Qt::OtherFocusReason);
}

void TTrainingForm::FillProgramPage() {
  MainPageControl->setTabText(MainPageControl->indexOf(CurrentTrainingTabSheet),
                              LoadStr(hasTrPrograms_ ? 10057 : 10058));
  if (currentProgram_ != nullptr)
    TrProgramInfoPanel->FillProgramHeader(*currentProgram_);
  // Open editors belong to rows that are about to be replaced. They are closed without a commit,
  // so half-typed text cannot land in the program shown next.
  ExercisesStringGrid->DropEditor();
  SetsStringGrid->DropEditor();
  FillExercisesGrid();
  SwitchClipboardActions();
  PaintProgramTabs();
  if (ExercisesStringGrid->rowCount() > 0) {
    ExercisesStringGrid->setCurrentCell(0, 2);
  } else {
    // An empty grid has no cell that could become current, so the missing selection is passed on
    // directly as -1.
    SelectExerciseRow(-1);
  }
  if (MainPageControl->currentWidget() == CurrentTrainingTabSheet && isVisible())
    ExercisesStringGrid->setFocus(Qt::OtherFocusReason);
}

void TTrainingForm::RefreshProgramTab() {
  const int tab = TrainingProgramTabControl->currentIndex();
  QString caption;
  if (tab >= 0 && specification_->GetProgramCaption(currentProgram_, caption))
    TrainingProgramTabControl->setTabText(tab, caption);
  if (MainPageControl->currentWidget() == CurrentTrainingTabSheet)
    TrainingProgramTabControlChange();
}

// Looks the tab up by program instead of taking the current index, so the caption goes to the tab
// that holds currentProgram_.
void TTrainingForm::ProgramModified() {
  // Only the caption changes: the page under an open editor is never filled anew.
  if (currentProgram_ == nullptr || !currentProgram_->MarkModified())
    return;
  QString caption;
  const int tab = ProgramTabIndex(currentProgram_);
  if (tab >= 0 && specification_->GetProgramCaption(currentProgram_, caption))
    TrainingProgramTabControl->setTabText(tab, caption);
}

void TTrainingForm::AddNewTrProgram() {
  const QString name = AskProgramName(this, 10149, 10144, QString());
  if (name.isEmpty())
    return;
  QelTrProgram* program = specification_->AddProgram(name);
  if (program == nullptr) {
    ShowNameTaken(name);
    return;
  }
  QString caption;
  specification_->GetProgramCaption(program, caption);
  // On an empty bar addTab makes the new tab current and emits currentChanged before setTabData
  // has stored the program, when TabProgram would still give nullptr. The flag is up during these
  // steps, and the page is filled once by the call after them.
  fillingTabs_ = true;
  const int tab = TrainingProgramTabControl->addTab(caption);
  TrainingProgramTabControl->setTabData(tab, QVariant::fromValue(static_cast<void*>(program)));
  TrainingProgramTabControl->setCurrentIndex(tab);
  fillingTabs_ = false;
  TrainingProgramTabControlChange();
}

void TTrainingForm::RenameTrProgram() {
  if (currentProgram_ == nullptr)
    return;
  // A copy is needed: RenameProgram takes the old name as its key, and the same text is offered in
  // the box.
  const QString oldName = currentProgram_->Data().Name;
  const QString name = AskProgramName(this, 10146, 10147, oldName);
  if (name.isEmpty() || name == oldName)
    return;
  if (!specification_->RenameProgram(oldName, name)) {
    ShowNameTaken(name);
    return;
  }
  // Marked before the caption is fetched, so that the caption is built from the changed state.
  currentProgram_->MarkModified();
  QString caption;
  specification_->GetProgramCaption(currentProgram_, caption);
  TrainingProgramTabControl->setTabText(TrainingProgramTabControl->currentIndex(), caption);
  PaintProgramTabs();
}

void TTrainingForm::DeleteTrProgram() {
  if (currentProgram_ == nullptr)
    return;
  // Copied because currentProgram_ is cleared before DeleteProgram needs the name.
  const QString name = currentProgram_->Data().Name;
  const platform::MsgButton answer = platform::messageBoxes().show(
      {LoadStr(10150), LoadStr(10151) + QStringLiteral(" '") + name + QStringLiteral("'?"),
       platform::MsgIcon::Question, platform::MbYes | platform::MbNo, platform::MbYes});
  if (answer != platform::MbYes)
    return;
  const int tab = TrainingProgramTabControl->currentIndex();
  // Both pointers are cleared before the deletion, so that neither is left pointing at a deleted
  // program. If the deletion fails, RefreshPages has to set the pages up again.
  currentProgram_ = nullptr;
  currentExercise_ = nullptr;
  if (!specification_->DeleteProgram(name)) {
    RefreshPages();
    return;
  }
  fillingTabs_ = true;
  TrainingProgramTabControl->removeTab(tab);
  // The left neighbour is selected: deleting tab 2 selects tab 1. Deleting tab 0 selects the tab
  // that moved into its place. If it was the last one, the bar ignores index 0, currentIndex() is
  // -1 and currentProgram_ becomes nullptr.
  TrainingProgramTabControl->setCurrentIndex(tab > 0 ? tab - 1 : 0);
  fillingTabs_ = false;
  TrainingProgramTabControlChange();
}

void TTrainingForm::CopyTrProgram() {
  if (currentProgram_ == nullptr)
    return;
  TrProgramStorage::Instance().Copy(*currentProgram_);
  // The storage may just have gone from empty to filled, so the clipboard actions are brought up
  // to date.
  SwitchClipboardActions();
}

void TTrainingForm::PasteTrProgram() {
  if (currentProgram_ == nullptr || !TrProgramStorage::Instance().Paste(*currentProgram_))
    return;
  // The exercise selected before the paste belongs to the replaced contents; filling the page
  // selects anew.
  currentExercise_ = nullptr;
  // What was pasted is not stored yet: the program counts as changed, so closing asks.
  ProgramModified();
  TrainingProgramTabControlChange();
}

// Two menu items show the same state, so both are set together with the panel and cannot drift
// apart.
void TTrainingForm::ShowAdditionalInfo(bool shown) {
  ShowAdditionalInfo_Item->setChecked(shown);
  ShowAdditionalInfo_Item_1->setChecked(shown);
  TrProgramInfoPanel->setVisible(shown);
}

void TTrainingForm::PopupProgramMenu(const QPoint& globalPos) {
  if (viewMode_)
    return;
  // Asked at each opening, so the paste item follows the storage as it is now.
  const bool filled = !TrProgramStorage::Instance().IsEmpty();
  PasteTrainingProgram_Item->setEnabled(filled);
  TrProgramPopupMenu->popup(globalPos);
}
