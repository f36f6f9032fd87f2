#pragma once

#include <QString>

#include <functional>

namespace platform {

// Where the system's files lie at run time.
// Machine scope: $QELDB_MACHINE_DIR, else /etc/qeldb when it exists, else
// $XDG_CONFIG_HOME/qeldb/machine. User scope: $QELDB_USER_DIR, else
// $XDG_CONFIG_HOME/qeldb. Data (the embedded default database): $XDG_DATA_HOME/qeldb.
//
// "plintor.ini", one rule for both programs: the installation's file lies in the program folder
// ($QELDB_PROGRAM_DIR, else the executable's folder); the updater writes it there and every user
// reads it. A user who may write that folder keeps the settings in that very file; any other user
// keeps them in a file of their own in $XDG_CONFIG_HOME/qeldb, whose keys stand before the
// installation's (a key the own file lacks is read from the installation's file).
namespace Paths {
QString machineDir();
QString userDir();
QString dataDir();
QString installDir(); // the program folder: $QELDB_PROGRAM_DIR, else the executable's folder
// The folder whose "plintor.ini" the running user writes: installDir() when the user may write it,
// else $XDG_CONFIG_HOME/qeldb.
QString programDir();
// The installation's "plintor.ini" of the program folder `programFolder`.
QString installedSettingsFile(const QString& programFolder);
// The "plintor.ini" the running user writes: programDir()/plintor.ini.
QString ownSettingsFile();
// Whether the running user may create and replace files in `folder`. Tests put in their own
// answer, since file modes do not stop every account (root) from writing; an empty check
// restores the file system's.
bool isWritableFolder(const QString& folder);
void setWritableFolderCheck(std::function<bool(const QString& folder)> check);
QString configHome(); // $XDG_CONFIG_HOME or ~/.config
QString dataHome();   // $XDG_DATA_HOME or ~/.local/share
} // namespace Paths

} // namespace platform
