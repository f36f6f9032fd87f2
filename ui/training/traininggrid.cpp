/*
 * A table whose typed text is checked by a callback before it reaches the model. The delegate
 * makes a line edit for the cell; Enter, Tab, the arrow keys, a click in the grid and a loss of
 * focus lead to CheckEditor, which asks EditCell through TryEditor. The verdict stays on the line
 * edit as dynamic properties, and setModelData reuses it while the text is unchanged. Accepted
 * text is written and reported by cellAccepted; refused text is not written. Cursor moves go
 * through Step, which passes over cells that Selectable rules out.
 */
#include "ui/training/traininggrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Names of dynamic properties set on the line edit itself, so the state goes away with its editor
// and cannot mix with that of the next cell.
const char* const RowProperty = "gridRow";
const char* const ColumnProperty = "gridColumn";
const char* const FilledProperty = "gridFilled";
const char* const OriginalProperty = "gridOriginal";
const char* const CheckedTextProperty = "gridCheckedText";
const char* const CheckedProperty = "gridChecked";
const char* const AcceptedProperty = "gridAccepted";
const char* const ShownProperty = "gridShown";

} // namespace

TrainingGrid::TrainingGrid(QWidget* parent) : QTableWidget(parent) {
  // setItemDelegate does not take ownership; the delegate's constructor makes the grid its parent,
  // which deletes it.
  setItemDelegate(new TrainingCellDelegate(*this));
  setTabKeyNavigation(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(16);
  verticalHeader()->setDefaultSectionSize(18);
}

// A closed line edit is deleted later, so editor_ may still point to one; the IsEditing test keeps
// it from being used.
QLineEdit* TrainingGrid::Editor() const { return IsEditing() ? editor_.data() : nullptr; }

// Without an EditCell callback the text is accepted as typed. The checked text is stored with the
// verdict: if "12" was accepted and the user types on to "12x", the two differ and the old verdict
// no longer counts.
CellEdit TrainingGrid::TryEditor(QLineEdit* editor) {
  const int row = editor->property(RowProperty).toInt();
  const int column = editor->property(ColumnProperty).toInt();
  const QString text = editor->text();
  const CellEdit result = EditCell ? EditCell(row, column, text) : CellEdit::Accept(text);
  editor->setProperty(CheckedProperty, true);
  editor->setProperty(CheckedTextProperty, text);
  editor->setProperty(AcceptedProperty, result.accepted);
  editor->setProperty(ShownProperty, result.text);
  return result;
}

// True means the editor may be left, also when none is open. Nothing is written here; the cell
// changes when the delegate commits.
bool TrainingGrid::CheckEditor() {
  QPointer<QLineEdit> editor = Editor();
  if (editor.isNull())
    return true;
  const CellEdit result = TryEditor(editor);
  if (result.accepted)
    return true;
  if (Refused && !result.message.isEmpty())
    Refused(result.message);
  // The message box runs an event loop of its own: the editor may have been closed and deleted
  // meanwhile, so only an editor that is still there (or the one open now) gets the focus back.
  if (editor.isNull())
    editor = Editor();
  if (!editor.isNull())
    editor->setFocus();
  return false;
}

bool TrainingGrid::HoldsRefusedText(const QLineEdit& editor) {
  return editor.property(CheckedProperty).toBool() && !editor.property(AcceptedProperty).toBool() &&
         editor.property(CheckedTextProperty).toString() == editor.text();
}

// edit() first fills the editor with the cell's own text, which is kept as the original, so the
// replacement counts as a change on commit. setText does not emit textEdited, so cellTextEdited is
// emitted by hand.
void TrainingGrid::EditCurrentWith(const QString& text) {
  const QModelIndex index = currentIndex();
  if (!index.isValid() || !(index.flags() & Qt::ItemIsEditable) || editTriggers() == NoEditTriggers)
    return;
  edit(index);
  if (QLineEdit* editor = Editor()) {
    editor->setText(text);
    Q_EMIT cellTextEdited(index.row(), index.column());
  }
}

// closeEditor does not commit, so what was typed is lost and the cell keeps its text.
void TrainingGrid::DropEditor() {
  if (QLineEdit* editor = Editor())
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TrainingGrid::IsSelectable(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
    return false;
  return !Selectable || Selectable(row, column);
}

// Walks from the given cell until a selectable one is found. With 3 rows and 4 columns, a step
// right from (0, 3) reaches column 4: with wrap it goes on at (1, 0), without it the result is
// invalid. From (2, 3) the wrap leads to row 3, which is invalid too. The guard ends the walk
// after as many steps as there are cells.
QModelIndex TrainingGrid::Step(int row, int column, int rowStep, int columnStep, bool wrap) const {
  int r = row;
  int c = column;
  for (int guard = rowCount() * columnCount(); guard > 0; --guard) {
    r += rowStep;
    c += columnStep;
    if (wrap && c >= columnCount()) {
      c = 0;
      ++r;
    } else if (wrap && c < 0) {
      c = columnCount() - 1;
      --r;
    }
    if (r < 0 || r >= rowCount() || c < 0 || c >= columnCount())
      return QModelIndex();
    if (IsSelectable(r, c))
      return model()->index(r, c);
  }
  return QModelIndex();
}

QModelIndex TrainingGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = currentIndex();
  if (!current.isValid())
    return QTableWidget::moveCursor(cursorAction, modifiers);
  const int row = current.row();
  const int column = current.column();
  switch (cursorAction) {
  case MoveNext:
    // An invalid index tells the view that there is no next cell in this grid.
    if (TabLeaves && TabLeaves(row, column))
      return QModelIndex();
    return Step(row, column, 0, 1, true);
  case MovePrevious:
    return Step(row, column, 0, -1, true);
  case MoveRight:
    return Step(row, column, 0, 1, false);
  case MoveLeft:
    return Step(row, column, 0, -1, false);
  case MoveDown:
    return Step(row, column, 1, 0, false);
  case MoveUp:
    return Step(row, column, -1, 0, false);
  default: {
    const QModelIndex next = QTableWidget::moveCursor(cursorAction, modifiers);
    // Home, End and the page keys do not search on: if they land on a cell that cannot be
    // selected, the current cell stays.
    return next.isValid() && IsSelectable(next.row(), next.column()) ? next : current;
  }
  }
}

void TrainingGrid::keyPressEvent(QKeyEvent* event) {
  // Delete empties the cell through its editor, so the emptied text is checked like a typed one.
  if (!IsEditing() && event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    // The key is taken even if the cell cannot be edited and nothing happens.
    EditCurrentWith(QString());
    event->accept();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void TrainingGrid::mousePressEvent(QMouseEvent* event) {
  // The check comes before the base class sees the press, because that would move the current cell
  // away from a refused text.
  if (IsEditing() && !CheckEditor()) {
    event->accept();
    return;
  }
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && !IsSelectable(index.row(), index.column())) {
    event->accept();
    return;
  }
  QTableWidget::mousePressEvent(event);
}

TrainingCellDelegate::TrainingCellDelegate(TrainingGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

QWidget* TrainingCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                            const QModelIndex& index) const {
  auto* editor = new QLineEdit(parent);
  editor->setFrame(false);
  editor->setAlignment(Qt::AlignCenter);
  editor->setProperty(RowProperty, index.row());
  editor->setProperty(ColumnProperty, index.column());
  const int row = index.row();
  const int column = index.column();
  TrainingGrid* grid = &grid_;
  // textEdited comes from typing, not from setText, so filling the editor is not reported as an
  // edit.
  connect(editor, &QLineEdit::textEdited, grid,
          [grid, row, column] { Q_EMIT grid->cellTextEdited(row, column); });
  grid_.editor_ = editor;
  return editor;
}

void TrainingCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // Only once: a later change of the cell underneath must never overwrite what is being typed.
  if (editor->property(FilledProperty).toBool())
    return;
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (line == nullptr)
    return;
  const QString text = index.data(Qt::DisplayRole).toString();
  line->setText(text);
  line->setProperty(OriginalProperty, text);
  line->setProperty(FilledProperty, true);
}

void TrainingCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (line == nullptr)
    return;
  bool accepted = false;
  QString shown;
  // On Enter, CheckEditor has just asked about this same text. Reusing its verdict keeps EditCell
  // from running twice and a refusal from being shown twice.
  if (line->property(CheckedProperty).toBool() &&
      line->property(CheckedTextProperty).toString() == line->text()) {
    accepted = line->property(AcceptedProperty).toBool();
    shown = line->property(ShownProperty).toString();
  } else {
    const CellEdit result = grid_.TryEditor(line);
    accepted = result.accepted;
    shown = result.text;
    if (!accepted && grid_.Refused && !result.message.isEmpty())
      grid_.Refused(result.message);
  }
  if (!accepted)
    return;
  // Compares what was typed, not what will be shown: if the cell held "80" and EditCell turns a
  // typed "80.0" into "80", changed is still true.
  const bool changed = line->text() != line->property(OriginalProperty).toString();
  model->setData(index, shown, Qt::DisplayRole);
  Q_EMIT grid_.cellAccepted(index.row(), index.column(), changed);
}

// Returning true stops the event before the line edit gets it.
bool TrainingCellDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QLineEdit*>(object);
  if (editor == nullptr)
    return QStyledItemDelegate::eventFilter(object, event);
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!grid_.CheckEditor())
        return true;
      // Enter moves on as Tab does.
      Q_EMIT commitData(editor);
      // The commit must come first, as it reads the text from the editor. EditNextItem then makes
      // the view ask moveCursor for MoveNext, so unselectable cells are skipped here too.
      Q_EMIT closeEditor(editor, QAbstractItemDelegate::EditNextItem);
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // A refused text stops the key, so the cursor stays in the cell. After an accepted one, the
      // base filter commits and closes on Tab and Backtab.
      if (!grid_.CheckEditor())
        return true;
      break;
    default:
      break;
    }
  } else if (event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // A message box or a menu taking the focus for a moment is no leaving of the cell. The box
    // that says why a text was refused is one: the editor must stay open under it with what was
    // typed (the usual handling would close and delete it while the box is up).
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) {
      if (TrainingGrid::HoldsRefusedText(*editor))
        return false;
      return QStyledItemDelegate::eventFilter(object, event);
    }
    // A click elsewhere in the grid gives the grid the focus first; the click itself then checks
    // the text, so the editor stays open until then.
    QWidget* now = QApplication::focusWidget();
    if (now == &grid_ ||
        (now != nullptr && now != editor && grid_.isAncestorOf(now) && !editor->isAncestorOf(now)))
      return true;
    if (!grid_.CheckEditor()) {
      QPointer<QLineEdit> keep(editor);
      // The focus change is still being delivered, so the focus is taken back later from the event
      // loop; the editor may be gone by then.
      QMetaObject::invokeMethod(
          editor,
          [keep] {
            if (keep)
              keep->setFocus();
          },
          Qt::QueuedConnection);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}
