// The person search on both engines: every filter, name matching in both letter cases and with
// non-ASCII letters, literal quotes, wildcards, and the current program first.
#include <gtest/gtest.h>

#include "core/data/dmform.h"
#include "support/db_fixture.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;
using platform::TDateTime;

// Noon, so that "now" and midnight of the same day differ. Cards are dated from the first and
// program updates from the second.
const QDateTime kNow(QDate(2025, 6, 15), QTime(12, 0));

// Fills one small set of groups, persons, cards, programs and visits that all search cases share.
// The cases only read it, so they can run in one test, but a changed row here may alter many
// expected results.
class FindPersonsTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    // If the base fixture has skipped the test, stop before any statement is sent to the database.
    if (IsSkipped())
      return;
    const TDateTime now = platform::toTDateTime(kNow);
    exec("INSERT INTO Groups (ID, Name) VALUES ('GRPAAAAA', 'Kuntosali')");
    exec("INSERT INTO Groups (ID, Name) VALUES ('GRPBBBBB', :n)", {{":n", QStringLiteral("Äijät")}});
    person("AAAAAAAA", "Matti", "Mäkinen", "GRPAAAAA");
    // Upper case on purpose: together with Mäkinen it separates matching in any case from exact
    // matching, including for Ä.
    person("BBBBBBBB", "Anna", "MÄKELÄ", "GRPBBBBB");
    person("CCCCCCCC", "Jo\"hn", "O'Brien", "GRPAAAAA");
    person("DDDDDDDD", "Pia", "Ohjelmaton", "GRPAAAAA"); // a card but no program
    person("EEEEEEEE", "Kari", "Kortiton", "GRPAAAAA");  // programs but no card
    card(1, "AAAAAAAA", "0", now + 3, "SUPERVSR");
    // An expiry of 0 is stored as NULL, so this card never counts as expiring.
    card(2, "BBBBBBBB", "1", 0, "OTHERSUP");
    card(3, "CCCCCCCC", "0", now - 10, "");
    // The same supervisor as card 1, but the person has no program and so must stay out of the
    // supervised result.
    card(4, "DDDDDDDD", "0", now + 100, "SUPERVSR");
    // Midnight of the current day. Alpha is one day overdue, Beta has 30 days left, and Gamma has
    // no update date.
    const TDateTime today = platform::DateOf(now);
    program(101, "AAAAAAAA", "Alpha", today - 1);
    program(102, "AAAAAAAA", "Beta", today + 30);
    program(103, "AAAAAAAA", "Gamma", 0);
    program(201, "BBBBBBBB", "Solo", 0);
    program(301, "CCCCCCCC", "Today", today);
    program(501, "EEEEEEEE", "Lost", today - 5);
    // The current program has the highest key and the last name of the three, so its place at the
    // front of the results cannot come from sorting by either.
    exec("INSERT INTO CurTrPrs (PersonID, TrProgramID) VALUES ('AAAAAAAA', 103)");
    exec("INSERT INTO CurTrPrs (PersonID, TrProgramID) VALUES ('EEEEEEEE', 501)");
    // One visit a day before the previous login and one a day after it, so the filter on visits
    // must separate the two persons.
    visit(1, 1, kLastLogin - 1);
    visit(2, 2, kLastLogin + 1);
  }

  void person(const char* id, const char* first, const char* last, const char* group) {
    // The phone number is stored with a space on both sides, which lets the column text test see
    // that it is trimmed.
    exec("INSERT INTO Persons (ID, FirstName, LastName, GroupID, Phone, Email) VALUES (:id, :f, :l, :g, ' "
         "555 ', '')",
         {{":id", id}, {":f", QString::fromUtf8(first)}, {":l", QString::fromUtf8(last)}, {":g", group}});
  }
  void card(int cardID, const char* personID, const char* type, TDateTime expires, const char* supervisor) {
    exec("INSERT INTO Cards (CardID, PersonID, CardType, CardExpiries, SupervisorID) VALUES (:c, :p, :t, :e, "
         ":s)",
         {{":c", cardID},
          {":p", personID},
          {":t", type},
          {":e", platform::toSqlDate(expires, platform::SqlDateKind::DateTime, platform::ZeroIs::Null)},
          {":s", supervisor}});
  }
  // A zero update date becomes NULL, meaning no update is planned. LastUpdated is the same for all
  // programs and so cannot influence their order.
  void program(int id, const char* personID, const char* name, TDateTime updateTo) {
    exec("INSERT INTO TrProgs (ID, PersonID, Name, UpdateTo, LastUpdated) VALUES (:id, :p, :n, :u, :l)",
         {{":id", id},
          {":p", personID},
          {":n", name},
          {":u", platform::toSqlDate(updateTo, platform::SqlDateKind::Date, platform::ZeroIs::Null)},
          {":l", platform::toSqlDate(EncodeDate(2025, 1, 1), platform::SqlDateKind::Date)}});
  }
  // Values count days, so the logout is 0.05 days, or 72 minutes, after the login.
  void visit(int visitID, int cardID, TDateTime login) {
    exec("INSERT INTO Visits (VisitID, CardID, Login, Logout) VALUES (:v, :c, :in, :out)",
         {{":v", visitID},
          {":c", cardID},
          {":in", platform::toSqlDate(login)},
          {":out", platform::toSqlDate(login + 0.05)}});
  }

  const TDateTime kLastLogin = EncodeDate(2025, 6, 1) + EncodeTime(8, 0, 0);
};

// One call of FindPersons with the rows it must return. In the cases, days is nonzero only where
// the card expiry flag is set.
struct FindCase {
  const char* name;
  const char* first;
  const char* last;
  const char* group;
  int days;
  int flags;
  bool firstLogin;                                   // the user logs in for the first time (LastLogin 0)
  std::vector<std::pair<const char*, int>> expected; // (person, program) in result order
};

// Two persons are missing on purpose: DDDDDDDD has no program and EEEEEEEE no card, and a result
// row needs both. Within a person the current program comes first, then the others by key.
const std::vector<std::pair<const char*, int>> kEveryone = {
    {"AAAAAAAA", 103}, {"AAAAAAAA", 101}, {"AAAAAAAA", 102}, {"BBBBBBBB", 201}, {"CCCCCCCC", 301}};
const std::vector<std::pair<const char*, int>> kMatti = {
    {"AAAAAAAA", 103}, {"AAAAAAAA", 101}, {"AAAAAAAA", 102}};
const std::vector<std::pair<const char*, int>> kMattiAndAnna = {
    {"AAAAAAAA", 103}, {"AAAAAAAA", 101}, {"AAAAAAAA", 102}, {"BBBBBBBB", 201}};

// The filters show their limits in the data. Expiry within 5 days takes the card due in 3 days and
// also the one that ran out 10 days ago, so there is no lower bound. An update is due for
// yesterday (101) and today (301), not for a missing date (103, 201). The text "k%n%n" is found in
// Mäkinen as k, i, n, e, n, but not in MÄKELÄ, which has no n.
const FindCase kFindCases[] = {
    {"no condition: card and program needed, current program first", "", "", "", 0, 0, false, kEveryone},
    {"first-row flag does not change the search", "", "", "", 0, FP_FirstRowOfPerson, false, kEveryone},
    {"supervised by the user", "", "", "", 0, FP_SupervisedByUser, false, kMatti},
    {"expired cards with days 0", "", "", "", 0, FP_CardExpiresWithin, false, {{"CCCCCCCC", 301}}},
    {"cards expiring within 5 days",
     "",
     "",
     "",
     5,
     FP_CardExpiresWithin,
     false,
     {{"AAAAAAAA", 103}, {"AAAAAAAA", 101}, {"AAAAAAAA", 102}, {"CCCCCCCC", 301}}},
    {"programs due for an update",
     "",
     "",
     "",
     0,
     FP_ProgramUpdateDue,
     false,
     {{"AAAAAAAA", 101}, {"CCCCCCCC", 301}}},
    {"visited since the previous login", "", "", "", 0, FP_VisitedSinceLogin, false, {{"BBBBBBBB", 201}}},
    {"visited since a first login: every member with visits", "", "", "", 0, FP_VisitedSinceLogin, true,
     kMattiAndAnna},
    {"non-ASCII text in any case, anywhere", "", "mäk", "", 0, 0, false, kMattiAndAnna},
    {"case-sensitive lower case", "", "äki", "", 0, FP_CaseSensitive, false, kMatti},
    {"case-sensitive upper case", "", "ÄKE", "", 0, FP_CaseSensitive, false, {{"BBBBBBBB", 201}}},
    {"case-sensitive finds no other case", "", "ÄKI", "", 0, FP_CaseSensitive, false, {}},
    {"beginning, any case", "", "mä", "", 0, FP_NameBeginsValue, false, kMattiAndAnna},
    {"beginning only", "", "ä", "", 0, FP_NameBeginsValue, false, {}},
    {"beginning, exact case", "", "Mä", "", 0, FP_NameBeginsValue | FP_CaseSensitive, false, kMatti},
    {"beginning, exact upper case",
     "",
     "MÄ",
     "",
     0,
     FP_NameBeginsValue | FP_CaseSensitive,
     false,
     {{"BBBBBBBB", 201}}},
    {"typed underscore matches one letter", "", "m_k", "", 0, 0, false, kMattiAndAnna},
    {"typed percent matches a run", "", "k%n%n", "", 0, 0, false, kMatti},
    {"double quote searched literally", "o\"h", "", "", 0, 0, false, {{"CCCCCCCC", 301}}},
    {"apostrophe searched literally", "", "'br", "", 0, 0, false, {{"CCCCCCCC", 301}}},
    {"group name with non-ASCII letters", "", "", "äij", 0, 0, false, {{"BBBBBBBB", 201}}},
    {"first name and group together", "matti", "", "kunto", 0, 0, false, kMatti},
    {"no match", "nobody", "", "", 0, 0, false, {}},
};

TEST_P(FindPersonsTest, EachFilterAndNameMatchGiveTheSameRowsInTheSameOrder) {
  // Expiry and update filters depend on the current time, so it must equal the kNow from which
  // SetUp dated the rows.
  platform::ScopedFixedClock clock(kNow);
  for (const FindCase& c : kFindCases) {
    SCOPED_TRACE(c.name);
    User user;
    user.ID = QStringLiteral("SUPERVSR");
    // Zero stands for no earlier login, so every visit counts as new, including the one a day
    // before kLastLogin.
    user.LastLogin = c.firstLogin ? 0 : kLastLogin;
    const bool found = dm().FindPersons(user, QString::fromUtf8(c.first), QString::fromUtf8(c.last),
                                        QString::fromUtf8(c.group), c.days, c.flags);
    EXPECT_EQ(found, !c.expected.empty());
    const FoundPersons* rows = dm().FoundPersonsResult();
    // A search that finds nothing still leaves an empty result; a null pointer means that no
    // search has been made.
    ASSERT_NE(rows, nullptr);
    // Copied into standard strings, because comparing const char pointers would compare addresses
    // and not text.
    std::vector<std::pair<std::string, int>> got;
    for (const FoundPersonRow& row : *rows)
      got.emplace_back(row.Person_ID.toStdString(), row.Tr_Program_ID);
    std::vector<std::pair<std::string, int>> expected;
    for (const auto& [personID, programID] : c.expected)
      expected.emplace_back(personID, programID);
    EXPECT_EQ(got, expected);
  }
}

TEST_P(FindPersonsTest, RowsCarryThePersonCardAndProgramColumns) {
  platform::ScopedFixedClock clock(kNow);
  EXPECT_EQ(dm().FoundPersonsResult(), nullptr) << "no search made yet";
  // A default user is enough, as no flag that depends on the user is set.
  ASSERT_TRUE(dm().FindPersons(User(), QString(), QStringLiteral("Mäkinen"), QString(), 0, 0));
  const FoundPersonRow& current = dm().FoundPersonsResult()->front();
  EXPECT_EQ(current.G_Name, QStringLiteral("Kuntosali"));
  EXPECT_EQ(current.P_FirstName, QStringLiteral("Matti"));
  EXPECT_EQ(current.Card_Type, QStringLiteral("0"));
  EXPECT_NEAR(current.Card_Expires, platform::toTDateTime(kNow) + 3, 1e-8);
  EXPECT_EQ(current.Tr_Name, QStringLiteral("Gamma"));
  // The missing update date comes back as 0.
  EXPECT_EQ(current.Tr_Update_To, 0);
  // Filled in only for the current program, in contrast to Tr_Program_ID, which the search cases
  // read from every row.
  EXPECT_EQ(current.TrProgramID, QStringLiteral("103"));
  EXPECT_EQ(dm().FoundPersonsResult()->back().TrProgramID, QString()) << "not the current program";
  // The name column puts the last name first.
  EXPECT_EQ(FindPersonColumnText(current, FPC_Name), QStringLiteral("Mäkinen Matti"));
  EXPECT_EQ(FindPersonColumnText(current, FPC_Phone), QStringLiteral("555"));
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(FindPersonsTest);

// One value and pattern with the expected answer; the pattern has to cover the whole value.
struct PatternCase {
  const char* name;
  const char* value;
  const char* pattern;
  bool caseSensitive;
  bool matches;
};

// Needs no database, hence a plain TEST outside the engine fixture. In "%abc%abd" against
// "abcabcabd" the second run first tries the middle "abc", fails at c against d, and must move on
// to reach the final "abd".
TEST(NamePatternMatching, FollowsLikeWithUnicodeCaseFolding) {
  const PatternCase cases[] = {
      {"empty pattern matches only empty", "", "", false, true},
      {"percent alone matches all", "anything", "%", false, true},
      {"contains", "Mäkinen", "%KIN%", false, true},
      {"case-sensitive contains refuses another case", "Mäkinen", "%KIN%", true, false},
      {"begins", "Mäkinen", "MÄ%", false, true},
      {"does not begin", "Mäkinen", "ÄK%", false, false},
      {"underscore is one character", "Mäkinen", "M_kinen", true, true},
      {"underscore is not zero characters", "Mkinen", "M_kinen", true, false},
      {"backtracking over several runs", "abcabcabd", "%abc%abd", true, true},
      {"pattern longer than value", "ab", "abc%", false, false},
      {"letters outside Latin-1", "Łukasz", "łuk%", false, true},
  };
  for (const PatternCase& c : cases)
    EXPECT_EQ(MatchesNamePattern(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern), c.caseSensitive),
              c.matches)
        << c.name;
}

} // namespace
