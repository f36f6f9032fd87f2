// The exercise grid and the sets grid of the training editor: filling them from the current
// program, typing into their cells, inserting, deleting and reordering exercises, the Insert
// Exercise menu, and the mouse on the exercise grid (machine picture, row moving, pop-up menu).
#include <numeric>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>

#include "core/config/strtable.h"
#include "core/training/gridcellrules.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"
#include "core/training/trprogramstorage.h"
#include "platform/bgrcolor.h"
#include "platform/designsize.h"
#include "platform/messagebox.h"
#include "ui/main/machpict_frm.h"
#include "ui/main/mdiactions.h"
#include "ui/training/trainingform_frm.h"
#include "ui/training/traininggrid.h"

namespace {

// The marker item in column 0 carries a plain pointer to its exercise under this role, which is
// how a row finds its exercise again. The program's exercise list keeps the ownership.
constexpr int ExerciseRole = Qt::UserRole + 1;
const QColor FixedCellColour(0xF0, 0xF0, 0xF0);

// The answer picks the set column widths and decides whether the rest time cell of a row can be
// edited.
bool IsBike(const Training_Exercise& exercise) { return exercise.Kind() == QStringLiteral("M"); }

QTableWidgetItem* FixedItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled);
  item->setBackground(FixedCellColour);
  item->setTextAlignment(Qt::AlignCenter);
  return item;
}

// A value that can't be edited stays enabled, because Qt greys out disabled items.
QTableWidgetItem* ValueItem(const QString& text, bool editable) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                          : Qt::ItemIsEnabled);
  item->setTextAlignment(Qt::AlignCenter);
  return item;
}

} // namespace

// Accepts any row, including the -1 that currentRow() gives when nothing is current, and answers
// nullptr for it. The exercise is read from the marker item, so it follows the row when
// MoveExerciseRow moves the items.
Training_Exercise* TTrainingForm::RowExercise(int row) const {
  if (row < 0 || row >= ExercisesStringGrid->rowCount())
    return nullptr;
  QTableWidgetItem* item = ExercisesStringGrid->item(row, 0);
  return item != nullptr ? static_cast<Training_Exercise*>(item->data(ExerciseRole).value<void*>()) : nullptr;
}

int TTrainingForm::DataRows() const { return ExercisesStringGrid->rowCount(); }

// Rebuilds the rows from the active exercises in list order. A row number is therefore not a list
// index: with A active, B inactive and C active, C is row 1 but has list index 2. Signals are
// blocked, so callers must bring the current cell, the bold marking and the sets grid into line
// themselves.
void TTrainingForm::FillExercisesGrid() {
  const QSignalBlocker blocker(ExercisesStringGrid);
  std::vector<Training_Exercise*> active;
  if (currentProgram_ != nullptr) {
    for (const auto& exercise : currentProgram_->Exercises()) {
      if (exercise->active)
        active.push_back(exercise.get());
    }
  }
  ExercisesStringGrid->setRowCount(static_cast<int>(active.size()));
  for (int row = 0; row < static_cast<int>(active.size()); ++row) {
    Training_Exercise* exercise = active[static_cast<std::size_t>(row)];
    // An exercise without rules still gets its row, with blank values; EditExerciseCell then
    // refuses what is typed there.
    auto rules = GridCellRulesFor(*exercise);
    QTableWidgetItem* marker = FixedItem(QString());
    marker->setData(ExerciseRole, QVariant::fromValue(static_cast<void*>(exercise)));
    ExercisesStringGrid->setItem(row, 0, marker);
    QTableWidgetItem* name = FixedItem(QLatin1Char(' ') + exercise->name);
    name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ExercisesStringGrid->setItem(row, 1, name);
    ExercisesStringGrid->setItem(row, 2, ValueItem(rules ? rules->SetsText() : QString(), true));
    // For this kind the rest time cell is blank, shaded and not editable.
    if (IsBike(*exercise)) {
      QTableWidgetItem* none = ValueItem(QString(), false);
      none->setBackground(platform::fromBgr(14803425));
      ExercisesStringGrid->setItem(row, 3, none);
    } else {
      ExercisesStringGrid->setItem(row, 3, ValueItem(rules ? rules->RestTimeText() : QString(), true));
    }
  }
}

// Shows the current row by ">>" and bold type, and resets the other rows. FillExercisesGrid
// creates plain items, so this has to run again after each refill. With no current row (-1)
// nothing is marked.
void TTrainingForm::MarkRowCurrent() {
  const int current = ExercisesStringGrid->currentRow();
  for (int row = 0; row < ExercisesStringGrid->rowCount(); ++row) {
    QTableWidgetItem* marker = ExercisesStringGrid->item(row, 0);
    QTableWidgetItem* name = ExercisesStringGrid->item(row, 1);
    if (marker == nullptr || name == nullptr)
      continue;
    QFont font = ExercisesStringGrid->font();
    font.setBold(row == current);
    marker->setText(row == current ? QStringLiteral(">>") : QString());
    marker->setFont(font);
    name->setFont(font);
  }
}

// A row outside the grid clears currentExercise_, and FillSetsGrid then empties the sets grid. The
// active test matters because a row can still hold an exercise that DeleteExercise has just
// switched off, until the grid is refilled.
void TTrainingForm::SelectExerciseRow(int row) {
  Training_Exercise* exercise = RowExercise(row);
  currentExercise_ = exercise != nullptr && exercise->active ? exercise : nullptr;
  FillSetsGrid();
}

// Measures on the real sets grid: it puts the headers in, lets the header fit the scaled design
// widths, then takes the columns away again. The grid has no columns afterwards until FillSetsGrid
// sets them up.
std::vector<int> TTrainingForm::SetColumnWidths(const std::vector<int>& designWidths,
                                                const QStringList& headers) {
  // The design widths were made for a narrower font: a column is never narrower than its header.
  SetsStringGrid->setColumnCount(static_cast<int>(headers.size()));
  SetsStringGrid->setHorizontalHeaderLabels(headers);
  std::vector<int> design;
  for (const int width : designWidths)
    design.push_back(DesignWidth(width));
  const std::vector<int> widths = platform::fittedSectionWidths(*SetsStringGrid->horizontalHeader(), design);
  SetsStringGrid->setColumnCount(0);
  return widths;
}

// Must run before FillSetsGrid, which takes its column widths from the two vectors filled here.
// The two blank exercises serve only to supply the header texts; the empty first header belongs to
// the set number column.
void TTrainingForm::MeasureSetColumns() {
  Qel_Training_Exercise strength;
  Monark_Training_Exercise bike;
  strengthSetWidths_ =
      SetColumnWidths({15, 64, 48, 58}, QStringList{QString()} + StrengthGridCells(strength).SetHeaders());
  bikeSetWidths_ =
      SetColumnWidths({15, 55, 27, 41, 47}, QStringList{QString()} + BikeGridCells(bike).SetHeaders());
  // Wide enough for every column of either kind, so the window opens showing them whole.
  int widest = DesignWidth(191);
  // The unscaled design widths of either kind add up to 185 (15+64+48+58 and 15+55+27+41+47), less
  // than the 191 started from, so the sum decides only once headers have widened the columns
  // enough.
  for (const std::vector<int>* widths : {&strengthSetWidths_, &bikeSetWidths_})
    widest = std::max(widest, std::accumulate(widths->begin(), widths->end(), 0));
  SetsStringGrid->setFixedWidth(widest + 2 * SetsStringGrid->frameWidth());
}

// Shows the sets of currentExercise_ in one of three ways: no rows without an exercise or its
// rules, one editable row per set, or a single blank locked row when there are no sets.
void TTrainingForm::FillSetsGrid() {
  const QSignalBlocker blocker(SetsStringGrid);
  // An open editor belongs to a cell of the previous contents, so it goes before the items are
  // cleared.
  SetsStringGrid->DropEditor();
  SetsStringGrid->clear();
  auto rules = currentExercise_ != nullptr ? GridCellRulesFor(*currentExercise_) : nullptr;
  if (!rules) {
    SetsStringGrid->setRowCount(0);
    return;
  }
  const bool bike = IsBike(*currentExercise_);
  SetsStringGrid->setColumnCount(rules->SetColumnCount());
  SetsStringGrid->setHorizontalHeaderLabels(QStringList{QString()} + rules->SetHeaders());
  const std::vector<int>& widths = bike ? bikeSetWidths_ : strengthSetWidths_;
  for (int column = 0; column < static_cast<int>(widths.size()); ++column)
    SetsStringGrid->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
  const int sets = currentExercise_->numberOfSets;
  if (sets > 0) {
    SetsStringGrid->setRowCount(sets);
    // Set on each fill, because the branch without sets turns editing off. In view mode the cells
    // keep their editable flag, and it is the missing triggers that stop the user from opening an
    // editor.
    SetsStringGrid->setEditTriggers(viewMode_ ? QAbstractItemView::NoEditTriggers
                                              : QAbstractItemView::DoubleClicked |
                                                    QAbstractItemView::EditKeyPressed |
                                                    QAbstractItemView::AnyKeyPressed);
    for (int row = 0; row < sets; ++row) {
      // Sets are numbered from 1 on screen, while the rules count them from 0: the row labelled 3
      // is set 2 for SetCellText and EditSetCell.
      SetsStringGrid->setItem(row, 0, FixedItem(QString::number(row + 1)));
      for (int column = 1; column < rules->SetColumnCount(); ++column)
        SetsStringGrid->setItem(row, column, ValueItem(rules->SetCellText(column, row), true));
    }
  } else {
    SetsStringGrid->setRowCount(1);
    SetsStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetsStringGrid->setItem(0, 0, FixedItem(QString()));
    for (int column = 1; column < rules->SetColumnCount(); ++column)
      SetsStringGrid->setItem(0, column, ValueItem(QString(), false));
  }
}

// The exercise comes from the edited row itself, not from currentExercise_. A row without an
// exercise or rules refuses the text.
CellEdit TTrainingForm::EditExerciseCell(int row, int column, const QString& text) {
  Training_Exercise* exercise = RowExercise(row);
  auto rules = exercise != nullptr ? GridCellRulesFor(*exercise) : nullptr;
  if (!rules)
    return CellEdit::Refuse();
  return rules->EditExerciseCell(column, text);
}

// The sets grid has no exercise pointers of its own, so the text goes to currentExercise_, which
// must be the exercise the grid was last filled from. The rules take the column before the row.
CellEdit TTrainingForm::EditSetCell(int row, int column, const QString& text) {
  auto rules = currentExercise_ != nullptr ? GridCellRulesFor(*currentExercise_) : nullptr;
  if (!rules)
    return CellEdit::Refuse();
  return rules->EditSetCell(column, row, text);
}

void TTrainingForm::CellTextEdited() { ProgramModified(); }

// Numbers the exercises from the rows, sorts the program by it and refills the grid. The rows must
// be read first, since the refill replaces the markers that hold the order. An exercise just
// switched off still has its row here and takes a number: deleting B from A, B, C leaves A at 0
// and C at 2 until the next call closes the gap.
void TTrainingForm::ApplyExerciseOrder() {
  if (currentProgram_ == nullptr)
    return;
  for (int row = 0; row < DataRows(); ++row) {
    if (Training_Exercise* exercise = RowExercise(row))
      exercise->index = static_cast<qint16>(row);
  }
  currentProgram_->SortExercises();
  const int row = ExercisesStringGrid->currentRow();
  const int column = ExercisesStringGrid->currentColumn();
  FillExercisesGrid();
  // The same row number stays current, so after deleting row 1 of three the former row 2 is
  // current. If the last row was deleted, the number is out of range and the grid keeps the
  // current cell that shrinking left it. Columns 0 and 1 are fixed cells, hence column 2 at least.
  if (row >= 0 && row < DataRows()) {
    const QSignalBlocker blocker(ExercisesStringGrid);
    ExercisesStringGrid->setCurrentCell(row, column >= 2 ? column : 2);
  }
  MarkRowCurrent();
}

// The target is the row's final position: moving row 0 of A, B, C to 2 first leaves B, C and then
// gives B, C, A. Only the grid changes here; the exercises get their new order indexes in
// ApplyExerciseOrder.
void TTrainingForm::MoveExerciseRow(int from, int to) {
  if (viewMode_ || from == to || from < 0 || to < 0 || from >= DataRows() || to >= DataRows())
    return;
  ExercisesStringGrid->DropEditor();
  const QSignalBlocker blocker(ExercisesStringGrid);
  QList<QTableWidgetItem*> items;
  // takeItem hands the items over to this method, so removeRow can't delete them, and setItem
  // gives them back to the grid.
  for (int column = 0; column < ExercisesStringGrid->columnCount(); ++column)
    items.append(ExercisesStringGrid->takeItem(from, column));
  ExercisesStringGrid->removeRow(from);
  ExercisesStringGrid->insertRow(to);
  for (int column = 0; column < items.size(); ++column)
    ExercisesStringGrid->setItem(to, column, items[column]);
  ExercisesStringGrid->setCurrentCell(to, 2);
  MarkRowCurrent();
  // The new order is kept only when the program is saved, so the program counts as changed now.
  ProgramModified();
}

// Switches the exercise off instead of removing it from the program, so the Insert Exercise menu
// can offer it again. The last remaining exercise can't be deleted; a message says so.
void TTrainingForm::DeleteExercise() {
  const int row = ExercisesStringGrid->currentRow();
  Training_Exercise* exercise = RowExercise(row);
  if (exercise == nullptr)
    return;
  if (DataRows() == 1) {
    platform::messageBoxes().show(
        {LoadStr(10060), LoadStr(10063), platform::MsgIcon::Information, platform::MbOk, platform::MbOk});
    return;
  }
  // Must come before ApplyExerciseOrder, whose refill leaves out inactive exercises.
  exercise->active = 0;
  ApplyExerciseOrder();
  // The row count has changed without the focus moving, so the delete and insert actions are
  // worked out afresh.
  ExercisesGridEnter();
  // The refill ran with signals blocked, so currentExercise_ still points to the exercise switched
  // off. Where the tab isn't refreshed, the new current row is selected here.
  if (currentProgram_->MarkModified())
    RefreshProgramTab();
  else
    SelectExerciseRow(ExercisesStringGrid->currentRow());
}

// Lists the inactive exercises and returns whether there are any. The order is applied first
// because InsertExercise counts on order indexes that match the rows.
bool TTrainingForm::FillInsertExerciseMenu() {
  ApplyExerciseOrder();
  // The first action is permanent and gets reused, so the menu must already hold one; only the
  // later ones are removed. With nothing to insert, the first keeps its old text and the false
  // result lets the caller disable the menu.
  const QList<QAction*> items = InsertExerciseItem->actions();
  for (int i = 1; i < items.size(); ++i) {
    InsertExerciseItem->removeAction(items[i]);
    items[i]->deleteLater();
  }
  std::vector<int> inactive;
  if (currentProgram_ != nullptr) {
    const TrExerciseList& exercises = currentProgram_->Exercises();
    for (int index = 0; index < static_cast<int>(exercises.size()); ++index) {
      if (!exercises[static_cast<std::size_t>(index)]->active)
        inactive.push_back(index);
    }
  }
  if (inactive.empty())
    return false;
  const TrExerciseList& exercises = currentProgram_->Exercises();
  for (std::size_t i = 0; i < inactive.size(); ++i) {
    // The action carries the position in the full list, not among the inactive ones. With B and D
    // inactive in A, B, C, D, the first action gets 1 and an added one gets 3. Sorting can shift
    // these positions, so the menu has to be filled anew before each use.
    const int index = inactive[i];
    QAction* item = i == 0 ? items.front() : InsertExerciseItem->addAction(QString());
    item->setText(exercises[static_cast<std::size_t>(index)]->name);
    item->setData(index);
    if (i > 0) {
      // The row is read when the action is triggered, the list index when the menu was filled.
      connect(item, &QAction::triggered, this,
              [this, index] { InsertExercise(ExercisesStringGrid->currentRow(), index); });
    }
  }
  return true;
}

// Switches an inactive exercise on and places it before the given row. An index out of range or of
// an active exercise is ignored, which also covers a menu entry that no longer fits.
void TTrainingForm::InsertExercise(int row, int index) {
  if (viewMode_ || currentProgram_ == nullptr)
    return;
  TrExerciseList& exercises = currentProgram_->Exercises();
  if (index < 0 || index >= static_cast<int>(exercises.size()) ||
      exercises[static_cast<std::size_t>(index)]->active)
    return;
  // Without a usable row the exercise goes to the end; a row equal to DataRows() means the end
  // too.
  if (row < 0 || row > DataRows())
    row = DataRows();
  Training_Exercise* inserted = exercises[static_cast<std::size_t>(index)].get();
  // Makes room by raising the order index of each row from the insertion point on. Inserting X at
  // row 1 of A 0, B 1, C 2 gives A 0, X 1, B 2, C 3. This needs indexes without gaps, or an
  // exercise appended at the end could share its index with the last row.
  for (int later = row; later < DataRows(); ++later) {
    if (Training_Exercise* exercise = RowExercise(later))
      exercise->index = static_cast<qint16>(exercise->index + 1);
  }
  inserted->active = 1;
  inserted->index = static_cast<qint16>(row);
  inserted->ClearSets();
  currentProgram_->SortExercises();
  FillExercisesGrid();
  ExercisesGridEnter();
  {
    // The blocked signal would not announce the new current cell, so SelectExerciseRow and
    // MarkRowCurrent are called directly below.
    const QSignalBlocker blocker(ExercisesStringGrid);
    ExercisesStringGrid->setCurrentCell(row, 2);
  }
  SelectExerciseRow(row);
  MarkRowCurrent();
  if (currentProgram_->MarkModified())
    RefreshProgramTab();
}

// Runs on focus and again after an insertion or deletion. Deleting needs at least two rows,
// matching the refusal in DeleteExercise. Fewer rows than exercises in the program means some are
// inactive: 8 rows for 10 exercises leaves two to insert.
void TTrainingForm::ExercisesGridEnter() {
  if (viewMode_)
    return;
  const int rows = DataRows();
  SwitchAction(MDIDelete, rows > 1);
  DeleteExerciseItem->setEnabled(rows > 1);
  const bool inactive =
      currentProgram_ != nullptr && rows < static_cast<int>(currentProgram_->Exercises().size());
  SwitchAction(MDIInsertExerciseMenu, inactive);
  InsertExerciseItem->setEnabled(inactive);
  SetInsertExerciseMenu(0, InsertExerciseItem);
}

void TTrainingForm::ExercisesGridExit() {
  if (viewMode_)
    return;
  SwitchAction(MDIDelete, false);
  SwitchAction(MDIInsertExerciseMenu, false);
  ClearInsertExerciseMenu(0);
}

// Filling the menu comes first, as its result decides whether the insert entry is enabled; it also
// refills the grid, before the rows are counted.
void TTrainingForm::PopupExercisesMenu(const QPoint& globalPos) {
  InsertExerciseItem->setEnabled(FillInsertExerciseMenu());
  DeleteExerciseItem->setEnabled(DataRows() > 1);
  PasteTrainingProgram_Item_1->setEnabled(!TrProgramStorage::Instance().IsEmpty());
  ExercisesPopupMenu->popup(globalPos);
}

// Mouse events arrive at the grid's viewport and focus events at the grid itself, so the two are
// told apart by the watched object. Focus events are passed on to the base class in either case.
bool TTrainingForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ExercisesStringGrid->viewport())
    return ExercisesGridMouse(event) || TBaseMDIForm::eventFilter(watched, event);
  if (watched == ExercisesStringGrid || watched == SetsStringGrid) {
    if (event->type() == QEvent::FocusIn && watched == ExercisesStringGrid) {
      ExercisesGridEnter();
    } else if (event->type() == QEvent::FocusOut) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      QWidget* now = QApplication::focusWidget();
      auto* grid = static_cast<TrainingGrid*>(watched);
      const bool inside = now != nullptr && grid->isAncestorOf(now);
      // Opening a pop-up, switching windows or moving into the grid's own cell editor doesn't
      // count as leaving the grid.
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !inside) {
        // Text that fails the check pulls the focus back to its grid. Otherwise leaving the
        // exercise grid switches its actions off; the sets grid has none to switch.
        if (grid->IsEditing() && !grid->CheckEditor())
          grid->setFocus();
        else if (grid == ExercisesStringGrid)
          ExercisesGridExit();
      }
    }
  }
  return TBaseMDIForm::eventFilter(watched, event);
}

// Returning true keeps the event from the table, which is how presses on the two fixed columns get
// their own meaning.
bool TTrainingForm::ExercisesGridMouse(QEvent* event) {
  TrainingGrid* grid = ExercisesStringGrid;
  switch (event->type()) {
  case QEvent::MouseMove: {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QModelIndex index = grid->indexAt(mouse->position().toPoint());
    grid->viewport()->setToolTip(index.isValid() && index.column() == 0 ? LoadStr(10107) : QString());
    return false;
  }
  case QEvent::MouseButtonPress: {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (grid->rowCount() == 0)
      return false;
    // While the open editor holds text that fails the check, the press is swallowed, so neither
    // the current row nor the menu can change under it.
    if (grid->IsEditing() && !grid->CheckEditor())
      return true;
    const QModelIndex index = grid->indexAt(mouse->position().toPoint());
    if (mouse->button() == Qt::RightButton) {
      if (!viewMode_)
        PopupExercisesMenu(mouse->globalPosition().toPoint());
      return true;
    }
    // Presses on the value columns go to the table, which handles selecting and editing.
    if (mouse->button() != Qt::LeftButton || !index.isValid() || index.column() > 1)
      return false;
    if (index.column() == 0) {
      // Selects the pressed row but keeps the current column if it is a value column.
      grid->setCurrentCell(index.row(), grid->currentColumn() >= 2 ? grid->currentColumn() : 2);
      const QRect cell = grid->visualRect(index);
      // The picture goes just right of the marker cell, in coordinates of TrProgramPanel, and
      // stays up until the button is released.
      const QPoint corner = grid->viewport()->mapTo(TrProgramPanel, cell.topRight()) + QPoint(5, 3);
      MachPictForm->move(corner);
      const Training_Exercise* exercise = RowExercise(index.row());
      MachPictForm->setVisible(exercise != nullptr && MachPictForm->ShowMachine(exercise->machineID));
      MachPictForm->raise();
    } else if (!viewMode_) {
      // Remembers the row whose name was pressed; -1 means no move is under way. View mode never
      // starts one.
      dragRow_ = index.row();
    }
    return true;
  }
  case QEvent::MouseButtonRelease: {
    MachPictForm->hide();
    if (dragRow_ < 0)
      return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // rowAt gives -1 below the last row, and a release there or on the starting row moves nothing.
    // Pressing the name in row 0 and releasing over row 2 calls MoveExerciseRow(0, 2).
    const int target = grid->rowAt(mouse->position().toPoint().y());
    const int from = dragRow_;
    dragRow_ = -1;
    if (target >= 0 && target != from)
      MoveExerciseRow(from, target);
    return true;
  }
  default:
    return false;
  }
}
