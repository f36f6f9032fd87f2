#pragma once

#include <QString>

#include "core/data/trprogramdata.h"

// A program as tab-separated text, one line per set of its active exercises
// in list order: a strength set as exercise, set, load (kg), repetitions and
// target heart rate; a bike set as exercise, set, resistance (W), RPM, time
// (s) and heart rate. Lines end in "\n"; a tab or line break inside a name
// becomes a blank, so every line keeps its columns.
QString TabSeparatedProgramText(const TrExerciseList& exercises);

// Writes that text to `path` (UTF-8) all at once: the file is either the
// whole export or, on failure, as it was. False with the reason in `error`.
bool ExportTabSeparatedProgram(const TrExerciseList& exercises, const QString& path, QString& error);
