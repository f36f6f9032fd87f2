/*
 * Turns a training program into tab-separated text and saves it. The text is built whole in
 * memory, one line per set, and the concrete type of each active exercise, found by dynamic_cast,
 * decides its columns. Saving encodes that text as UTF-8 and goes through QSaveFile, so the target
 * path changes only when the commit succeeds.
 */
#include "core/training/trprogramexport.h"

#include <QSaveFile>
#include <QStringList>

#include "core/card/exercises.h"

namespace {

QString CellText(QString text) {
  for (QChar& c : text) {
    if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
      c = QLatin1Char(' ');
  }
  return text;
}

void AddLine(QString& out, const QStringList& cells) {
  out += cells.join(QLatin1Char('\t'));
  out += QLatin1Char('\n');
}

} // namespace

QString TabSeparatedProgramText(const TrExerciseList& exercises) {
  QString out;
  for (const auto& held : exercises) {
    const Training_Exercise& exercise = *held;
    // An inactive exercise is passed over and the ones behind it are still exported; TrSpecRows
    // stops at the first one instead.
    if (exercise.active == 0)
      continue;
    const QString name = CellText(exercise.name);
    const int setCount = HeldSetCount(exercise.numberOfSets);
    if (const auto* strength = dynamic_cast<const Qel_Training_Exercise*>(&exercise)) {
      for (int set = 0; set < setCount; ++set) {
        const QelSet& values = strength->sets[static_cast<std::size_t>(set)];
        AddLine(out, {name, QString::number(set + 1), QString::number(values.load),
                      QString::number(values.repetitions), QString::number(values.targetHeartRate)});
      }
    } else if (const auto* bike = dynamic_cast<const Monark_Training_Exercise*>(&exercise)) {
      for (int set = 0; set < setCount; ++set) {
        const MonarkSet& values = bike->sets[static_cast<std::size_t>(set)];
        // Resistance and time are stored as step counts: 3 becomes 15 W and 4 becomes 120 s. A
        // change of either factor changes the exported units.
        AddLine(out, {name, QString::number(set + 1), QString::number(values.resistance * 5),
                      QString::number(values.pedallingRate), QString::number(values.time * 30),
                      QString::number(values.targetHeartRate)});
      }
    }
  }
  return out;
}

bool ExportTabSeparatedProgram(const TrExerciseList& exercises, const QString& path, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString();
    return false;
  }
  const QByteArray bytes = TabSeparatedProgramText(exercises).toUtf8();
  // A short write counts as a failure too. The error text is taken before the write is cancelled.
  if (file.write(bytes) != bytes.size()) {
    error = file.errorString();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}
