#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// What a database's tables look like, in a form that compares across the way
// they were made: the tables (lower case), each with its columns in order (lower-case
// name and the engine's type), its primary key and its indexes.
struct ColumnShape {
  QString name;
  QString type;   // upper case, e.g. "VARCHAR(8)", "INTEGER", "TIMESTAMP WITH TIME ZONE"
  int width = -1; // declared width of a text column, else -1
  bool operator==(const ColumnShape&) const = default;
};

struct TableShape {
  std::vector<ColumnShape> columns;
  QStringList primaryKey; // lower-case column names in key order
  QStringList indexes;    // lower-case names, sorted
  bool operator==(const TableShape&) const = default;

  const ColumnShape* column(const QString& name) const;
};

using SchemaShape = std::map<QString, TableShape>;

// Reads the shape of every table (no views, no system tables); throws platform::DbError.
SchemaShape DescribeSchema(const QSqlDatabase& db);
// The shape of one table, or nothing when it does not exist.
std::optional<TableShape> DescribeTable(const QSqlDatabase& db, const QString& table);

// A readable list of the differences, empty when the two are equal.
QStringList SchemaDifferences(const SchemaShape& expected, const SchemaShape& actual);
