#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// Reads every table of a folder of Paradox tables (its ".db" files) into the
// database `db`, which must hold none of them yet: each table becomes a table
// of the same name with the same fields (key fields as the primary key; names
// quoted as they are, blanks and '#' included) and rows, in one transaction.
// Dates and time stamps go through the one pair of date conversions of the
// database layer. Throws paradox::TableError for a table that cannot be read
// or copied (a name no quoting carries, a memo holding a NUL) and
// platform::DbError for a database failure, each naming the table's file (and
// the field where one is at fault); either way the database is left as it was.
// `progress` hears the file name of each table (its .DB file) before the table is read.
void ImportParadoxFolder(const QString& folder, const QSqlDatabase& db,
                         const std::function<void(const QString& tableFile)>& progress = {});
