#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>

#include "core/training/gridcellrules.h"

class QLineEdit;

// A grid of the training editor: a table whose cells are typed into through a line editor that
// only lets go of a text its owner accepts. A refused text keeps the editor open on the cell with
// what was typed, and the owner shows why; moving to another cell, by key or by mouse, is refused
// as long as the open editor holds a refused text. Cells the owner does not call selectable never
// become current.
class TrainingGrid : public QTableWidget {
  Q_OBJECT
public:
  explicit TrainingGrid(QWidget* parent = nullptr);

  // Whether the cell may become current (all cells when unset).
  std::function<bool(int row, int column)> Selectable;
  // Checks and stores the text typed into the cell: the owner's cell rule.
  std::function<CellEdit(int row, int column, const QString& text)> EditCell;
  // Shows why a text was refused (an empty message is refused silently).
  std::function<void(const QString& message)> Refused;
  // Asked before the cursor moves on with Tab: true keeps the cursor where it is (the owner has
  // moved the focus elsewhere).
  std::function<bool(int row, int column)> TabLeaves;

  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
  // The open line editor, or nullptr.
  QLineEdit* Editor() const;
  // Checks the open editor's text: true when no editor is open or the text was accepted (the
  // editor then stays open until it is closed as usual); false, with the reason shown, else.
  bool CheckEditor();
  // Runs the rule on the editor's text and remembers the result for the commit; no message.
  CellEdit TryEditor(QLineEdit* editor);

  // Opens the editor on the current cell with `text` in it (the Delete key opens it empty).
  void EditCurrentWith(const QString& text);
  // Closes an open editor without storing its text (the grid is about to be filled anew).
  void DropEditor();

Q_SIGNALS:
  // A keystroke changed the text in the open editor.
  void cellTextEdited(int row, int column);
  // A text was accepted and stored; `changed` when it differs from what the cell showed.
  void cellAccepted(int row, int column, bool changed);

protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  friend class TrainingCellDelegate;
  // Whether the editor's text is the one its last check refused.
  static bool HoldsRefusedText(const QLineEdit& editor);
  QPointer<QLineEdit> editor_;
  bool IsSelectable(int row, int column) const;
  QModelIndex Step(int row, int column, int rowStep, int columnStep, bool wrap) const;
};

// The line editor of a TrainingGrid cell and the commit of its checked text.
class TrainingCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit TrainingCellDelegate(TrainingGrid& grid);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
  bool eventFilter(QObject* object, QEvent* event) override;

private:
  TrainingGrid& grid_;
};
