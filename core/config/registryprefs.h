#pragma once

#include <QString>

// The registry key of the installation (local machine) and of the user's
// preferences (current user).
inline const QString DatabaseRegistryKey = QStringLiteral("\\SOFTWARE\\Qel Labs\\QelDB\\2.0");

// The short date format while the registry names none.
inline const QString DefaultDateFormat = QStringLiteral("yyyy/MM/dd");

// The DB globals: what the registry preferences hold, read at start-up.
extern QString g_PreferredAlias;   // "OptionalAlias"
extern QString g_PreferredCountry; // "PreferredCountry", a stored country name
extern QString g_DateFormat;       // "DateFormat", the short date format of every date shown
extern QString g_TimeFormat;       // "TimeFormat", kept only
extern QString g_DBUser;           // "User"
extern QString g_DBPassword;       // "Password", in clear; never shown, logged or written
extern bool g_SIUnits;             // "SI_Units"

namespace DBTools {

// Each opens its own registry object and closes it before returning. A
// registry error (a value of the wrong type, a key that cannot be opened or
// written) shows its own message and then "Unexpected Error in: DBTools::"
// with the operation's name.

// "OptionalAlias" of the local machine ("" when missing) -> g_PreferredAlias.
QString ReadPreferredDB();
// "PreferredCountry" of the user; an empty or missing value is written back as
// "Finland" -> g_PreferredCountry.
QString ReadPreferredCountry();
// g_PreferredCountry takes `country` whether or not the write succeeds.
void SetPreferredCountry(const QString& country);
// "SI_Units" of the user; a missing or unreadable value is written back as
// true -> g_SIUnits. True also when neither reading nor writing succeeds.
bool SIPreferred();
// g_SIUnits takes `flag` whether or not the write succeeds.
void SetSIPreferred(bool flag);
// "DateFormat", "TimeFormat", "User" and "Password" (unprotected) of the local
// machine, each with its default when missing -> g_DateFormat, g_TimeFormat,
// g_DBUser, g_DBPassword. On any error: no message, the two formats back to
// their defaults, user and password as they were, and false.
bool ReadConnectionSettings();

} // namespace DBTools
