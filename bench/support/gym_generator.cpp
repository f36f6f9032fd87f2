/*
 * Streams an invented gym history row by row to the caller's emit function, keeping only running
 * key counters. Rows come parents first: groups, then each person with a card and training
 * programs, then visits day by day with their exercises and sets, and last the next free keys.
 * Person, group and card IDs are computed from plain numbers, so the small ID functions can name a
 * generated row later without a lookup. Visit times and performed results are drawn from one
 * seeded random engine.
 */
#include "gym_generator.h"

#include <QDateTime>

#include <array>
#include <charconv>
#include <random>

namespace benchgym {

namespace {

// These values are positions in GeneratedTables(), counted from 0: TGroups is 0, TVisits 6, TSKeys
// 13. A table inserted or moved here must move in that list too, or its rows go out under another
// table's name and columns.
enum TableIndex {
  TGroups,
  TPersons,
  TUsers,
  TCards,
  TTrProgs,
  TCurTrPrs,
  TVisits,
  TExercC,
  TExercCSets,
  TExercP,
  TExercPSets,
  TExercCM,
  TExercPM,
  TSKeys
};

constexpr int kSupervisors = 10;
// Also serves as the index of the bike exercise, which follows the strength exercises 0 to 5.
constexpr int kExercisesPerVisit = 6;
constexpr int kSetsPerExercise = 3;
constexpr int kBikeMachine = 28;

const std::array<const char*, 12> kStrengthExercises = {
    "Leg Press", "Chest Press",    "Seated Row",     "Lat Pulldown",  "Leg Curl",      "Leg Extension",
    "Abdominal", "Back Extension", "Shoulder Press", "Hip Abduction", "Hip Adduction", "Triceps Press"};

const std::array<const char*, 16> kLastNames = {
    "Mäkinen",  "Virtanen", "Korhonen", "Nieminen", "Järvinen", "Hämäläinen", "Lehtonen", "Heikkinen",
    "Koskinen", "Laine",    "Öberg",    "Salo",     "Åström",   "Kallio",     "Turunen",  "Lindqvist"};
const std::array<const char*, 16> kFirstNames = {"Matti", "Anna",  "Jukka", "Päivi", "Mikko", "Sari",
                                                 "Timo",  "Tiina", "Jari",  "Minna", "Pekka", "Leena",
                                                 "Antti", "Sanna", "Ville", "Äini"};

// to_chars writes no terminating zero, so the length comes from the returned end pointer. The
// buffer has room for the longest long long, 19 digits and a sign.
std::string number(long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

Value num(long long value) { return {number(value), false}; }
Value text(std::string value) { return {std::move(value), false}; }
// Only the flag sets NULL apart from an empty text, so a receiver has to test it before using the
// text.
Value null() { return {std::string(), true}; }

std::string dateTimeText(platform::TDateTime value) {
  return platform::toQDateTime(value).toString(Qt::ISODateWithMs).toStdString();
}
std::string dateText(platform::TDateTime value) {
  return platform::toQDate(value).toString(Qt::ISODate).toStdString();
}

// An 8-letter ID from a number, as the system's random IDs look.
QString letters(char lead, int n) {
  // Base-26 digits with A as zero, filled in from the right: letters('P', 27) gives PAAAAABB. The
  // lead keeps position 0, so the other seven letters stay distinct for numbers below 26 to the
  // 7th.
  QString id(8, QLatin1Char('A'));
  id[0] = QLatin1Char(lead);
  for (int i = 7; i > 0 && n > 0; --i, n /= 26)
    id[i] = QLatin1Char(char('A' + n % 26));
  return id;
}

} // namespace

platform::TDateTime GymNow() { return platform::EncodeDate(2026, 12, 1) + platform::EncodeTime(12, 0, 0); }

std::string GymVersionTag(const GymSize& size) {
  // The default size gives "gym-v1-1000-20-5". Only the sizes enter by themselves; a change to the
  // generated rows at an unchanged size needs a new "v1" part, or a cached database still matches.
  return "gym-v1-" + number(size.persons) + "-" + number(size.groups) + "-" + number(size.years);
}

const std::vector<TableColumns>& GeneratedTables() {
  // Columns stand in the order in which GenerateGym lists the values. The trailing number is the
  // position of the BLOB column: 6 and 5 both point at Sets, because ExercPM has no PersonID. The
  // list is built on the first call and lives until the program ends, so the returned reference
  // stays valid.
  static const std::vector<TableColumns> tables = {
      {"Groups", {"ID", "Name", "Created"}},
      {"Persons", {"ID", "LastName", "FirstName", "Phone", "Email", "GroupID", "Sex", "Created"}},
      {"Users", {"UserName", "ID", "UserPassword", "AccessLevel", "LastLogin"}},
      {"Cards",
       {"CardID", "PersonID", "CardType", "StartHour", "EndHour", "CardIssued", "CardExpiries", "WelcomeName",
        "SupervisorID"}},
      {"TrProgs", {"ID", "PersonID", "Name", "UpdateTo", "LastUpdated"}},
      {"CurTrPrs", {"PersonID", "TrProgramID"}},
      {"Visits", {"VisitID", "CardID", "Login", "Logout", "Card_StartHour", "Card_EndHour", "Comments"}},
      {"ExercC", {"ExercCID", "VisitID", "MachineID", "ExercName", "NOfSets", "StoreIndex"}},
      {"ExercCSets", {"ExercCID", "SetIndex", "Load", "NOfReps", "TargetHR"}},
      {"ExercP", {"ExercPID", "VisitID", "MachineID", "ExercName", "NOfSets", "PerformedIndex"}},
      {"ExercPSets", {"ExercPID", "SetIndex", "Load", "NOfReps", "AverageHR", "MaxHR", "SetTime"}},
      {"ExercCM", {"VisitID", "StoreIndex", "PersonID", "ExerciseName", "MachineID", "NOfSets", "Sets"}, 6},
      {"ExercPM", {"VisitID", "PerformedIndex", "ExerciseName", "MachineID", "NOfSets", "Sets"}, 5},
      {"SKeys", {"TableName", "NextKey"}},
  };
  return tables;
}

QString PersonID(int person) { return letters('P', person); }
int CardIDOf(int person) { return person + 1; }
QString GroupID(int group) { return letters('G', group); }
int GroupOf(int person) { return person % 20; }
QString SupervisorID(int supervisor) { return PersonID(supervisor); }

void GenerateGym(const GymSize& size, const Emit& emit) {
  // The fixed seed starts the same engine sequence on every call. Adding, removing or moving a
  // between() call shifts the draws after it and so changes the later rows.
  std::mt19937 random(20261201);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const platform::TDateTime now = GymNow();
  // Years count as 365 days without leap days, so five years reach back 1,825 days from the date
  // of GymNow().
  const platform::TDateTime start = platform::DateOf(now) - 365.0 * size.years;

  for (int g = 0; g < size.groups; ++g)
    emit(TGroups,
         {text(GroupID(g).toStdString()), text("Group " + number(g) + (g % 2 ? " Kuntosali" : " Äijät")),
          text(dateTimeText(start))});

  int programKey = 1;
  for (int p = 0; p < size.persons; ++p) {
    const std::string id = PersonID(p).toStdString();
    emit(TPersons, {text(id), text(kLastNames[p % kLastNames.size()] + std::string(p % 7 ? "" : "-Salo")),
                    text(kFirstNames[(p / 3) % kFirstNames.size()]), text("040 " + number(100000 + p)),
                    text("member" + number(p) + "@example.org"), text(GroupID(p % size.groups).toStdString()),
                    text(p % 2 ? "F" : "M"), text(dateTimeText(start))});
    // The first ten persons are also the supervisors. A card refers to supervisor p % 10, which is
    // never above p, so that person's row has already been emitted.
    if (p < kSupervisors)
      emit(TUsers, {text("supervisor" + number(p)), text(id), text(std::string()), num(2),
                    text(dateTimeText(now - 7))});
    const bool isPublic = p % 10 == 9;
    // Every tenth person (9, 19, ...) gets card type "1" and no expiry. The others expire from 200
    // days before the current date onwards: person 0 at 200 days before, person 398 at 198 days
    // after, giving both expired and valid cards.
    emit(TCards,
         {num(CardIDOf(p)), text(id), text(isPublic ? "1" : "0"), num(6), num(22), text(dateTimeText(start)),
          isPublic ? null() : text(dateTimeText(platform::DateOf(now) - 200 + p % 400)),
          text("MEMBER" + number(p)), text(SupervisorID(p % kSupervisors).toStdString())});
    const int programs = 1 + p % 3;
    for (int k = 0; k < programs; ++k) {
      // Spreads the dates from 30 days before to 29 days after the current date. The second
      // program (k == 1) has NULL instead.
      const platform::TDateTime updateTo = platform::DateOf(now) - 30 + (p + 17 * k) % 60;
      emit(TTrProgs,
           {num(programKey), text(id), text("Program " + number(k + 1)),
            k == 1 ? null() : text(dateText(updateTo)), text(dateText(platform::DateOf(now) - p % 100))});
      // The last of a person's one to three programs is the current one. Person 1 has two, so the
      // current program there is the one without an update date.
      if (k == programs - 1)
        emit(TCurTrPrs, {text(id), num(programKey)});
      ++programKey;
    }
  }

  int visitKey = 1, plannedKey = 1, performedKey = 1;
  const int days = 365 * size.years;
  for (int d = 0; d < days; ++d) {
    const platform::TDateTime day = start + d;
    const int weekday = platform::toQDate(day).dayOfWeek(); // 1 Monday .. 7 Sunday
    // The last generated day is the one before GymNow(), a Monday, so the visits left open on it
    // belong to even-numbered persons.
    const bool lastDay = d == days - 1;
    for (int p = 0; p < size.persons; ++p) {
      // Even persons train Monday, Wednesday and Friday, odd ones Tuesday, Thursday and Saturday.
      // Everyone comes three times a week and Sunday stays empty.
      const bool trains = (p % 2 == 0) ? (weekday == 1 || weekday == 3 || weekday == 5)
                                       : (weekday == 2 || weekday == 4 || weekday == 6);
      if (!trains)
        continue;
      const int visitID = visitKey++;
      // The latest login, 19:59:59, plus the longest stay, 1:40:59, ends at 21:40:58. Visits thus
      // stay within the card hours 6 to 22 and never cross midnight.
      const platform::TDateTime login =
          day + platform::EncodeTime(between(7, 19), between(0, 59), between(0, 59));
      const platform::TDateTime logout = login + platform::EncodeTime(1, between(0, 40), between(0, 59));
      emit(TVisits, {num(visitID), num(CardIDOf(p)), text(dateTimeText(login)),
                     lastDay ? null() : text(dateTimeText(logout)), num(6), num(22), text("0")});
      // An open visit has no exercises yet, neither planned nor performed.
      if (lastDay)
        continue;
      for (int e = 0; e < kExercisesPerVisit; ++e) {
        // Steps of two through twelve names give six different exercises: person 1 gets 1, 3, 5,
        // 7, 9 and 11. A seventh would repeat the first.
        const int exercise = (p + 2 * e) % kStrengthExercises.size();
        // Depends on person and exercise only, so the planned load, 20 to 79, is the same at every
        // visit. Person 1 on exercise 1 gets 20 + 12 = 32, and the performed sets vary around it.
        const int baseLoad = 20 + (p * 7 + exercise * 5) % 60;
        const int cKey = plannedKey++;
        emit(TExercC, {num(cKey), num(visitID), num(exercise + 1), text(kStrengthExercises[exercise]),
                       num(kSetsPerExercise), num(e)});
        for (int s = 0; s < kSetsPerExercise; ++s)
          emit(TExercCSets, {num(cKey), num(s), num(baseLoad), num(12), num(120)});
        const int pKey = performedKey++;
        emit(TExercP, {num(pKey), num(visitID), num(exercise + 1), text(kStrengthExercises[exercise]),
                       num(kSetsPerExercise), num(e)});
        for (int s = 0; s < kSetsPerExercise; ++s)
          emit(TExercPSets, {num(pKey), num(s), num(baseLoad + between(-4, 6)), num(between(8, 14)),
                             num(between(100, 140)), num(between(140, 175)),
                             text("0" + number(between(0, 2)) + ":" + number(between(1, 5)) + "0")});
      }
      // Goes by the visit number, not the person, so the bike rows spread over the members.
      if (visitID % 3 == 0) {
        std::string planned, performed;
        for (int s = 0; s < kSetsPerExercise; ++s) {
          // Four bytes per set are appended here and eight below, so three sets make BLOBs of 12
          // and 24 bytes. The performed one contains zero bytes; a receiver must use the string's
          // size, not stop at a zero.
          planned += {char(20 + s), char(70), char(6), char(140)};
          performed += {char(20 + s),
                        char(between(60, 80)),
                        char(6),
                        char(between(150, 170)),
                        char(between(120, 150)),
                        0,
                        0,
                        0};
        }
        emit(TExercCM, {num(visitID), num(kExercisesPerVisit), text(PersonID(p).toStdString()),
                        text("Bike Intervals"), num(kBikeMachine), num(kSetsPerExercise), text(planned)});
        emit(TExercPM, {num(visitID), num(kExercisesPerVisit), text("Bike Intervals"), num(kBikeMachine),
                        num(kSetsPerExercise), text(performed)});
      }
    }
  }

  // The counters were raised after each use, so they already hold the first free key. Card IDs run
  // from 1 to the number of persons, which makes 1,001 the next one for 1,000 persons.
  emit(TSKeys, {text("Visits"), num(visitKey)});
  emit(TSKeys, {text("ExercC"), num(plannedKey)});
  emit(TSKeys, {text("ExercP"), num(performedKey)});
  emit(TSKeys, {text("Cards"), num(size.persons + 1)});
  emit(TSKeys, {text("TrProgs"), num(programKey)});
}

} // namespace benchgym
