/*
 * Fills a test database with a member, a card and a training history. StoreHistoryMember comes
 * first, since visits take their person and hours from its card. The Planned and Performed
 * builders turn short lists of sets into exercise records, and StoreHistoryVisit saves them with
 * one visit. StoreYearOfVisits combines these over a year of dates, deriving loads, gaps and
 * unfinished visits from the week number and weekday, so the same start date gives the same data
 * on each run.
 */
#include "support/history_visits.h"

#include "core/data/qeldb.h"

namespace testsupport {

MemberCard StoreHistoryMember(TDMForm& dm, const QString& personID, const QString& firstName,
                              const QString& lastName, bool withCard) {
  const QString groupID = QStringLiteral("HISTGRPA");
  // Members share one group. The first call inserts it and later calls find it, so the same ID is
  // not inserted twice.
  if (!dm.LocateKey(groupID, QStringLiteral("Groups"), QStringLiteral("ID"))) {
    QELDB::GroupInfo group;
    group.ID = groupID;
    group.Name = QStringLiteral("Evening Group");
    group.ContactFirstName = QStringLiteral("Eeva");
    group.ContactLastName = QStringLiteral("Koski");
    dm.InsertGroup(group);
  }
  QELDB::PersonInfo person;
  person.ID = personID;
  person.GroupID = groupID;
  person.FirstName = firstName;
  person.LastName = lastName;
  person.Sex = QStringLiteral("M");
  person.DateOfBirth = platform::EncodeDate(1968, 5, 12);
  person.Height = 181;
  person.Weight = 84000;
  dm.InsertPerson(person);
  MemberCard card;
  card.PersonID = personID;
  // Without a card the result carries just the person's ID, and no card is saved.
  if (!withCard)
    return card;
  card.CardType = 0; // private
  card.StartHour = 6;
  card.EndHour = 22;
  card.CardExpiries = platform::EncodeDate(2030, 12, 31);
  card.WelcomeName = firstName.toUpper();
  QString id = personID;
  dm.SaveCard(id, card, true);
  return card;
}

Qel_Training_Exercise PlannedStrength(const QString& name, int machine, int index,
                                      std::initializer_list<StrengthSet> sets) {
  Qel_Training_Exercise exercise;
  exercise.name = name;
  exercise.machineID = static_cast<qint16>(machine);
  exercise.index = static_cast<qint16>(index);
  // The count comes from the list itself, so it cannot disagree with the sets filled in below.
  exercise.numberOfSets = static_cast<qint16>(sets.size());
  exercise.active = 1;
  int k = 0;
  for (const StrengthSet& set : sets)
    exercise.sets[k++] = {static_cast<qint16>(set.load), static_cast<qint16>(set.repetitions),
                          static_cast<qint16>(set.heartRate)};
  return exercise;
}

Qel_Performed_Exercise PerformedStrength(const QString& name, int machine, int index,
                                         std::initializer_list<StrengthSet> sets) {
  Qel_Performed_Exercise exercise;
  exercise.name = name;
  exercise.machineID = static_cast<qint16>(machine);
  exercise.index = static_cast<qint16>(index);
  exercise.numberOfSets = static_cast<qint16>(sets.size());
  exercise.active = 1;
  int k = 0;
  for (const StrengthSet& set : sets) {
    // Performed values are stored in single bytes, unlike the 16-bit planned ones, so a load,
    // repetition count or heart rate must stay within 0 to 255. The second heart rate is the first
    // less 10, or 0 from 10 downwards, so that it does not wrap: 131 gives 121. The times run
    // 01:10, 01:11 and so on by set.
    exercise.sets[k] = {static_cast<std::uint8_t>(set.load), static_cast<std::uint8_t>(set.repetitions),
                        static_cast<std::uint8_t>(set.heartRate),
                        static_cast<std::uint8_t>(set.heartRate > 10 ? set.heartRate - 10 : 0),
                        QStringLiteral("01:%1").arg(10 + k)};
    ++k;
  }
  return exercise;
}

Monark_Training_Exercise PlannedBike(const QString& name, int machine, int index,
                                     std::initializer_list<MonarkSet> sets) {
  Monark_Training_Exercise exercise;
  exercise.name = name;
  exercise.machineID = static_cast<qint16>(machine);
  exercise.index = static_cast<qint16>(index);
  exercise.numberOfSets = static_cast<qint16>(sets.size());
  exercise.active = 1;
  int k = 0;
  for (const MonarkSet& set : sets)
    exercise.sets[k++] = set;
  return exercise;
}

Monark_Performed_Exercise PerformedBike(const QString& name, int machine, int index,
                                        std::initializer_list<Monark_Performed_Exercise_Set> sets) {
  Monark_Performed_Exercise exercise;
  exercise.name = name;
  exercise.machineID = static_cast<qint16>(machine);
  exercise.index = static_cast<qint16>(index);
  exercise.numberOfSets = static_cast<qint16>(sets.size());
  exercise.active = 1;
  int k = 0;
  for (const Monark_Performed_Exercise_Set& set : sets)
    exercise.sets[k++] = set;
  return exercise;
}

// A logout of 0 means the visit is still open. The visit keeps a pointer to the caller's card,
// which must therefore outlive the call.
int StoreHistoryVisit(TDMForm& dm, MemberCard& card, platform::TDateTime login, platform::TDateTime logout,
                      std::vector<Qel_Training_Exercise> planned,
                      std::vector<Qel_Performed_Exercise> performed,
                      std::vector<Monark_Training_Exercise> bikes,
                      std::vector<Monark_Performed_Exercise> bikesDone) {
  VisitData visit;
  visit.Card = &card;
  visit.PersonID = card.PersonID;
  visit.Login = login;
  visit.StartHour = card.StartHour;
  visit.EndHour = card.EndHour;
  // Has to come before the exercises: VisitID is not set in this function, and both
  // SaveVisitExercises and the return value use what the visit holds after this save.
  dm.SaveVisit(visit, true);
  if (logout != 0) {
    visit.Logout = logout;
    dm.SaveVisit(visit, false);
  }
  // SaveVisitExercises takes the bike lists before the strength lists, the reverse of this
  // function's own parameters.
  if (!planned.empty() || !performed.empty() || !bikes.empty() || !bikesDone.empty())
    dm.SaveVisitExercises(visit.VisitID, card, bikes, bikesDone, planned, performed);
  return visit.VisitID;
}

// Returns the number of visits, not of days: a Thursday with two visits counts twice. The day one
// year after the first is no longer included.
int StoreYearOfVisits(TDMForm& dm, MemberCard& card, const QDate& first) {
  int stored = 0;
  // Goes up on each Monday, so days before the first Monday belong to week 0. As 0 divides by
  // everything, a start on a Thursday gives two visits on that very day.
  int week = 0;
  for (QDate day = first; day < first.addYears(1); day = day.addDays(1)) {
    const int weekday = day.dayOfWeek();
    if (weekday == 1)
      ++week;
    // Mondays and Thursdays, every other Saturday; every fifth Thursday twice.
    const bool trains = weekday == 1 || weekday == 4 || (weekday == 6 && week % 2 == 0);
    if (!trains)
      continue;
    const int times = (weekday == 4 && week % 5 == 0) ? 2 : 1;
    for (int t = 0; t < times; ++t) {
      // Loads rise by one every four weeks: the first leg press set is planned at 60 in week 3, 61
      // in week 4 and 73 in week 52.
      const int growth = week / 4;
      // The weekday shifts the minutes: Mondays start at 9:16, Thursdays at 9:19 and, for a second
      // visit, 17:19, Saturdays at 9:21.
      const platform::TDateTime login =
          platform::toTDateTime(day) + platform::EncodeTime(t == 0 ? 9 : 17, 15 + weekday, 0);
      // The Mondays of weeks 7, 20, 33 and 46 get no logout, so the history also holds open
      // visits.
      const bool open = (week % 13 == 7 && weekday == 1);
      // In every sixth week the second leg press set falls short, with 4 repetitions done of 10
      // planned.
      const int under = (week % 6 == 0) ? 6 : 0;
      std::vector<Qel_Training_Exercise> planned = {
          PlannedStrength(QStringLiteral("Leg Press"), 3, 0,
                          {{60 + growth, 12, 120}, {60 + growth, 10, 125}, {65 + growth, 8, 130}}),
          PlannedStrength(QStringLiteral("Chest Press"), 7, 1,
                          {{30 + growth, 10, 115}, {30 + growth, 10, 120}}),
          PlannedStrength(QStringLiteral("Lat Pull"), 300, 2,
                          {{35 + growth, 12, 110}, {35 + growth, 12, 115}, {40 + growth, 10, 120}})};
      // Results differ from the plan on purpose. In week 20 growth is 5, so the first leg press
      // set is done with 67 against 65 planned, and the third with 87 against 70. The highest load
      // of the year, 95 in week 52, still fits the byte it is stored in.
      std::vector<Qel_Performed_Exercise> performed = {
          PerformedStrength(QStringLiteral("Leg Press"), 3, 0,
                            {{60 + growth + week % 3, 12, 131},
                             {60 + growth, 10 - under, 138},
                             {70 + growth + (week % 4 == 0 ? 12 : 0), 8, 142}}),
          PerformedStrength(QStringLiteral("Chest Press"), 7, 1,
                            {{30 + growth, 11, 125}, {31 + growth, 10, 129}}),
      };
      // In weeks divisible by 3 this exercise is planned but has no performed record at all.
      if (week % 3 != 0)
        performed.push_back(PerformedStrength(QStringLiteral("Lat Pull"), 300, 2,
                                              {{35 + growth, 12, 118}, {36 + growth, 12, 121}}));
      std::vector<Monark_Training_Exercise> bikes;
      std::vector<Monark_Performed_Exercise> bikesDone;
      if (weekday == 6) {
        bikes.push_back(PlannedBike(QStringLiteral("Bike Warm-up"), 12, 3,
                                    {{20, 60, 4, 110}, {30, 70, 6, 130}, {20, 60, 2, 110}}));
        // Two sets are done of the three planned, which leaves a partly finished exercise.
        bikesDone.push_back(PerformedBike(QStringLiteral("Bike Warm-up"), 12, 3,
                                          {{20, 58, 4, 118, 108}, {30, 66, 6, 139, 127}}));
      }
      // A closed visit lasts from 1:05 to 1:24 hours, growing by a minute a week and starting
      // again at 1:05 in weeks 20 and 40.
      StoreHistoryVisit(dm, card, login, open ? 0 : login + platform::EncodeTime(1, 5 + week % 20, 0),
                        planned, performed, bikes, bikesDone);
      ++stored;
    }
  }
  return stored;
}

} // namespace testsupport
