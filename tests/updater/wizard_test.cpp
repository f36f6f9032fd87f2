#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <map>

#include "core/config/registryprefs.h"
#include "core/data/schema.h"
#include "paradox_gym.h"
#include "platform/inifile.h"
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
  QStringList files() const override {
    QStringList names;
    for (const auto& [name, bytes] : files_) {
      names << name;
    }
    return names;
  }
  std::optional<QByteArray> read(const QString& name) const override {
    const auto it = files_.find(name);
    return it == files_.end() ? std::nullopt : std::optional<QByteArray>(it->second);
  }
  std::map<QString, QByteArray> files_;
};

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

QString registryValue(const QString& key, const QString& name) {
  platform::Registry registry(platform::RegistryScope::Machine);
  if (!registry.openKeyReadOnly(key)) {
    return "<no key>";
  }
  return registry.valueExists(name) ? registry.readString(name) : "<no value>";
}

class WizardTest : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::PinLook();
    root = testsupport::folders().scratch;
    programDir = root + "/program/";
    QDir().mkpath(programDir);
    QFile old(programDir + "plintor");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old plintor");
    payload = smallPayload();
  }
  void TearDown() override { platform::closeDatabase("wizard_setup"); }

  // An installed database of `fixture`'s schema at `file`, under the alias Gym that the program opens.
  void install(const QString& file, const QString& fixture, bool markAs24 = false) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    platform::DbAlias alias;
    alias.name = "Gym";
    alias.path = file;
    {
      QSqlDatabase db =
          platform::openDatabase(alias, {}, {}, platform::OpenMode::CreateIfMissing, "wizard_setup");
      if (fixture.isEmpty()) {
        Schema::CreateSchema(db);
      } else {
        for (const QString& statement : updatertest::FixtureStatements(fixture, platform::DbEngine::SQLite)) {
          platform::DbQuery(db).run(statement);
        }
      }
      if (markAs24) {
        platform::DbQuery(db).run("INSERT INTO SKeys (TableName, NextKey) VALUES ('Visits', 1)");
      }
    }
    platform::closeDatabase("wizard_setup");
    platform::writeAlias(alias);
    setPreferredAlias("Gym");
  }

  void setPreferredAlias(const QString& alias) {
    platform::Registry registry(platform::RegistryScope::Machine);
    ASSERT_TRUE(registry.openKey(DatabaseRegistryKey, true));
    registry.writeString("OptionalAlias", alias);
  }

  std::unique_ptr<TMainForm> makeForm() {
    auto form = std::make_unique<TMainForm>(dm, payload);
    form->SetProgramStarter([this](const QString& program, const QString& folder) {
      started << program + " in " + folder;
      return true;
    });
    return form;
  }

  void next(TMainForm& form) {
    QTest::mouseClick(form.findChild<QPushButton*>("NextButton"), Qt::LeftButton);
  }

  template <typename T> T* child(TMainForm& form, const char* name) {
    T* widget = form.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  QStringList texts() const { return testsupport::messages().texts(); }

  QString root, programDir;
  MapPayload payload;
  TDModule dm;
  QStringList started;
};

TEST_F(WizardTest, WithoutAnInstalledAliasItSaysSoAndEnds) {
  auto form = makeForm();
  EXPECT_TRUE(form->Ended());
  EXPECT_EQ(texts(), QStringList{"There is no QelDatabase installed...\nNo Alias was found!"});
}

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

TEST_F(WizardTest, APayloadWithoutTheProgramEndsTheWizardBeforeAnyStep) {
  install(root + "/DB/Gym/qeldb.sqlite", "schema_2_3.sql");
  payload.files_.erase("plintor");
  auto form = makeForm();
  EXPECT_TRUE(form->Ended());
  ASSERT_EQ(texts().size(), 1);
  EXPECT_TRUE(texts().first().contains("plintor"));
  EXPECT_FALSE(QFileInfo::exists(root + "/DB/QelDB_24"));
}

TEST_F(WizardTest, AGymIsUpgradedInstalledAndSwitchedInThreeSteps) {
  install(root + "/DB/Gym/qeldb.sqlite", "schema_2_3.sql");
  auto form = makeForm();
  ASSERT_FALSE(form->Ended()) << texts().join('\n').toStdString();
  EXPECT_EQ(child<QLineEdit>(*form, "DBAliasEdit")->text(), "Gym");
  EXPECT_EQ(child<QLineEdit>(*form, "DBVersionEdit")->text(), "2.3");
  EXPECT_EQ(child<QLineEdit>(*form, "DBNewAliasEdit")->text(), "Gym_24");
  EXPECT_EQ(child<QLineEdit>(*form, "DBNewDirectoryEdit")->text(), root + "/DB/QelDB_24/");
  EXPECT_EQ(child<QLineEdit>(*form, "PlintorProgramEdit")->text(), "2.4.0");
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_TRUE(child<QWidget>(*form, "Step1Panel")->isVisible());
  EXPECT_FALSE(child<QWidget>(*form, "Step2Panel")->isVisible());
  // The picture strip runs down the whole window to the status bar, and the window is at least as
  // large as designed and as its texts need.
  auto* strip = child<QLabel>(*form, "Image1");
  const QWidget* central = form->centralWidget();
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
  EXPECT_EQ(child<QStatusBar>(*form, "MainStatusBar")->currentMessage(), log.last());
  EXPECT_EQ(child<QPlainTextEdit>(*form, "LogMemo")->toPlainText(), log.join('\n'));
  QString version;
  ASSERT_TRUE(dm.GetDatabaseVersion("Gym_24", version));
  EXPECT_EQ(version, "2.4");
  ASSERT_TRUE(dm.GetDatabaseVersion("Gym", version));
  EXPECT_EQ(version, "2.3");

  EXPECT_TRUE(child<QWidget>(*form, "Step2Panel")->isVisible());
  child<QLineEdit>(*form, "PlintorProgramLocationEdit")->setText(programDir);
  testsupport::SaveScreenshot(*form, "migrel_step2");
  next(*form);
  ASSERT_EQ(form->FStep, 3) << texts().join('\n').toStdString();
  QFile program(programDir + "plintor");
  ASSERT_TRUE(program.open(QIODevice::ReadOnly));
  EXPECT_EQ(program.readAll(), payload.files_["plintor"]);
  EXPECT_EQ(program.permissions() & QFile::ExeOther, QFile::ExeOther);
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

  EXPECT_EQ(child<QPushButton>(*form, "NextButton")->text(), "&Next");
  child<QCheckBox>(*form, "RunNewPlintorexeCheckBox")->setChecked(true);
  testsupport::SaveScreenshot(*form, "migrel_step3");
  next(*form);
  EXPECT_TRUE(form->Ended());
  EXPECT_EQ(texts().last(), "Update process finished successfully...");
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "OptionalAlias"), "Gym_24");
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "CurrentVersion"), "2.4");
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "PlintorProgramLocation"), programDir);
  EXPECT_EQ(registryValue(DatabaseRegistryKey + "\\2.3", "OptionalAlias"), "Gym");
  EXPECT_EQ(registryValue(DatabaseRegistryKey + "\\2.3", "ProgramArchiveName"),
            programDir + "plintor_2.3._xe");
  EXPECT_EQ(started, QStringList{programDir + "plintor in " + programDir});
}

TEST_F(WizardTest, AnUpdatedDatabaseSkipsStepOneAndKeepsItsAlias) {
  install(root + "/DB/Gym/qeldb.sqlite", QString(), true);
  auto form = makeForm();
  ASSERT_FALSE(form->Ended());
  EXPECT_EQ(child<QLabel>(*form, "DBLabel")->text(), "Skip this step. Database already updated");
  EXPECT_TRUE(child<QWidget>(*form, "UpdateDBCheckBox")->isHidden());
  next(*form);
  EXPECT_EQ(form->FStep, 2);
  EXPECT_FALSE(QFileInfo::exists(root + "/DB/QelDB_24"));
  EXPECT_TRUE(form->Log().lines().isEmpty());
  child<QLineEdit>(*form, "PlintorProgramLocationEdit")->setText(programDir);
  next(*form);
  EXPECT_EQ(child<QPushButton>(*form, "NextButton")->text(), "&Finish");
  next(*form);
  EXPECT_TRUE(form->Ended());
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "OptionalAlias"), "Gym");
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "CurrentVersion"), "<no value>");
  EXPECT_TRUE(started.isEmpty());
}

TEST_F(WizardTest, AnExistingNewAliasIsReplacedByTheNewCopy) {
  install(root + "/DB/Gym/qeldb.sqlite", "schema_2_3.sql");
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
  ASSERT_TRUE(dm.GetDatabaseVersion("Gym", version));
  EXPECT_EQ(version, "2.3");
}

TEST_F(WizardTest, AWrongProgramFolderKeepsStepTwo) {
  install(root + "/DB/Gym/qeldb.sqlite", "schema_2_3.sql");
  auto form = makeForm();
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::messages().clear();
    child<QLineEdit>(*form, "PlintorProgramLocationEdit")->setText(c.folder);
    next(*form);
    EXPECT_EQ(form->FStep, 2);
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
  EXPECT_EQ(child<QLineEdit>(*form, "DBDirectoryEdit")->text(), folder + "/");
  next(*form);
  ASSERT_EQ(form->FStep, 2) << texts().join('\n').toStdString()
                            << form->Log().lines().join('\n').toStdString();
  // The copy keeps one progress line, the last table read.
  EXPECT_EQ(form->Log().lines().first(), "Reading table testref...");
  const auto alias = platform::readAlias("Gym_24");
  ASSERT_TRUE(alias.has_value());
  EXPECT_EQ(alias->path, root + "/DB/QelDB_24/qeldb.sqlite");
  QString version;
  ASSERT_TRUE(dm.GetDatabaseVersion("Gym_24", version));
  EXPECT_EQ(version, "2.4");
  ASSERT_TRUE(dm.GetDatabaseVersion("Gym", version));
  EXPECT_EQ(version, "2.01");
}

TEST_F(WizardTest, CancelEndsTheWizardWithoutChangingAnything) {
  install(root + "/DB/Gym/qeldb.sqlite", "schema_2_3.sql");
  auto form = makeForm();
  QTest::mouseClick(child<QPushButton>(*form, "CancelButton"), Qt::LeftButton);
  EXPECT_TRUE(form->Ended());
  EXPECT_FALSE(QFileInfo::exists(root + "/DB/QelDB_24"));
  EXPECT_EQ(registryValue(DatabaseRegistryKey, "OptionalAlias"), "Gym");
}

} // namespace
