// The statistics data: the hour-slot rule as a table, and the counts collected from stored visits on
// both engines.
#include <gtest/gtest.h>

#include "core/training/statistics_data.h"
#include "support/db_fixture.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;
using platform::TDateTime;

struct SlotCase {
  const char* name;
  int hour, minute, second, msec;
  int slot; // -1: none
};

// A slot takes times after its start up to and including its end. Slot 0 runs until six and the
// later ones last two hours each, so 12:15 falls in slot 4. Midnight is the start of slot 0 and
// the end of none, hence -1.
TEST(HourSlots, BoundsBelongToTheSlotThatEndsThere) {
  const SlotCase cases[] = {
      {"midnight is in no slot", 0, 0, 0, 0, -1},
      {"one millisecond after midnight", 0, 0, 0, 1, 0},
      {"06:00:00.000 ends the night slot", 6, 0, 0, 0, 0},
      {"06:00:00.001 opens the next slot", 6, 0, 0, 1, 1},
      {"07:59:59.999", 7, 59, 59, 999, 1},
      {"a quarter past noon", 12, 15, 0, 0, 4},
      {"22:00:00.000 ends the slot 20-22", 22, 0, 0, 0, 8},
      {"22:00:00.001", 22, 0, 0, 1, 9},
      {"the last millisecond of the day", 23, 59, 59, 999, 9},
  };
  const TDateTime day = EncodeDate(2024, 3, 4); // a Monday
  for (const SlotCase& c : cases) {
    // A new object for each case, so a counter of 1 can come from this visit alone.
    DayHoursVisitData data;
    data.AddVisit(day + EncodeTime(c.hour, c.minute, c.second, c.msec));
    int counted = -1;
    for (int slot = 0; slot < HourSlotCount; ++slot) {
      // A visit counted twice in one slot would slip past the == 1 check below and look like one
      // that was not counted.
      EXPECT_LE(data.Counters()[slot], 1) << c.name;
      if (data.Counters()[slot] == 1)
        counted = slot;
    }
    EXPECT_EQ(counted, c.slot) << c.name;
    // The whole part of a TDateTime is its date, so the cast gives the day number without the
    // time.
    EXPECT_EQ(data.Days(), std::set<int>{static_cast<int>(day)}) << c.name << ": the day counts in any case";
  }
}

TEST(HourSlots, EverySlotHoldsItsEndAndNotItsStart) {
  const TDateTime day = EncodeDate(2025, 1, 6);
  for (int slot = 0; slot < HourSlotCount; ++slot) {
    const int endHour = DayHoursPairs[slot].endHour;
    // There is no 24:00 within a day: it would be midnight of the next date, which is in no slot.
    // The last slot is therefore probed with its final millisecond.
    const TDateTime end = endHour == 24 ? day + EncodeTime(23, 59, 59, 999) : day + EncodeTime(endHour, 0, 0);
    const TDateTime afterStart = day + EncodeTime(DayHoursPairs[slot].startHour, 0, 0, 1);
    DayHoursVisitData data;
    data.AddVisit(end);
    data.AddVisit(afterStart);
    // Both edges have to land in the same slot. For 06-08 they are 08:00:00.000 and 06:00:00.001.
    EXPECT_EQ(data.Counters()[slot], 2) << "slot " << slot;
  }
}

class StatisticsDataTest : public testsupport::DbFixture {
protected:
  // A visit refers to a card, not to a person, so its group is reached through Cards and then
  // Persons. Both rows are needed for the group filter to find a visit.
  void addPerson(const QString& id, const QString& group, int cardID) {
    exec("INSERT INTO Persons (ID, GroupID, FirstName, LastName) VALUES (:id, :g, 'F', 'L')",
         {{":id", id}, {":g", group}});
    exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (:c, :id, '0')",
         {{":c", cardID}, {":id", id}});
  }
  // A finished visit an hour long, or one still in when `open`.
  void addVisit(int cardID, TDateTime login, bool open = false) {
    // VisitID counts up from 1 in each test, since gtest builds a new fixture object per test. For
    // an open visit the logout is passed as 0, which ZeroIs::Null turns into SQL NULL.
    exec("INSERT INTO Visits (VisitID, CardID, Login, Logout) VALUES (:v, :c, :in, :out)",
         {{":v", ++lastVisit_},
          {":c", cardID},
          {":in", platform::toSqlDate(login)},
          {":out", platform::toSqlDate(open ? 0 : login + EncodeTime(1, 0, 0),
                                       platform::SqlDateKind::DateTime, platform::ZeroIs::Null)}});
  }
  void addPerformedSet(int exercise, int machine, int load, int reps) {
    // Values go in by position, without column names, so a changed column order in either table
    // breaks this helper. Each call makes one exercise with a single set; tests pass a new
    // exercise number every time.
    exec("INSERT INTO ExercP VALUES (:e, 1, :m, 'A', 1, 0)", {{":e", exercise}, {":m", machine}});
    exec("INSERT INTO ExercPSets VALUES (:e, 0, :l, :r, 1, 1, '00:10')",
         {{":e", exercise}, {":l", load}, {":r", reps}});
  }
  // Cuts off the time of day and leaves the day number that VisitsPerDay and Days use as their
  // key.
  static int dayOf(TDateTime t) { return static_cast<int>(t); }

  int lastVisit_ = 0;
};

TEST_P(StatisticsDataTest, AnEmptyPeriodLeavesEverythingEmpty) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addVisit(1, EncodeDate(2024, 5, 1) + EncodeTime(10, 0, 0));
  Statistics statistics;
  // The login equals the start of the period and is counted, so the start is inclusive. An end of
  // 0 sets no upper limit.
  statistics.CollectVisits(EncodeDate(2024, 5, 1) + EncodeTime(10, 0, 0), 0, {});
  EXPECT_EQ(statistics.Total(), 1) << "a full period first";
  // The same object collects again. Counts from the first call have to be gone, not added to.
  statistics.CollectVisits(EncodeDate(2023, 1, 1), EncodeDate(2023, 12, 31), {});
  EXPECT_EQ(statistics.Total(), 0);
  EXPECT_TRUE(statistics.VisitsPerDay().empty());
  EXPECT_TRUE(statistics.VisitsPerWeek().empty());
  EXPECT_TRUE(statistics.VisitsPerMonth().empty());
  // Weekdays run from 0 for Monday to 6 for Sunday.
  for (int weekday = 0; weekday < 7; ++weekday) {
    EXPECT_TRUE(statistics.DaysHoursVisits().Day(weekday).Days().empty()) << weekday;
    for (int count : statistics.DaysHoursVisits().Day(weekday).Counters())
      EXPECT_EQ(count, 0) << weekday;
  }
}

TEST_P(StatisticsDataTest, FirstOfJanuaryOfTwoYearsSharesItsMonthAndWeek) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  const TDateTime first = EncodeDate(2024, 1, 1) + EncodeTime(9, 0, 0);  // Monday of ISO week 1
  const TDateTime second = EncodeDate(2029, 1, 1) + EncodeTime(9, 0, 0); // Monday of ISO week 1
  addVisit(1, first);
  addVisit(1, second);
  Statistics statistics;
  statistics.CollectVisits(EncodeDate(2023, 12, 1), EncodeDate(2029, 2, 1), {});
  EXPECT_EQ(statistics.Total(), 2);
  // Days are keyed by full date, months and weeks by number without the year. The two visits thus
  // make two daily entries of 1, but a single entry of 2 per month and per week.
  EXPECT_EQ(statistics.VisitsPerDay(), (std::map<int, int>{{dayOf(first), 1}, {dayOf(second), 1}}));
  EXPECT_EQ(statistics.VisitsPerMonth(), (std::map<int, int>{{1, 2}}));
  EXPECT_EQ(statistics.VisitsPerWeek(), (std::map<int, int>{{1, 2}}));
}

TEST_P(StatisticsDataTest, WeekNumbersFollowTheIsoYear) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addVisit(1, EncodeDate(2021, 1, 1) + EncodeTime(9, 0, 0));   // a Friday in week 53 of 2020
  addVisit(1, EncodeDate(2024, 12, 30) + EncodeTime(9, 0, 0)); // a Monday in week 1 of 2025
  Statistics statistics;
  statistics.CollectVisits(0, 0, {});
  // Week and month part at the turn of the year: the January visit counts in week 53 and month 1,
  // the December one in week 1 and month 12.
  EXPECT_EQ(statistics.VisitsPerWeek(), (std::map<int, int>{{1, 1}, {53, 1}}));
  EXPECT_EQ(statistics.VisitsPerMonth(), (std::map<int, int>{{1, 1}, {12, 1}}));
}

TEST_P(StatisticsDataTest, TwoMondaysFillTheirSlotsAndDaySet) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  const TDateTime monday = EncodeDate(2024, 3, 4);
  addVisit(1, monday + EncodeTime(7, 10, 0));
  addVisit(1, monday + EncodeTime(7, 50, 0));
  addVisit(1, monday + 7 + EncodeTime(9, 0, 0));
  Statistics statistics;
  // An end of monday + 7 would be the second Monday at 00:00 and cut off its 09:00 visit, so the
  // period reaches one day further.
  statistics.CollectVisits(monday, monday + 8, {});
  const DayHoursVisitData& mondays = statistics.DaysHoursVisits().Day(0);
  // Three visits but two days: the set holds a date once, however many visits fall on it.
  EXPECT_EQ(mondays.Days(), (std::set<int>{dayOf(monday), dayOf(monday) + 7}));
  EXPECT_EQ(mondays.Counters()[1], 2) << "06-08";
  EXPECT_EQ(mondays.Counters()[2], 1) << "08-10";
  for (int weekday = 1; weekday < 7; ++weekday)
    EXPECT_TRUE(statistics.DaysHoursVisits().Day(weekday).Days().empty()) << weekday;
  EXPECT_EQ(statistics.VisitsPerDay(), (std::map<int, int>{{dayOf(monday), 2}, {dayOf(monday) + 7, 1}}));
}

TEST_P(StatisticsDataTest, StoredMillisecondsDecideTheSlot) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  const TDateTime sunday = EncodeDate(2024, 3, 10);
  addVisit(1, sunday + EncodeTime(6, 0, 0, 0));
  addVisit(1, sunday + EncodeTime(6, 0, 0, 1));
  addVisit(1, sunday + EncodeTime(23, 59, 59, 999));
  Statistics statistics;
  statistics.CollectVisits(sunday, sunday + EncodeTime(23, 59, 59, 999), {});
  const DayHoursVisitData& sundays = statistics.DaysHoursVisits().Day(6);
  // If the milliseconds were lost on the way through the database, 06:00:00.001 would fall back
  // into slot 0 and the array would start with {2, 0}. The last login equals the end of the
  // period, so the end is inclusive too.
  EXPECT_EQ(sundays.Counters(), (std::array<int, HourSlotCount>{1, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_P(StatisticsDataTest, AMidnightLoginCountsEverywhereButInTheSlots) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  const TDateTime tuesday = EncodeDate(2024, 3, 5);
  addVisit(1, tuesday);
  Statistics statistics;
  statistics.CollectVisits(tuesday, tuesday + 1, {});
  EXPECT_EQ(statistics.Total(), 1);
  EXPECT_EQ(statistics.VisitsPerDay(), (std::map<int, int>{{dayOf(tuesday), 1}}));
  EXPECT_EQ(statistics.VisitsPerMonth(), (std::map<int, int>{{3, 1}}));
  const DayHoursVisitData& tuesdays = statistics.DaysHoursVisits().Day(1);
  EXPECT_EQ(tuesdays.Days(), std::set<int>{dayOf(tuesday)});
  // The value-initialised array is all zeros. The day is in Days without a matching count, so the
  // counters of a weekday can sum to less than its visits.
  EXPECT_EQ(tuesdays.Counters(), (std::array<int, HourSlotCount>{}));
}

TEST_P(StatisticsDataTest, AnOpenVisitIsNotCounted) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  const TDateTime day = EncodeDate(2024, 3, 6);
  addVisit(1, day + EncodeTime(9, 0, 0));
  addVisit(1, day + EncodeTime(17, 0, 0), /*open=*/true);
  Statistics statistics;
  statistics.CollectVisits(day, day + 1, {});
  EXPECT_EQ(statistics.Total(), 1);
  EXPECT_EQ(statistics.VisitsPerDay(), (std::map<int, int>{{dayOf(day), 1}}));
  // The 17:00 login lies inside the period and would fall in slot 6; the NULL logout is what keeps
  // it out.
  EXPECT_EQ(statistics.DaysHoursVisits().Day(2).Counters()[6], 0) << "16-18 holds only the open visit";
}

TEST_P(StatisticsDataTest, OneGroupCountsOnlyItsPersons) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addPerson("BBBBBBBB", "GROUPTWO", 2);
  const TDateTime day = EncodeDate(2024, 3, 7);
  addVisit(1, day + EncodeTime(9, 0, 0));
  addVisit(2, day + EncodeTime(10, 0, 0));
  addVisit(2, day + EncodeTime(11, 0, 0));
  Statistics statistics;
  // One object is asked three times and has to give 2, 1 and, with no group named, 1 + 2 = 3.
  // Counts carried over between calls would read 2, 3 and 6.
  statistics.CollectVisits(day, day + 1, QStringLiteral("GROUPTWO"));
  EXPECT_EQ(statistics.Total(), 2);
  statistics.CollectVisits(day, day + 1, QStringLiteral("GROUPONE"));
  EXPECT_EQ(statistics.Total(), 1);
  statistics.CollectVisits(day, day + 1, {});
  EXPECT_EQ(statistics.Total(), 3);
}

TEST_P(StatisticsDataTest, MachineUsageIsLoadedOnceWhateverThePeriod) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addPerformedSet(1, 10, 40, 12);
  addPerformedSet(2, 10, 50, 8);
  addPerformedSet(3, 20, 30, 5);
  Statistics statistics;
  // The sets are stored before usage is first read. Machine 10 has 12 + 8 = 20 reps, and its load
  // is averaged over sets: (40 + 50) / 2 = 45. Weighting by reps would give 44.
  ASSERT_EQ(statistics.MachineStats().size(), 2u);
  EXPECT_EQ(statistics.MachineStats().at(10).NOfSets, 2);
  EXPECT_EQ(statistics.MachineStats().at(10).NOfReps, 20);
  EXPECT_FLOAT_EQ(statistics.MachineStats().at(10).Avg_Load, 45.0f);

  statistics.CollectVisits(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), QStringLiteral("GROUPONE"));
  EXPECT_EQ(statistics.Total(), 0);
  // Machine 30 arrives after usage was loaded. Even collecting with both bounds open does not
  // bring it in; that takes a new object.
  addPerformedSet(4, 30, 20, 10);
  statistics.CollectVisits(0, 0, {});
  EXPECT_EQ(statistics.MachineStats().size(), 2u) << "machine usage stays as it was loaded";
  EXPECT_EQ(Statistics().MachineStats().size(), 3u) << "a new statistics object sees the new machine";
}

// Runs the TEST_P cases once per engine. The HourSlots tests are plain TESTs without a database
// and need no instantiation.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(StatisticsDataTest);

} // namespace
