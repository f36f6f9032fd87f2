// The person editor's checks on OK, in their order.
#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

#include "ui/main/personvalidation.h"

// Readable failures in the tables below.
void PrintTo(const PersonEditorVerdict& v, std::ostream* os) {
  *os << "{refusal " << v.refusal << ", copy " << v.copyIntoRecords << ", password " << v.setPassword << "}";
}

namespace {

// The smallest input that is accepted: both names and a gender, with login and passwords left
// empty. Cases start from it, so a refusal comes from what the case changed.
PersonEditorInput valid() {
  PersonEditorInput input;
  input.firstName = QStringLiteral("Anna");
  input.lastName = QStringLiteral("Aho");
  input.female = true;
  return input;
}

// The verdict's values are the refusal number (0 when accepted), whether the input is copied into
// the records, and whether the password is set. Refusals over names or gender (6101, 6120) copy
// nothing, while those over the login (10170 to 10172) still copy.
struct ValidationCase {
  const char* name;
  PersonEditorInput input;
  PersonEditorVerdict expected;
  QStringList lookedUp; // the login names asked about
};

// Changes a fresh copy, so cases cannot affect one another.
template <class Change> PersonEditorInput with(Change change) {
  PersonEditorInput input = valid();
  change(input);
  return input;
}

TEST(PersonValidation, ChecksRunInTheirOrder) {
  const QString taken = QStringLiteral("taken");
  const ValidationCase cases[] = {
      {"no first name", with([](auto& i) { i.firstName.clear(); }), {6101, false, false}, {}},
      {"no last name", with([](auto& i) { i.lastName.clear(); }), {6101, false, false}, {}},
      {"names come before gender",
       with([](auto& i) {
         // Two faults at once show which check runs first: 6101 is returned, not 6120.
         i.firstName.clear();
         i.female = false;
       }),
       {6101, false, false},
       {}},
      {"no gender", with([](auto& i) { i.female = false; }), {6120, false, false}, {}},
      {"gender before the login",
       with([](auto& i) {
         i.female = false;
         i.password = QStringLiteral("a");
       }),
       {6120, false, false},
       {}},
      {"no login, no name: accepted with an empty password", valid(), {0, true, true}, {}},
      {"no login, no name, unconfirmed password",
       with([](auto& i) { i.password = QStringLiteral("x"); }),
       {10171, true, false},
       {}},
      {"new login with a free name",
       with([](auto& i) {
         i.loginName = QStringLiteral("anna");
         i.password = i.confirmation = QStringLiteral("pw");
       }),
       {0, true, true},
       {"anna"}},
      {"new login with a taken name",
       with([](auto& i) { i.loginName = QStringLiteral("taken"); }),
       {10172, true, false},
       {"taken"}},
      {"password checked before the name is looked up",
       with([](auto& i) {
         // The name is taken and the passwords differ. The answer is 10171 and no name is asked
         // about, so the lookup is spared.
         i.loginName = QStringLiteral("taken");
         i.password = QStringLiteral("a");
         i.confirmation = QStringLiteral("b");
       }),
       {10171, true, false},
       {}},
      {"login kept, passwords empty: the stored one stays",
       with([](auto& i) { i.loginName = i.previousLoginName = QStringLiteral("taken"); }),
       {0, true, false},
       {}},
      {"login kept, new password",
       with([](auto& i) {
         // An unchanged login is not looked up, since the person's own name would be found as
         // taken.
         i.loginName = i.previousLoginName = QStringLiteral("taken");
         i.password = i.confirmation = QStringLiteral("new");
       }),
       {0, true, true},
       {}},
      {"login emptied",
       with([](auto& i) { i.previousLoginName = QStringLiteral("anna"); }),
       {10170, true, false},
       {}},
      {"login renamed to a taken name",
       with([](auto& i) {
         i.previousLoginName = QStringLiteral("anna");
         i.loginName = QStringLiteral("taken");
       }),
       {10172, true, false},
       {"taken"}},
      {"login renamed only in case is a new name",
       with([](auto& i) {
         // The comparison with the previous name respects case, so "Anna" is looked up. The empty
         // password leaves the stored one as it is.
         i.previousLoginName = QStringLiteral("anna");
         i.loginName = QStringLiteral("Anna");
       }),
       {0, true, false},
       {"Anna"}},
  };
  for (const ValidationCase& c : cases) {
    QStringList asked;
    // Stands in for the login lookup and notes each question, so the test also sees lookups that
    // should not happen.
    const PersonEditorVerdict verdict = CheckPersonEditorInput(c.input, [&](const QString& name) {
      asked << name;
      return name == taken;
    });
    EXPECT_EQ(verdict, c.expected) << c.name;
    EXPECT_EQ(asked, c.lookedUp) << c.name;
  }
}

} // namespace
