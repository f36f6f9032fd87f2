// A member's history brings every set value back as stored, whatever the set time text holds and
// whichever values are missing, on both engines.
#include <gtest/gtest.h>

#include "core/data/dmform.h"
#include "support/db_fixture.h"

namespace {

// One set value as written to the tables and as the history must return it. The load is used for
// both the planned and the performed set, the time only for the performed one.
struct StoredSet {
  const char* name;
  QVariant setTime;       // as stored; a null value stores NULL
  const char* expectTime; // as the history shows it
  QVariant load;          // NULL reads as 0
  int expectLoad;
};

class HistorySetsTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    // Stops if the base fixture failed or skipped, since the inserts need a working database.
    if (HasFatalFailure() || IsSkipped())
      return;
    exec("INSERT INTO Persons (ID, LastName) VALUES ('AAAAAAAA', 'A')");
    exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (7, 'AAAAAAAA', '0')");
    exec("INSERT INTO Visits (VisitID, CardID) VALUES (1, 7)");
    // The card number and its owner are all that this test gives to LoadCardVisits.
    card_.CardID = 7;
    card_.PersonID = "AAAAAAAA";
  }
  MemberCard card_;
};

TEST_P(HistorySetsTest, SetValuesAndSetTimesComeBackAsStored) {
  // Null values that still carry a type, so the parameter is bound as a text or a number and not
  // as an untyped value.
  const QVariant nullText(QMetaType::fromType<QString>());
  const QVariant nullNumber(QMetaType::fromType<int>());
  // Texts full of separators would come apart if set times were joined and split on such
  // characters while loading. The bare "15" is the one stored text that is converted: it is shown
  // as 01:50.
  const StoredSet cases[] = {
      {"a set time as the desk writes it", QStringLiteral("01:30"), "01:30", 40, 40},
      {"separators in the set time", QStringLiteral("a;b,c:d"), "a;b,c:d", 41, 41},
      {"a set time of separators only", QStringLiteral(";;,:"), ";;,:", 42, 42},
      {"digits and a colon first", QStringLiteral("3:x;9"), "3:x;9", 43, 43},
      {"an empty set time", QStringLiteral(""), "", 44, 44},
      {"no set time", nullText, "", 45, 45},
      {"letters beyond the basic plane", QString::fromUtf8("😀ä;😀"), "😀ä;😀", 46, 46},
      {"an old raw card time", QStringLiteral("15"), "01:50", 47, 47},
      {"no load", QStringLiteral("00:10"), "00:10", nullNumber, 0},
      {"a negative load", QStringLiteral("00:10"), "00:10", -5, -5},
  };
  int key = 0;
  // Keys rise from 1 in the order of the cases, and the results are matched to the cases by
  // position below.
  for (const StoredSet& c : cases) {
    ++key;
    exec("INSERT INTO ExercC VALUES (:k, 1, 3, :n, 2, :k)", {{":k", key}, {":n", QString::fromUtf8(c.name)}});
    // Only set 1 is planned, so set 0 has no row and must read as 0.
    exec("INSERT INTO ExercCSets VALUES (:k, 1, :l, 9, 120)", {{":k", key}, {":l", c.load}});
    exec("INSERT INTO ExercP VALUES (:k, 1, 3, :n, 2, :k)", {{":k", key}, {":n", QString::fromUtf8(c.name)}});
    // Set 1 carries the case; set 0 has a plain time, so a misread of set 1 would show in set 0 too.
    exec("INSERT INTO ExercPSets VALUES (:k, 1, :l, 11, NULL, 150, :t)",
         {{":k", key}, {":l", c.load}, {":t", c.setTime}});
    // Written after set 1, so a loader that fills sets in the order of insertion instead of by
    // index would swap them.
    exec("INSERT INTO ExercPSets VALUES (:k, 0, 30, 10, 120, 140, '00:20')", {{":k", key}});
  }

  std::list<VisitData> visits;
  std::list<ExercisePerformed> performed;
  std::vector<ExerciseOnCard> planned;
  ASSERT_TRUE(dm().LoadCardVisits(card_, visits, performed, planned));
  // Fatal, because the loop uses the same index for both lists.
  ASSERT_EQ(planned.size(), std::size(cases));
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const StoredSet& c = cases[i];
    SCOPED_TRACE(c.name);
    const ExerciseOnCard& exercise = planned[i];
    EXPECT_EQ(exercise.Name, QString::fromUtf8(c.name));
    EXPECT_EQ(exercise.Sets[0].Load, 0) << "no stored row for set 0";
    EXPECT_EQ(exercise.Sets[1].Load, c.expectLoad);
    EXPECT_EQ(exercise.Sets[1].NOfReps, 9);
    EXPECT_EQ(exercise.Sets[1].TargetHR, 120);
    // Links the planned exercise to what was done; it is dereferenced next, so a missing link must
    // end the test.
    ASSERT_NE(exercise.Performed, nullptr);
    const ExercisePerformed& done = *exercise.Performed;
    EXPECT_EQ(done.Sets[0].Load, 30);
    EXPECT_EQ(done.Sets[0].NOfReps, 10);
    EXPECT_EQ(done.Sets[0].AverageHR, 120);
    EXPECT_EQ(done.Sets[0].MaxHR, 140);
    EXPECT_EQ(done.Sets[0].SetTime, QStringLiteral("00:20"));
    EXPECT_EQ(done.Sets[1].Load, c.expectLoad);
    EXPECT_EQ(done.Sets[1].NOfReps, 11);
    EXPECT_EQ(done.Sets[1].AverageHR, 0) << "a missing heart rate reads 0";
    EXPECT_EQ(done.Sets[1].MaxHR, 150);
    // For a stored NULL the expected text is empty, the same as for a stored empty text.
    EXPECT_EQ(done.Sets[1].SetTime, QString::fromUtf8(c.expectTime));
  }
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(HistorySetsTest);

} // namespace
