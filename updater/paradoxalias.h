#pragma once

#include <QString>

#include <optional>

// Aliases of old installations whose data is still a folder of Paradox tables. They
// stand in "QelDBAliases.ini" beside the program's own aliases, with the driver
// "Paradox" and the folder as "Path"; only the updater reads them (the main program
// finds no known driver there and never opens them), and it never writes into the folder.
inline constexpr const char* kParadoxDriverName = "Paradox";

// The folder of the Paradox alias `name` (section names compare without regard to
// case), or nothing when the alias is missing or of another driver.
std::optional<QString> readParadoxAliasFolder(const QString& name);
// Registers (or replaces) a Paradox alias; platform::DbError when it cannot.
void writeParadoxAlias(const QString& name, const QString& folder);
