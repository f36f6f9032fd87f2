#pragma once

#include <QString>
#include <QVariant>

#include <map>
#include <vector>

#include "updater/paradoxtable.h"

namespace paradoxtest {

struct GymTable {
  QString name;
  std::vector<paradox::Field> fields;
  int keyFields = 0;
};

// The tables of an old schema's SQL fixture as Paradox tables: text columns
// become alpha fields of their width, TEXT a memo with a 20-byte leader, the
// integer types short and long integers, DATE dates, time stamps time stamps,
// binary columns binary fields with a 16-byte leader (a machine's picture a
// graphic field); the
// leading primary key columns are the key fields.
std::vector<GymTable> GymTablesOf(const QString& fixture);

// Writes every table of `fixture` into `folder`, with `rows` for the tables
// that have any (the others stay empty).
void WriteGym(const QString& folder, const QString& fixture,
              const std::map<QString, std::vector<QVariantList>>& rows,
              const std::map<QString, std::vector<QVariantList>>& deletedRows = {});

} // namespace paradoxtest
