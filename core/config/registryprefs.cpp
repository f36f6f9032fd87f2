/*
 * Moves the database preferences between the registry and process-wide variables. The alias and
 * the connection settings are read from the machine's scope, while country and units belong to the
 * user and are written as well. The preference readers both store the value in its global and
 * return it, and they report a registry error before going on with what they have.
 * ReadConnectionSettings instead stays silent and leaves any message to its caller, through its
 * result.
 */
#include "core/config/registryprefs.h"

#include "platform/messagebox.h"
#include "platform/protect.h"
#include "platform/registry.h"

using platform::Registry;
using platform::RegistryError;
using platform::RegistryScope;

QString g_PreferredAlias;
QString g_PreferredCountry;
QString g_DateFormat;
QString g_TimeFormat;
QString g_DBUser;
QString g_DBPassword;
bool g_SIUnits = false;

namespace {

const QString kDefaultTimeFormat = QStringLiteral("HH:mm:ss");
const QString kDefaultCountry = QStringLiteral("Finland");

void ShowRegistryError(const RegistryError& error, const QString& operation) {
  platform::ShowError(error.message());
  platform::ShowError(QStringLiteral("Unexpected Error in: DBTools::") + operation);
}

// The user's key opened for writing (created when missing), else for reading.
void OpenUserKey(Registry& registry) {
  // A false result here leads to the read-only open, so a stored preference can still be read
  // where the key may not be changed.
  if (!registry.openKey(DatabaseRegistryKey, true)) {
    registry.openKeyReadOnly(DatabaseRegistryKey);
  }
}

} // namespace

namespace DBTools {

QString ReadPreferredDB() {
  QString alias;
  try {
    Registry registry(RegistryScope::Machine);
    if (registry.openKeyReadOnly(DatabaseRegistryKey)) {
      alias = registry.readString(QStringLiteral("OptionalAlias"));
    }
  } catch (const RegistryError& error) {
    ShowRegistryError(error, QStringLiteral("ReadPreferredDB"));
  }
  // Runs after a handled error too, so an alias from an earlier call is replaced by the empty text
  // when none could be read.
  g_PreferredAlias = alias;
  return alias;
}

QString ReadPreferredCountry() {
  QString country;
  try {
    Registry registry(RegistryScope::User);
    OpenUserKey(registry);
    country = registry.readString(QStringLiteral("PreferredCountry"));
    if (country.isEmpty()) {
      registry.writeString(QStringLiteral("PreferredCountry"), kDefaultCountry);
      country = kDefaultCountry;
    }
  } catch (const RegistryError& error) {
    ShowRegistryError(error, QStringLiteral("ReadPreferredCountry"));
  }
  g_PreferredCountry = country;
  return country;
}

void SetPreferredCountry(const QString& country) {
  g_PreferredCountry = country;
  try {
    Registry registry(RegistryScope::User);
    registry.openKey(DatabaseRegistryKey, true);
    registry.writeString(QStringLiteral("PreferredCountry"), country);
  } catch (const RegistryError& error) {
    ShowRegistryError(error, QStringLiteral("SetPreferredCountry."));
  }
}

bool SIPreferred() {
  bool preferred = true;
  try {
    Registry registry(RegistryScope::User);
    OpenUserKey(registry);
    // The inner try separates a value that cannot be read, which is replaced quietly, from a
    // failing key or write, which reaches the outer handler and is shown.
    try {
      preferred = registry.readBool(QStringLiteral("SI_Units"));
    } catch (const RegistryError&) {
      // Set before the write, so the result is true even when writeBool throws.
      preferred = true;
      registry.writeBool(QStringLiteral("SI_Units"), true);
    }
  } catch (const RegistryError& error) {
    ShowRegistryError(error, QStringLiteral("SIPreferred"));
  }
  g_SIUnits = preferred;
  return preferred;
}

void SetSIPreferred(bool flag) {
  g_SIUnits = flag;
  try {
    Registry registry(RegistryScope::User);
    registry.openKey(DatabaseRegistryKey, true);
    registry.writeBool(QStringLiteral("SI_Units"), flag);
  } catch (const RegistryError& error) {
    ShowRegistryError(error, QStringLiteral("SetSIPreferred."));
  }
}

bool ReadConnectionSettings() {
  try {
    Registry registry(RegistryScope::Machine);
    const bool open = registry.openKeyReadOnly(DatabaseRegistryKey);
    const auto read = [&](const QString& name, const QString& defaultValue) {
      // `open` is tested first, so a key that did not open is not queried and the default is
      // taken.
      return open && registry.valueExists(name) ? registry.readString(name) : defaultValue;
    };
    g_DateFormat = read(QStringLiteral("DateFormat"), DefaultDateFormat);
    g_TimeFormat = read(QStringLiteral("TimeFormat"), kDefaultTimeFormat);
    g_DBUser = read(QStringLiteral("User"), QString());
    // Only the password goes through readProtectedValue, because its stored form is protected; the
    // other three are plain text.
    g_DBPassword = open ? platform::readProtectedValue(registry, QStringLiteral("Password")) : QString();
    return true;
  } catch (...) {
    // Reading may have stopped half-way, so both formats are set again to values that dates and
    // times can be shown with.
    g_DateFormat = DefaultDateFormat;
    g_TimeFormat = kDefaultTimeFormat;
    return false;
  }
}

} // namespace DBTools
