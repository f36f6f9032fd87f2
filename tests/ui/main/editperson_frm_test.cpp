// The person editor on real widgets: units and change flags, countries, rights, the checks
// of OK, the birth-date question and the e-mail button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "core/config/registryprefs.h"
#include "editors_support.h"
#include "platform/datetime.h"
#include "platform/passwordhash.h"
#include "support/test_env.h"
#include "ui/main/editgroup_frm.h"
#include "ui/main/editperson_frm.h"
#include "ui/main/mailto.h"

namespace {

using editortest::Control;

// Builds the stored person that the tests edit, with figures chosen to expose rounding: 70900 g is
// no whole number of kilograms or pounds, and 168 cm is a little over 5 ft 6 in. The country
// differs from the preferred one that SetUp sets, so a form that showed the preferred country for
// an existing person would be noticed. Changing a value here shifts expected results in many tests
// below.
QELDB::PersonInfo samplePerson() {
  QELDB::PersonInfo person;
  person.ID = QStringLiteral("ANNAPERS");
  person.GroupID = QStringLiteral("GRPAAAAA");
  person.FirstName = QStringLiteral("Anna");
  person.LastName = QStringLiteral("Aho");
  person.StreetAddress = QStringLiteral("Hämeenkatu 12 B 4");
  person.PostCode = QStringLiteral("33100");
  person.Town = QStringLiteral("Tampere");
  person.Country = QStringLiteral("Sweden");
  person.Phone = QStringLiteral("040 765 4321");
  person.AdditionalInfo = QStringLiteral("Knee surgery 2024");
  person.Email = QStringLiteral("anna.aho@example.fi");
  person.DateOfBirth = platform::EncodeDate(1984, 3, 7);
  person.Weight = 70900;
  person.Height = 168;
  person.Sex = QStringLiteral("F");
  return person;
}

// Each test drives a real form through its child widgets, looked up by object name, so renaming a
// widget breaks tests here even when the behaviour stays the same. The form gets the person and
// user by reference and OK writes into them, so the tests declare both before the form, which
// makes them outlive it.
class EditPersonFormTest : public editortest::EditorFixture {
protected:
  // The base set-up runs first and the global preferred country is set after it. The tests for new
  // persons count on Finland here, whatever country the machine would otherwise prefer.
  void SetUp() override {
    EditorFixture::SetUp();
    g_PreferredCountry = QStringLiteral("Finland");
  }

  // Fills what a new person needs for OK.
  static void enterNewPerson(TEditPersonForm& form) {
    // Key clicks add to what a box already holds, unlike setText, which replaces it. Called on an
    // empty new form, this gives exactly these names.
    QTest::keyClicks(Control<QLineEdit>(form, "FirstNameEdit"), QStringLiteral("Pekka"));
    QTest::keyClicks(Control<QLineEdit>(form, "LastNameEdit"), QStringLiteral("Nieminen"));
    // A new form has neither sex chosen and OK refuses it that way, so this click is as necessary
    // as the names. A test that wants the other sex clicks that button afterwards, since the last
    // click wins.
    Control<QRadioButton>(form, "MaleRadioButton")->click();
  }

  // The forms are not run with exec, so click() returns once the form has handled the button and
  // result() can be read straight away. Qt ignores click() on a disabled button, so a held OK
  // would leave the result at 0.
  static void clickOk(TEditPersonForm& form) { Control<QPushButton>(form, "OKBitBtn")->click(); }
};

// ---- units ---------------------------------------------------------------------------------

struct NewPersonUnitsCase {
  const char* name;
  bool metric;
  int height;
  // Compared just in the imperial row; the -1 in the metric row is a filler for a box that is
  // hidden there.
  int inches;
  int weight;
  QString heightLabel;
  QString weightLabel;
};

// The defaults are 175 cm and 70000 g in both unit systems. In imperial units 175 cm is 68.9 in,
// shown as 5 ft 9 in, and 70 kg is 154.3 lb, shown as 154. Turning 154 lb back would give about
// 69853 g, so the expected 70000 g shows that an untouched figure is stored from its exact value
// and not read back from the rounded box.
TEST_P(EditPersonFormTest, ANewPersonShowsTheDefaultsAndStoresThemUntouched) {
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  const NewPersonUnitsCase cases[] = {
      {"metric", true, 175, -1, 70, QStringLiteral("Height [cm]"), QStringLiteral("Weight [kg]")},
      {"imperial", false, 5, 9, 154, QStringLiteral("Height [ft, in]"), QStringLiteral("Weight [lb]")},
  };
  for (const NewPersonUnitsCase& c : cases) {
    QELDB::PersonInfo person;
    User user;
    TEditPersonForm form(nullptr, person, user, true, c.metric, true);
    form.show();
    EXPECT_EQ(Control<QSpinBox>(form, "HeightUpDown")->value(), c.height) << c.name;
    // Uses isHidden() because the box sits on a page that is not the current one: isVisible()
    // would be false there in both unit systems, while isHidden() tells whether the box itself was
    // hidden.
    EXPECT_EQ(Control<QSpinBox>(form, "InchUpDown")->isHidden(), c.metric) << c.name;
    if (!c.metric) {
      EXPECT_EQ(Control<QSpinBox>(form, "InchUpDown")->value(), c.inches) << c.name;
    }
    EXPECT_EQ(Control<QSpinBox>(form, "WeightUpDown")->value(), c.weight) << c.name;
    EXPECT_EQ(Control<QLabel>(form, "HeightLabel")->text(), c.heightLabel) << c.name;
    EXPECT_EQ(Control<QLabel>(form, "WeightLabel")->text(), c.weightLabel) << c.name;
    // Filling the boxes while the form is built must not count as a change by the user, or the
    // rounded figures on show would replace the exact ones at OK.
    EXPECT_FALSE(form.HeightChanged() || form.WeightChanged() || form.CountryChanged()) << c.name;
    if (!c.metric) {
      Control<QTabWidget>(form, "PersonPageControl")->setCurrentIndex(1);
      editortest::SaveScreenshot(form, QStringLiteral("editperson_physical_imperial"));
    }

    enterNewPerson(form);
    clickOk(form);
    EXPECT_EQ(form.result(), QDialog::Accepted) << c.name;
    EXPECT_EQ(person.Height, 175) << c.name;
    EXPECT_EQ(person.Weight, 70000) << c.name;
  }
}

// Height and weight are tracked apart, and a figure is recalculated just when its own arrows were
// used. In metric units 70900 g is shown as 70 kg, so one step up gives 71 kg and 71000 g;
// rounding to 71 for display would have led to 72000. In imperial units 168 cm is shown as 5 ft 6
// in; one inch more makes 67 in, or 170.18 cm, stored as 170, while the weight keeps its 900 g.
TEST_P(EditPersonFormTest, AFigureKeepsItsExactValueUnlessItsArrowsAreUsed) {
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  const struct {
    const char* name;
    bool metric;
    const char* box;
    int steps;
    int height;
    int weight;
  } cases[] = {
      {"metric, nothing touched: 900 g kept", true, nullptr, 0, 168, 70900},
      {"metric weight up: whole kilograms", true, "WeightUpDown", 1, 168, 71000},
      {"metric height up", true, "HeightUpDown", 2, 170, 70900},
      {"imperial, nothing touched", false, nullptr, 0, 168, 70900},
      {"imperial inch up: only the height changes", false, "InchUpDown", 1, 170, 70900},
      {"imperial weight up: 156 to 157 lb", false, "WeightUpDown", 1, 168, 71500},
  };
  for (const auto& c : cases) {
    QELDB::PersonInfo person = samplePerson();
    User user;
    TEditPersonForm form(nullptr, person, user, false, c.metric, true);
    form.show();
    // Rows without a box press nothing, so they test that opening the form and pressing OK leaves
    // both figures exact.
    if (c.box != nullptr) {
      auto* box = Control<QSpinBox>(form, c.box);
      for (int step = 0; step < c.steps; ++step) {
        // Goes through the keyboard and not setValue(), so the form sees the step the way a user
        // makes it. The Up key also works although the text part of the box is read-only.
        QTest::keyClick(box, Qt::Key_Up);
      }
    }
    clickOk(form);
    EXPECT_EQ(form.result(), QDialog::Accepted) << c.name;
    EXPECT_EQ(person.Height, c.height) << c.name;
    EXPECT_EQ(person.Weight, c.weight) << c.name;
  }
}

TEST_P(EditPersonFormTest, TheNumberBoxesTakeNoTyping) {
  QELDB::PersonInfo person = samplePerson();
  User user;
  // With the last argument false the form can be edited although nobody is logged in. With true
  // and nobody logged in it opens in view mode, as a test further down shows.
  TEditPersonForm form(nullptr, person, user, false, true, false);
  form.show();
  auto* height = Control<QSpinBox>(form, "HeightUpDown");
  // If typing were accepted, the 9 would alter the number or the Backspace would remove a digit.
  // The value must stay at 168 and the change flag unset, so that OK keeps the stored height.
  QTest::keyClicks(height, QStringLiteral("9"));
  QTest::keyClick(height, Qt::Key_Backspace);
  EXPECT_EQ(height->value(), 168);
  EXPECT_FALSE(form.HeightChanged());
  // The text field is looked up inside the spin box, not in the form, because it is the box's own
  // child.
  EXPECT_TRUE(Control<QLineEdit>(*height, "HeightEdit")->isReadOnly());
}

// The two boxes are limited separately, so together they can show more than a height may be. 8 ft
// 11 in is 107 in, about 272 cm, and OK stores 250, the upper limit.
TEST_P(EditPersonFormTest, AnImperialHeightNeverLeavesTheCardsRange) {
  QELDB::PersonInfo person = samplePerson();
  User user;
  TEditPersonForm form(nullptr, person, user, false, false, false);
  form.show();
  auto* feet = Control<QSpinBox>(form, "HeightUpDown");
  auto* inches = Control<QSpinBox>(form, "InchUpDown");
  EXPECT_EQ(feet->minimum(), 1);
  EXPECT_EQ(feet->maximum(), 8);
  // Twenty steps are more than enough from 5 ft 6 in: feet reach 8 after three and inches reach 11
  // after five. The remaining presses check that the boxes stop at their ends, with inches neither
  // starting again at 0 nor carrying into feet.
  for (int step = 0; step < 20; ++step) {
    QTest::keyClick(feet, Qt::Key_Up);
    QTest::keyClick(inches, Qt::Key_Up);
  }
  EXPECT_EQ(feet->value(), 8);
  EXPECT_EQ(inches->value(), 11);
  clickOk(form);
  EXPECT_EQ(person.Height, 250);
}

// ---- countries -----------------------------------------------------------------------------

TEST_P(EditPersonFormTest, TheCountryListIsSortedAndShowsTheRightName) {
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  // The shown and the stored country are separate columns because they can differ: a stored name
  // that the list does not know leaves the list without a selection, and OK must then keep the
  // name and not empty it.
  const struct {
    const char* name;
    bool isNew;
    QString stored;
    QString shown;
    QString pick; // chosen by the user; empty: the list is left alone
    QString storedAfterOk;
  } cases[] = {
      {"new person: the preferred country shown and stored", true, QString(), QStringLiteral("Finland"),
       QString(), QStringLiteral("Finland")},
      {"new person picks a country", true, QString(), QStringLiteral("Finland"), QStringLiteral("Norway"),
       QStringLiteral("Norway")},
      {"existing person", false, QStringLiteral("Sweden"), QStringLiteral("Sweden"), QString(),
       QStringLiteral("Sweden")},
      {"an unknown stored name: nothing selected, kept", false, QStringLiteral("Atlantis"), QString(),
       QString(), QStringLiteral("Atlantis")},
  };
  for (const auto& c : cases) {
    QELDB::PersonInfo person = samplePerson();
    person.Country = c.stored;
    User user;
    // The form is not shown in this test; filling the list, choosing from it and pressing OK all
    // work without a visible window.
    TEditPersonForm form(nullptr, person, user, c.isNew, true, true);
    auto* countries = Control<QComboBox>(form, "CountryComboBox");
    EXPECT_EQ(countries->currentText(), c.shown) << c.name;
    EXPECT_EQ(countries->maxVisibleItems(), 10);
    // findText() returns -1 for a missing name, which would also count as smaller. The rows that
    // expect Finland and Sweden as the current text prove that both are in the list.
    EXPECT_LT(countries->findText(QStringLiteral("Finland")), countries->findText(QStringLiteral("Sweden")));
    if (!c.pick.isEmpty()) {
      // Setting the index in code emits currentIndexChanged but not activated, so the form must
      // not rely on activated to learn of a new choice.
      countries->setCurrentIndex(countries->findText(c.pick));
    }
    if (c.isNew) {
      // New rows need names and sex as well, because OK would refuse them before any country is
      // stored.
      enterNewPerson(form);
    }
    clickOk(form);
    EXPECT_EQ(form.result(), QDialog::Accepted) << c.name;
    EXPECT_EQ(person.Country, c.storedAfterOk) << c.name;
  }
}

// ---- rights --------------------------------------------------------------------------------

TEST_P(EditPersonFormTest, AnAdministratorCannotChangeHisOwnLevel) {
  // The login gets the same person ID as samplePerson(), and that match makes the edited record
  // the administrator's own. Only the level is locked: the login name and the general page stay
  // open to him.
  User boss = LogInAs(QStringLiteral("boss"), QStringLiteral("ANNAPERS"), AccessLevel::Administrator);
  QELDB::PersonInfo person = samplePerson();
  TEditPersonForm form(nullptr, person, boss, false, true, true);
  EXPECT_FALSE(Control<QGroupBox>(form, "AccessLevelRadioGroup")->isEnabled());
  EXPECT_TRUE(Control<QLineEdit>(form, "EditLoginName")->isEnabled());
  EXPECT_TRUE(Control<QWidget>(form, "TS_General")->isEnabled());
  EXPECT_TRUE(Control<QRadioButton>(form, "AccessLevelAdministrator")->isChecked());
  form.show();
  Control<QTabWidget>(form, "PersonPageControl")->setCurrentIndex(2);
  editortest::SaveScreenshot(form, QStringLiteral("editperson_access_edit"));
}

// This is a middle state between editing and view mode. The fields are disabled as for a client,
// yet IsViewMode() is false and OK ends with Accepted, so the caller is told to store and the
// records must come through unchanged. View mode ends with Rejected instead.
TEST_P(EditPersonFormTest, ASupervisorOnlyLooksAtAnotherSupervisorAndOkStoresItUnchanged) {
  LogInAs(QStringLiteral("super"), QStringLiteral("SUPEPERS"), AccessLevel::Supervisor);
  User other = AddLogin(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Supervisor);
  // The copies are taken before the form receives its references, so they still hold the old
  // values after OK.
  const User otherBefore = other;
  const QELDB::PersonInfo before = samplePerson();
  QELDB::PersonInfo person = before;
  TEditPersonForm form(nullptr, person, other, false, true, true);
  for (const char* name : {"TS_General", "TS_PhysicalAttributes", "EditLoginName", "EditPassword",
                           "EditConfirmPassword", "AccessLevelRadioGroup"}) {
    EXPECT_FALSE(Control<QWidget>(form, name)->isEnabled()) << name;
  }
  EXPECT_FALSE(form.IsViewMode());
  clickOk(form);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(person, before);
  EXPECT_EQ(other.UserName, otherBefore.UserName);
  EXPECT_EQ(other.UserPassword, otherBefore.UserPassword);
  EXPECT_EQ(other.AccessLevel, AccessLevel::Supervisor);
}

struct ViewModeCase {
  const char* name;
  bool loggedInAsClient;
  const char* screenshot;
};

// Nobody logged in is treated as a client: looking is allowed, storing is not.
TEST_P(EditPersonFormTest, AClientAndNobodyGetViewModeAndOkWritesNothing) {
  // The logged-in client and the person on show have different IDs, so this covers looking at
  // somebody else, not at one's own record.
  AddLogin(QStringLiteral("client"), QStringLiteral("CLIEPERS"), AccessLevel::Client);
  User annaLogin = AddLogin(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Client);
  const ViewModeCase cases[] = {
      {"client", true, "editperson_view"},
      {"nobody logged in", false, "editperson_view_nobody"},
  };
  for (const ViewModeCase& c : cases) {
    // The login belongs to the one UsersManager instance and would carry over from the pass
    // before; without this, the second row would still run as the client.
    UsersManager::Instance().Logout();
    if (c.loggedInAsClient) {
      ASSERT_TRUE(UsersManager::Instance().Login(QStringLiteral("client"), QStringLiteral("pw")));
    }
    const QELDB::PersonInfo before = samplePerson();
    QELDB::PersonInfo person = before;
    User user = annaLogin;
    TEditPersonForm form(nullptr, person, user, false, true, true);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Person Information (View Mode)")) << c.name;
    EXPECT_TRUE(form.IsViewMode()) << c.name;
    for (const char* name : {"TS_General", "TS_PhysicalAttributes", "EditLoginName", "EditPassword",
                             "EditConfirmPassword", "AccessLevelRadioGroup"}) {
      EXPECT_FALSE(Control<QWidget>(form, name)->isEnabled()) << c.name << ": " << name;
    }
    // Nobody logged in does not see the logins at all.
    auto* pages = Control<QTabWidget>(form, "PersonPageControl");
    EXPECT_EQ(pages->count(), 3) << c.name;
    // The access page stays in the tab widget and is merely hidden, hence the count of 3 above in
    // both rows. Its index is looked up from the page, so the check does not depend on the page
    // order.
    EXPECT_EQ(pages->isTabVisible(pages->indexOf(Control<QWidget>(form, "TS_AccessRights"))),
              c.loggedInAsClient)
        << c.name;
    EXPECT_TRUE(pages->isTabVisible(0) && pages->isTabVisible(1)) << c.name;
    // The constructor has already put the view-mode suffix on the title, and a caller that sets
    // its own title wipes it out. By the time the form is shown the suffix must be back.
    form.setWindowTitle(QStringLiteral("Aho Anna"));
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Aho Anna (View Mode)")) << c.name;
    if (c.screenshot != nullptr) {
      editortest::SaveScreenshot(form, QString::fromLatin1(c.screenshot));
    }
    // setText() works on disabled boxes too, so the form now holds texts that differ from the
    // records. OK must still write nothing, which shows that view mode does not rest on the
    // disabled boxes alone.
    Control<QLineEdit>(form, "FirstNameEdit")->setText(QStringLiteral("changed"));
    Control<QLineEdit>(form, "EditLoginName")->setText(QStringLiteral("changed"));
    clickOk(form);
    EXPECT_EQ(form.result(), QDialog::Rejected) << c.name;
    EXPECT_EQ(person, before) << c.name;
    EXPECT_EQ(user.UserName, annaLogin.UserName) << c.name;
    EXPECT_EQ(user.UserPassword, annaLogin.UserPassword) << c.name;
    EXPECT_TRUE(testsupport::messages().shown.empty()) << c.name;
  }
}

// With no login at all nobody has rights, so the form is built with its last argument false and
// the caller fixes the level instead. The level group is disabled, and the level stored must be
// the fixed one and not Client, which a new form has selected otherwise.
TEST_P(EditPersonFormTest, TheFirstAdministratorIsCreatedWithoutRightsAndAFixedLevel) {
  QELDB::PersonInfo person;
  User user;
  TEditPersonForm form(nullptr, person, user, true, true, false);
  form.SetFixedAccessLevel(AccessLevel::Administrator);
  EXPECT_FALSE(form.IsViewMode());
  EXPECT_TRUE(Control<QWidget>(form, "TS_General")->isEnabled());
  EXPECT_FALSE(Control<QGroupBox>(form, "AccessLevelRadioGroup")->isEnabled());
  enterNewPerson(form);
  QTest::keyClicks(Control<QLineEdit>(form, "EditLoginName"), QStringLiteral("admin"));
  QTest::keyClicks(Control<QLineEdit>(form, "EditPassword"), QStringLiteral("Secret1"));
  QTest::keyClicks(Control<QLineEdit>(form, "EditConfirmPassword"), QStringLiteral("Secret1"));
  clickOk(form);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(user.UserName, QStringLiteral("admin"));
  EXPECT_EQ(user.AccessLevel, AccessLevel::Administrator);
  // The user record holds a verifier and not the typed text, so the password is tested with
  // verify() and not by comparing strings.
  EXPECT_TRUE(platform::PasswordHash::verify(QStringLiteral("Secret1"), user.UserPassword));
}

// ---- the checks of OK ----------------------------------------------------------------------

struct OkCase {
  const char* name;
  // Makes the one change of its row on a form that would otherwise be accepted, so a refusal can
  // be traced to that change.
  std::function<void(TEditPersonForm&)> enter;
  QString message; // empty: accepted
};

// The login name must be unique among other people: anna's own row is in the table too, yet
// keeping the name is accepted. Emptying the name is refused here because the user has a stored
// login; other tests accept a person who has no login and leaves the box empty. The two passwords
// differ in case alone, so the confirmation has to be case-sensitive.
TEST_P(EditPersonFormTest, OkRefusesInputInTheCheckOrderAndStaysOpen) {
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  AddLogin(QStringLiteral("eve"), QStringLiteral("EVEPERSO"), AccessLevel::Client);
  const auto box = [](TEditPersonForm& form, const char* name, const QString& text) {
    Control<QLineEdit>(form, name)->setText(text);
  };
  const OkCase cases[] = {
      {"no first name", [&](auto& f) { box(f, "FirstNameEdit", QString()); },
       QStringLiteral("Please enter both first and last name.")},
      {"renamed to another login", [&](auto& f) { box(f, "EditLoginName", QStringLiteral("eve")); },
       QStringLiteral("'Login Name' already exists.\nPlease choose another one!")},
      {"login emptied", [&](auto& f) { box(f, "EditLoginName", QString()); },
       QStringLiteral("'Login Name' should not be empty!")},
      {"password not confirmed",
       [&](auto& f) {
         box(f, "EditPassword", QStringLiteral("new"));
         box(f, "EditConfirmPassword", QStringLiteral("neW"));
       },
       QStringLiteral("'Password' was not properly confirmed!")},
      {"same login name kept", [](auto&) {}, QString()},
      {"renamed to a free name", [&](auto& f) { box(f, "EditLoginName", QStringLiteral("anna2")); },
       QString()},
  };
  for (const OkCase& c : cases) {
    // The message recorder is shared by all passes, so an earlier refusal would otherwise show up
    // in the next row.
    testsupport::messages().clear();
    QELDB::PersonInfo person = samplePerson();
    User user = AddLogin(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Client);
    TEditPersonForm form(nullptr, person, user, false, true, true);
    form.show();
    c.enter(form);
    clickOk(form);
    if (c.message.isEmpty()) {
      EXPECT_EQ(form.result(), QDialog::Accepted) << c.name;
      EXPECT_TRUE(testsupport::messages().shown.empty()) << c.name;
    } else {
      // The whole list is compared, so a refusal must bring exactly one message: the first failed
      // check ends the work of OK.
      EXPECT_EQ(testsupport::messages().texts(), QStringList{c.message}) << c.name;
      EXPECT_TRUE(form.isVisible()) << c.name;
      // 0 is also the value of QDialog::Rejected, so the result alone could not tell a refused OK
      // from a closed dialog. The visibility check above settles that the dialog stayed open.
      EXPECT_EQ(form.result(), 0) << c.name;
    }
    // The next pass adds the same login again, so its row has to go. The row is found by ID, which
    // stays the same when the name is edited. The checks above are EXPECTs, which do not leave the
    // test on failure, so this line is still reached.
    exec(QStringLiteral("DELETE FROM Users WHERE ID = 'ANNAPERS'"));
  }
}

TEST_P(EditPersonFormTest, AFailedLoginLookupIsShownAndTheDialogStaysOpen) {
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  QELDB::PersonInfo person = samplePerson();
  User user;
  TEditPersonForm form(nullptr, person, user, false, true, true);
  form.show();
  Control<QLineEdit>(form, "EditLoginName")->setText(QStringLiteral("anna"));
  // The table is dropped after the login and after the form is built, so that the lookup made by
  // OK is the step that fails.
  exec(QStringLiteral("DROP TABLE Users"));
  clickOk(form);
  // An ASSERT, since front() on an empty list in the next line would be undefined.
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown.front().icon, platform::MsgIcon::Error);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.result(), 0);
  // The lookup failed before anything was written, so the caller's user record is still as it was
  // passed in.
  EXPECT_TRUE(user.UserPassword.isEmpty());
}

TEST_P(EditPersonFormTest, ANewPersonWithoutGenderIsRefused) {
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  QELDB::PersonInfo person;
  User user;
  TEditPersonForm form(nullptr, person, user, true, true, true);
  form.show();
  QTest::keyClicks(Control<QLineEdit>(form, "FirstNameEdit"), QStringLiteral("Pekka"));
  QTest::keyClicks(Control<QLineEdit>(form, "LastNameEdit"), QStringLiteral("Nieminen"));
  clickOk(form);
  EXPECT_EQ(testsupport::messages().texts(), QStringList{QStringLiteral("Please choose gender.")});
  // The names were typed correctly but have not reached the record: the form writes after its
  // checks have passed, so a refused OK leaves no half-filled person.
  EXPECT_TRUE(person.FirstName.isEmpty());
}

TEST_P(EditPersonFormTest, AStoredPasswordStaysUnlessANewOneIsTyped) {
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  const User stored = AddLogin(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Client);
  // An empty box means that the password is kept, and the box starts empty even though one is
  // stored. Each pass begins from the same stored login, so the second is not affected by the
  // first.
  for (const QString& typed : {QString(), QStringLiteral("Uusi")}) {
    QELDB::PersonInfo person = samplePerson();
    User user = stored;
    TEditPersonForm form(nullptr, person, user, false, true, true);
    EXPECT_TRUE(Control<QLineEdit>(form, "EditPassword")->text().isEmpty());
    EXPECT_EQ(Control<QLineEdit>(form, "EditPassword")->echoMode(), QLineEdit::Password);
    Control<QLineEdit>(form, "EditPassword")->setText(typed);
    Control<QLineEdit>(form, "EditConfirmPassword")->setText(typed);
    Control<QRadioButton>(form, "AccessLevelSupervisor")->click();
    clickOk(form);
    ASSERT_EQ(form.result(), QDialog::Accepted);
    // The level changes in both passes, so keeping the old password does not keep the rest of the
    // login from being written.
    EXPECT_EQ(user.AccessLevel, AccessLevel::Supervisor);
    if (typed.isEmpty()) {
      EXPECT_EQ(user.UserPassword, stored.UserPassword);
    } else {
      EXPECT_TRUE(platform::PasswordHash::verify(typed, user.UserPassword));
    }
  }
}

// The expected person is built from scratch and compared as a whole, so a box written to the wrong
// field fails, and so does a field that OK should have left alone. The ID is set beforehand and
// must survive; the group stays empty because no box sets it.
TEST_P(EditPersonFormTest, OkWritesEveryBoxIntoTheRecords) {
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  QELDB::PersonInfo person;
  person.ID = QStringLiteral("NEWPERSO");
  User user;
  TEditPersonForm form(nullptr, person, user, true, true, true);
  form.show();
  enterNewPerson(form);
  QTest::keyClicks(Control<QLineEdit>(form, "AddressEdit"), QStringLiteral("Kauppakatu 1"));
  QTest::keyClicks(Control<QLineEdit>(form, "TownEdit"), QStringLiteral("Oulu"));
  QTest::keyClicks(Control<QLineEdit>(form, "PostCodeEdit"), QStringLiteral("90100"));
  QTest::keyClicks(Control<QLineEdit>(form, "PhoneEdit"), QStringLiteral("044 1"));
  QTest::keyClicks(Control<QLineEdit>(form, "EmailEdit"), QStringLiteral("pekka@example.fi"));
  QTest::keyClicks(Control<QPlainTextEdit>(form, "AddInfoMemo"), QStringLiteral("Back pain"));
  // enterNewPerson() has already chosen the male button. The two exclude each other, so this click
  // replaces that choice.
  Control<QRadioButton>(form, "FemaleRadioButton")->click();
  Control<QDateEdit>(form, "DateTimePicker")->setDate(QDate(1990, 5, 17));
  clickOk(form);
  ASSERT_EQ(form.result(), QDialog::Accepted);
  QELDB::PersonInfo expected;
  expected.ID = QStringLiteral("NEWPERSO");
  expected.FirstName = QStringLiteral("Pekka");
  expected.LastName = QStringLiteral("Nieminen");
  expected.StreetAddress = QStringLiteral("Kauppakatu 1");
  expected.Town = QStringLiteral("Oulu");
  expected.PostCode = QStringLiteral("90100");
  expected.Phone = QStringLiteral("044 1");
  expected.Email = QStringLiteral("pekka@example.fi");
  expected.Country = QStringLiteral("Finland"); // the preferred country the list showed
  expected.AdditionalInfo = QStringLiteral("Back pain");
  expected.Sex = QStringLiteral("F");
  expected.DateOfBirth = platform::EncodeDate(1990, 5, 17);
  expected.Height = 175;
  expected.Weight = 70000;
  EXPECT_EQ(person, expected);
  // No login name was typed, which is allowed for a new person. The user record then has an empty
  // name and the lowest level used in these tests.
  EXPECT_TRUE(user.UserName.isEmpty());
  EXPECT_EQ(user.AccessLevel, AccessLevel::Client);
}

// ---- controls ------------------------------------------------------------------------------

TEST_P(EditPersonFormTest, EveryEditIsNamedByItsLabelAndLimited) {
  QELDB::PersonInfo person;
  User user;
  TEditPersonForm form(nullptr, person, user, true, true, false);
  const struct {
    const char* edit;
    const char* label;
    int limit; // 0: no limit checked
  } cases[] = {
      {"FirstNameEdit", "First Name:", 25},     {"LastNameEdit", "Last Name:", 50},
      {"AddressEdit", "Street Address:", 40},   {"TownEdit", "Town:", 40},
      {"PostCodeEdit", "PostCode (zip):", 10},  {"CountryComboBox", "Country:", 0},
      {"PhoneEdit", "Phone Number:", 20},       {"EmailEdit", "E-Mail:", 50},
      {"HeightUpDown", "Height [cm]", 0},       {"WeightUpDown", "Weight [kg]", 0},
      {"DateTimePicker", "Birth Date:", 0},     {"MaleRadioButton", "Sex:", 0},
      {"AddInfoMemo", "Additional Info:", 240}, {"EditLoginName", "Login Name:", 20},
      {"EditPassword", "Password:", 0},         {"EditConfirmPassword", "Confirm Password:", 0},
  };
  // The labels are collected once, and each edit is matched to the label that names it as its
  // buddy. That link makes the label's shortcut key jump to the edit, so an edit without one
  // cannot be reached that way.
  const QList<QLabel*> labels = form.findChildren<QLabel*>();
  for (const auto& c : cases) {
    QWidget* edit = Control<QWidget>(form, c.edit);
    const auto label =
        std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == edit; });
    ASSERT_NE(label, labels.end()) << c.edit;
    // text() returns a copy, so removing the shortcut marker leaves the label itself unchanged.
    EXPECT_EQ((*label)->text().remove(QLatin1Char('&')), QString::fromLatin1(c.label)) << c.edit;
    if (c.limit == 0) {
      continue;
    }
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
      EXPECT_EQ(line->maxLength(), c.limit) << c.edit;
    } else {
      auto* memo = qobject_cast<QPlainTextEdit*>(edit);
      // A plain text edit has no maxLength property, so the limit is tested by its effect: of 300
      // characters 240 must remain.
      memo->setPlainText(QString(300, QLatin1Char('x')));
      EXPECT_EQ(memo->toPlainText().size(), c.limit) << c.edit;
    }
  }
  // A long password is allowed: it is stored as a verifier, never as typed.
  EXPECT_EQ(Control<QLineEdit>(form, "EditPassword")->maxLength(), 32767);
  // Neither the inch box nor the mail button has a label in the table above, so each must carry a
  // name of its own for screen readers.
  EXPECT_FALSE(Control<QSpinBox>(form, "InchUpDown")->accessibleName().isEmpty());
  EXPECT_FALSE(Control<QPushButton>(form, "MailBitBtn")->accessibleName().isEmpty());
  EXPECT_EQ(form.property("helpContext").toInt(), 200);
  EXPECT_EQ(Control<QDateEdit>(form, "DateTimePicker")->date(), QDate(1970, 12, 15));
  EXPECT_TRUE(Control<QRadioButton>(form, "AccessLevelClient")->isChecked());
  // Nothing is preselected, so that the user has to decide; the refusal of a new person without
  // gender depends on it.
  EXPECT_FALSE(Control<QRadioButton>(form, "MaleRadioButton")->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(form, "FemaleRadioButton")->isChecked());
}

TEST_P(EditPersonFormTest, PagesInEditMode) {
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  QELDB::PersonInfo person = samplePerson();
  User user = AddLogin(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Supervisor);
  TEditPersonForm form(nullptr, person, user, false, true, true);
  auto* pages = Control<QTabWidget>(form, "PersonPageControl");
  EXPECT_EQ(pages->currentIndex(), 0);
  const char* names[] = {"editperson_general_edit", "editperson_physical_edit", "editperson_access_other"};
  const QStringList titles = {QStringLiteral("General"), QStringLiteral("Physical Attributes"),
                              QStringLiteral("Access Rights")};
  // Pins the page order as well as the titles: other tests here switch to the physical page as
  // index 1 and to the access page as index 2.
  for (int page = 0; page < 3; ++page) {
    EXPECT_EQ(pages->tabText(page), titles[page]);
    pages->setCurrentIndex(page);
    editortest::SaveScreenshot(form, QString::fromLatin1(names[page]));
  }
  EXPECT_EQ(Control<QLineEdit>(form, "EditLoginName")->text(), QStringLiteral("anna"));
  EXPECT_TRUE(Control<QRadioButton>(form, "AccessLevelSupervisor")->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(form, "FemaleRadioButton")->isChecked());
  EXPECT_EQ(Control<QDateEdit>(form, "DateTimePicker")->date(), QDate(1984, 3, 7));
}

// ---- birth date ----------------------------------------------------------------------------

TEST_P(EditPersonFormTest, ABirthDateInTheFutureAsksAboutTimeTravel) {
  // Fixes today as 10 June 2026 for as long as this object lives. Against the real clock the rows
  // for today and tomorrow would change their meaning from day to day.
  const platform::ScopedFixedClock clock(QDateTime(QDate(2026, 6, 10), QTime(9, 30)));
  const struct {
    const char* name;
    QDate picked;
    std::optional<platform::MsgButton> answer; // none: no question expected
    QDate after;
  } cases[] = {
      {"tomorrow, answered No: today", QDate(2026, 6, 11), platform::MbNo, QDate(2026, 6, 10)},
      {"tomorrow, answered Yes: kept", QDate(2026, 6, 11), platform::MbYes, QDate(2026, 6, 11)},
      {"today is not the future", QDate(2026, 6, 10), std::nullopt, QDate(2026, 6, 10)},
      {"the past", QDate(1990, 1, 1), std::nullopt, QDate(1990, 1, 1)},
  };
  for (const auto& c : cases) {
    testsupport::messages().clear();
    QELDB::PersonInfo person = samplePerson();
    User user;
    TEditPersonForm form(nullptr, person, user, false, true, false);
    form.show();
    form.activateWindow();
    // Focus changes reach a widget only in an active window. Without this wait the picker might
    // not gain focus, and there would be no focus to lose later.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form)) << c.name;
    // The picker must be on the current page, because a widget on a hidden page cannot take the
    // focus.
    Control<QTabWidget>(form, "PersonPageControl")->setCurrentIndex(1);
    auto* picker = Control<QDateEdit>(form, "DateTimePicker");
    picker->setFocus(Qt::OtherFocusReason);
    picker->setDate(c.picked);
    if (c.answer) {
      // The answer is queued before the focus moves, since the question is asked and answered
      // inside the setFocus() call below.
      testsupport::messages().queueAnswer(*c.answer);
    }
    // Leaving the date for the next box is the moment of the check.
    Control<QWidget>(form, "AddInfoMemo")->setFocus(Qt::TabFocusReason);
    if (c.answer) {
      ASSERT_EQ(testsupport::messages().shown.size(), 1u) << c.name;
      const platform::MessageRequest& asked = testsupport::messages().shown.front();
      EXPECT_EQ(asked.text, QStringLiteral("Timetravelling?")) << c.name;
      EXPECT_EQ(asked.icon, platform::MsgIcon::Question) << c.name;
      EXPECT_EQ(asked.defaultButton, platform::MbYes) << c.name;
    } else {
      // In rows without an answer a question would be recorded here, so picking today or an
      // earlier day is shown to pass silently.
      EXPECT_TRUE(testsupport::messages().shown.empty()) << c.name;
    }
    EXPECT_EQ(picker->date(), c.after) << c.name;
  }
}

TEST_P(EditPersonFormTest, TheOpenCalendarHoldsOkAndCancelAndItsCloseChecksTheDate) {
  const platform::ScopedFixedClock clock(QDateTime(QDate(2026, 6, 10), QTime(9, 30)));
  QELDB::PersonInfo person = samplePerson();
  User user;
  TEditPersonForm form(nullptr, person, user, false, true, false);
  form.show();
  // Calls the form's own handlers for opening and closing, without a real popup, so the order of
  // steps is fully under the test's control. The next test covers the real calendar.
  form.DateTimePickerDropDown();
  // OK is held while the calendar is open, so a date cannot be stored before the closing check has
  // seen it.
  EXPECT_FALSE(Control<QPushButton>(form, "OKBitBtn")->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(form, "CancelBitBtn")->isEnabled());
  Control<QDateEdit>(form, "DateTimePicker")->setDate(QDate(2030, 1, 1));
  testsupport::messages().queueAnswer(platform::MbNo);
  form.DateTimePickerCloseUp();
  EXPECT_TRUE(Control<QPushButton>(form, "OKBitBtn")->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(form, "CancelBitBtn")->isEnabled());
  // One question in all: setting the date alone asks nothing, and the close asks once. The answer
  // No then puts 2030 back to the fixed today.
  EXPECT_EQ(testsupport::messages().texts(), QStringList{QStringLiteral("Timetravelling?")});
  EXPECT_EQ(Control<QDateEdit>(form, "DateTimePicker")->date(), QDate(2026, 6, 10));
}

TEST_P(EditPersonFormTest, OpeningTheRealCalendarHoldsTheButtons) {
  QELDB::PersonInfo person = samplePerson();
  User user;
  TEditPersonForm form(nullptr, person, user, false, true, false);
  form.show();
  Control<QTabWidget>(form, "PersonPageControl")->setCurrentIndex(1);
  auto* picker = Control<QDateEdit>(form, "DateTimePicker");
  // Aims at the drop-down arrow, 6 pixels from the right edge at half height. A click further left
  // would land in the text and open nothing.
  QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 6, picker->height() / 2));
  // The calendar widget lies inside a popup window of its own, and that outer window is the one
  // shown and hidden.
  QWidget* popup = picker->calendarWidget()->window();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_FALSE(Control<QPushButton>(form, "OKBitBtn")->isEnabled());
  // Closes the calendar without picking a day, so the buttons must come back for a cancelled
  // choice as well. The date stays in 1984, so no question comes up.
  popup->hide();
  EXPECT_TRUE(Control<QPushButton>(form, "OKBitBtn")->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(form, "CancelBitBtn")->isEnabled());
}

// ---- e-mail --------------------------------------------------------------------------------

TEST_P(EditPersonFormTest, TheMailButtonOpensOnlyASingleAddress) {
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  QList<QUrl> opened;
  // Stands in for opening the address in a mail program as long as the object lives, and returns
  // true to report success. The list is declared before it because the callback holds a reference
  // to it.
  ScopedUrlOpener opener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  QELDB::PersonInfo person = samplePerson();
  User user;
  TEditPersonForm form(nullptr, person, user, false, true, true);
  auto* mail = Control<QPushButton>(form, "MailBitBtn");
  mail->click();
  // The text after the address would add a body to the mail. The form must refuse the whole entry
  // and not cut it down, so this second click adds a message and no second URL.
  Control<QLineEdit>(form, "EmailEdit")->setText(QStringLiteral("anna@example.fi&body=hello"));
  mail->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.front().toString(), QStringLiteral("mailto:anna.aho@example.fi"));
  EXPECT_EQ(testsupport::messages().texts(), QStringList{MailToRefusedText});
}

TEST_P(EditPersonFormTest, BothEditorsStandInTheMiddleOfTheScreenNotOverTheirOwner) {
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  // The window that opens them sits in a corner, where a dialog would otherwise centre itself.
  QWidget owner;
  owner.setGeometry(0, 0, 320, 240);
  owner.show();
  QELDB::PersonInfo person = samplePerson();
  User user;
  QELDB::GroupInfo group;
  group.Name = QStringLiteral("Morning");
  const struct {
    const char* name;
    // Factories and not finished dialogs, so each editor is created in its own pass and destroyed
    // before the next one appears.
    std::function<std::unique_ptr<QDialog>()> make;
  } editors[] = {
      {"group editor", [&] { return std::make_unique<TEditGroupForm>(&owner, group, false); }},
      {"person editor",
       [&] { return std::make_unique<TEditPersonForm>(&owner, person, user, false, true, true); }},
  };
  const QRect screen = owner.screen()->availableGeometry();
  for (const auto& editor : editors) {
    SCOPED_TRACE(editor.name);
    std::unique_ptr<QDialog> dialog = editor.make();
    dialog->show();
    // The frame is added by the window system, so its geometry is meaningful only once the window
    // is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Centred by the window's own size; its frame may shift it by a few pixels.
    const QPoint offCentre = dialog->frameGeometry().center() - screen.center();
    EXPECT_LE(std::abs(offCentre.x()), 4) << offCentre.x();
    EXPECT_LE(std::abs(offCentre.y()), 4) << offCentre.y();
    dialog->close();
  }
}

// Both editors take what the user types first into their first field; who only looks starts on OK.
TEST_P(EditPersonFormTest, WhatIsTypedFirstGoesIntoTheFirstField) {
  AddLogin(QStringLiteral("client"), QStringLiteral("CLIEPERS"), AccessLevel::Client);
  AddLogin(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  const struct {
    const char* name;
    QString login; // empty: nobody logged in
    bool group;
    bool isNew;
    const char* expectedFocus;
  } cases[] = {
      {"new group", QStringLiteral("boss"), true, true, "NameEdit"},
      {"existing group", QStringLiteral("boss"), true, false, "NameEdit"},
      {"new person", QStringLiteral("boss"), false, true, "FirstNameEdit"},
      {"existing person", QStringLiteral("boss"), false, false, "FirstNameEdit"},
      {"a client looks at a group", QStringLiteral("client"), true, false, "OKBitBtn"},
      {"a client looks at a person", QStringLiteral("client"), false, false, "OKBitBtn"},
      {"nobody looks at a person", QString(), false, false, "OKBitBtn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the login of the pass before; the row with an empty login name relies on it.
    UsersManager::Instance().Logout();
    if (!c.login.isEmpty()) {
      ASSERT_TRUE(UsersManager::Instance().Login(c.login, QStringLiteral("pw")));
    }
    QELDB::GroupInfo group;
    QELDB::PersonInfo person = c.isNew ? QELDB::PersonInfo{} : samplePerson();
    User user;
    std::unique_ptr<QDialog> form;
    if (c.group) {
      form = std::make_unique<TEditGroupForm>(nullptr, group, c.isNew);
    } else {
      form = std::make_unique<TEditPersonForm>(nullptr, person, user, c.isNew, true, true);
    }
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Returns the focus of the whole application, which is null without an active window, hence
    // the wait above and the check below.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName().toStdString(), c.expectedFocus);
    // Viewers have the focus on the OK button, which is no line edit, so for them nothing is
    // typed.
    if (auto* edit = qobject_cast<QLineEdit*>(focused)) {
      const QString before = edit->text();
      // Puts the cursor at the end and drops any selection. If the text were selected, typing
      // would replace it; this way Anna becomes AnnaTyped, and the comparison holds for empty and
      // filled boxes alike.
      edit->end(false);
      QTest::keyClicks(focused, QStringLiteral("Typed"));
      EXPECT_EQ(edit->text(), before + QStringLiteral("Typed"));
    }
    if (!c.group && c.isNew) {
      editortest::SaveScreenshot(*form, QStringLiteral("editperson_new_focus"));
    }
    form->close();
  }
}

// A birth date is typed digit by digit, in the order the short date format shows its fields,
// wherever a click left the cursor.
TEST_P(EditPersonFormTest, ABirthDateIsTypedDigitByDigit) {
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  const QDate wanted(1984, 3, 7);
  // Gives the keys for one field, so the test can follow whatever field order the short date
  // format has. Day and month are typed with two digits, and any other section gives no keys.
  const auto digitsOf = [&](QDateTimeEdit::Section section) {
    switch (section) {
    case QDateTimeEdit::YearSection:
      return QString::number(wanted.year());
    case QDateTimeEdit::MonthSection:
      return QStringLiteral("03");
    case QDateTimeEdit::DaySection:
      return QStringLiteral("07");
    default:
      return QString();
    }
  };
  const struct {
    const char* name;
    bool clickAtEnd; // else at the start of the text
  } cases[] = {{"clicked at the start", false}, {"clicked after the last field", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QELDB::PersonInfo person;
    User user;
    TEditPersonForm form(nullptr, person, user, true, true, true);
    Control<QTabWidget>(form, "PersonPageControl")->setCurrentIndex(1);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* picker = Control<QDateEdit>(form, "DateTimePicker");
    auto* text = picker->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    // A few pixels inside either edge of the text, so the click lands on the first or the last
    // field.
    const QPoint at(c.clickAtEnd ? text->width() - 4 : 2, text->height() / 2);
    QTest::mouseClick(text, Qt::LeftButton, {}, at);
    // The text field passes its focus on to the picker, so the picker is what reports focus and
    // receives the keys.
    ASSERT_EQ(QApplication::focusWidget(), picker);
    if (c.clickAtEnd) {
      // Only the field under the cursor: the last one.
      const QDateTimeEdit::Section last = picker->sectionAt(picker->sectionCount() - 1);
      QTest::keyClicks(picker, digitsOf(last));
      const QDate shown = picker->date();
      // Compares just the field that was typed, since the others keep the default date of 15
      // December 1970. In a day-month-year format the last field is the year, so typing 1984 must
      // give 15 December 1984; in a year-month-day format it is the day, and 07 gives 7 December
      // 1970.
      EXPECT_EQ(last == QDateTimeEdit::YearSection ? shown.year() : last == QDateTimeEdit::MonthSection
                                                                        ? shown.month()
                                                                        : shown.day(),
                last == QDateTimeEdit::YearSection    ? wanted.year()
                : last == QDateTimeEdit::MonthSection ? wanted.month()
                                                      : wanted.day())
          << picker->text().toStdString();
    } else {
      for (int i = 0; i < picker->sectionCount(); ++i) {
        QTest::keyClicks(picker, digitsOf(picker->sectionAt(i)));
        // Some fields pass the cursor on when they are full and others do not. Pressing Right
        // regardless would skip a field, so it is pressed only if the cursor is still in the field
        // just typed, and not after the last one.
        if (picker->currentSectionIndex() == i && i + 1 < picker->sectionCount()) {
          QTest::keyClick(picker, Qt::Key_Right); // a field that does not move on by itself
        }
      }
      EXPECT_EQ(picker->date(), wanted) << picker->text().toStdString();
    }
    enterNewPerson(form);
    clickOk(form);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Compared with what the picker shows and not with the wanted date, because the pass that
    // types a single field ends on a different date.
    EXPECT_EQ(platform::toQDate(person.DateOfBirth), picker->date());
    if (!c.clickAtEnd) {
      editortest::SaveScreenshot(form, QStringLiteral("editperson_birthdate_typed"));
    }
  }
}

// The tests above are parameterised and would not run without this instantiation, which supplies
// their values.
QELDB_INSTANTIATE_EDITOR_TEST(EditPersonFormTest);

} // namespace
