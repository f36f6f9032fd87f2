/*
 * Turns text typed into the exercise and sets grids into stored exercise values, and stored values
 * back into cell text. GridCellRulesFor picks the rule class from the exercise's dynamic type, and
 * the rules then work on that exercise by reference. An edit settles its column and set first,
 * checks the text next and writes only when both have passed, so a refusal changes nothing. The
 * accepted text is read back from the stored value, which is how rounding becomes visible.
 * Strength values are judged by QelTrProgram's grid check, bike values by the range test and
 * rounding here.
 */
#include "core/training/gridcellrules.h"

#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/training/qeltrprogram.h"

namespace {

QString ValueText(int value) { return value == 0 ? QString() : QString::number(value); }

// A quotient rounded to the nearer step; `upAbove` is the largest remainder
// that still rounds down.
qint64 RoundedSteps(qint64 value, qint64 step, qint64 upAbove) {
  // With step 5 and `upAbove` 2, 7 leaves a remainder of 2 and gives 1, while 8 leaves 3 and gives
  // 2. A negative value has no positive remainder, so it is only cut towards zero.
  qint64 steps = value / step;
  if (value % step > upAbove)
    ++steps;
  return steps;
}

} // namespace

CellEdit GridCellRules::EditExerciseCell(int column, const QString& text) {
  // Rest time depends on the exercise kind and goes through a virtual call: a strength exercise
  // stores it, a bike refuses it without a message.
  if (column == RestTimeColumn)
    return EditRestTime(text);
  if (column != SetsColumn)
    return CellEdit::Refuse();
  if (text.trimmed().isEmpty()) {
    exercise_.numberOfSets = 0;
    return CellEdit::Accept(QString());
  }
  // The check works on a local copy, and the exercise is written only after it has returned true.
  int value = exercise_.numberOfSets;
  QString message;
  if (!QelTrProgram::CheckGridValue(QelTrProgram::SetsColumn, text, value, message))
    return CellEdit::Refuse(message);
  exercise_.numberOfSets = static_cast<qint16>(value);
  return CellEdit::Accept(SetsText());
}

QString GridCellRules::SetsText() const { return ValueText(exercise_.numberOfSets); }

CellEdit StrengthGridCells::EditRestTime(const QString& text) {
  if (text.trimmed().isEmpty()) {
    exercise_.timeBetweenSets = 0;
    return CellEdit::Accept(QString());
  }
  int value = exercise_.timeBetweenSets;
  QString message;
  if (!QelTrProgram::CheckGridValue(QelTrProgram::TimeBetweenSetsColumn, text, value, message))
    return CellEdit::Refuse(message);
  exercise_.timeBetweenSets = static_cast<qint16>(value);
  return CellEdit::Accept(RestTimeText());
}

QString StrengthGridCells::RestTimeText() const { return ValueText(exercise_.timeBetweenSets); }

CellEdit StrengthGridCells::EditSetCell(int column, int setIndex, const QString& text) {
  // Tested before the cast below, where a negative index would become a huge subscript.
  if (!IsSetIndex(setIndex))
    return CellEdit::Refuse();
  QelSet& set = exercise_.sets[static_cast<std::size_t>(setIndex)];
  // The switch picks the field and the program's column number together, since the grid's columns
  // and the program's are separate enums.
  qint16* field = nullptr;
  int checkColumn = 0;
  switch (column) {
  case LoadColumn:
    field = &set.load;
    checkColumn = QelTrProgram::LoadColumn;
    break;
  case RepetitionsColumn:
    field = &set.repetitions;
    checkColumn = QelTrProgram::RepetitionsColumn;
    break;
  case TargetHeartRateColumn:
    field = &set.targetHeartRate;
    checkColumn = QelTrProgram::TargetHeartRateColumn;
    break;
  default:
    return CellEdit::Refuse();
  }
  if (text.trimmed().isEmpty()) {
    *field = 0;
    return CellEdit::Accept(QString());
  }
  int value = *field;
  QString message;
  if (!QelTrProgram::CheckGridValue(checkColumn, text, value, message))
    return CellEdit::Refuse(message);
  *field = static_cast<qint16>(value);
  return CellEdit::Accept(SetCellText(column, setIndex));
}

QString StrengthGridCells::SetCellText(int column, int setIndex) const {
  if (!IsSetIndex(setIndex))
    return QString();
  const QelSet& set = exercise_.sets[static_cast<std::size_t>(setIndex)];
  switch (column) {
  case LoadColumn:
    return ValueText(set.load);
  case RepetitionsColumn:
    return ValueText(set.repetitions);
  case TargetHeartRateColumn:
    return ValueText(set.targetHeartRate);
  default:
    return QString();
  }
}

QStringList StrengthGridCells::SetHeaders() const {
  return {LoadStr(10238) + QStringLiteral(" [") + WeightUnitText + QLatin1Char(']'), LoadStr(10053),
          LoadStr(10054)};
}

std::optional<qint64> BikeGridCells::StoredByte(int column, qint64 typed) {
  switch (column) {
  // 1277 W is 255 steps and still fits a byte; 1278 W rounds up to 256, which EditSetCell refuses.
  case ResistanceColumn:
    return RoundedSteps(typed, 5, 2);
  case TimeColumn:
    return RoundedSteps(typed, 30, 15);
  case RpmColumn:
  case HeartRateColumn:
    return typed;
  default:
    return std::nullopt;
  }
}

CellEdit BikeGridCells::EditSetCell(int column, int setIndex, const QString& text) {
  // The 1 is only a probe for a known column: a result of 0 steps still counts as a value, and
  // only nullopt refuses.
  if (!IsSetIndex(setIndex) || !StoredByte(column, 1))
    return CellEdit::Refuse();
  bool isInteger = false;
  // Blank text is no integer, so it is refused here, whereas a strength cell takes it as 0.
  const qint64 typed = text.trimmed().toLongLong(&isInteger);
  // The whole typed number counts: one beyond 16 bits is refused, never wrapped.
  if (!isInteger || typed == 0 || typed < -32768 || typed > 32767)
    return CellEdit::Refuse(LoadStr(10202));
  // The probe above guarantees a value. The range is tested again after rounding because a small
  // number can vanish: 2 W gives 0 steps.
  const qint64 stored = *StoredByte(column, typed);
  if (stored < 1 || stored > 255)
    return CellEdit::Refuse(LoadStr(10202));

  MonarkSet& set = exercise_.sets[static_cast<std::size_t>(setIndex)];
  const auto byte = static_cast<std::uint8_t>(stored);
  switch (column) {
  case ResistanceColumn:
    set.resistance = byte;
    break;
  case RpmColumn:
    set.pedallingRate = byte;
    break;
  case TimeColumn:
    set.time = byte;
    break;
  default:
    set.targetHeartRate = byte;
    break;
  }
  // 47 s is stored as 2 steps, so the cell then shows 60.
  return CellEdit::Accept(SetCellText(column, setIndex));
}

QString BikeGridCells::SetCellText(int column, int setIndex) const {
  if (!IsSetIndex(setIndex))
    return QString();
  const MonarkSet& set = exercise_.sets[static_cast<std::size_t>(setIndex)];
  switch (column) {
  case ResistanceColumn:
    return ValueText(set.resistance * 5);
  case RpmColumn:
    return ValueText(set.pedallingRate);
  case TimeColumn:
    return ValueText(set.time * 30);
  case HeartRateColumn:
    return ValueText(set.targetHeartRate);
  default:
    return QString();
  }
}

QStringList BikeGridCells::SetHeaders() const {
  // The order must follow SetColumn, as the first header belongs to column 1.
  return {LoadStr(10193), LoadStr(10194), LoadStr(10195), LoadStr(10196)};
}

std::unique_ptr<GridCellRules> GridCellRulesFor(Training_Exercise& exercise) {
  // The rules hold a reference, so the exercise must outlive the returned object.
  if (auto* strength = dynamic_cast<Qel_Training_Exercise*>(&exercise))
    return std::make_unique<StrengthGridCells>(*strength);
  if (auto* bike = dynamic_cast<Monark_Training_Exercise*>(&exercise))
    return std::make_unique<BikeGridCells>(*bike);
  return nullptr;
}
