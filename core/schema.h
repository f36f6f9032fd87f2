#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The database schema of version 2.4, written once for both engines.
namespace Schema {

inline constexpr const char* kVersion = "2.4";

// The tables of the schema, in creation order.
QStringList TableNames();

// Creates every table with its keys and indexes in an empty database, in one
// transaction; throws platform::DbError.
void CreateSchema(const QSqlDatabase& db);

// The statements CreateSchema runs on the database's engine.
QStringList SchemaStatements(const QSqlDatabase& db);

} // namespace Schema
