#pragma once

#include <QString>

#include <QStringList>

#include <memory>
#include <optional>

#include "core/card/exercises.h"

// What became of one cell typed into the training editor's exercise grid or
// sets grid. A refused text leaves the exercise as it was; the grid shows the
// message (none: refused silently) and the user keeps editing the cell.
struct CellEdit {
  bool accepted = false;
  QString message; // refused: the text for the message box
  QString text;    // accepted: the cell as the grid shows the stored value ("" for 0)

  static CellEdit Accept(const QString& shown) { return {true, QString(), shown}; }
  static CellEdit Refuse(const QString& why = QString()) { return {false, why, QString()}; }
};

// The cell rules of one exercise in the editor's two grids, one class per
// exercise kind. Columns are those of the grids: the exercise grid's column 2
// holds the number of sets and column 3 the rest time; the sets grid's
// columns from 1 hold the set values, its rows from 1 the sets (set index =
// row - 1). Accepted values are stored in the exercise at once.
class GridCellRules {
public:
  static constexpr int SetsColumn = 2;
  static constexpr int RestTimeColumn = 3;

  virtual ~GridCellRules() = default;

  // A cell of the exercise grid (columns 2 and 3; the others are not edited).
  CellEdit EditExerciseCell(int column, const QString& text);
  // A cell of the sets grid.
  virtual CellEdit EditSetCell(int column, int setIndex, const QString& text) = 0;

  // The texts the grids show for the stored values; 0 shows as an empty cell.
  QString SetsText() const;
  virtual QString RestTimeText() const = 0;
  virtual QString SetCellText(int column, int setIndex) const = 0;
  // Number of columns of the sets grid, the set-number column included.
  virtual int SetColumnCount() const = 0;
  // The headers of the sets grid's value columns (from column 1).
  virtual QStringList SetHeaders() const = 0;

protected:
  explicit GridCellRules(Training_Exercise& exercise) : exercise_(exercise) {}
  virtual CellEdit EditRestTime(const QString& text) = 0;
  static bool IsSetIndex(int setIndex) { return setIndex >= 0 && setIndex < Training_Exercise::MaxSets; }

private:
  Training_Exercise& exercise_;
};

// A strength exercise: empty text stores 0; other texts go through the
// program's grid check (sets 1-15, rest time 1-100 s kept in steps of 6 s,
// load 1-100 kg, repetitions 1-120, target heart rate 10-220).
class StrengthGridCells : public GridCellRules {
public:
  enum SetColumn { LoadColumn = 1, RepetitionsColumn = 2, TargetHeartRateColumn = 3 };

  explicit StrengthGridCells(Qel_Training_Exercise& exercise)
      : GridCellRules(exercise), exercise_(exercise) {}

  CellEdit EditSetCell(int column, int setIndex, const QString& text) override;
  QString RestTimeText() const override;
  QString SetCellText(int column, int setIndex) const override;
  int SetColumnCount() const override { return 4; }
  QStringList SetHeaders() const override;

protected:
  CellEdit EditRestTime(const QString& text) override;

private:
  Qel_Training_Exercise& exercise_;
};

// A bike exercise: every set value is a non-zero integer, shown in watts,
// RPM, seconds and beats per minute and kept in one byte each (resistance in
// steps of 5 W, time in steps of 30 s, rounded to the nearer step). A value
// whose byte would fall outside 1..255 is refused: a byte of 0 is an empty set
// value, and a wider one would reach the card as another value. A bike has no
// rest time.
class BikeGridCells : public GridCellRules {
public:
  enum SetColumn { ResistanceColumn = 1, RpmColumn = 2, TimeColumn = 3, HeartRateColumn = 4 };

  explicit BikeGridCells(Monark_Training_Exercise& exercise) : GridCellRules(exercise), exercise_(exercise) {}

  CellEdit EditSetCell(int column, int setIndex, const QString& text) override;
  QString RestTimeText() const override { return QString(); }
  QString SetCellText(int column, int setIndex) const override;
  int SetColumnCount() const override { return 5; }
  QStringList SetHeaders() const override;

  // The byte a typed value is kept in for that column; none when the column
  // has no value.
  static std::optional<qint64> StoredByte(int column, qint64 typed);

protected:
  CellEdit EditRestTime(const QString&) override { return CellEdit::Refuse(); }

private:
  Monark_Training_Exercise& exercise_;
};

// The rules for the exercise's kind; nullptr for a kind the grids do not edit.
std::unique_ptr<GridCellRules> GridCellRulesFor(Training_Exercise& exercise);
