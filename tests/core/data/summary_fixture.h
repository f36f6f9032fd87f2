#pragma once

// What the tests of the summaries kept by triggers share: two members with visits, changes made by
// statements with the fixture's keys, and a read of the tables with the summary out of the way.

#include <QRegularExpression>
#include <QVariantMap>

#include <functional>
#include <string>
#include <vector>

#include "core/data/dmform.h"
#include "support/db_fixture.h"
#include "support/history_visits.h"

namespace summarytest {

// A change of the stored rows; some statements differ by engine.
struct Change {
  const char* name;
  std::function<std::vector<QString>(bool postgres)> statements;
};

// Anna and Ben, members with the visits that storeVisits() stores.
class TwoMembersFixture : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    anna_ = testsupport::StoreHistoryMember(dm(), "ANNAAAAA", "Anna", "Aalto");
    ben_ = testsupport::StoreHistoryMember(dm(), "BENBBBBB", "Ben", "Berg");
    storeVisits();
  }

  virtual void storeVisits() = 0;
  // The keys a change's statements may name (":first" ...).
  virtual QVariantMap keys() const = 0;

  // Runs the statements with the fixture's keys bound where they are named, and each BLOB(<hex>)
  // written as the engine writes a BLOB literal.
  void run(const std::vector<QString>& statements) {
    const QVariantMap all = keys();
    for (QString statement : statements) {
      statement.replace(QRegularExpression(QStringLiteral("BLOB\\(([0-9A-F]*)\\)")),
                        isPostgres() ? QStringLiteral("decode('\\1', 'hex')") : QStringLiteral("X'\\1'"));
      QVariantMap used;
      for (auto it = all.begin(); it != all.end(); ++it)
        if (statement.contains(it.key()))
          used.insert(it.key(), it.value());
      exec(statement, used);
    }
  }

  // What `read` gives from the tables themselves: the summary is dropped (`drop`) in a transaction that
  // is rolled back afterwards, and is there again (`has`) when it is.
  std::vector<std::string> withoutSummary(void (*drop)(const QSqlDatabase&), bool (*has)(const QSqlDatabase&),
                                          const std::function<std::vector<std::string>()>& read) {
    std::vector<std::string> lines;
    {
      platform::Transaction rolledBack(db());
      drop(db());
      EXPECT_FALSE(has(db()));
      lines = read();
    }
    EXPECT_TRUE(has(db()));
    return lines;
  }

  MemberCard anna_, ben_;
};

} // namespace summarytest
