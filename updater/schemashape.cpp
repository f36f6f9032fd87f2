/*
 * Reads the shape of database tables (columns, primary key, indexes) from the system catalogues of
 * SQLite or PostgreSQL and lists how two such shapes differ. `DescribeSchema` goes through the
 * tables and `DescribeTable` picks the reader for the engine; `SchemaDifferences` then works on
 * the results alone, without a database. Names are lowered and index lists sorted on reading, so
 * that letter case and catalogue order do not count as differences. Type texts keep the wording of
 * their engine, such as VARCHAR(30) in SQLite and CHARACTER VARYING(30) in PostgreSQL.
 */
#include "updater/schemashape.h"

#include "platform/db.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Expects upper-case text, as the pattern has no case option. "VARCHAR(30)" gives 30, while
// "INTEGER" and "NUMERIC(10,2)" give -1.
int widthOf(const QString& type) {
  static const QRegularExpression width(
      QStringLiteral("^(?:VARCHAR|CHAR|CHARACTER VARYING)\\s*\\((\\d+)\\)$"));
  const QRegularExpressionMatch match = width.match(type);
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

TableShape describeSQLite(const QSqlDatabase& db, const QString& table) {
  TableShape shape;
  std::vector<std::pair<int, QString>> key;
  platform::DbQuery columns(db);
  columns.prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(:t) ORDER BY cid"))
      .bind(QStringLiteral("t"), table)
      .exec();
  while (columns.next()) {
    ColumnShape column;
    column.name = columns.text(0).toLower();
    column.type = columns.text(1).toUpper().simplified();
    column.width = widthOf(column.type);
    shape.columns.push_back(column);
    // `pk` is 0 for a column outside the key, else its place in the key counted from 1. For
    // columns a, b with PRIMARY KEY (b, a) the pairs are (2, a) and (1, b), and sorting them
    // yields b, a.
    if (const int position = columns.integer(2); position > 0) {
      key.emplace_back(position, column.name);
    }
  }
  std::sort(key.begin(), key.end());
  for (const auto& [position, name] : key) {
    shape.primaryKey << name;
  }
  platform::DbQuery indexes(db);
  // Indexes that SQLite makes by itself for PRIMARY KEY and UNIQUE have no SQL text; the last
  // condition leaves them out.
  indexes
      .prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = :t "
                              "AND sql IS NOT NULL"))
      .bind(QStringLiteral("t"), table)
      .exec();
  while (indexes.next()) {
    shape.indexes << indexes.text(0).toLower();
  }
  shape.indexes.sort();
  return shape;
}

TableShape describePostgres(const QSqlDatabase& db, const QString& table) {
  TableShape shape;
  platform::DbQuery columns(db);
  columns
      .prepare(QStringLiteral("SELECT column_name, data_type, character_maximum_length FROM "
                              "information_schema.columns WHERE table_schema = current_schema() AND "
                              "table_name = :t ORDER BY ordinal_position"))
      .bind(QStringLiteral("t"), table)
      .exec();
  while (columns.next()) {
    ColumnShape column;
    column.name = columns.text(0).toLower();
    column.type = columns.text(1).toUpper();
    // The length is NULL for types without one, such as integers. The type name comes without its
    // length, so it is added here: "CHARACTER VARYING" with 30 becomes "CHARACTER VARYING(30)".
    if (!columns.value(2).isNull()) {
      column.width = columns.integer(2);
      column.type += QStringLiteral("(%1)").arg(column.width);
    }
    shape.columns.push_back(column);
  }
  platform::DbQuery key(db);
  // `indkey` holds the column numbers in key order. WITH ORDINALITY numbers them so that the sort
  // keeps that order instead of the order of the columns in the table. The schema condition keeps
  // out a table of the same name elsewhere.
  key.prepare(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
                             "JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, ord) "
                             "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum "
                             "WHERE i.indisprimary AND c.relname = :t AND n.nspname = current_schema() "
                             "ORDER BY k.ord"))
      .bind(QStringLiteral("t"), table)
      .exec();
  while (key.next()) {
    shape.primaryKey << key.text(0).toLower();
  }
  platform::DbQuery indexes(db);
  // The index behind a primary key bears the name of its constraint and is left out, as the key is
  // described separately. The index of a UNIQUE constraint stays in the list.
  indexes
      .prepare(
          QStringLiteral("SELECT i.indexname FROM pg_indexes i WHERE i.schemaname = current_schema() AND "
                         "i.tablename = :t AND i.indexname NOT IN (SELECT conname FROM pg_constraint "
                         "WHERE contype = 'p')"))
      .bind(QStringLiteral("t"), table)
      .exec();
  while (indexes.next()) {
    shape.indexes << indexes.text(0).toLower();
  }
  shape.indexes.sort();
  return shape;
}

} // namespace

const ColumnShape* TableShape::column(const QString& name) const {
  for (const ColumnShape& c : columns) {
    if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
      return &c;
    }
  }
  return nullptr;
}

// The catalogue queries compare names exactly, so they get the name that `findTable` reports and
// not the caller's spelling. No such table gives an empty result.
std::optional<TableShape> DescribeTable(const QSqlDatabase& db, const QString& table) {
  const std::optional<QString> actual = platform::findTable(db, table);
  if (!actual) {
    return std::nullopt;
  }
  return platform::engineOf(db) == platform::DbEngine::PostgreSQL ? describePostgres(db, *actual)
                                                                  : describeSQLite(db, *actual);
}

SchemaShape DescribeSchema(const QSqlDatabase& db) {
  SchemaShape shape;
  for (const QString& table : db.tables(QSql::Tables)) {
    // Names with this prefix are reserved for SQLite's own tables, such as sqlite_sequence.
    if (table.startsWith(QLatin1String("sqlite_"))) {
      continue;
    }
    if (std::optional<TableShape> described = DescribeTable(db, table)) {
      // The lower-case key lets `SchemaDifferences` pair tables whose names differ only in letter
      // case.
      shape[table.toLower()] = *described;
    }
  }
  return shape;
}

// An empty list means that no difference was found. One table can add up to three entries, for its
// columns, key and indexes.
QStringList SchemaDifferences(const SchemaShape& expected, const SchemaShape& actual) {
  QStringList differences;
  const auto columnsText = [](const TableShape& table) {
    QStringList parts;
    for (const ColumnShape& column : table.columns) {
      parts << column.name + u' ' + column.type;
    }
    return parts.join(QStringLiteral(", "));
  };
  for (const auto& [name, table] : expected) {
    const auto it = actual.find(name);
    if (it == actual.end()) {
      differences << QStringLiteral("table %1 is missing").arg(name);
      // A missing table is reported once; there is nothing to compare its parts with.
      continue;
    }
    if (it->second.columns != table.columns) {
      // Passing all texts in one arg() call fills the places in a single pass, so a '%' within a
      // name or type is not taken for a place.
      differences << QStringLiteral("table %1 has (%2), expected (%3)")
                         .arg(name, columnsText(it->second), columnsText(table));
    }
    // The order of the key columns counts: (a, b) and (b, a) are different keys.
    if (it->second.primaryKey != table.primaryKey) {
      differences << QStringLiteral("table %1 has the key (%2), expected (%3)")
                         .arg(name, it->second.primaryKey.join(u','), table.primaryKey.join(u','));
    }
    if (it->second.indexes != table.indexes) {
      differences << QStringLiteral("table %1 has the indexes (%2), expected (%3)")
                         .arg(name, it->second.indexes.join(u','), table.indexes.join(u','));
    }
  }
  // The first loop visits only expected tables, so extra ones need this second pass.
  for (const auto& [name, table] : actual) {
    if (!expected.count(name)) {
      differences << QStringLiteral("table %1 is not expected").arg(name);
    }
  }
  return differences;
}
