#include "paradox_gym.h"

#include "paradox_writer.h"
#include "upgrade_fixture.h"

#include <QRegularExpression>

namespace paradoxtest {

namespace {

// Splits at the commas that are not inside parentheses.
QStringList topLevelParts(const QString& text) {
  QStringList parts;
  int depth = 0;
  QString current;
  for (const QChar c : text) {
    if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      --depth;
    }
    if (c == u',' && depth == 0) {
      parts << current.trimmed();
      current.clear();
    } else {
      current += c;
    }
  }
  parts << current.trimmed();
  return parts;
}

paradox::Field fieldOf(const QString& table, const QString& name, const QString& type) {
  static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"));
  if (const auto match = varchar.match(type); match.hasMatch()) {
    return {name, paradox::Alpha, match.captured(1).toInt()};
  }
  if (type == QLatin1String("TEXT")) {
    return {name, paradox::Memo, 30};
  }
  if (type == QLatin1String("SMALLINT")) {
    return {name, paradox::Short, 2};
  }
  if (type == QLatin1String("INTEGER")) {
    return {name, paradox::Long, 4};
  }
  if (type == QLatin1String("DATE")) {
    return {name, paradox::Date, 4};
  }
  if (type == QLatin1String("TIMESTAMP")) {
    return {name, paradox::Timestamp, 8};
  }
  if (type == QLatin1String("BLOB")) {
    // A 16-byte leader, so that short sets and loads are held in the record as common writers hold them.
    return {name, table == QLatin1String("Mach") ? paradox::Graphic : paradox::Blob, 26};
  }
  ADD_FAILURE() << "no Paradox type for " << type.toStdString();
  return {name, paradox::Alpha, 1};
}

} // namespace

std::vector<GymTable> GymTablesOf(const QString& fixture) {
  static const QRegularExpression create(QStringLiteral("^CREATE TABLE (\\w+) \\((.*)\\)$"));
  std::vector<GymTable> tables;
  for (const QString& statement : updatertest::FixtureStatements(fixture, platform::DbEngine::SQLite)) {
    const QRegularExpressionMatch match = create.match(statement);
    if (!match.hasMatch()) {
      continue;
    }
    GymTable table;
    table.name = match.captured(1);
    QStringList key;
    for (const QString& part : topLevelParts(match.captured(2))) {
      if (part.startsWith(QLatin1String("PRIMARY KEY"))) {
        const QString columns = part.section(u'(', 1).chopped(1);
        for (const QString& column : columns.split(u',')) {
          key << column.trimmed();
        }
        continue;
      }
      table.fields.push_back(fieldOf(table.name, part.section(u' ', 0, 0), part.section(u' ', 1)));
    }
    for (std::size_t i = 0; i < std::size_t(key.size()) && i < table.fields.size(); ++i) {
      EXPECT_EQ(table.fields[i].name, key[int(i)]) << "key fields come first";
    }
    table.keyFields = int(key.size());
    tables.push_back(table);
  }
  return tables;
}

void WriteGym(const QString& folder, const QString& fixture,
              const std::map<QString, std::vector<QVariantList>>& rows,
              const std::map<QString, std::vector<QVariantList>>& deletedRows) {
  for (const GymTable& table : GymTablesOf(fixture)) {
    TableOptions options;
    options.keyFields = table.keyFields;
    options.blockKiB = 4;
    const auto tableRows = rows.find(table.name);
    if (const auto deleted = deletedRows.find(table.name); deleted != deletedRows.end()) {
      options.deletedRows = deleted->second;
    }
    SaveTable(folder, table.name,
              WriteTable(table.name, table.fields,
                         tableRows == rows.end() ? std::vector<QVariantList>{} : tableRows->second, options));
  }
}

} // namespace paradoxtest
