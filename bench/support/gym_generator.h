#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "platform/datetime.h"

// A realistic gym for the benchmarks: 1,000 persons in 20 groups, five years of visits three times a
// week (about 780,000 visits), six strength exercises of three sets per visit (about 28 million set
// rows, planned and performed) and a bike exercise on every third visit.
namespace benchgym {

struct GymSize {
  int persons = 1000;
  int groups = 20;
  int years = 5;
};

// The moment the generated history ends; the benchmarks' clock stands here.
platform::TDateTime GymNow();
// Changes whenever the generated data would change, so a cached database of another shape is rebuilt.
std::string GymVersionTag(const GymSize& size);

// One value of a generated row, UTF-8 text (raw bytes for a BLOB column), or NULL.
struct Value {
  std::string text;
  bool null = false;
};

struct TableColumns {
  const char* table;
  std::vector<const char*> columns;
  int blobColumn = -1; // the one BLOB column, if any
};
// The generated tables with the columns that are filled, in the order rows are given.
const std::vector<TableColumns>& GeneratedTables();

// Receives each generated row: the index of its table in GeneratedTables() and its values.
using Emit = std::function<void(int table, const std::vector<Value>& values)>;

// Generates every row, the same for the same size. Date-times are written as the SQLite driver writes
// them (ISO text, local time), which PostgreSQL reads in the session's time zone.
void GenerateGym(const GymSize& size, const Emit& emit);

// A person's generated data that the benchmarks ask about.
QString PersonID(int person);
int CardIDOf(int person);
QString GroupID(int group);
int GroupOf(int person);
QString SupervisorID(int supervisor);

} // namespace benchgym
