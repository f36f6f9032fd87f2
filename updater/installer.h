#pragma once

#include <QString>

// The file and registry work of the updater's program steps.
namespace Installer {

// Writes `bytes` (or the file `source`) to `target` so that `target` is at any
// moment either the old file or the whole new one: a new file beside it in the
// same folder, mode `mode`, written and synced, then renamed over it (which works
// while the old program runs); the folder is synced after. False with `error`.
bool ReplaceFile(const QString& source, const QString& target, unsigned mode, QString& error);

// The tool-bar layout the new main window starts with, written into
// `programDir`/plintor.ini (other sections and keys stay).
void WriteToolBarLayout(const QString& programDir);

// The registry values that switch the main program to the new alias (machine
// scope): "OptionalAlias", "CurrentVersion" and "PlintorProgramLocation", and
// under the old version's subkey the old alias and the program's backup. False
// when the key cannot be opened or a value cannot be written.
bool RegisterNewDatabase(const QString& newAlias, const QString& programDir, const QString& oldVersion,
                         const QString& oldAlias, const QString& archiveName);

// The alias the installed main program opens ("OptionalAlias"), or the empty
// text when there is none or the registry cannot be read.
QString ReadInstalledAlias();
// The program folder an earlier update registered, or the empty text.
QString RegisteredProgramLocation();

} // namespace Installer
