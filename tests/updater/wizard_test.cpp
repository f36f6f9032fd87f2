/*
 * Drives the updater's wizard form through simulated clicks and checks what it leaves on disk, in
 * the registry and in its messages. Each test first puts a database behind the alias Gym, or
 * leaves it out or broken on purpose, and then builds the form, which inspects the installation
 * while it is constructed. Clicks on NextButton lead through the database step, the program step
 * and the finish, with FStep, Ended() and the collected messages showing how far it got. The
 * payload and the program starter are replaced, so no real program is unpacked or run. Setup has
 * to be complete before makeForm(), because later changes come after detection.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <functional>
#include <map>

#include "core/config/registryprefs.h"
#include "core/config/settings.h"
#include "core/data/schema.h"
#include "paradox_gym.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "updater/data_module.h"
#include "updater/mainform_frm.h"
#include "updater/paradoxalias.h"
#include "upgrade_fixture.h"

namespace {

// A tiny payload in place of the one built into the program.
class MapPayload : public PayloadSource {
public:
  // The map keeps its keys sorted, so the names come in the same order on every run, whatever
  // order a test added them in.
  QStringList files() const override {
    QStringList names;
    for (const auto& [name, bytes] : files_) {
      names << name;
    }
    return names;
  }
  // An absent name gives nullopt, which stays distinct from a file that is present but has no
  // bytes.
  std::optional<QByteArray> read(const QString& name) const override {
    const auto it = files_.find(name);
    return it == files_.end() ? std::nullopt : std::optional<QByteArray>(it->second);
  }
  std::map<QString, QByteArray> files_;
};

// Program, version, help pages and a small machine catalogue are enough for all three steps. The
// check on the catalogue is an EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value; after a failed open the test is already marked as failed.
MapPayload smallPayload() {
  MapPayload payload;
  payload.files_["plintor"] = "#!/bin/sh\necho new plintor\n";
  payload.files_["plintor.version"] = "2.4.0";
  payload.files_["help/10.html"] = "<html><body>Help</body></html>";
  payload.files_["help/contents.html"] = "<html><body>Contents</body></html>";
  QFile catalogue(updatertest::WriteSmallCatalogue() + "/machines.ini");
  EXPECT_TRUE(catalogue.open(QIODevice::ReadOnly));
  payload.files_["machines/machines.ini"] = catalogue.readAll();
  return payload;
}

// Reads one value of the machine registry for comparison. A missing key and a missing value give
// different marker texts, so a failed check shows which of the two was absent, and neither is
// confused with a value that is present but empty.
QString registryValue(const QString& key, const QString& name) {
  platform::Registry registry(platform::RegistryScope::Machine);
  if (!registry.openKeyReadOnly(key)) {
    return "<no key>";
  }
  return registry.valueExists(name) ? registry.readString(name) : "<no value>";
}

// Gives each test its own payload, data module and list of started programs, as gtest builds a new
// fixture object per test. The forms are locals of the test bodies and so are destroyed before
// these members, which they and the starter callback use.
class WizardTest : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::PinLook();
    root = testsupport::folders().scratch;
    programDir = root + "/program/";
    QDir().mkpath(programDir);
    // The bytes written here are what a later test expects to find in the archived program. The
    // file object closes when SetUp returns, so they are on disk before the test body runs.
    QFile old(programDir + "plintor");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old plintor");
    payload = smallPayload();
  }
  // install() closes this connection itself; closing it here as well covers a test that left
  // install() early through an exception.
  void TearDown() override { platform::closeDatabase("wizard_setup"); }

  // An installed database of `fixture`'s schema at `file`, under the alias Gym that the program opens.
  void install(const QString& file, const QString& fixture, bool markAs24 = false) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    platform::DbAlias alias;
    alias.name = "Gym";
    alias.path = file;
    {
      // The handle lives in an inner block so that it is gone before closeDatabase() below; Qt
      // wants no QSqlDatabase copy left in use when a connection is removed.
      QSqlDatabase db =
          platform::openDatabase(alias, {}, {}, platform::OpenMode::CreateIfMissing, "wizard_setup");
      // An empty fixture name means the current schema; any other name is an SQL script of an
      // older one, run statement by statement.
      if (fixture.isEmpty()) {
        Schema::CreateSchema(db);
      } else {
        for (const QString& statement : updatertest::FixtureStatements(fixture, platform::DbEngine::SQLite)) {
          platform::DbQuery(db).run(statement);
        }
      }
      if (markAs24) {
        // The tests that ask for this row combine it with an empty fixture, so it goes into a
        // database of the current schema, which the wizard then takes as already updated.
        platform::DbQuery(db).run("INSERT INTO SKeys (TableName, NextKey) VALUES ('Visits', 1)");
      }
    }
    platform::closeDatabase("wizard_setup");
    // The alias and the preferred name are written once the database is complete and closed,
    // because these two entries lead the wizard to it.
    platform::writeAlias(alias);
    setPreferredAlias("Gym");
  }

  // A failed ASSERT in here leaves only this helper, not the calling test, which runs on without
  // the value but is marked as failed.
  void setPreferredAlias(const QString& alias) {
    platform::Registry registry(platform::RegistryScope::Machine);
    ASSERT_TRUE(registry.openKey(DatabaseRegistryKey, true));
    registry.writeString("OptionalAlias", alias);
  }

  // Construction already runs the detection, which is why tests can ask Ended() straight after
  // this call. The starter only records a line such as "<program> in <folder>" and reports
  // success, so no process is launched.
  std::unique_ptr<TMainForm> makeForm() {
    auto form = std::make_unique<TMainForm>(dm, payload);
    form->SetProgramStarter([this](const QString& program, const QString& folder) {
      started << program + " in " + folder;
      return true;
    });
    return form;
  }

  // The click is delivered synchronously, so the whole step has run when this returns and FStep,
  // the log and the messages can be checked at once.
  void next(TMainForm& form) {
    QTest::mouseClick(form.findChild<QPushButton*>("NextButton"), Qt::LeftButton);
  }

  // Finds a widget by its object name, so renaming one in the form breaks the tests that use it. A
  // wrong name or type is reported with the name before the caller uses the null pointer.
  template <typename T> T* child(TMainForm& form, const char* name) {
    T* widget = form.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Texts of the messages collected so far. They add up over a test, so loops over several cases
  // clear them first.
  QStringList texts() const { return testsupport::messages().texts(); }

  // programDir ends with a slash and root does not, so file names are appended directly to the
  // first and with a leading slash to the second.
  QString root, programDir;
  MapPayload payload;
  // Shared with the form, and also used by tests directly to ask for the version of the database
  // behind an alias.
  TDModule dm;
  QStringList started;
};

// Neither an alias nor a preferred name is written here. Comparing the whole list also proves that
// this is the one message shown.
TEST_F(WizardTest, WithoutAnInstalledAliasItSaysSoAndEnds) {
  auto form = makeForm();
  EXPECT_TRUE(form->Ended());
  EXPECT_EQ(texts(), QStringList{"There is no QelDatabase installed...\nNo Alias was found!"});
}

// The alias itself is well formed, but the file it points to is never made, so detection fails on
// opening the database and not on finding the alias.
TEST_F(WizardTest, ADatabaseThatCannotBeReadIsCorrupted) {
  platform::DbAlias alias;
  alias.name = "Gym";
  alias.path = root + "/DB/Gym/missing.sqlite";
  platform::writeAlias(alias);
  setPreferredAlias("Gym");
  auto form = makeForm();
  EXPECT_TRUE(form->Ended());
  EXPECT_EQ(texts(), QStringList{"Database is corrupted!"});
}

// Files behind an alias that hold no database of this system end the wizard at detection, before
// anything is made or copied.
TEST_F(WizardTest, WhatIsNoDatabaseIsCorruptedAtDetection) {
  // The name serves twice: as the trace of a failing case and as the folder that keeps the cases
  // apart. Each make function fills its folder and writes the alias Gym anew.
  struct NoDatabase {
    const char* name;
    std::function<void(const QString& folder)> make;
  };
  const NoDatabase cases[] = {
      {"text_file_behind_a_sqlite_alias",
       [&](const QString& folder) {
         QDir().mkpath(folder);
         QFile file(folder + "/qeldb.sqlite");
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         // One line is 59 bytes, so 40 of them make 2360, well beyond the 100 bytes of an SQLite
         // header. The file is thus rejected for its content and not for being too short.
         file.write(QByteArray("This is no database, only a text that happens to lie here.\n").repeated(40));
         platform::DbAlias alias;
         alias.name = "Gym";
         alias.path = folder + "/qeldb.sqlite";
         platform::writeAlias(alias);
       }},
      {"sqlite_database_without_tables",
       [&](const QString& folder) {
         QDir().mkpath(folder);
         // Opening for writing creates a file of zero bytes, which SQLite accepts as a valid empty
         // database. Opening it therefore succeeds, and only the missing tables can give it away.
         QFile empty(folder + "/qeldb.sqlite");
         ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
         platform::DbAlias alias;
         alias.name = "Gym";
         alias.path = folder + "/qeldb.sqlite";
         platform::writeAlias(alias);
       }},
      {"paradox_folder_without_tables",
       [&](const QString& folder) {
         QDir().mkpath(folder);
         // The stray file makes the folder exist and hold something, so the case rests on the
         // absence of tables and not on an empty or missing folder.
         QFile file(folder + "/notes.txt");
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("nothing");
         writeParadoxAlias("Gym", folder);
       }},
  };
  for (const NoDatabase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the second case would still see the message of the first, and the comparison
    // with a single text would fail.
    testsupport::messages().clear();
    const QString folder = root + "/" + c.name + "/Gym";
    c.make(folder);
    setPreferredAlias("Gym");
    // Hidden entries are listed too, so that any helper file the detection leaves behind shows up
    // in the comparison after the form has run.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    auto form = makeForm();
    EXPECT_TRUE(form->Ended());
    EXPECT_EQ(texts(), QStringList{"Database is corrupted!"});
    // The new database would go into a folder beside Gym, so its absence shows that nothing was
    // prepared for a copy.
    EXPECT_FALSE(QFileInfo::exists(root + "/" + c.name + "/QelDB_24"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
  }
}

// The installed database is only looked at: its file stays byte for byte as it was, and no journal
// file of the engine is left beside it.
TEST_F(WizardTest, TheInstalledSQLiteDatabaseIsLeftByteForByteWithoutJournalFiles) {
  struct Installed {
    const char* name;
    QString fixture;
    bool markAs24;
  };
  // The first case passes step one without a copy, the second copies and upgrades. Between them
  // they cover both ways in which the wizard reads the installed file.
  const Installed cases[] = {{"up_to_date", QString(), true},
                             {"copied_and_upgraded", "schema_2_3.sql", false}};
  for (const Installed& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::messages().clear();
    const QString file = root + "/" + c.name + "/Gym/qeldb.sqlite";
    install(file, c.fixture, c.markAs24);
    const auto contents = [&] {
      QFile f(file);
      EXPECT_TRUE(f.open(QIODevice::ReadOnly));
      return f.readAll();
    };
    const QByteArray before = contents();
    const QStringList beside = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    // Checks the starting point first: if install() itself left a journal file behind, the later
    // comparison would prove nothing about the wizard.
    ASSERT_EQ(beside, QStringList{"qeldb.sqlite"});
    {
      // The form is destroyed at the end of this block, before the file is read again, so that
      // anything written while it shuts down is counted as well.
      auto form = makeForm();
      ASSERT_FALSE(form->Ended()) << texts().join('\n').toStdString();
      next(*form);
      ASSERT_EQ(form->FStep, 2) << texts().join('\n').toStdString();
      QTest::mouseClick(child<QPushButton>(*form, "CancelButton"), Qt::LeftButton);
    }
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), beside);
    // The next case puts another file behind the same alias Gym, so the connection of this one
    // must not stay open.
    platform::closeDatabase();
  }
}

// The database could be upgraded, so only the missing payload entry can end the wizard here. The
// payload has to be changed before makeForm(), since the check happens during construction.
TEST_F(WizardTest, APayloadWithoutTheProgramEndsTheWizardBeforeAnyStep) {
  install(root + "/DB/Gym/qeldb.sqlite", "schema_2_3.sql");
  payload.files_.erase("plintor");
  auto form = makeForm();
  EXPECT_TRUE(form->Ended());
  ASSERT_EQ(texts().size(), 1);
  EXPECT_TRUE(texts().first().contains("plintor"));
  EXPECT_FALSE(QFileInfo::exists(root + "/DB/QelDB_24"));
}

// Follows the full path: upgrade into a copy, installation of the program, switch of the registry.
// The later checks depend on the earlier clicks, hence the ASSERTs between the steps.
TEST_F(WizardTest, AGymIsUpgradedInstalledAndSwitchedInThreeSteps) {
  install(root + "/DB/Gym/qeldb.sqlite", "schema_2_3.sql");
  auto form = makeForm();
  ASSERT_FALSE(form->Ended()) << texts().join('\n').toStdString();
  EXPECT_EQ(child<QLineEdit>(*form, "DBAliasEdit")->text(), "Gym");
  EXPECT_EQ(child<QLineEdit>(*form, "DBVersionEdit")->text(), "2.3");
  EXPECT_EQ(child<QLineEdit>(*form, "DBNewAliasEdit")->text(), "Gym_24");
  // The new folder lies beside the old one: from root/DB/Gym/qeldb.sqlite the wizard derives
  // root/DB/QelDB_24/, and from the alias Gym the name Gym_24.
  EXPECT_EQ(child<QLineEdit>(*form, "DBNewDirectoryEdit")->text(), root + "/DB/QelDB_24/");
  EXPECT_EQ(child<QLineEdit>(*form, "PlintorProgramEdit")->text(), "2.4.0");
  // isVisible() is true only when the window itself is shown too, so the panel checks below need
  // this.
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_TRUE(child<QWidget>(*form, "Step1Panel")->isVisible());
  EXPECT_FALSE(child<QWidget>(*form, "Step2Panel")->isVisible());
  // The picture strip runs down the whole window to the status bar, and the window is at least as
  // large as designed and as its texts need.
  auto* strip = child<QLabel>(*form, "Image1");
  const QWidget* central = form->centralWidget();
  // The point just below the strip's last row, converted to the central widget's coordinates, must
  // fall exactly on that widget's height.
  EXPECT_EQ(strip->mapTo(central, QPoint(0, strip->height())).y(), central->height());
  EXPECT_EQ(strip->pixmap().height(), strip->height());
  EXPECT_GE(form->width(), 640);
  EXPECT_GE(form->height(), 520);
  EXPECT_GE(form->height(), form->minimumSizeHint().height());
  testsupport::SaveScreenshot(*form, "migrel_step1");

  next(*form);
  ASSERT_FALSE(form->Ended()) << texts().join('\n').toStdString();
  EXPECT_TRUE(form->FDatabaseUpdated);
  const QStringList log = form->Log().lines();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_EQ(log.first(), "Copying file qeldb.sqlite...");
  EXPECT_EQ(log.last(), "Creating ExercP Entry in SKeys Table...OK");
  // The status bar holds the newest log line and the memo all of them, so both must agree with the
  // log object.
  EXPECT_EQ(child<QStatusBar>(*form, "MainStatusBar")->currentMessage(), log.last());
  EXPECT_EQ(child<QPlainTextEdit>(*form, "LogMemo")->toPlainText(), log.join('\n'));
  QString version;
  // The upgrade works on the copy: the new alias reports 2.4 while the old one still answers 2.3.
  ASSERT_TRUE(dm.GetDatabaseVersion("Gym_24", version));
  EXPECT_EQ(version, "2.4");
  ASSERT_TRUE(dm.GetDatabaseVersion("Gym", version));
  EXPECT_EQ(version, "2.3");

  EXPECT_TRUE(child<QWidget>(*form, "Step2Panel")->isVisible());
  // The step says what it will do: the program it names and the archive it promises are the files
  // it then works on.
  const QString explanation = child<QLabel>(*form, "Step2ExplanationLabel")->text();
  EXPECT_TRUE(explanation.contains("(version 2.3)")) << explanation.toStdString();
  EXPECT_FALSE(explanation.contains(".exe")) << explanation.toStdString();
  // Takes the archive name out of the explanation shown to the user, here plintor_2.3._xe, so that
  // the file found after the click is compared with the promise and not with a fixed text alone.
  const QRegularExpressionMatch promised = QRegularExpression("plintor_\\S+\\._xe").match(explanation);
  ASSERT_TRUE(promised.hasMatch()) << explanation.toStdString();
  child<QLineEdit>(*form, "PlintorProgramLocationEdit")->setText(programDir);
  testsupport::SaveScreenshot(*form, "migrel_step2");
  next(*form);
  ASSERT_EQ(form->FStep, 3) << texts().join('\n').toStdString();
  EXPECT_TRUE(QFileInfo::exists(programDir + promised.captured(0))) << promised.captured(0).toStdString();
  QFile program(programDir + "plintor");
  ASSERT_TRUE(program.open(QIODevice::ReadOnly));
  EXPECT_EQ(program.readAll(), payload.files_["plintor"]);
  // The mask picks out the execute right for other users, so further permission bits do not
  // matter.
  EXPECT_EQ(program.permissions() & QFile::ExeOther, QFile::ExeOther);
  // The archive must hold the bytes SetUp wrote, which shows that the old program was kept before
  // the new one took its name.
  QFile backup(programDir + "plintor_2.3._xe");
  ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
  EXPECT_EQ(backup.readAll(), "old plintor");
  EXPECT_TRUE(QFileInfo::exists(programDir + "help/contents.html"));
  const platform::IniFile ini(programDir + "plintor.ini");
  EXPECT_EQ(ini.readInteger("TB_Person_ToolBar", "Left", 0), 399);
  EXPECT_EQ(ini.readSection("TB_Visits_ToolBar"), QStringList({"Visible", "Left", "Top"}));
  // Nothing is left beside the program but what was meant to be there.
  EXPECT_EQ(QDir(programDir).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            QStringList({"plintor", "plintor.ini", "plintor_2.3._xe"}));

  // After an upgrade the button still reads "&Next" in step three, whereas the test with a
  // database already up to date expects "&Finish" there.
  EXPECT_EQ(child<QPushButton>(*form, "NextButton")->text(), "&Next");
  child<QCheckBox>(*form, "RunNewPlintorexeCheckBox")->setChecked(true);
  testsupport::SaveScreenshot(*form, "migrel_step3");
  next(*form);
  EXPECT_TRUE(form->Ended());
  EXPECT_EQ(texts().last(), "Update process finished successfully...");
  // The main key now names the new alias and version, while the subkey 2.3 keeps the old alias and
  // the path of the archived program, which is what is needed to find the former state again.
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "OptionalAlias"), "Gym_24");
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "CurrentVersion"), "2.4");
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "PlintorProgramLocation"), programDir);
  EXPECT_EQ(registryValue(DatabaseRegistryKey + "\\2.3", "OptionalAlias"), "Gym");
  EXPECT_EQ(registryValue(DatabaseRegistryKey + "\\2.3", "ProgramArchiveName"),
            programDir + "plintor_2.3._xe");
  EXPECT_EQ(started, QStringList{programDir + "plintor in " + programDir});
}

// The update runs as the administrator who owns the program folder; the main program then runs as a
// user who cannot write it, in the same environment, and starts with the layout the update wrote.
TEST_F(WizardTest, TheMainProgramOfAUserWhoCannotWriteItsFolderStartsWithTheLayoutTheUpdateWrote) {
  install(root + "/DB/Gym/qeldb.sqlite", QString(), true);
  // This is the program folder of the test environment and not the fixture's programDir, because
  // the settings read further down must find the installed plintor.ini by themselves.
  const QString installed = testsupport::folders().programDir + "/";
  QFile old(installed + "plintor");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old plintor");
  // The file object lives until the end of the test, so without an explicit close its bytes might
  // not be on disk when the wizard archives the file.
  old.close();
  auto form = makeForm();
  next(*form);
  child<QLineEdit>(*form, "PlintorProgramLocationEdit")->setText(installed);
  next(*form);
  ASSERT_EQ(form->FStep, 3) << texts().join('\n').toStdString();
  // Kept for the last check, which compares the installation's file byte for byte after the user's
  // program has saved its layout.
  const QByteArray installedBytes = [&] {
    QFile file(installed + "plintor.ini");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }();

  const QString installedFolder = QFileInfo(installed).canonicalFilePath();
  // Only the installation folder is reported as not writable, with no change to real permissions.
  // Canonical paths are compared because the same folder may be written with a trailing slash or
  // through a link.
  platform::Paths::setWritableFolderCheck(
      [&](const QString& folder) { return QFileInfo(folder).canonicalFilePath() != installedFolder; });
  // Asked only after the check is replaced, since the answer depends on it: the file now lies in
  // the user's configuration folder.
  const QString own = Settings::IniFileName();
  EXPECT_EQ(QFileInfo(own).absolutePath(), platform::Paths::configHome() + "/qeldb");
  // Settings of the user's own from before the update stay the user's.
  QDir().mkpath(QFileInfo(own).absolutePath());
  QFile ownFile(own);
  ASSERT_TRUE(ownFile.open(QIODevice::WriteOnly));
  // The toolbar section holds Visible but no position. Left 658 and Top 2 of that bar must
  // therefore come from the installation's file, which shows that the fallback works per value and
  // not per section.
  ownFile.write("[Company]\nName=Kunto\n[TB_Visits_ToolBar]\nVisible=0\n");
  ownFile.close();

  // The visits bar has to stay last: the loop expects visibility from i + 1 < 5, which holds for
  // indexes 0 to 3 and fails for 4, the bar the user hid.
  const std::pair<const char*, int> expected[] = {{"TB_FileDB_ToolBar", 11},
                                                  {"TB_Group_ToolBar", 293},
                                                  {"TB_Person_ToolBar", 399},
                                                  {"TB_TrainingSpecToolBar", 575},
                                                  {"TB_Visits_ToolBar", 658}};
  std::vector<ToolBarPlacement> bars;
  for (const auto& [name, left] : expected) {
    bars.push_back({QString::fromLatin1(name)});
  }
  Settings::Instance().LoadToolBars(bars.data(), int(bars.size()));
  for (std::size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(bars[i].Name.toStdString());
    // The user hid the visits bar before; the rest comes from the installation's file.
    EXPECT_EQ(bars[i].Visible, i + 1 < bars.size());
    EXPECT_EQ(bars[i].Left, expected[i].second);
    EXPECT_EQ(bars[i].Top, 2);
  }
  Settings::Instance().ReadIni();
  EXPECT_EQ(Company_Name, "Kunto");
  // What the user's program writes goes into the user's file; the installation's stays as it was.
  Settings::Instance().SaveToolBars(bars.data(), int(bars.size()));
  // The value 399 came from the installation's file, so finding it here proves that saving wrote
  // it to the user's own. The default -1 would show a missing entry.
  const platform::IniFile ownIni(own);
  EXPECT_EQ(ownIni.readInteger("TB_Person_ToolBar", "Left", -1), 399);
  QFile installedFile(installed + "plintor.ini");
  ASSERT_TRUE(installedFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(installedFile.readAll(), installedBytes);
}

TEST_F(WizardTest, AnUpdatedDatabaseSkipsStepOneAndKeepsItsAlias) {
  install(root + "/DB/Gym/qeldb.sqlite", QString(), true);
  auto form = makeForm();
  ASSERT_FALSE(form->Ended());
  EXPECT_EQ(child<QLabel>(*form, "DBLabel")->text(), "Skip this step. Database already updated");
  // isHidden() is asked instead of isVisible() because this form is never shown, and isVisible()
  // would be false for every widget in it.
  EXPECT_TRUE(child<QWidget>(*form, "UpdateDBCheckBox")->isHidden());
  next(*form);
  EXPECT_EQ(form->FStep, 2);
  EXPECT_FALSE(QFileInfo::exists(root + "/DB/QelDB_24"));
  // An empty log confirms that the click passed step one without copying or upgrading anything.
  EXPECT_TRUE(form->Log().lines().isEmpty());
  child<QLineEdit>(*form, "PlintorProgramLocationEdit")->setText(programDir);
  next(*form);
  EXPECT_EQ(child<QPushButton>(*form, "NextButton")->text(), "&Finish");
  next(*form);
  EXPECT_TRUE(form->Ended());
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "OptionalAlias"), "Gym");
  // The key exists, because install() made it for the alias, but without a database step no
  // version is written to it.
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "CurrentVersion"), "<no value>");
  EXPECT_TRUE(started.isEmpty());
}

TEST_F(WizardTest, AnExistingNewAliasIsReplacedByTheNewCopy) {
  install(root + "/DB/Gym/qeldb.sqlite", "schema_2_3.sql");
  // The stale alias points to a file that was never made, so a wizard that kept the old entry
  // would be caught by the path check at the end.
  platform::DbAlias stale;
  stale.name = "Gym_24";
  stale.path = root + "/elsewhere.sqlite";
  platform::writeAlias(stale);
  auto form = makeForm();
  next(*form);
  ASSERT_EQ(form->FStep, 2) << texts().join('\n').toStdString();
  const auto alias = platform::readAlias("Gym_24");
  ASSERT_TRUE(alias.has_value());
  EXPECT_EQ(QFileInfo(alias->path).absolutePath(), root + "/DB/QelDB_24");
}

// The installed database already lies in a folder named QelDB_24, so the destination derived from
// it is that very folder. Detection lets this pass; the refusal comes with the first click.
TEST_F(WizardTest, ADestinationThatIsTheInstalledDatabaseIsRefused) {
  install(root + "/DB/QelDB_24/qeldb.sqlite", "schema_2_3.sql");
  auto form = makeForm();
  ASSERT_FALSE(form->Ended());
  next(*form);
  EXPECT_TRUE(form->Ended());
  EXPECT_EQ(texts().last(), "Database update failed...");
  EXPECT_FALSE(platform::readAlias("Gym_24").has_value());
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "OptionalAlias"), "Gym");
  QString version;
  // Still 2.3, so the installed database was not upgraded in place either.
  ASSERT_TRUE(dm.GetDatabaseVersion("Gym", version));
  EXPECT_EQ(version, "2.3");
}

TEST_F(WizardTest, AWrongProgramFolderKeepsStepTwo) {
  install(root + "/DB/Gym/qeldb.sqlite", "schema_2_3.sql");
  auto form = makeForm();
  // With the box cleared, the first click goes to step two without a copy, so this test is about
  // the program folder alone.
  child<QCheckBox>(*form, "UpdateDBCheckBox")->setChecked(false);
  next(*form);
  ASSERT_EQ(form->FStep, 2);
  struct Case {
    const char* name;
    QString folder;
    const char* message;
  };
  QDir().mkpath(root + "/empty");
  const Case cases[] = {
      {"a folder that does not exist", root + "/nowhere/",
       "Not valid program directory...\nDirectory doesn't exist."},
      {"a folder without the program", root + "/empty/",
       "Not valid program directory...\nNo old plintor.exe"},
  };
  // The same form serves both cases and the good folder after them, because a refused folder must
  // leave the wizard in step two and ready for another try.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::messages().clear();
    child<QLineEdit>(*form, "PlintorProgramLocationEdit")->setText(c.folder);
    next(*form);
    EXPECT_EQ(form->FStep, 2);
    // Has to be an ASSERT, since the next two lines read the first element.
    ASSERT_EQ(testsupport::messages().shown.size(), 1u);
    EXPECT_EQ(testsupport::messages().shown[0].text, c.message);
    EXPECT_EQ(testsupport::messages().shown[0].caption, "Program executable location");
  }
  // Without the database step the program is installed, and the old alias stays the one the program opens.
  child<QLineEdit>(*form, "PlintorProgramLocationEdit")->setText(programDir);
  next(*form);
  ASSERT_EQ(form->FStep, 3);
  next(*form);
  EXPECT_TRUE(form->Ended());
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "OptionalAlias"), "Gym");
  EXPECT_FALSE(platform::readAlias("Gym_24").has_value());
}

TEST_F(WizardTest, AFolderOfOldTablesIsUpgradedIntoANewDatabase) {
  const QString folder = root + "/DB/Gym";
  // Writes real old tables with one row in each of four of them, linked by the same person key.
  // One value has a letter outside ASCII, so text conversion takes part in the copy.
  paradoxtest::WriteGym(folder, "schema_2_01.sql",
                        {{"Persons", {{"PERSONAA", QString::fromUtf8("Müller")}}},
                         {"Cards", {{10, "PERSONAA", "0"}}},
                         {"TrProgs", {{3, "PERSONAA", "first", QVariant(), QVariant(), 1}}},
                         {"Superv", {{1, "PERSONAA", "Anna"}}}});
  writeParadoxAlias("Gym", folder);
  setPreferredAlias("Gym");
  auto form = makeForm();
  ASSERT_FALSE(form->Ended()) << texts().join('\n').toStdString();
  EXPECT_EQ(child<QLineEdit>(*form, "DBVersionEdit")->text(), "2.01");
  // This alias points to a folder and not to a file, so the folder itself, with a slash added, is
  // shown as the directory.
  EXPECT_EQ(child<QLineEdit>(*form, "DBDirectoryEdit")->text(), folder + "/");
  next(*form);
  ASSERT_EQ(form->FStep, 2) << texts().join('\n').toStdString()
                            << form->Log().lines().join('\n').toStdString();
  // The copy keeps one progress line, the file of the last table copied into the new database.
  EXPECT_EQ(form->Log().lines().first(), "Copying file testref.DB...");
  const auto alias = platform::readAlias("Gym_24");
  ASSERT_TRUE(alias.has_value());
  // The copy changes the engine as well: a folder of tables becomes a single SQLite file beside
  // it, and the old folder still reports 2.01 below.
  EXPECT_EQ(alias->path, root + "/DB/QelDB_24/qeldb.sqlite");
  QString version;
  ASSERT_TRUE(dm.GetDatabaseVersion("Gym_24", version));
  EXPECT_EQ(version, "2.4");
  ASSERT_TRUE(dm.GetDatabaseVersion("Gym", version));
  EXPECT_EQ(version, "2.01");
}

// Cancelled in step one, before any click on NextButton: neither the new folder nor another
// preferred alias may exist afterwards.
TEST_F(WizardTest, CancelEndsTheWizardWithoutChangingAnything) {
  install(root + "/DB/Gym/qeldb.sqlite", "schema_2_3.sql");
  auto form = makeForm();
  QTest::mouseClick(child<QPushButton>(*form, "CancelButton"), Qt::LeftButton);
  EXPECT_TRUE(form->Ended());
  EXPECT_FALSE(QFileInfo::exists(root + "/DB/QelDB_24"));
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "OptionalAlias"), "Gym");
}

} // namespace
