// Machine usage, visit logins for the attendance statistics and the exercise-bike history, on both engines.
#include <gtest/gtest.h>

#include "core/data/dmform.h"
#include "support/db_fixture.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;
using platform::TDateTime;

// Rows go in by plain INSERT statements and come out through the data module, so each test decides
// exactly what is stored. A visit has no group of its own: it leads through its CardID to a card,
// from there to a person and so to the person's GroupID.
class StatisticsQueriesTest : public testsupport::DbFixture {
protected:
  // A cardID of 0 stores the person without a card, which gives a group that has a member but can
  // have no visits.
  void addPerson(const QString& id, const QString& group, int cardID) {
    exec("INSERT INTO Persons (ID, GroupID, FirstName, LastName) VALUES (:id, :g, 'F', 'L')",
         {{":id", id}, {":g", group}});
    if (cardID)
      exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (:c, :id, '0')",
           {{":c", cardID}, {":id", id}});
  }
  // A logout of 0 is stored as NULL, which is how a visit that is still open looks in the table.
  void addVisit(int visitID, int cardID, TDateTime login, TDateTime logout) {
    exec("INSERT INTO Visits (VisitID, CardID, Login, Logout) VALUES (:v, :c, :in, :out)",
         {{":v", visitID},
          {":c", cardID},
          {":in", platform::toSqlDate(login)},
          {":out", platform::toSqlDate(logout, platform::SqlDateKind::DateTime, platform::ZeroIs::Null)}});
  }
  // Sorting makes the result independent of the order in which the rows arrive. Repeated logins
  // are kept, so a row delivered twice would show in the size.
  std::vector<TDateTime> logins(const QString& group, TDateTime from, TDateTime to) {
    platform::DbQuery query = dm().QueryVisitLogins(group, from, to);
    std::vector<TDateTime> result;
    while (query.next())
      result.push_back(query.dateTime(QStringLiteral("Login")));
    std::sort(result.begin(), result.end());
    return result;
  }
};

const TDateTime kDay1 = EncodeDate(2024, 1, 1);
const TDateTime kDay2 = EncodeDate(2024, 6, 30);
const TDateTime kDay3 = EncodeDate(2024, 12, 31);

TEST_P(StatisticsQueriesTest, MachineUsageCountsEveryPerformedSet) {
  MachineStatistics machines;
  // The leftover entry shows that the load empties the map even when it finds nothing and returns
  // false.
  machines[99] = {1, 1, 1};
  EXPECT_FALSE(dm().LoadMachineStatistics(machines));
  EXPECT_TRUE(machines.empty());

  // The third value is the machine. Exercises 1 and 2 belong to different visits but share machine
  // 10, so its sets have to be gathered across exercises.
  exec("INSERT INTO ExercP VALUES (1, 1, 10, 'A', 2, 0)");
  exec("INSERT INTO ExercP VALUES (2, 2, 10, 'A', 1, 0)");
  exec("INSERT INTO ExercP VALUES (3, 2, 20, 'B', 2, 1)");
  exec("INSERT INTO ExercPSets VALUES (1, 0, 40, 10, 1, 1, '00:10')");
  exec("INSERT INTO ExercPSets VALUES (1, 1, 50, 12, 1, 1, '00:10')");
  exec("INSERT INTO ExercPSets VALUES (2, 0, 45, 8, 1, 1, '00:10')");
  exec("INSERT INTO ExercPSets VALUES (3, 0, 30, 0, 1, 1, '00:10')"); // machine 20: no repetitions at all
  exec("INSERT INTO ExercPSets VALUES (3, 1, 35, 0, 1, 1, '00:10')");
  ASSERT_TRUE(dm().LoadMachineStatistics(machines));
  // The size is checked before the entries are read, because operator[] would add a missing
  // machine with zero values.
  ASSERT_EQ(machines.size(), 2u);
  EXPECT_EQ(machines[10].NOfSets, 3);
  EXPECT_EQ(machines[10].NOfReps, 30);
  // The average is taken per set: (40 + 50 + 45) / 3 = 45. Weighting by repetitions would give
  // (400 + 600 + 360) / 30, about 45.33, and fail here.
  EXPECT_FLOAT_EQ(machines[10].Avg_Load, 45.0f);
  EXPECT_EQ(machines[20].NOfSets, 2);
  EXPECT_EQ(machines[20].NOfReps, 0);
  // Sets without repetitions still count for the load: (30 + 35) / 2 = 32.5. An average weighted
  // by repetitions would have to divide by zero for this machine.
  EXPECT_FLOAT_EQ(machines[20].Avg_Load, 32.5f);
}

struct LoginCase {
  const char* name;
  const char* group; // "" all groups
  // A bound of 0 leaves that side open, in `to` as well.
  TDateTime from;
  TDateTime to;
  std::vector<TDateTime> expected;
};

TEST_P(StatisticsQueriesTest, VisitLoginsHonourInclusiveBoundsGroupsAndOpenVisits) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addPerson("BBBBBBBB", "GROUPTWO", 2);
  addPerson("CCCCCCCC", "NOCARDSS", 0);
  // The first login falls exactly on midnight and the last one on the final second of the year, so
  // a bound compared with < where <= is needed loses one of them.
  const TDateTime first = kDay1 + EncodeTime(0, 0, 0);
  const TDateTime middle = kDay2 + EncodeTime(12, 30, 0);
  const TDateTime last = kDay3 + EncodeTime(23, 59, 59);
  addVisit(1, 1, first, first + EncodeTime(1, 0, 0));
  addVisit(2, 1, middle, middle + EncodeTime(1, 0, 0));
  // This logout falls on midnight of the next day, past the upper bound of the cases that end on
  // the last day. The visit still counts there, because the bounds apply to the login.
  addVisit(3, 2, last, last + EncodeTime(0, 0, 1));
  addVisit(4, 2, middle, 0); // still in: never counted

  const LoginCase cases[] = {
      {"no bounds, all groups", "", 0, 0, {first, middle, last}},
      {"bounds equal to the first and last login are inside", "", first, last, {first, middle, last}},
      {"a from bound one second after the first login", "", first + EncodeTime(0, 0, 1), 0, {middle, last}},
      {"a to bound one second before the last login", "", 0, last - EncodeTime(0, 0, 1), {first, middle}},
      {"one group", "GROUPONE", 0, 0, {first, middle}},
      {"one group and one day", "GROUPTWO", kDay3, kDay3 + EncodeTime(23, 59, 59), {last}},
      {"a group whose persons have no card", "NOCARDSS", 0, 0, {}},
  };
  for (const LoginCase& c : cases) {
    const std::vector<TDateTime>& expected = c.expected;
    const std::vector<TDateTime> got = logins(QString::fromLatin1(c.group), c.from, c.to);
    ASSERT_EQ(got.size(), expected.size()) << c.name;
    // TDateTime counts days, so 1e-8 is a little under a millisecond (86400 s x 1e-8 = 0.000864
    // s). That absorbs rounding on the way through the database but still tells logins one second
    // apart.
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], expected[i], 1e-8) << c.name;
    // The statistics' own read of the same logins as a list.
    std::vector<TDateTime> listed = dm().VisitLogins(QString::fromLatin1(c.group), c.from, c.to);
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed.size(), expected.size()) << c.name;
    for (std::size_t i = 0; i < listed.size(); ++i)
      EXPECT_NEAR(listed[i], expected[i], 1e-8) << c.name;
  }
}

// A year's logins are many rows: on PostgreSQL they are read by a plain statement, so the session holds
// no prepared statement of the read while its rows are read (the server would gather every row of a
// prepared statement's execution before sending the first).
class PgStatisticsQueriesTest : public StatisticsQueriesTest {};

TEST_P(PgStatisticsQueriesTest, VisitLoginsAreReadWithoutAPreparedStatement) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addVisit(1, 1, kDay1 + EncodeTime(9, 0, 0), kDay1 + EncodeTime(10, 0, 0));
  const QString prepared =
      // The pattern is put together so that this statement's own text does not match it.
      QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements "
                     "WHERE statement ILIKE '%' || 'FROM ' || 'Visits WHERE (Logout' || '%'");
  // Both forms are tried, with and without a group, since either one could be sent to the server
  // differently.
  for (const char* group : {"", "GROUPONE"}) {
    SCOPED_TRACE(group);
    platform::DbQuery query = dm().QueryVisitLogins(QString::fromLatin1(group), kDay1, kDay3);
    // The first row is fetched and the query left open, so the count below looks at the session in
    // the middle of the read. pg_prepared_statements lists only the statements of the session that
    // asks.
    ASSERT_TRUE(query.next());
    EXPECT_EQ(scalar(prepared).toInt(), 0);
    EXPECT_FALSE(query.next());
  }
}

TEST_P(StatisticsQueriesTest, BikeHistoryPairsPlannedWithPerformedByVisitAndName) {
  // A planned set takes four bytes, so the set count follows from the BLOB: the eight bytes of
  // "Flat" in visit 20 make two sets.
  auto planned = [&](int visit, int store, const char* name, QByteArray sets) {
    exec("INSERT INTO ExercCM (VisitID, StoreIndex, PersonID, ExerciseName, MachineID, NOfSets, Sets) "
         "VALUES (:v, :s, 'AAAAAAAA', :n, 28, :c, :b)",
         {{":v", visit}, {":s", store}, {":n", name}, {":c", int(sets.size() / 4)}, {":b", sets}});
  };
  // A performed set takes eight bytes in the BLOB, twice as many as a planned one.
  auto performed = [&](int visit, int index, const char* name, QByteArray sets) {
    exec("INSERT INTO ExercPM (VisitID, PerformedIndex, ExerciseName, MachineID, NOfSets, Sets) "
         "VALUES (:v, :i, :n, 28, :c, :b)",
         {{":v", visit}, {":i", index}, {":n", name}, {":c", int(sets.size() / 8)}, {":b", sets}});
  };
  // Stored against the expected order: "Hill" with store index 1 goes in before "Flat" with 0. The
  // order checked below therefore cannot come from the order of insertion.
  planned(20, 1, "Hill", QByteArray("\x01\x02\x03\x04", 4));
  planned(20, 0, "Flat", QByteArray("\x05\x06\x07\x08\x09\x0a\x0b\x0c", 8));
  planned(10, 0, "Flat", QByteArray("\x0d\x0e\x0f\x10", 4));
  performed(20, 0, "Flat", QByteArray("\x0a\x3c\x04\x96\x8c\x07\x07\x07", 8)); // trailing bytes are ignored
  performed(20, 1, "Flat", QByteArray("\x0b\x3d\x05\x97\x8d\x00\x00\x00", 8)); // the same name twice
  exec("INSERT INTO ExercCM (VisitID, StoreIndex, PersonID, ExerciseName, MachineID, NOfSets, Sets) "
       "VALUES (30, 0, 'ZZZZZZZZ', 'Flat', 28, 1, :b)",
       {{":b", QByteArray("\x01\x01\x01\x01", 4)}});

  MonarkHistory history;
  ASSERT_TRUE(dm().LoadPersonHistory(QStringLiteral("AAAAAAAA"), history));
  // Visits 10 and 20 only. Visit 30 holds a plan of another person and must not appear.
  ASSERT_EQ(history.size(), 2u);
  ASSERT_EQ(history[10].size(), 1u);
  // A planned exercise that was not performed is still listed, with -1 as its performed index and
  // no performed sets.
  EXPECT_EQ(history[10][0].PerformedIndex, -1);
  EXPECT_EQ(history[10][0].NOfPerformedSets, 0);
  EXPECT_EQ(history[10][0].Sets[0], (std::array<uint8_t, 4>{13, 14, 15, 16}));

  const std::vector<Monark_History_Exercise>& visit20 = history[20];
  ASSERT_EQ(visit20.size(), 3u) << "the planned exercise once with each performed one of its name";
  EXPECT_EQ(visit20[0].ExerciseName, QStringLiteral("Flat"));
  EXPECT_EQ(visit20[0].StoreIndex, 0);
  EXPECT_EQ(visit20[0].NOfSets, 2);
  EXPECT_EQ(visit20[0].Sets[1], (std::array<uint8_t, 4>{9, 10, 11, 12}));
  EXPECT_EQ(visit20[0].PerformedIndex, 0);
  // Five of the eight bytes are read. The last three were stored as 7 and come back as 0.
  EXPECT_EQ(visit20[0].PerformedSets[0], (std::array<uint8_t, 8>{10, 60, 4, 150, 140, 0, 0, 0}));
  EXPECT_EQ(visit20[1].PerformedIndex, 1);
  EXPECT_EQ(visit20[1].PerformedSets[0], (std::array<uint8_t, 8>{11, 61, 5, 151, 141, 0, 0, 0}));
  EXPECT_EQ(visit20[2].ExerciseName, QStringLiteral("Hill"));
  EXPECT_EQ(visit20[2].PerformedIndex, -1);

  MonarkHistory nobody;
  // A person without any history is a successful read with an empty map, unlike the machine
  // statistics above, which return false when there is nothing.
  EXPECT_TRUE(dm().LoadPersonHistory(QStringLiteral("QQQQQQQQ"), nobody));
  EXPECT_TRUE(nobody.empty());
}

TEST_P(StatisticsQueriesTest, BikeHistoryHoldsAtMostFifteenSetsAndOnlyWhatTheBlobHolds) {
  QByteArray sixteen(16 * 4, '\x02');
  exec("INSERT INTO ExercCM (VisitID, StoreIndex, PersonID, ExerciseName, MachineID, NOfSets, Sets) "
       "VALUES (1, 0, 'AAAAAAAA', 'Long', 28, 16, :b)",
       {{":b", sixteen}});
  exec("INSERT INTO ExercPM (VisitID, PerformedIndex, ExerciseName, MachineID, NOfSets, Sets) "
       "VALUES (1, 0, 'Long', 28, 5, :b)",
       {{":b", QByteArray(8, '\x03')}}); // the count says 5 sets, the BLOB holds one
  MonarkHistory history;
  ASSERT_TRUE(dm().LoadPersonHistory(QStringLiteral("AAAAAAAA"), history));
  ASSERT_EQ(history[1].size(), 1u);
  // Sixteen sets were both announced and stored, but the history has room for 15. The last one
  // kept is index 14.
  EXPECT_EQ(history[1][0].NOfSets, 15);
  EXPECT_EQ(history[1][0].Sets[14][0], 2);
  EXPECT_EQ(history[1][0].PerformedSets[0][0], 3);
  // The row announces five performed sets but its BLOB ends after one, so set 1 has to read as
  // zeros and not as bytes from beyond the BLOB.
  EXPECT_EQ(history[1][0].PerformedSets[1][0], 0);
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(StatisticsQueriesTest);
// Runs on PostgreSQL alone, because pg_prepared_statements is a view of that server. The tests of
// the base fixture are not repeated for this class; only those that name it run here.
INSTANTIATE_TEST_SUITE_P(Engines, PgStatisticsQueriesTest, ::testing::Values(platform::DbEngine::PostgreSQL),
                         testsupport::engineName);

} // namespace
