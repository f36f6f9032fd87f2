// Every handler that writes asks for the logged-in user's level again: driven directly (as a
// stale enabled action or an editor opened by an earlier user would run it) with each level, it
// writes only for the levels that may, and tells the others without changing anything.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <array>
#include <functional>
#include <iterator>
#include <string>

#include "core/card/cardcontrol.h"
#include "core/config/registryprefs.h"
#include "core/config/settings.h"
#include "core/data/schema.h"
#include "core/data/users.h"
#include "platform/passwordhash.h"
#include "platform/registry.h"
#include "support/db_fixture.h"
#include "support/test_env.h"
#include "ui/main/accessguard.h"
#include "ui/main/dbbrowser_frm.h"
#include "ui/main/dbsettings_frm.h"
#include "ui/main/editgroup_frm.h"
#include "ui/main/editperson_frm.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/exchangegate.h"
#include "ui/main/privatemessages.h"
#include "ui/main/qeldbtree.h"
#include "ui/reports/modalrunner.h"
#include "ui_support.h"

namespace {

using platform::MbYes;

// AccessLevel has no value for a logged-out user, hence this type. The order matters: the allowed
// array of a HandlerCase is indexed by it, so Supervisor is entry 2, and a value put in between
// would shift the meaning of the whole table.
enum class Login { Nobody, Client, Supervisor, Administrator };

// An enum can't be looped over, so the values are listed by hand; a level missing here would not
// be tried on the handlers.
const Login kLogins[] = {Login::Nobody, Login::Client, Login::Supervisor, Login::Administrator};

const char* NameOf(Login login) {
  switch (login) {
  case Login::Nobody:
    return "nobody";
  case Login::Client:
    return "client";
  case Login::Supervisor:
    return "supervisor";
  case Login::Administrator:
    return "administrator";
  }
  // A switch over an enum lets values outside it fall through, and the function still has to
  // return a text for them.
  return "?";
}

// The rule as plain values, for every write and level.
TEST(MayWrite, TheLevelsOfEachWrite) {
  const struct {
    GuardedWrite write;
    bool client, supervisor, administrator;
  } rows[] = {
      {GuardedWrite::ChangePersons, false, true, true}, {GuardedWrite::RemoveGroup, false, false, true},
      {GuardedWrite::Import, false, true, true},        {GuardedWrite::Settings, false, false, true},
      {GuardedWrite::EditTraining, false, true, true},  {GuardedWrite::DeleteVisits, false, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.write));
    // An empty optional means that nobody is logged in, and that is refused for all six writes, so
    // the table needs no column for it.
    EXPECT_FALSE(MayWrite(row.write, std::nullopt));
    EXPECT_EQ(MayWrite(row.write, AccessLevel::Client), row.client);
    EXPECT_EQ(MayWrite(row.write, AccessLevel::Supervisor), row.supervisor);
    EXPECT_EQ(MayWrite(row.write, AccessLevel::Administrator), row.administrator);
    EXPECT_FALSE(MayWrite(row.write, static_cast<AccessLevel>(7))) << "a stored level outside the three";
  }
}

// Logs in the fixture's user of that level ("bo", "anna", "boss"), or nobody.
void LogIn(Login login) {
  // The logout comes first, so Nobody needs no further step and a call in the middle of a case
  // replaces the user who was logged in.
  UsersManager::Instance().Logout();
  const char* name = login == Login::Client          ? "bo"
                     : login == Login::Supervisor    ? "anna"
                     : login == Login::Administrator ? "boss"
                                                     : nullptr;
  if (name != nullptr) {
    // A failing ASSERT_TRUE returns from the function it stands in, which therefore has to return
    // void.
    ASSERT_TRUE(UsersManager::Instance().Login(QString::fromLatin1(name), QStringLiteral("pw")));
  }
}

// It reports one waiting file and succeeds at everything, so the level is what can stop an import.
// The factory gives the controller away, so it counts through a reference into the fixture, which
// must outlive it.
class CountingExchange : public ExchangeController {
public:
  explicit CountingExchange(int& imports) : imports_(imports) {}
  bool ScanImportFiles() override { return true; }
  int ImportFileCount() const override { return 1; }
  bool ImportFiles() override {
    ++imports_;
    return true;
  }
  bool ExportPerson(const QELDB::PersonInfo&, int) override { return true; }
  int LastError() const override { return 0; }

private:
  int& imports_;
};

class HandlerGuardTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    // A skip or a fatal failure ends the base SetUp but not this one, so both are asked about
    // before the database is used.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    UsersManager::Instance().Logout();
    ResetTermination();
    {
      platform::Registry registry(platform::RegistryScope::Machine);
      ASSERT_TRUE(registry.openKey(DatabaseRegistryKey, true));
      registry.writeString(QStringLiteral("OptionalAlias"), QString::fromLatin1(testsupport::kTestAlias));
    }
    uitest::AddGroup("GRPSTAFF", "Staff");
    uitest::AddGroup("GRPMEMBR", "Members");
    // This group has no persons, so it can be removed, and it serves as the place to move a person
    // to.
    uitest::AddGroup("GRPEMPTY", "Empty");
    uitest::AddPerson("ADMINAAA", "GRPSTAFF", "Boss", "Big");
    uitest::AddPerson("MEMBERAA", "GRPMEMBR", "Aho", "Anna");
    uitest::AddPerson("MEMBERBB", "GRPMEMBR", "Berg", "Bo");
    // This person has no login, so the cases can remove, move and rename her without touching the
    // user who is logged in.
    uitest::AddPerson("VISITORA", "GRPMEMBR", "Virta", "Ville");
    uitest::AddLogin("boss", "ADMINAAA", AccessLevel::Administrator);
    uitest::AddLogin("anna", "MEMBERAA", AccessLevel::Supervisor);
    uitest::AddLogin("bo", "MEMBERBB", AccessLevel::Client);
    // The factory and the script below hold this fixture's address, so TearDown replaces both with
    // empty ones before the fixture goes.
    SetExchangeControllerFactory([this] { return std::make_unique<CountingExchange>(imports); });
    // A dialog runs the test's step when it has one, and is cancelled when it has none.
    SetModalScript([this](QDialog& dialog) {
      if (!dialogStep) {
        // The cast gives both returns of the lambda the type int; with different types its return
        // type couldn't be deduced.
        return int(QDialog::Rejected);
      }
      return dialogStep(dialog);
    });
  }
  void TearDown() override {
    // The browser goes first, while the database and the settings it was built on still exist.
    browser.reset();
    if (CardControl::Exists()) {
      CardControl::Destroy();
    }
    Settings::RestoreDefaults();
    SetExchangeControllerFactory({});
    SetModalScript({});
    // Events still waiting are dropped, so that none posted during one pass is handled in the
    // next.
    QCoreApplication::removePostedEvents(nullptr);
    UsersManager::Instance().Logout();
    ResetTermination();
    DbFixture::TearDown();
  }

public:
  using DbFixture::db;

  // The form is built here and not in SetUp, so a case can log its user in first and have the
  // browser open for that user.
  void open() {
    browser = std::make_unique<TDBBrowserForm>(nullptr);
    browser->Tree()->expandAll();
  }
  // Selects directly: the handlers read the tree's selection, not the notice.
  void selectPerson(const char* id) {
    browser->Tree()->setCurrentItem(browser->Tree()->FindPersonNode(QString::fromLatin1(id))->Node);
  }
  void selectGroup(const char* id) {
    browser->Tree()->setCurrentItem(browser->Tree()->FindGroupItem(QString::fromLatin1(id)));
  }
  // What the handler under test may change, as text (one column).
  QString rows(const char* sql) {
    QStringList texts;
    platform::DbQuery query(db());
    query.run(QString::fromLatin1(sql));
    while (query.next()) {
      texts << query.value(0).toString();
    }
    // The import count and the company name are added to every probe, because two handlers change
    // no probed row: an import turns imports=0 into imports=1, and the settings dialog changes the
    // company.
    return texts.join(u';') + QStringLiteral(" imports=%1 company=%2").arg(imports).arg(Company_Name);
  }

  std::unique_ptr<TDBBrowserForm> browser;
  std::function<int(QDialog&)> dialogStep;
  int imports = 0;

private:
  // SetUp stores three logins again for each of the 9 x 4 = 36 passes, so passwords are hashed
  // with 1000 iterations as long as the fixture exists.
  platform::PasswordHash::ScopedIterations fastHashing_{1000};
};

struct HandlerCase {
  const char* name;
  // What the handler may change.
  const char* probe;
  // Which levels may write, by Login: nobody, client, supervisor, administrator.
  std::array<bool, 4> allowed;
  // Runs the handler with `login` as the logged-in user: logged in before it starts, or, for an
  // editor that the administrator opened, taking over while it is open.
  std::function<void(HandlerGuardTest&, Login)> run;
};

[[maybe_unused]] void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

// In the first six cases the user logs in before the browser opens. In the last three the
// administrator opens the editor, and the user under test takes over just before OK.
const HandlerCase kHandlerCases[] = {
    {"AddGroup",
     "SELECT Name FROM Groups ORDER BY Name",
     {false, false, true, true},
     [](HandlerGuardTest& t, Login login) {
       LogIn(login);
       t.open();
       t.dialogStep = [](QDialog& dialog) {
         dialog.findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Aqua"));
         // The OK handler is called directly, so the state of the button plays no part. The cast
         // to a reference throws if another kind of dialog was opened.
         dynamic_cast<TEditGroupForm&>(dialog).OKBitBtnClick();
         return dialog.result();
       };
       t.browser->G_AddActionExecute();
     }},
    {"RemoveGroup",
     "SELECT ID FROM Groups ORDER BY ID",
     {false, false, false, true},
     [](HandlerGuardTest& t, Login login) {
       LogIn(login);
       t.open();
       t.selectGroup("GRPEMPTY");
       testsupport::messages().queueAnswer(MbYes);
       t.browser->G_RemoveActionExecute();
     }},
    {"AddPerson",
     "SELECT LastName FROM Persons ORDER BY LastName",
     {false, false, true, true},
     [](HandlerGuardTest& t, Login login) {
       LogIn(login);
       t.open();
       t.selectGroup("GRPMEMBR");
       t.dialogStep = [](QDialog& dialog) {
         dialog.findChild<QLineEdit*>(QStringLiteral("FirstNameEdit"))->setText(QStringLiteral("Nea"));
         dialog.findChild<QLineEdit*>(QStringLiteral("LastNameEdit"))->setText(QStringLiteral("Newcomer"));
         dialog.findChild<QRadioButton*>(QStringLiteral("FemaleRadioButton"))->setChecked(true);
         dynamic_cast<TEditPersonForm&>(dialog).OKBitBtnClick();
         return dialog.result();
       };
       t.browser->P_AddActionExecute();
     }},
    {"RemovePerson",
     "SELECT ID FROM Persons ORDER BY ID",
     {false, false, false, true},
     [](HandlerGuardTest& t, Login login) {
       LogIn(login);
       t.open();
       t.selectPerson("VISITORA");
       // Two answers are queued, so a second question would be answered with yes as well.
       testsupport::messages().queueAnswer(MbYes);
       testsupport::messages().queueAnswer(MbYes);
       t.browser->P_RemoveActionExecute();
     }},
    {"MovePerson",
     "SELECT ID || '|' || GroupID FROM Persons ORDER BY ID",
     {false, false, true, true},
     [](HandlerGuardTest& t, Login login) {
       LogIn(login);
       t.open();
       t.selectPerson("VISITORA");
       t.browser->MovePersonToOtherGroupSubItemClick(QStringLiteral("GRPEMPTY"));
     }},
    {"Import",
     "SELECT ID FROM Groups WHERE 1 = 0",
     {false, false, true, true},
     [](HandlerGuardTest& t, Login login) {
       // The probe of this case selects no rows, so the import counter is what shows whether the
       // handler ran.
       LogIn(login);
       t.open();
       testsupport::messages().queueAnswer(MbYes);
       t.browser->TH_ImportActionExecute();
     }},
    {"GroupEditorOK",
     "SELECT ID || '|' || Name FROM Groups ORDER BY ID",
     {false, false, true, true},
     [](HandlerGuardTest& t, Login login) {
       LogIn(Login::Administrator);
       t.open();
       t.selectGroup("GRPMEMBR");
       // login is captured by value, because the step is stored in the fixture and outlives this
       // call.
       t.dialogStep = [login](QDialog& dialog) {
         dialog.findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Renamed"));
         // The user changes while the editor is open with its new text, so OK has to go by the
         // level of the user now logged in and not of the one who opened it.
         LogIn(login);
         dynamic_cast<TEditGroupForm&>(dialog).OKBitBtnClick();
         return dialog.result();
       };
       t.browser->G_ViewActionExecute();
     }},
    {"PersonEditorOK",
     "SELECT ID || '|' || LastName FROM Persons ORDER BY ID",
     {false, false, true, true},
     [](HandlerGuardTest& t, Login login) {
       LogIn(Login::Administrator);
       t.open();
       t.selectPerson("VISITORA");
       t.dialogStep = [login](QDialog& dialog) {
         dialog.findChild<QLineEdit*>(QStringLiteral("LastNameEdit"))->setText(QStringLiteral("Renamed"));
         dialog.findChild<QRadioButton*>(QStringLiteral("MaleRadioButton"))->setChecked(true);
         LogIn(login);
         dynamic_cast<TEditPersonForm&>(dialog).OKBitBtnClick();
         return dialog.result();
       };
       t.browser->P_ViewActionExecute();
     }},
    {"SettingsOK",
     "SELECT Name FROM Groups WHERE 1 = 0",
     {false, false, false, true},
     [](HandlerGuardTest& t, Login login) {
       LogIn(Login::Administrator);
       // Settings are put into a known state and saved before the dialog is made, so that the
       // company name typed below is the change the probe sees.
       Settings::RestoreDefaults();
       Schema::InstallMachineCatalogue(t.db(), QStringLiteral(QELDB_SOURCE_DIR "/data/machines"));
       Settings::Instance().LoadFromDB();
       DefinedExercises = {{QStringLiteral("Leg Press"), 1, 0}};
       Settings::Instance().SaveToDB();
       TDBSettingsForm dialog;
       dialog.CompanyNameEdit->setText(QStringLiteral("Kuntokeskus Oy"));
       LogIn(login);
       dialog.OKBitBtnClick();
     }},
};

// The handlers' table above needs the fixture as a complete type, and this class then gives the
// parameterized suite its own name.
class HandlerGuard : public HandlerGuardTest {};

// One test per handler, each level on a database of its own.
TEST_P(HandlerGuard, WritesOnlyForTheLevelsThatMay) {
  for (std::size_t index = 0; index < std::size(kHandlerCases); ++index) {
    const HandlerCase& c = kHandlerCases[index];
    for (const Login login : kLogins) {
      SCOPED_TRACE(std::string(c.name) + " as " + NameOf(login));
      // GoogleTest has already run SetUp once, so a pass starts with TearDown. The calls stay
      // paired, as GoogleTest's own TearDown closes the last SetUp made here.
      TearDown();
      SetUp();
      ASSERT_FALSE(HasFatalFailure());
      const QString before = rows(c.probe);
      // Messages are cleared after SetUp and before the run, so the text searched below comes from
      // the handler, and the answers queued by the case are not disturbed.
      testsupport::messages().clear();
      c.run(*this, login);
      // For AddGroup as supervisor this reads entry 2 of {false, false, true, true}, so a write is
      // expected.
      const bool allowed = c.allowed[static_cast<std::size_t>(login)];
      const QString after = rows(c.probe);
      if (allowed) {
        EXPECT_NE(after.toStdString(), before.toStdString()) << "the handler did not write";
      } else {
        EXPECT_EQ(after.toStdString(), before.toStdString()) << "the handler wrote";
        // An unchanged probe alone could also mean that the handler did nothing at all; the
        // message shows that it refused because of the level.
        EXPECT_TRUE(testsupport::messages().texts().join(u'\n').contains(QStringLiteral("access level")))
            << testsupport::messages().texts().join(u'\n').toStdString();
      }
      // TearDown doesn't reset the step, and one left over would be run on a dialog of the next
      // pass, where its cast and field names may not fit.
      dialogStep = {};
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SQLite, HandlerGuard, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
