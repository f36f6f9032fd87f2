// The tree's changes of groups and persons: the editors, removal with its guard and the
// supervisor hand-over, moving by popup and by drop, and the first administrator.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <deque>
#include <functional>

#include "core/config/registryprefs.h"
#include "core/config/strtable.h"
#include "core/data/users.h"
#include "editors_support.h"
#include "platform/passwordhash.h"
#include "qeldbtree_support.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/main/editgroup_frm.h"
#include "ui/main/editperson_frm.h"
#include "ui/main/exchangegate.h"
#include "ui/main/selectsupervisor_frm.h"
#include "ui/reports/modalrunner.h"

namespace {

using platform::MbNo;
using platform::MbYes;

// Records the exports the tree asks for; answers with `succeed`.
struct ExportLog {
  // One entry for each call of ExportPerson, in call order. The tests compare the whole vector, so
  // an export too many fails them just as a missing one does.
  std::vector<std::pair<QString, int>> exports; // last name, option
  bool succeed = true;
  QString reason; // what a failure has to say beyond its code
};

// Stands in for the import and export controller. The factory makes a new object at each request,
// so the object keeps nothing itself: calls are written to the ExportLog it was given, where the
// test can still read them after the tree has dropped the controller.
class FakeExchange : public ExchangeController {
public:
  // Only a reference to the log is kept, so the log has to outlive the controller. It does here
  // because it is a member of the fixture, and TearDown takes the factory away before the fixture
  // is destroyed.
  explicit FakeExchange(ExportLog& log) : log_(log) {}
  bool ScanImportFiles() override { return true; }
  int ImportFileCount() const override { return 0; }
  bool ImportFiles() override { return true; }
  bool ExportPerson(const QELDB::PersonInfo& person, int option) override {
    // The call is recorded before the answer is given, so an export that is told to fail still
    // appears in the log.
    log_.exports.emplace_back(person.LastName, option);
    return log_.succeed;
  }
  // The code stays 0 even when ExportPerson answers false. What a failed export has to say in
  // these tests therefore comes from LastErrorText alone.
  int LastError() const override { return 0; }
  QString LastErrorText() const override { return log_.reason; }

private:
  ExportLog& log_;
};

using DialogStep = std::function<int(QDialog&)>;

// Base of the suites below. A test queues one DialogStep for each dialog it expects and one answer
// for each question, calls a method of the tree, and then compares the database, the tree, the
// shown messages and the exports. Steps and answers have to be queued before the call, because the
// tree asks for them while the call or its deferred work is running.
class TreeEditTest : public treetest::TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    // A skip or a fatal failure inside the base SetUp returns only from that function. Without
    // this check the code below would go on with a tree or database that was never set up.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    // Runs in place of the user whenever the tree opens a modal dialog; the number returned is the
    // dialog's result. With no step left it fails the test and rejects the dialog, so that an
    // unexpected dialog gives a message with its object name and not a test waiting for input.
    SetModalScript([this](QDialog& dialog) {
      if (steps.empty()) {
        ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
        return int(QDialog::Rejected);
      }
      // The step is taken out of the queue before it runs. If it led to another dialog, that one
      // would find its own step in front, and the function being run is not destroyed by the pop.
      DialogStep step = std::move(steps.front());
      steps.pop_front();
      captions.push_back(dialog.windowTitle());
      return step(dialog);
    });
    SetExchangeControllerFactory([this] { return std::make_unique<FakeExchange>(exportLog); });
    // Three groups and four persons make seven nodes, a number the tests rely on. Empty has no
    // persons and so can be removed; Staff holds the two persons who can supervise, Members the
    // two who are supervised.
    addGroup("GRPSTAFF", QStringLiteral("Staff"));
    addGroup("GRPMEMBR", QStringLiteral("Members"));
    addGroup("GRPEMPTY", QStringLiteral("Empty"));
    addPerson("ADMINAAA", "GRPSTAFF", QStringLiteral("Boss"), QStringLiteral("Big"));
    addPerson("SUPERAAA", "GRPSTAFF", QStringLiteral("Laine"), QStringLiteral("Liisa"));
    addPerson("MEMBERAA", "GRPMEMBR", QStringLiteral("Aho"), QStringLiteral("Anna"));
    addPerson("MEMBERBB", "GRPMEMBR", QStringLiteral("Berg"), QStringLiteral("Bo"));
    // Three of the four persons get a login, one for each access level. Bo (MEMBERBB) has none, so
    // the tests that need his login add it with the level they want.
    addLogin("boss", "ADMINAAA", AccessLevel::Administrator);
    addLogin("liisa", "SUPERAAA", AccessLevel::Supervisor);
    addLogin("anna", "MEMBERAA", AccessLevel::Client);
    // Anna's programs, current program and card; both members' cards are supervised by Liisa.
    exec("INSERT INTO TrProgs (ID, PersonID, Name) VALUES (1, 'MEMBERAA', 'Legs')");
    exec("INSERT INTO ExercSS (TrProgramID, OrderIndex, NOfSets) VALUES (1, 0, 0)");
    exec("INSERT INTO CurTrPrs (PersonID, TrProgramID) VALUES ('MEMBERAA', 1)");
    exec("INSERT INTO Cards (CardID, PersonID, CardType, SupervisorID) VALUES (1, 'MEMBERAA', '0', "
         "'SUPERAAA')");
    exec("INSERT INTO Cards (CardID, PersonID, CardType, SupervisorID) VALUES (2, 'MEMBERBB', '0', "
         "'SUPERAAA')");
    // The tests start with the administrator logged in, so the tree's commands run with his
    // rights. A test about another user has to log out and in again itself.
    ASSERT_TRUE(UsersManager::Instance().Login(QStringLiteral("boss"), QStringLiteral("pw")));
    tree->LoadTree();
    // The mouse tests aim at the rectangles of person nodes, and a node under a collapsed group
    // has no visible rectangle to aim at.
    tree->expandAll();
    // Tests count messages from zero, so whatever the setup has shown is dropped as its last step.
    testsupport::messages().clear();
  }
  void TearDown() override {
    // Both hooks hold lambdas that captured this fixture. They are cleared before the base class
    // tears down, so that no later dialog or export can call into a destroyed object.
    SetModalScript({});
    SetExchangeControllerFactory({});
    TreeFixture::TearDown();
  }

  // Gives the person a login with the password "pw", which is what the tests pass to Login. The
  // ASSERT leaves only this helper when it fails: the test is marked as failed, but the caller
  // carries on.
  void addLogin(const QString& name, const QString& personID, AccessLevel level) {
    User user;
    user.UserName = name;
    user.ID = personID;
    user.AccessLevel = level;
    UsersManager::SetPassword(user, QStringLiteral("pw"));
    ASSERT_TRUE(UsersManager::Instance().AddUser(user));
  }
  // Both arguments are pasted into the SQL as they are, so callers pass fixed names and complete
  // conditions; "1 = 1" counts the whole table.
  int count(const QString& table, const QString& where) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
  }
  // The person has to be in the tree: the result of FindPersonNode is used without a check.
  // Selecting goes through the tree's current item, the same selection the tree's commands work
  // on.
  void select(const QString& personID) { tree->setCurrentItem(tree->FindPersonNode(personID)->Node); }
  void selectGroup(const QString& name) {
    // Without Qt::MatchRecursive findItems looks at the top level only, so a person with the same
    // text cannot be picked. The group has to exist, since first() needs a non-empty list.
    tree->setCurrentItem(tree->findItems(name, Qt::MatchExactly).first());
  }
  QStringList shownTexts() const { return testsupport::messages().texts(); }
  // Makes every `operation` on `table` fail, as a full disk or a lost connection would.
  void refuse(const QString& operation, const QString& table) {
    // The name is built from both arguments, so refusals for different tables can stand side by
    // side. For example, refuse("DELETE", "Persons") makes refuse_delete_persons, which raises
    // "DELETE refused"; tests that expect the engine's own error look for the word "refused".
    const QString name = QStringLiteral("refuse_%1_%2").arg(operation.toLower(), table.toLower());
    // A PostgreSQL trigger can only call a function, so the function is created first and shares
    // the trigger's name; the other dialect carries the statement in the trigger body. Both fire
    // for each row before it is changed, so a statement that matches no row is not refused.
    if (isPostgres()) {
      exec(
          QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '%2 refused'; END "
                         "$$ LANGUAGE plpgsql")
              .arg(name, operation));
      exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
               .arg(name, operation, table));
    } else {
      exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, '%2 refused'); END")
               .arg(name, operation, table));
    }
  }

  // The person editor's part: fill in names (and a login) and press OK.
  static DialogStep enterPerson(const QString& first, const QString& last, const QString& login = {}) {
    // Captures by value, because the step runs long after this function has returned. The cast to
    // a reference throws if the tree opens some other dialog, which fails the test at once.
    return [=](QDialog& dialog) {
      auto& form = dynamic_cast<TEditPersonForm&>(dialog);
      form.findChild<QLineEdit*>("FirstNameEdit")->setText(first);
      form.findChild<QLineEdit*>("LastNameEdit")->setText(last);
      form.findChild<QRadioButton*>("FemaleRadioButton")->setChecked(true);
      // With no login given the login fields stay as the editor filled them. The test with logins
      // of earlier versions depends on this: it checks that an untouched login is stored
      // unchanged.
      if (!login.isEmpty()) {
        form.findChild<QLineEdit*>("EditLoginName")->setText(login);
        form.findChild<QLineEdit*>("EditPassword")->setText(QStringLiteral("Secret1"));
        form.findChild<QLineEdit*>("EditConfirmPassword")->setText(QStringLiteral("Secret1"));
      }
      form.OKBitBtnClick();
      // If OK is refused the form is not closed and its result is still 0, the value of
      // QDialog::Rejected. The tree then sees the dialog as cancelled, and the test fails on the
      // missing row.
      return form.result();
    };
  }
  static DialogStep pressOk() {
    // Presses OK on whichever of the two editors is open, so the group tests can fill in a name
    // and then hand the same dialog to this step.
    return [](QDialog& dialog) {
      if (auto* person = dynamic_cast<TEditPersonForm*>(&dialog)) {
        person->OKBitBtnClick();
      } else if (auto* group = dynamic_cast<TEditGroupForm*>(&dialog)) {
        group->OKBitBtnClick();
      }
      return dialog.result();
    };
  }
  static DialogStep cancel() {
    // Leaves the dialog untouched and only reports the result that closing it without OK would
    // give.
    return [](QDialog&) { return int(QDialog::Rejected); };
  }
  static DialogStep chooseSupervisor(int entry) {
    // Entry 0 stands for no supervisor, and the users on offer follow from entry 1. With the
    // fixture's logins, entry 1 is "boss" when Liisa is being removed.
    return [=](QDialog& dialog) {
      auto& form = dynamic_cast<TSelectSupervisorForm&>(dialog);
      form.findChild<QComboBox*>("SupervisorComboBox")->setCurrentIndex(entry);
      form.findChild<QPushButton*>("Button1")->click();
      return form.result();
    };
  }

  // Consumed from the front, one step for each dialog. A test that checks for an empty queue
  // afterwards proves that the dialogs it prepared for were really opened.
  std::deque<DialogStep> steps;
  // Window titles in the order the dialogs were opened. They are collected over the whole test and
  // not cleared between the rounds of a loop.
  QStringList captions;
  ExportLog exportLog;

private:
  // As a member it is constructed before SetUp runs, so the setting is already in force when
  // addLogin sets the first password, and it lasts until the fixture is destroyed.
  platform::PasswordHash::ScopedIterations fastHashing_{1000};
};

// --- removing a person ------------------------------------------------------------

struct PersonRows {
  // The number of rows that hang on one person, table by table. A removal test compares two of
  // these as a whole: all zeros after success, equal to the earlier value after a refusal. The
  // defaulted comparison takes in a new field by itself, but rowsOf fills the fields by position
  // and PrintTo names them, so both need the same change in the same order.
  int persons, programs, exercises, current, cards, users;
  bool operator==(const PersonRows&) const = default;
  friend void PrintTo(const PersonRows& r, std::ostream* os) {
    *os << "persons " << r.persons << ", programs " << r.programs << ", exercises " << r.exercises
        << ", current " << r.current << ", cards " << r.cards << ", users " << r.users;
  }
};

class TreeRemovePersonTest : public TreeEditTest {
protected:
  PersonRows rowsOf(const QString& id) {
    // Exercises are found through the person's programs, the other tables through the person's ID.
    // With the fixture's rows MEMBERAA gives 1, 1, 1, 1, 1, 1, while SUPERAAA gives 1, 0, 0, 0, 0,
    // 1, since Liisa has only her person row and her login.
    const QString person = QStringLiteral("PersonID = '%1'").arg(id);
    return {count("Persons", QStringLiteral("ID = '%1'").arg(id)),
            count("TrProgs", person),
            count("ExercSS", QStringLiteral("TrProgramID IN (SELECT ID FROM TrProgs WHERE %1)").arg(person)),
            count("CurTrPrs", person),
            count("Cards", person),
            count("Users", QStringLiteral("ID = '%1'").arg(id))};
  }
  // Counts the cards that name the person as supervisor, not the person's own cards, which are in
  // rowsOf. It is 2 for SUPERAAA at the start and has to stay 2 whenever a removal does not go
  // through.
  int cardsSupervisedBy(const QString& id) {
    return count("Cards", QStringLiteral("SupervisorID = '%1'").arg(id));
  }
  QString removeQuestion(const QString& text) const { return LoadStr(6303) + text + LoadStr(6304); }
};

// Anna is a client, so no supervisor dialog comes between the two questions; an unexpected one
// would fail because no step is queued. The first question names her with the last name first. Her
// rows have to be gone from six tables, and a removal must not trigger an automatic export.
TEST_P(TreeRemovePersonTest, RemovingAMemberDeletesEverythingItOwns) {
  select("MEMBERAA");
  testsupport::messages().queueAnswer(MbYes);
  testsupport::messages().queueAnswer(MbYes);
  tree->RemovePerson();
  EXPECT_EQ(shownTexts(), (QStringList{removeQuestion("Aho Anna"), LoadStr(10031)}));
  EXPECT_EQ(rowsOf("MEMBERAA"), (PersonRows{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(tree->FindPersonNode("MEMBERAA"), nullptr);
  EXPECT_TRUE(exportLog.exports.empty());
}

// A row in testref tells the tree that a column of another application's table refers to persons.
// Here AnalyzerTests.PersonRef holds MEMBERAA, so the removal ends with one message naming the
// application. No answer is queued, because the check has to come before the first question.
TEST_P(TreeRemovePersonTest, APersonHeldByAnotherApplicationIsRefusedBeforeAnyQuestion) {
  exec("CREATE TABLE AnalyzerTests (TestNo INTEGER, PersonRef VARCHAR(8))");
  exec("INSERT INTO AnalyzerTests (TestNo, PersonRef) VALUES (1, 'MEMBERAA')");
  exec("INSERT INTO testref (TableName, KeyName, Application) VALUES ('AnalyzerTests', 'PersonRef', "
       "'QelTest Analyzer')");
  const PersonRows before = rowsOf("MEMBERAA");
  select("MEMBERAA");
  tree->RemovePerson();
  ASSERT_EQ(shownTexts().size(), 1);
  EXPECT_TRUE(shownTexts().first().startsWith(LoadStr(6207) + QStringLiteral("QelTest Analyzer")));
  EXPECT_EQ(rowsOf("MEMBERAA"), before);
  EXPECT_NE(tree->FindPersonNode("MEMBERAA"), nullptr);
}

// One way to break off the removal of a supervisor. The order it follows is first question,
// supervisor dialog, second question, so the number of questions shows how far the removal came.
struct RefusalCase {
  const char* name;
  std::vector<platform::MsgButton> answers;
  std::vector<int> supervisorChoice; // the entries chosen in the supervisor dialog; -1 cancels
  int questions;                     // how many questions were asked
};

// A No at the first question opens no dialog, and a cancelled dialog leads to no second question.
// Since nothing may change, the cases run one after the other on the same rows without any repair
// between them.
TEST_P(TreeRemovePersonTest, ARemovalThatIsNotConfirmedChangesNothing) {
  const RefusalCase cases[] = {
      {"NoAtTheFirstQuestion", {MbNo}, {}, 1},
      {"SupervisorChoiceCancelled", {MbYes}, {-1}, 1},
      // The cards keep their supervisor: the hand-over is made only with the removal.
      {"NoAfterChoosingTheNewSupervisor", {MbYes, MbNo}, {1}, 2},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::messages().clear();
    for (platform::MsgButton answer : c.answers) {
      testsupport::messages().queueAnswer(answer);
    }
    for (int entry : c.supervisorChoice) {
      steps.push_back(entry < 0 ? cancel() : chooseSupervisor(entry));
    }
    const PersonRows before = rowsOf("SUPERAAA");
    select("SUPERAAA");
    tree->RemovePerson();
    // An unused step would mean the supervisor dialog never appeared, and the unchanged rows would
    // then prove nothing about breaking off there.
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(static_cast<int>(testsupport::messages().shown.size()), c.questions);
    EXPECT_EQ(rowsOf("SUPERAAA"), before);
    EXPECT_EQ(cardsSupervisedBy("SUPERAAA"), 2);
    EXPECT_NE(tree->FindPersonNode("SUPERAAA"), nullptr);
  }
}

// Both cards have to follow the choice made in the dialog. Entry 1 gives 2 cards to the
// administrator and leaves 0 without a supervisor; entry 0 gives 0 and 2. Because the removal
// succeeds each time, the second round has to build the supervisor up again.
TEST_P(TreeRemovePersonTest, ASupervisorsCardsGoToTheChosenSupervisorWithTheRemoval) {
  const struct {
    const char* name;
    int entry;
    int toBoss;
    int toNobody;
  } cases[] = {{"ToTheAdministrator", 1, 2, 0}, {"ToNobody", 0, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first round has moved both cards to the administrator. They are put back under Liisa so
    // that the second round has something to hand over.
    exec("UPDATE Cards SET SupervisorID = 'SUPERAAA'");
    // True from the second round on. Her removal took the login as well as the person, and without
    // the supervisor login she would not be the same case again; the tree is reloaded because the
    // rows were added behind its back.
    if (tree->FindPersonNode("SUPERAAA") == nullptr) {
      addPerson("SUPERAAA", "GRPSTAFF", QStringLiteral("Laine"), QStringLiteral("Liisa"));
      addLogin("liisa", "SUPERAAA", AccessLevel::Supervisor);
      tree->LoadTree();
    }
    testsupport::messages().queueAnswer(MbYes);
    testsupport::messages().queueAnswer(MbYes);
    // Capturing by reference is fine here, as the step is used up by RemovePerson within the same
    // round, while c still exists.
    steps.push_back([&](QDialog& dialog) {
      // The list offers every other administrator and supervisor, never the removed person.
      auto* list = dialog.findChild<QComboBox*>("SupervisorComboBox");
      // Two entries: the one for nobody and "boss". Anna is left out because a client cannot
      // supervise, Liisa because she is the one being removed.
      EXPECT_EQ(list->count(), 2);
      EXPECT_EQ(list->itemText(1), QStringLiteral("boss"));
      return chooseSupervisor(c.entry)(dialog);
    });
    select("SUPERAAA");
    tree->RemovePerson();
    EXPECT_EQ(rowsOf("SUPERAAA"), (PersonRows{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cardsSupervisedBy("ADMINAAA"), c.toBoss);
    // A card without a supervisor may hold NULL or an empty string; both count as nobody.
    EXPECT_EQ(count("Cards", "SupervisorID IS NULL OR SupervisorID = ''"), c.toNobody);
    EXPECT_EQ(tree->FindPersonNode("SUPERAAA"), nullptr);
  }
}

// The delete of the person row is refused, and whatever was done before it has to be undone. For
// the supervisor that includes the hand-over: both cards still name SUPERAAA although a new
// supervisor was chosen and both questions were answered with Yes.
TEST_P(TreeRemovePersonTest, AFailureInTheMiddleLeavesEveryRow) {
  refuse("DELETE", "Persons");
  const struct {
    const char* name;
    const char* personID;
    bool supervisor;
  } cases[] = {{"Member", "MEMBERAA", false}, {"Supervisor", "SUPERAAA", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::messages().clear();
    testsupport::messages().queueAnswer(MbYes);
    testsupport::messages().queueAnswer(MbYes);
    if (c.supervisor) {
      steps.push_back(chooseSupervisor(1));
    }
    const PersonRows before = rowsOf(c.personID);
    select(c.personID);
    tree->RemovePerson();
    // Two questions and then the error. Only the last box carries the engine's text, so that is
    // the one searched for "refused".
    ASSERT_EQ(testsupport::messages().shown.size(), 3u);
    EXPECT_TRUE(testsupport::messages().shown.back().text.contains(QStringLiteral("refused")));
    EXPECT_EQ(rowsOf(c.personID), before);
    EXPECT_EQ(cardsSupervisedBy("SUPERAAA"), 2);
    EXPECT_NE(tree->FindPersonNode(c.personID), nullptr);
  }
}

// Here the hand-over itself fails. The tree has to stop before deleting anything, and it reports
// this with its own caption and text instead of the engine's error.
TEST_P(TreeRemovePersonTest, AFailedHandOverStopsTheRemoval) {
  refuse("UPDATE", "Cards");
  testsupport::messages().queueAnswer(MbYes);
  testsupport::messages().queueAnswer(MbYes);
  steps.push_back(chooseSupervisor(1));
  const PersonRows before = rowsOf("SUPERAAA");
  select("SUPERAAA");
  tree->RemovePerson();
  ASSERT_EQ(testsupport::messages().shown.size(), 3u);
  const platform::MessageRequest& box = testsupport::messages().shown.back();
  EXPECT_EQ(box.caption, LoadStr(10173));
  EXPECT_EQ(box.text, LoadStr(10174));
  EXPECT_EQ(box.icon, platform::MsgIcon::Error);
  EXPECT_EQ(rowsOf("SUPERAAA"), before);
  EXPECT_NE(tree->FindPersonNode("SUPERAAA"), nullptr);
}

// With no current item, or with a group as the current item, RemovePerson returns without a word.
// The four persons counted at the end are those of the fixture.
TEST_P(TreeRemovePersonTest, NothingHappensWithoutASelectedPerson) {
  for (bool group : {false, true}) {
    tree->setCurrentItem(group ? tree->topLevelItem(0) : nullptr);
    tree->RemovePerson();
    EXPECT_TRUE(testsupport::messages().shown.empty());
  }
  EXPECT_EQ(count("Persons", "1 = 1"), 4);
}

// TEST_P bodies run only for suites that are instantiated, and instantiating a base class does not
// cover the classes derived from it. Each concrete suite in this program therefore needs a line
// like this one.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(TreeRemovePersonTest);

// --- adding and editing persons -----------------------------------------------------

class TreePersonEditTest : public TreeEditTest {};

// A person is selected, not a group, so the new person has to go into that person's group,
// GRPMEMBR. The row, the login, the tree node, the selection and a single ClientCreate export all
// come from the one press of OK.
TEST_P(TreePersonEditTest, ANewPersonAndItsLoginAreStoredUnderTheSelectedPersonsGroup) {
  select("MEMBERBB");
  steps.push_back(
      enterPerson(QStringLiteral("Cecilia"), QStringLiteral("Carlsson"), QStringLiteral("cissi")));
  tree->EditPerson(true);
  EXPECT_EQ(captions, QStringList{LoadStr(10182)});
  // The tree chooses the ID itself, so it is read back by last name and then used to find the
  // other rows and the node.
  const QString id = scalar("SELECT ID FROM Persons WHERE LastName = 'Carlsson'").toString();
  ASSERT_EQ(id.size(), 8);
  EXPECT_EQ(scalar("SELECT GroupID FROM Persons WHERE ID = :ID", {{"ID", id}}).toString(), "GRPMEMBR");
  EXPECT_EQ(scalar("SELECT UserName FROM Users WHERE ID = :ID", {{"ID", id}}).toString(), "cissi");
  ASSERT_NE(tree->FindPersonNode(id), nullptr);
  EXPECT_EQ(tree->GetSelectedPersonID(), id);
  EXPECT_EQ(tree->GetSelectedGroupID(), QStringLiteral("GRPMEMBR"));
  EXPECT_EQ(tree->GetSelectedPersonName(), QStringLiteral("Carlsson Cecilia"));
  EXPECT_EQ(exportLog.exports,
            (std::vector<std::pair<QString, int>>{{"Carlsson", ExchangeController::ClientCreate}}));
}

// The country list of a new person shows the preferred country; left alone, that is the country
// stored, and the editor shows it again when the person is opened anew.
TEST_P(TreePersonEditTest, ANewPersonsShownCountryIsStoredAndShownAgainWhenReopened) {
  const QString preferredBefore = g_PreferredCountry;
  g_PreferredCountry = QStringLiteral("Finland");
  selectGroup(QStringLiteral("Members"));
  QString shownWhenNew;
  // Keys and clicks are used here where enterPerson sets the fields directly, so the form goes
  // through the same events as with a user. The country list is read but never touched, because
  // the value under test is the one the form shows by itself.
  steps.push_back([&](QDialog& dialog) {
    auto& form = dynamic_cast<TEditPersonForm&>(dialog);
    shownWhenNew = form.findChild<QComboBox*>("CountryComboBox")->currentText();
    QTest::keyClicks(form.findChild<QLineEdit*>("FirstNameEdit"), QStringLiteral("Cecilia"));
    QTest::keyClicks(form.findChild<QLineEdit*>("LastNameEdit"), QStringLiteral("Carlsson"));
    QTest::keyClicks(form.findChild<QLineEdit*>("TownEdit"), QStringLiteral("Turku"));
    QTest::keyClick(form.findChild<QRadioButton*>("FemaleRadioButton"), Qt::Key_Space);
    form.findChild<QPushButton*>("OKBitBtn")->click();
    return form.result();
  });
  tree->EditPerson(true);
  EXPECT_EQ(shownWhenNew, QStringLiteral("Finland"));
  const QString id = scalar("SELECT ID FROM Persons WHERE LastName = 'Carlsson'").toString();
  // If OK was refused there is no row, and the messages shown give the reason.
  ASSERT_FALSE(id.isEmpty()) << shownTexts().join(" | ").toStdString();
  EXPECT_EQ(scalar("SELECT Country FROM Persons WHERE ID = :ID", {{"ID", id}}).toString(),
            QStringLiteral("Finland"));
  EXPECT_EQ(scalar("SELECT Sex FROM Persons WHERE ID = :ID", {{"ID", id}}).toString(), QStringLiteral("F"));

  // Opened again, with another preferred country meanwhile: the stored country is shown.
  g_PreferredCountry = QStringLiteral("Norway");
  select(id);
  QString shownWhenReopened;
  // The dialog is only read and then rejected, so the stored country cannot be rewritten by this
  // second visit.
  steps.push_back([&](QDialog& dialog) {
    shownWhenReopened = dialog.findChild<QComboBox*>("CountryComboBox")->currentText();
    return int(QDialog::Rejected);
  });
  tree->EditPerson(false);
  EXPECT_EQ(shownWhenReopened, QStringLiteral("Finland"));
  g_PreferredCountry = preferredBefore;
}

// The browser stays open over a change of user, and so may a person editor opened before it: at
// OK only what the user logged in then may change is stored.
TEST_P(TreePersonEditTest, ALevelChosenBeforeAnotherUserLoggedInIsStoredOnlyIfHeMayChooseIt) {
  // The second administrator needs only a login to take over, so no person row is made for
  // CHIEFAAA. Bo gets a client login because the editor has to have an access level to change.
  addLogin("chief", "CHIEFAAA", AccessLevel::Administrator);
  addLogin("bo", "MEMBERBB", AccessLevel::Client);
  const struct {
    const char* name;
    QString login; // empty: nobody logs in, the administrator logs out
    // The number in Users.AccessLevel: 1 is the administrator level picked in the dialog, 3 the
    // client level Bo starts with. So 3 means that the choice was not stored.
    int levelStored;
    QString townStored;
    bool putBackFirst; // OK first puts the level back and stays open
    bool refused;      // OK stores nothing at all
  } cases[] = {
      {"another administrator", QStringLiteral("chief"), 1, QStringLiteral("Turku"), false, false},
      {"a supervisor", QStringLiteral("liisa"), 3, QStringLiteral("Turku"), true, false},
      {"a client", QStringLiteral("anna"), 3, QString(), false, true},
      {"nobody", QString(), 3, QString(), false, true},
  };
  // Each round starts from the same state: level 3, no town, and the administrator logged in. This
  // has to be restored because the round before may have stored values and has left another user,
  // or nobody, logged in.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("UPDATE Users SET AccessLevel = 3 WHERE UserName = 'bo'");
    exec("UPDATE Persons SET Town = '' WHERE ID = 'MEMBERBB'");
    UsersManager::Instance().Logout();
    ASSERT_TRUE(UsersManager::Instance().Login(QStringLiteral("boss"), QStringLiteral("pw")));
    testsupport::messages().clear();
    select("MEMBERBB");
    bool levelPutBack = false;
    bool levelFixed = false;
    // The editor is opened with the administrator's rights, both changes are entered, and then the
    // user changes while the dialog is still open. Whatever is refused is therefore refused at OK,
    // by the rights of the user logged in at that moment.
    steps.push_back([&](QDialog& dialog) {
      auto& form = dynamic_cast<TEditPersonForm&>(dialog);
      auto* administrator = form.findChild<QRadioButton*>("AccessLevelAdministrator");
      EXPECT_TRUE(administrator->isEnabled());
      QTest::keyClicks(form.findChild<QLineEdit*>("TownEdit"), QStringLiteral("Turku"));
      QTest::keyClick(administrator, Qt::Key_Space);
      EXPECT_TRUE(administrator->isChecked());
      UsersManager::Instance().Logout();
      if (!c.login.isEmpty()) {
        EXPECT_TRUE(UsersManager::Instance().Login(c.login, QStringLiteral("pw")));
      }
      auto* ok = form.findChild<QPushButton*>("OKBitBtn");
      ok->click();
      if (c.putBackFirst) {
        // For the supervisor the first OK only shows a message, resets the level to client and
        // disables the level group. The second OK then stores the rest, so the town becomes Turku
        // while the level stays 3.
        EXPECT_EQ(form.result(), 0) << "the dialog stays open";
        levelPutBack = form.findChild<QRadioButton*>("AccessLevelClient")->isChecked();
        levelFixed = !form.findChild<QWidget*>("AccessLevelRadioGroup")->isEnabled();
        ok->click();
      }
      return form.result();
    });
    tree->EditPerson(false);
    EXPECT_EQ(scalar("SELECT AccessLevel FROM Users WHERE UserName = 'bo'").toInt(), c.levelStored);
    // For the refused cases the expected value is a null QString. It equals the empty text in the
    // row, because QString treats null and empty as equal in a comparison.
    EXPECT_EQ(scalar("SELECT Town FROM Persons WHERE ID = 'MEMBERBB'").toString(), c.townStored);
    const QStringList texts = shownTexts();
    if (c.putBackFirst) {
      EXPECT_TRUE(levelPutBack);
      EXPECT_TRUE(levelFixed);
      ASSERT_EQ(texts.size(), 1) << texts.join(" | ").toStdString();
      EXPECT_TRUE(texts[0].contains(QStringLiteral("may not change the access level"))) << texts[0].toStdString();
    } else if (c.refused) {
      ASSERT_EQ(texts.size(), 1) << texts.join(" | ").toStdString();
      EXPECT_TRUE(texts[0].contains(QStringLiteral("nothing was changed"))) << texts[0].toStdString();
    } else {
      EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
    }
  }
}

// The login's insert fails, so the person belonging to it must not be left behind. The tree has to
// keep its seven nodes (three groups, four persons), and nobody is exported.
TEST_P(TreePersonEditTest, AnEngineErrorOnTheLoginStoresNeitherRow) {
  refuse("INSERT", "Users");
  selectGroup(QStringLiteral("Members"));
  steps.push_back(
      enterPerson(QStringLiteral("Cecilia"), QStringLiteral("Carlsson"), QStringLiteral("cissi")));
  tree->EditPerson(true);
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_TRUE(testsupport::messages().shown.front().text.contains(QStringLiteral("refused")));
  EXPECT_EQ(count("Persons", "LastName = 'Carlsson'"), 0);
  EXPECT_EQ(count("Users", "UserName = 'cissi'"), 0);
  EXPECT_EQ(tree->NodeCount(), 7);
  EXPECT_TRUE(exportLog.exports.empty());
}

TEST_P(TreePersonEditTest, OkWithoutChangesStillUpdatesAndExportsAndRepeatsTheNotice) {
  select("MEMBERAA");
  // The name is changed in the database without the tree knowing. Since nothing is typed in the
  // editor, "Ahola" can reach the node and the export only if the editor reads the row when it
  // opens.
  exec("UPDATE Persons SET LastName = 'Ahola' WHERE ID = 'MEMBERAA'");
  // Notices that are still waiting are delivered and thrown away, so the single one expected at
  // the end belongs to the OK.
  deliverNotices();
  mainWindow.notices.clear();
  steps.push_back(pressOk());
  tree->EditPerson(false);
  EXPECT_EQ(captions, QStringList{LoadStr(10183)});
  EXPECT_EQ(tree->FindPersonNode("MEMBERAA")->Node->text(0), QStringLiteral("Ahola Anna"));
  EXPECT_EQ(exportLog.exports,
            (std::vector<std::pair<QString, int>>{{"Ahola", ExchangeController::ClientChange}}));
  deliverNotices();
  EXPECT_EQ(mainWindow.notices, (std::vector<treetest::Notice>{{1, 1 | 4}}));
}

// Logins that an upgrade brought along: former supervisors of 2.01 with an empty password, users of
// 2.3 with their password in clear. Editing such a person keeps the login as it is stored.
TEST_P(TreePersonEditTest, APersonWithALoginOfAnEarlierVersionIsSavedAndItsLoginStillWorks) {
  // One login as an earlier version stored it. The stored text is also the password typed at the
  // login, because such a row holds the password itself and not a verifier.
  struct OldLogin {
    const char* name;
    QString personID, login, stored, newLastName;
  };
  exec("INSERT INTO Users (UserName, ID, UserPassword, AccessLevel) VALUES ('bo', 'MEMBERBB', '', 2)");
  exec("UPDATE Users SET UserPassword = 'Tiger42' WHERE UserName = 'liisa'");
  const OldLogin logins[] = {
      {"empty_password_of_2_01", "MEMBERBB", "bo", "", "Bergman"},
      {"clear_password_of_2_3", "SUPERAAA", "liisa", "Tiger42", "Lahti"},
  };
  for (const OldLogin& old : logins) {
    SCOPED_TRACE(old.name);
    testsupport::messages().clear();
    // At the end of a round the old user is logged in, so the administrator has to return before
    // the next person can be edited.
    ASSERT_TRUE(UsersManager::Instance().Login(QStringLiteral("boss"), QStringLiteral("pw")));
    select(old.personID);
    steps.push_back(enterPerson(QStringLiteral("Bo"), old.newLastName));
    tree->EditPerson(false);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('\n').toStdString();
    EXPECT_EQ(scalar("SELECT LastName FROM Persons WHERE ID = :ID", {{"ID", old.personID}}).toString(),
              old.newLastName);
    // COALESCE makes NULL and the empty string equal, so the comparison does not depend on which
    // of the two the row holds.
    EXPECT_EQ(scalar("SELECT COALESCE(UserPassword, '') FROM Users WHERE UserName = :N", {{"N", old.login}})
                  .toString(),
              old.stored);
    // The editor had to leave the stored text alone, but the first successful login replaces it
    // with a verifier. The second login with the same password then shows that the new value is
    // accepted as well.
    ASSERT_TRUE(UsersManager::Instance().Login(old.login, old.stored));
    EXPECT_TRUE(platform::PasswordHash::isVerifier(
        scalar("SELECT UserPassword FROM Users WHERE UserName = :N", {{"N", old.login}}).toString()));
    EXPECT_TRUE(UsersManager::Instance().Login(old.login, old.stored));
  }
}

// The export comes after the person has been stored, so its failure is only reported and undoes
// nothing. Each round uses its own last name, so the count at the end cannot be satisfied by the
// row of the round before.
TEST_P(TreePersonEditTest, AFailedAutomaticExportIsShownAndThePersonStaysSaved) {
  exportLog.succeed = false;
  for (const QString& reason : {QString(), QStringLiteral("the value of CLastName cannot be carried")}) {
    SCOPED_TRACE(reason.toStdString());
    testsupport::messages().clear();
    exportLog.reason = reason;
    const QString lastName = reason.isEmpty() ? QStringLiteral("Aaltonen") : QStringLiteral("Ahonen");
    select("MEMBERAA");
    steps.push_back(enterPerson(QStringLiteral("Anna"), lastName));
    tree->EditPerson(false);
    ASSERT_EQ(testsupport::messages().shown.size(), 1u);
    EXPECT_EQ(testsupport::messages().shown[0].caption, LoadStr(10176));
    // Without a reason the box holds the general text alone, with no empty line after it; with
    // one, the reason follows on a new line.
    EXPECT_EQ(testsupport::messages().shown[0].text,
              reason.isEmpty() ? LoadStr(10175) : LoadStr(10175) + u'\n' + reason);
    EXPECT_EQ(count("Persons", "LastName = '" + lastName + "'"), 1);
  }
}

// The move appends Anna after Boss and Laine, where she is out of order. Cancelling the editor of
// another person has to bring her to the front, which shows that the sort does not depend on OK.
// The staff pointer is used again afterwards, so the sort has to keep the items and not rebuild
// the tree.
TEST_P(TreePersonEditTest, CancellingTheEditorStillSortsTheTree) {
  ASSERT_TRUE(tree->MovePerson(tree->FindPersonNode("MEMBERAA")->Node,
                               tree->findItems("Staff", Qt::MatchExactly)[0], false, false));
  QTreeWidgetItem* staff = tree->findItems("Staff", Qt::MatchExactly)[0];
  EXPECT_EQ(staff->child(staff->childCount() - 1)->text(0), QStringLiteral("Aho Anna"));
  select("ADMINAAA");
  steps.push_back(cancel());
  tree->EditPerson(false);
  EXPECT_EQ(staff->child(0)->text(0), QStringLiteral("Aho Anna"));
  EXPECT_TRUE(exportLog.exports.empty());
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(TreePersonEditTest);

// --- groups ---------------------------------------------------------------------------

class TreeGroupTest : public TreeEditTest {};

// The name is chosen to sort before Empty, Members and Staff. Finding it at index 0 shows that the
// new group was put in order, not just appended.
TEST_P(TreeGroupTest, ANewGroupIsStoredAddedAndSelected) {
  steps.push_back([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>("NameEdit")->setText(QStringLiteral("Aqua"));
    return pressOk()(dialog);
  });
  tree->EditGroup(true);
  EXPECT_EQ(captions, QStringList{LoadStr(10180)});
  EXPECT_EQ(count("Groups", "Name = 'Aqua'"), 1);
  EXPECT_EQ(tree->GetSelectedGroupName(), QStringLiteral("Aqua"));
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Aqua"));
}

// With a person selected, the command works on that person's group. Renaming Members to Athletes
// moves it in front of Empty, so index 0 also checks the sort after an edit.
TEST_P(TreeGroupTest, EditingRenamesTheGroupOfTheSelectedPerson) {
  select("MEMBERBB");
  steps.push_back([](QDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>("NameEdit");
    EXPECT_EQ(name->text(), QStringLiteral("Members"));
    name->setText(QStringLiteral("Athletes"));
    return pressOk()(dialog);
  });
  tree->EditGroup(false);
  EXPECT_EQ(captions, QStringList{LoadStr(10181)});
  EXPECT_EQ(scalar("SELECT Name FROM Groups WHERE ID = 'GRPMEMBR'").toString(), "Athletes");
  EXPECT_EQ(tree->GetSelectedGroupName(), QStringLiteral("Athletes"));
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Athletes"));
}

// Nothing selected, a person, and a group that still has persons are all turned away with the same
// message, without a question. The empty group is then refused with No and removed with Yes; it
// stays selected after the No, so the second call needs no new selection.
TEST_P(TreeGroupTest, OnlyAnEmptySelectedGroupIsRemoved) {
  const struct {
    const char* name;
    std::function<void()> select;
    bool asks;
  } cases[] = {
      {"Nothing", [&] { tree->setCurrentItem(nullptr); }, false},
      {"APerson", [&] { select("MEMBERAA"); }, false},
      {"AGroupWithPersons", [&] { selectGroup("Members"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::messages().clear();
    c.select();
    tree->RemoveGroup();
    EXPECT_EQ(shownTexts(), QStringList{LoadStr(6204)});
    EXPECT_EQ(count("Groups", "1 = 1"), 3);
  }
  testsupport::messages().clear();
  selectGroup("Empty");
  testsupport::messages().queueAnswer(MbNo);
  tree->RemoveGroup();
  EXPECT_EQ(count("Groups", "ID = 'GRPEMPTY'"), 1);
  testsupport::messages().queueAnswer(MbYes);
  tree->RemoveGroup();
  EXPECT_EQ(shownTexts().last(), LoadStr(6301) + "Empty" + LoadStr(6302));
  EXPECT_EQ(count("Groups", "ID = 'GRPEMPTY'"), 0);
  EXPECT_EQ(tree->GroupCount(), 2);
}

QELDB_INSTANTIATE_EDITOR_TEST(TreeGroupTest);

// --- moving -------------------------------------------------------------------------------

class TreeMoveTest : public TreeEditTest {
protected:
  QTreeWidgetItem* group(const char* name) const { return tree->findItems(name, Qt::MatchExactly).first(); }
  // In viewport coordinates, as the mouse helpers and DropPersonAt expect. The rectangle means
  // something only once the window is laid out, so the mouse tests show the panel before asking
  // for it.
  QPoint centre(QTreeWidgetItem* item) const { return tree->visualItemRect(item).center(); }
  // A press and release without any movement starts no real drag, but the press is enough for the
  // tree to note the person as the one to be dragged. drop() can then be called directly.
  void pressOn(QTreeWidgetItem* item) {
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre(item));
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre(item));
  }
  // What the tree's drop handler does with a drop of its own drag there.
  bool drop(const QPoint& at) { return tree->DropPersonAt(at); }
  // Read from the database and not from the tree, so a node that moved without its row being
  // stored would be noticed.
  QString groupOf(const char* personID) {
    return scalar("SELECT GroupID FROM Persons WHERE ID = :ID", {{"ID", personID}}).toString();
  }
};

// Finding the same PersonNodeInfo pointer before and after shows that the node's data was moved
// along and not made anew. No answer is queued, and the message list has to stay empty.
TEST_P(TreeMoveTest, ThePopupsMoveAsksNothingAndKeepsThePersonsData) {
  DBNodesInfo::PersonNodeInfo* anna = tree->FindPersonNode("MEMBERAA");
  ASSERT_TRUE(tree->MovePerson(anna->Node, group("Empty"), false, true));
  EXPECT_TRUE(testsupport::messages().shown.empty());
  EXPECT_EQ(groupOf("MEMBERAA"), "GRPEMPTY");
  EXPECT_EQ(tree->FindPersonNode("MEMBERAA"), anna);
  EXPECT_EQ(anna->Node->parent(), group("Empty"));
  EXPECT_EQ(tree->GetSelectedPersonID(), QStringLiteral("MEMBERAA"));
  deliverNotices();
  ASSERT_FALSE(mainWindow.notices.empty());
  EXPECT_EQ(mainWindow.notices.back(), (treetest::Notice{1, 1 | 4}));
}

TEST_P(TreeMoveTest, AMovedPersonIsTheLastChildUntilTheNextSort) {
  ASSERT_TRUE(tree->MovePerson(tree->FindPersonNode("MEMBERAA")->Node, group("Staff"), false, false));
  QTreeWidgetItem* staff = group("Staff");
  // Index 2 is the third place, after Boss and Laine, who were there before. SortTree then brings
  // Aho to index 0.
  EXPECT_EQ(staff->child(2)->text(0), QStringLiteral("Aho Anna"));
  tree->SortTree();
  EXPECT_EQ(staff->child(0)->text(0), QStringLiteral("Aho Anna"));
}

TEST_P(TreeMoveTest, ADropMovesOnlyAfterTheDropHasReturnedAndAsksFirst) {
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  // The spy is connected before the drop, because the drop only schedules the move. The question,
  // the move and the signal all come later, when wait() runs the event loop; that is also why the
  // answer is queued in advance.
  QSignalSpy handled(tree, &QELDBTreeView::dropMoveHandled);
  pressOn(tree->FindPersonNode("MEMBERAA")->Node);
  EXPECT_EQ(tree->DragPersonID(), QStringLiteral("MEMBERAA"));
  testsupport::messages().queueAnswer(MbYes);
  EXPECT_TRUE(drop(centre(group("Staff"))));
  // Nothing has happened inside the drop.
  EXPECT_TRUE(testsupport::messages().shown.empty());
  EXPECT_EQ(groupOf("MEMBERAA"), "GRPMEMBR");
  ASSERT_TRUE(handled.wait(5000));
  // The signal's argument tells whether the person was moved. It comes after a No as well, then
  // with false, so a test can wait for it in both cases.
  EXPECT_TRUE(handled.first().first().toBool());
  EXPECT_EQ(shownTexts(),
            QStringList{LoadStr(6305) + "Aho Anna" + LoadStr(6306) + "Members" + LoadStr(6307) + "Staff'"});
  EXPECT_EQ(groupOf("MEMBERAA"), "GRPSTAFF");
  EXPECT_EQ(tree->GetSelectedPersonID(), QStringLiteral("MEMBERAA"));
}

// The signal has to arrive even though nothing moves, otherwise waiting for the end of a drop
// would run into the timeout.
TEST_P(TreeMoveTest, NoAnswerToTheDropQuestionMovesNothing) {
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  QSignalSpy handled(tree, &QELDBTreeView::dropMoveHandled);
  pressOn(tree->FindPersonNode("MEMBERAA")->Node);
  testsupport::messages().queueAnswer(MbNo);
  drop(centre(group("Staff")));
  ASSERT_TRUE(handled.wait(5000));
  EXPECT_FALSE(handled.first().first().toBool());
  EXPECT_EQ(groupOf("MEMBERAA"), "GRPMEMBR");
}

// These drops are rejected at once: DropPersonAt answers false and schedules nothing. The cases
// cover a person as target, the empty space under the last node, and a group as the thing being
// dragged.
TEST_P(TreeMoveTest, DropsOutsideAGroupOrOfAGroupMoveNothing) {
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  const struct {
    const char* name;
    std::function<void()> drag;
    std::function<QPoint()> target;
  } cases[] = {
      {"OntoAPerson", [&] { pressOn(tree->FindPersonNode("MEMBERAA")->Node); },
       [&] { return centre(tree->FindPersonNode("ADMINAAA")->Node); }},
      {"OntoEmptySpace", [&] { pressOn(tree->FindPersonNode("MEMBERAA")->Node); },
       [&] { return QPoint(5, tree->viewport()->height() - 3); }},
      {"AGroupDragged", [&] { pressOn(group("Members")); }, [&] { return centre(group("Staff")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.drag();
    EXPECT_FALSE(drop(c.target()));
    // An accepted drop does its work from the event loop. Letting the loop run once gives a
    // wrongly scheduled move the chance to show itself before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::messages().shown.empty());
    EXPECT_EQ(groupOf("MEMBERAA"), "GRPMEMBR");
    EXPECT_EQ(groupOf("MEMBERBB"), "GRPMEMBR");
  }
}

// Anna is logged in as a client and drags another member. The drop has to be refused before any
// question, so the refusal depends on the user and not on an answer.
TEST_P(TreeMoveTest, AClientCannotMoveByDrop) {
  UsersManager::Instance().Logout();
  ASSERT_TRUE(UsersManager::Instance().Login(QStringLiteral("anna"), QStringLiteral("pw")));
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  pressOn(tree->FindPersonNode("MEMBERBB")->Node);
  EXPECT_FALSE(drop(centre(group("Staff"))));
  QCoreApplication::processEvents();
  EXPECT_TRUE(testsupport::messages().shown.empty());
  EXPECT_EQ(groupOf("MEMBERBB"), "GRPMEMBR");
}

// The right button only highlights the node under it. Nothing was selected before, so a selection
// made by the press would show up here.
TEST_P(TreeMoveTest, ARightClickSelectsNothingAndHighlightsUntilRelease) {
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  QTreeWidgetItem* anna = tree->FindPersonNode("MEMBERAA")->Node;
  QTest::mousePress(tree->viewport(), Qt::RightButton, Qt::NoModifier, centre(anna));
  EXPECT_TRUE(tree->HotTracking());
  EXPECT_EQ(tree->SelectedNode(), nullptr);
  QTest::mouseRelease(tree->viewport(), Qt::RightButton, Qt::NoModifier, centre(anna));
  EXPECT_FALSE(tree->HotTracking());
}

// Whether the node's row is drawn in the palette's link colour anywhere (the hot node's underlined text
// is; the other nodes are drawn in the text colour).
bool DrawnInLinkColour(QTreeWidget& tree, QTreeWidgetItem* item) {
  const QImage row = tree.viewport()->grab(tree.visualItemRect(item)).toImage();
  const QColor link = tree.palette().color(QPalette::Link);
  for (int y = 0; y < row.height(); ++y) {
    for (int x = 0; x < row.width(); ++x) {
      const QColor pixel = row.pixelColor(x, y);
      // Anti-aliased text has few pixels of the exact colour, so the three channel differences are
      // added up and a sum under 40 counts as a match. With a link colour of (0, 0, 255), a pixel
      // of (10, 10, 245) differs by 30 and matches, while (20, 20, 240) differs by 55 and does
      // not.
      if (std::abs(pixel.red() - link.red()) + std::abs(pixel.green() - link.green()) +
              std::abs(pixel.blue() - link.blue()) <
          40) {
        return true;
      }
    }
  }
  return false;
}

// Follows the highlight through press, movement, empty space and the end of tracking. At each stop
// both HotNode and the painted pixels are checked, since the state could change without a repaint.
TEST_P(TreeMoveTest, TheNodeUnderTheHeldRightButtonIsDrawnHot) {
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  QTreeWidgetItem* anna = tree->FindPersonNode("MEMBERAA")->Node;
  QTreeWidgetItem* bo = tree->FindPersonNode("MEMBERBB")->Node;
  // Without this look beforehand, a row that always contained the link colour would pass the
  // checks that follow.
  EXPECT_FALSE(DrawnInLinkColour(*tree, anna));

  QTest::mousePress(tree->viewport(), Qt::RightButton, Qt::NoModifier, centre(anna));
  EXPECT_EQ(tree->HotNode(), anna);
  EXPECT_TRUE(DrawnInLinkColour(*tree, anna));
  EXPECT_FALSE(DrawnInLinkColour(*tree, bo));

  // The highlight follows the pointer while the button is held, and selects nothing.
  QTest::mouseMove(tree->viewport(), centre(bo));
  EXPECT_EQ(tree->HotNode(), bo);
  EXPECT_TRUE(DrawnInLinkColour(*tree, bo));
  EXPECT_FALSE(DrawnInLinkColour(*tree, anna));
  EXPECT_EQ(tree->SelectedNode(), nullptr);
  testsupport::SaveScreenshot(*panel, QStringLiteral("tree_hot_node"));
  const QPoint belowTheNodes(centre(bo).x(), tree->viewport()->height() - 2);
  // Confirms that the point really lies under the last node; otherwise an empty HotNode would say
  // nothing about empty space. Tracking has to continue there, so that the highlight returns when
  // the pointer does.
  EXPECT_EQ(tree->itemAt(belowTheNodes), nullptr);
  QTest::mouseMove(tree->viewport(), belowTheNodes);
  EXPECT_TRUE(tree->HotTracking());
  EXPECT_EQ(tree->HotNode(), nullptr);
  EXPECT_FALSE(DrawnInLinkColour(*tree, bo));

  // A move without the right button ends it.
  QTest::mouseMove(tree->viewport(), centre(bo));
  EXPECT_EQ(tree->HotNode(), bo);
  // The moves made with QTest above count as moves with the button held. To show the tree a move
  // with no button down, the event is built by hand and sent straight to the viewport.
  QMouseEvent plainMove(QEvent::MouseMove, QPointF(centre(anna)),
                        tree->viewport()->mapToGlobal(QPointF(centre(anna))), Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier);
  QCoreApplication::sendEvent(tree->viewport(), &plainMove);
  EXPECT_FALSE(tree->HotTracking());
  EXPECT_EQ(tree->HotNode(), nullptr);
  EXPECT_FALSE(DrawnInLinkColour(*tree, bo));
  EXPECT_FALSE(DrawnInLinkColour(*tree, anna));
  // Gives the press at the beginning its release, as the hand-made event ended only the tree's
  // tracking.
  QTest::mouseRelease(tree->viewport(), Qt::RightButton, Qt::NoModifier, centre(anna));
}

QELDB_INSTANTIATE_EDITOR_TEST(TreeMoveTest);

// --- the first administrator ------------------------------------------------------------------

class TreeAdministratorTest : public TreeEditTest {};

// CreateAdministrator makes the group, opens the person editor and stores person and login. The
// level cannot be chosen there, as the disabled radio group shows, and is stored as 1. Unlike a
// person added with EditPerson, the new administrator is not left selected.
TEST_P(TreeAdministratorTest, TheFirstAdministratorGoesIntoANewAdministratorsGroup) {
  steps.push_back([](QDialog& dialog) {
    EXPECT_FALSE(dialog.findChild<QWidget*>("AccessLevelRadioGroup")->isEnabled());
    return enterPerson(QStringLiteral("Ada"), QStringLiteral("Admin"), QStringLiteral("ada"))(dialog);
  });
  EXPECT_TRUE(tree->CreateAdministrator());
  EXPECT_EQ(captions, QStringList{LoadStr(10179) + " (" + LoadStr(10177) + ")"});
  const QString groupID = scalar("SELECT ID FROM Groups WHERE Name = 'Administrators'").toString();
  ASSERT_FALSE(groupID.isEmpty());
  EXPECT_EQ(scalar("SELECT AdditionalInfo FROM Groups WHERE ID = :ID", {{"ID", groupID}}).toString(),
            LoadStr(10178));
  const QString id = scalar("SELECT ID FROM Users WHERE UserName = 'ada'").toString();
  EXPECT_EQ(scalar("SELECT AccessLevel FROM Users WHERE UserName = 'ada'").toInt(), 1);
  EXPECT_EQ(scalar("SELECT GroupID FROM Persons WHERE ID = :ID", {{"ID", id}}).toString(), groupID);
  DBNodesInfo::PersonNodeInfo* node = tree->FindPersonNode(id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Node->parent()->text(0), QStringLiteral("Administrators"));
  EXPECT_EQ(tree->SelectedNode(), nullptr);
}

// The group is created before the editor opens and stays when the editor is cancelled: three
// groups become four. The second call finds it by its name and adds only a person, so the number
// of groups stays at four.
TEST_P(TreeAdministratorTest, AnExistingAdministratorsGroupIsUsedAndACancelKeepsANewGroup) {
  steps.push_back(cancel());
  EXPECT_FALSE(tree->CreateAdministrator());
  EXPECT_EQ(count("Groups", "Name = 'Administrators'"), 1);
  EXPECT_EQ(tree->GroupCount(), 4);
  const int persons = count("Persons", "1 = 1");
  steps.push_back(enterPerson(QStringLiteral("Ada"), QStringLiteral("Admin"), QStringLiteral("ada")));
  EXPECT_TRUE(tree->CreateAdministrator());
  EXPECT_EQ(count("Groups", "Name = 'Administrators'"), 1);
  EXPECT_EQ(tree->GroupCount(), 4);
  EXPECT_EQ(count("Persons", "1 = 1"), persons + 1);
}

// As with an ordinary new person, a refused login takes the person row with it, and
// CreateAdministrator reports false after a single message.
TEST_P(TreeAdministratorTest, AnEngineErrorOnTheLoginStoresNoAdministrator) {
  refuse("INSERT", "Users");
  steps.push_back(enterPerson(QStringLiteral("Ada"), QStringLiteral("Admin"), QStringLiteral("ada")));
  EXPECT_FALSE(tree->CreateAdministrator());
  EXPECT_EQ(count("Persons", "LastName = 'Admin'"), 0);
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_TRUE(testsupport::messages().shown[0].text.contains(QStringLiteral("refused")));
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(TreeAdministratorTest);

// --- pictures of the dialogs as the tree opens them ---------------------------------------------

class TreeScreenshotTest : public TreeEditTest {
protected:
  // Makes a step that photographs the dialog and rejects it, so nothing is changed by taking the
  // picture. Both editors are first checked for the expected mode; the supervisor dialog matches
  // neither cast and is only photographed.
  static DialogStep picture(const QString& name, bool viewMode = false) {
    return [=](QDialog& dialog) {
      if (auto* person = dynamic_cast<TEditPersonForm*>(&dialog)) {
        EXPECT_EQ(person->IsViewMode(), viewMode) << name.toStdString();
      } else if (auto* group = dynamic_cast<TEditGroupForm*>(&dialog)) {
        EXPECT_EQ(group->IsViewMode(), viewMode) << name.toStdString();
      }
      dialog.show();
      // A picture is worth taking only once the window is on the screen, so the step waits for
      // that before saving.
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      testsupport::SaveScreenshot(dialog, name);
      dialog.hide();
      return int(QDialog::Rejected);
    };
  }
};

TEST_P(TreeScreenshotTest, TheEditorsInEditAndViewModeAndTheSupervisorChoice) {
  select("MEMBERAA");
  steps.push_back(picture(QStringLiteral("tree_editperson_edit")));
  tree->EditPerson(false);
  steps.push_back(picture(QStringLiteral("tree_editgroup_edit")));
  tree->EditGroup(false);
  // One answer is enough: the picture step rejects the supervisor dialog, and the removal ends
  // before its second question.
  testsupport::messages().queueAnswer(MbYes);
  steps.push_back(picture(QStringLiteral("tree_selectsupervisor")));
  select("SUPERAAA");
  tree->RemovePerson();
  EXPECT_EQ(captions.last(), QStringLiteral("Select Supervisor"));

  // A client only looks.
  UsersManager::Instance().Logout();
  ASSERT_TRUE(UsersManager::Instance().Login(QStringLiteral("anna"), QStringLiteral("pw")));
  // The same two commands that opened the editors for changes have to open them in view mode now.
  // The selection is made again after the change of user, on another member than the one logged
  // in.
  select("MEMBERBB");
  steps.push_back(picture(QStringLiteral("tree_editperson_view"), true));
  tree->EditPerson(false);
  steps.push_back(picture(QStringLiteral("tree_editgroup_view"), true));
  tree->EditGroup(false);
  EXPECT_TRUE(steps.empty());
}

QELDB_INSTANTIATE_EDITOR_TEST(TreeScreenshotTest);

} // namespace
