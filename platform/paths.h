#pragma once

#include <QString>

namespace platform {

// Where the system's files lie at run time.
// Machine scope: $QELDB_MACHINE_DIR, else /etc/qeldb when it exists, else
// $XDG_CONFIG_HOME/qeldb/machine. User scope: $QELDB_USER_DIR, else
// $XDG_CONFIG_HOME/qeldb. Data (the embedded default database): $XDG_DATA_HOME/qeldb.
// Program folder ("plintor.ini"): $QELDB_PROGRAM_DIR, else the executable's folder when it is
// writable, else $XDG_CONFIG_HOME/qeldb.
namespace Paths {
QString machineDir();
QString userDir();
QString dataDir();
QString programDir();
QString configHome(); // $XDG_CONFIG_HOME or ~/.config
QString dataHome();   // $XDG_DATA_HOME or ~/.local/share
} // namespace Paths

} // namespace platform
