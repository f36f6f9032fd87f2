// The program settings dialog and its define-exercise dialog on real widgets, over a SQLite
// database with the shipped machine catalogue.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <functional>

#include "core/card/cardcontrol.h"
#include "core/card/cardimage.h"
#include "core/config/countrynames.h"
#include "core/config/registryprefs.h"
#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/data/schema.h"
#include "editors_support.h"
#include "platform/registry.h"
#include "support/cut_texts.h"
#include "support/doubles/pcsc_fake.h"
#include "support/test_env.h"
#include "ui/main/dbsettings_frm.h"
#include "ui/main/defineexercise_frm.h"
#include "ui/main/machpict_frm.h"
#include "ui/reports/modalrunner.h"
#include "ui_support.h"

namespace {

using MachinesInGym::ExercD;

// Gives an empty string when the file can't be opened, so a missing file and an empty one look
// alike here. Tests that must tell them apart ask QFile::exists as well.
QString iniText() {
  QFile file(Settings::IniFileName());
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Replaces the whole file. The ASSERT leaves only this helper, so after a failed open the calling
// test is marked as failed but still runs on. The file is closed when the helper returns, before
// the settings read it.
void writeIni(const QByteArray& bytes) {
  QFile file(Settings::IniFileName());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Brings a registry value down to text so that one comparison serves both types: a string comes
// back as it is, another type is read as an integer, so a stored 0 gives "0". A missing key and a
// missing value both give "<missing>", which can't be confused with a stored empty string.
QString userRegistryString(const QString& name) {
  platform::Registry registry(platform::RegistryScope::User);
  if (!registry.openKeyReadOnly(DatabaseRegistryKey) || !registry.valueExists(name)) {
    return QStringLiteral("<missing>");
  }
  return registry.dataType(name) == platform::RegDataType::String
             ? registry.readString(name)
             : QString::number(registry.readInteger(name));
}

// Reads column 0 from top to bottom, so comparing the result checks the order of the rows as well
// as their names.
QStringList rowNames(const QTreeWidget& list) {
  QStringList names;
  for (int row = 0; row < list.topLevelItemCount(); ++row) {
    names << list.topLevelItem(row)->text(0);
  }
  return names;
}

// Answers the define dialog: types the name (when given), chooses the machine (when given) and
// presses OK.
void answerDefineWith(const QString& name, int machineID = -1) {
  // The script runs later, when the settings dialog opens its define dialog, so the name and
  // machine are captured by value. The cast is to a reference: if some other dialog comes up, it
  // throws instead of answering the wrong one.
  SetModalScript([name, machineID](QDialog& dialog) {
    auto& define = dynamic_cast<TDefineExerciseForm&>(dialog);
    // The machine has to be chosen before the name is typed, because a change of machine puts that
    // machine's default name into the name field and would overwrite the typed one.
    if (machineID >= 0) {
      define.ModelComboBox->setCurrentIndex(define.ModelComboBox->findData(machineID));
      define.ModelComboBoxChange();
    }
    // A null string keeps the default name of the chosen machine. An empty but non-null string
    // would be typed and so clear the field.
    if (!name.isNull()) {
      define.ExerciseNameEdit->setText(name);
    }
    // The result is set to Rejected before OK is pressed, so Accepted can only come from this
    // press. An OK that the dialog refuses is then handed back as a rejection, not as a result
    // left from earlier use.
    define.setResult(QDialog::Rejected);
    define.OKBitBtnClick();
    return define.result();
  });
}

// The settings are globals (Company_Name, DefinedExercises, MachineMap, the card hours), so one
// test could leak into the next. SetUp brings them to the defaults plus the machine catalogue, and
// TearDown restores the defaults. A test that needs exercises defines them itself, before it makes
// the dialog.
class SettingsDialogTest : public editortest::EditorFixture {
protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // Only an administrator's settings are saved.
    LogInAs(QStringLiteral("boss"), QStringLiteral("ADMINAAA"), AccessLevel::Administrator);
    Settings::RestoreDefaults();
    // The catalogue has to be in the database before LoadFromDB, which fills MachineMap from it.
    Schema::InstallMachineCatalogue(db(), QStringLiteral(QELDB_SOURCE_DIR "/data/machines"));
    Settings::Instance().LoadFromDB();
    // With no machines, Cancel and Escape follow another closing rule and the define dialog can't
    // confirm, so the tests would check the wrong thing. A fatal failure here keeps the test body
    // from running.
    ASSERT_FALSE(MachineMap.empty());
  }
  void TearDown() override {
    // Scripts may hold references to locals of the test that has just ended, so the script is
    // dropped first.
    SetModalScript({});
    // Only the reader tests create a card control. It is destroyed before the reader name is
    // cleared, since a running control fills in that name when it connects.
    if (CardControl::Exists()) {
      CardControl::Destroy();
    }
    {
      const MutexLock lock(CardMutex);
      CardReaderName.clear();
    }
    Settings::RestoreDefaults();
    EditorFixture::TearDown();
  }

  // Two exercises defined and stored, as after an earlier session.
  void defineTwoExercises() {
    // The fields are name, machine ID and position in the gym. The list goes into the global that
    // the dialog reads and into the database, so a test can check each of them for change.
    // SaveToDB leaves the INI file alone: the Cancel cases with exercises expect no file
    // afterwards.
    DefinedExercises = {{QStringLiteral("Leg Press"), 1, 0}, {QStringLiteral("Chest Press"), 4, 1}};
    Settings::Instance().SaveToDB();
  }

  // Reads from the database into a list of its own, not from DefinedExercises, so it shows what
  // was really stored. Each entry is name, machine ID and position, as in "Leg Press:1:0".
  QStringList storedExerciseNames() {
    std::vector<ExercD> stored;
    dm().LoadDefinedExercises(stored);
    QStringList names;
    for (const ExercD& e : stored) {
      names << QStringLiteral("%1:%2:%3").arg(e.Name).arg(e.MachineID).arg(e.IndexInGym);
    }
    return names;
  }
};

// ---- Every way of closing, as one table ----

enum class Step { OK, CloseBox, Cancel, Escape, AddExercise };

// One row of the closing table. The steps are played in order on one dialog. saved and closed
// describe the state after the last step, while refusals counts the boxes over all steps.
struct CloseCase {
  const char* name;
  bool filled;   // exercises defined before the dialog opens
  bool machines; // the gym has machines
  std::vector<Step> steps;
  bool saved;
  bool closed;
  int refusals; // error boxes 10235 shown
};

// Buttons and Escape get real mouse and key events, so the wiring from widget to handler is tested
// too. close() sends the dialog a close event, as the window's own close box does.
void press(TDBSettingsForm& dialog, Step step) {
  switch (step) {
  case Step::OK:
    QTest::mouseClick(dialog.OKBitBtn, Qt::LeftButton);
    break;
  case Step::Cancel:
    QTest::mouseClick(dialog.CancelBitBtn, Qt::LeftButton);
    break;
  case Step::Escape:
    QTest::keyClick(&dialog, Qt::Key_Escape);
    break;
  case Step::CloseBox:
    dialog.close();
    break;
  case Step::AddExercise:
    // The answer must be in place before the click, because the click runs the define dialog and
    // returns only once that has been answered.
    answerDefineWith(QStringLiteral("Warm-up Bike"), 28);
    QTest::mouseClick(dialog.AddExerciseButton, Qt::LeftButton);
    break;
  }
}

// With machines but no exercises, each way of closing is refused. Without machines no exercise
// could be defined, so Cancel and Escape may leave, while OK is still refused. In
// CancelRefusedThenAddThenCancel the first Cancel shows the one box, the added bike fills the
// list, and the second Cancel then closes without saving, in spite of the new exercise.
const CloseCase kCloseCases[] = {
    {"OKFilled", true, true, {Step::OK}, true, true, 0},
    {"CloseBoxFilled", true, true, {Step::CloseBox}, true, true, 0},
    {"CancelFilled", true, true, {Step::Cancel}, false, true, 0},
    {"EscapeFilled", true, true, {Step::Escape}, false, true, 0},
    {"OKEmpty", false, true, {Step::OK}, false, false, 1},
    {"CloseBoxEmpty", false, true, {Step::CloseBox}, false, false, 1},
    {"CancelEmpty", false, true, {Step::Cancel}, false, false, 1},
    {"EscapeEmpty", false, true, {Step::Escape}, false, false, 1},
    {"CancelRefusedThenAddThenOK", false, true, {Step::Cancel, Step::AddExercise, Step::OK}, true, true, 1},
    {"CancelRefusedThenAddThenCancel",
     false,
     true,
     {Step::Cancel, Step::AddExercise, Step::Cancel},
     false,
     true,
     1},
    {"OKRefusedThenAddThenCloseBox",
     false,
     true,
     {Step::OK, Step::AddExercise, Step::CloseBox},
     true,
     true,
     1},
    {"NoMachinesCancelLeaves", false, false, {Step::Cancel}, false, true, 0},
    {"NoMachinesEscapeLeaves", false, false, {Step::Escape}, false, true, 0},
    {"NoMachinesOKRefused", false, false, {Step::OK}, false, false, 1},
};

TEST_P(SettingsDialogTest, EveryWayOfClosingSavesOrKeepsAsTheLastOneSays) {
  for (const CloseCase& c : kCloseCases) {
    SCOPED_TRACE(c.name);
    // A fresh start for each case: no file, the catalogue's machines, no exercise.
    QFile::remove(Settings::IniFileName());
    // The order matters. SaveToDB writes the emptied list over the exercises stored by the case
    // before, and LoadFromDB then fills MachineMap again, which a case without machines has
    // cleared.
    Settings::RestoreDefaults();
    DefinedExercises.clear();
    Settings::Instance().SaveToDB();
    Settings::Instance().LoadFromDB();
    testsupport::messages().clear();
    if (c.filled) {
      defineTwoExercises();
    }
    if (!c.machines) {
      // Only the map in memory is emptied, and before the dialog is made. The machines stay in the
      // database, where the next case loads them from.
      MachineMap.clear();
    }
    TDBSettingsForm dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // This name marks a save: it can reach Company_Name and the file only if the dialog copied its
    // fields.
    dialog.CompanyNameEdit->setText(QStringLiteral("Kuntokeskus Oy"));
    for (Step step : c.steps) {
      press(dialog, step);
    }

    EXPECT_EQ(!dialog.isVisible(), c.closed);
    // The result is compared only for a closed dialog; one that is still open has not been given
    // its answer yet.
    if (c.closed) {
      EXPECT_EQ(dialog.result(), c.saved ? QDialog::Accepted : QDialog::Rejected);
    }
    EXPECT_EQ(Company_Name == QStringLiteral("Kuntokeskus Oy"), c.saved);
    EXPECT_EQ(QFile::exists(Settings::IniFileName()), c.saved) << "nothing written unless saved";
    EXPECT_EQ(iniText().contains(QStringLiteral("Name=Kuntokeskus Oy")), c.saved);
    int refusals = 0;
    for (const platform::MessageRequest& box : testsupport::messages().shown) {
      if (box.text == LoadStr(10235)) {
        EXPECT_EQ(box.icon, platform::MsgIcon::Error);
        EXPECT_EQ(box.caption, QStringLiteral("Program Settings"));
        ++refusals;
      }
    }
    EXPECT_EQ(refusals, c.refusals);
    // The total must equal the refusals counted above, so a box with any other text fails the case
    // too.
    EXPECT_EQ(testsupport::messages().shown.size(), static_cast<size_t>(c.refusals));
  }
}

TEST(SettingsCloseRule, EachWayOfClosingDecidesAlone) {
  // The rule is a plain function of three inputs, so it is tested without a dialog or a database.
  // The expected values are close, save and message, where message 0 means that no box is shown.
  // An OK on an empty list gives {false, false, 10235}: stay open, save nothing, show that text.
  const struct {
    SettingsCloseKind kind;
    bool empty;
    bool machines;
    SettingsCloseDecision expected;
  } cases[] = {
      {SettingsCloseKind::OK, false, true, {true, true, 0}},
      {SettingsCloseKind::CloseBox, false, true, {true, true, 0}},
      {SettingsCloseKind::Cancel, false, true, {true, false, 0}},
      {SettingsCloseKind::Escape, false, true, {true, false, 0}},
      {SettingsCloseKind::OK, true, true, {false, false, 10235}},
      {SettingsCloseKind::Cancel, true, true, {false, false, 10235}},
      {SettingsCloseKind::Cancel, true, false, {true, false, 0}},
      {SettingsCloseKind::CloseBox, true, false, {false, false, 10235}},
  };
  // The kind and both flags are printed on failure, because the rows have no names to tell them
  // apart.
  for (const auto& c : cases) {
    const SettingsCloseDecision d = DecideSettingsClose(c.kind, c.empty, c.machines);
    EXPECT_EQ(d.close, c.expected.close) << static_cast<int>(c.kind) << c.empty << c.machines;
    EXPECT_EQ(d.save, c.expected.save) << static_cast<int>(c.kind) << c.empty << c.machines;
    EXPECT_EQ(d.message, c.expected.message) << static_cast<int>(c.kind) << c.empty << c.machines;
  }
}

// ---- What OK writes ----

TEST_P(SettingsDialogTest, OKWritesEveryKeyAndTheExercisesInRowOrderAndLeavesOtherKeysAsTheyWere) {
  // These keys have no field in the dialog and must survive a save. The last line has an equals
  // sign inside its value and a space at its end, so a writer that split the value again or
  // trimmed it would be noticed.
  const QByteArray untouched = "[R/W Device]\n"
                               "ComPort=COM3\n"
                               "[Training Session]\n"
                               "VisitFormTimeOut=17\n"
                               "[Login]\n"
                               "AutoLoginUserName=desk\n"
                               "AutoLoginPassword=c2UeosT9LNBnl4FkT2TkMR==\n"
                               "[TB_Person_ToolBar]\n"
                               "Visible=1\n"
                               "Left=311\n"
                               "Top=27\n"
                               "[Local Notes]\n"
                               "Kept=as typed = with equals \n";
  writeIni(untouched);
  // The file is read before the dialog is made, so the dialog starts from settings that match the
  // file it will later write to.
  Settings::Instance().ReadIni();
  defineTwoExercises();

  TDBSettingsForm dialog;
  dialog.UnitsUSRadio->setChecked(true);
  dialog.PromptForLoginCheckBox->setChecked(false);
  dialog.ClosePersonVisitAfterCSpinEdit->setValue(45);
  // The combo box lists country names as shown to the user, so the stored name is mapped before it
  // is looked up. The registry must get the stored name back, which is checked near the end of the
  // test.
  dialog.CountryComboBox->setCurrentIndex(
      dialog.CountryComboBox->findText(DBLMapper::Instance().StoredToShown(QStringLiteral("Sweden"))));
  dialog.StartingCSpinEdit->setValue(6);
  dialog.EndingCSpinEdit->setValue(22);
  dialog.CompanyNameEdit->setText(QStringLiteral("Kuntokeskus Oy"));
  dialog.CompanyAddressMemo->setPlainText(QStringLiteral("Mannerheimintie 1"));
  dialog.CompanyPhoneEdit->setText(QStringLiteral("+358 9 555 0100"));
  dialog.DefFirstTrProgramNameEdit->setText(QStringLiteral("Start"));
  dialog.ShowLastVisitCheckBox->setChecked(true);
  dialog.DefUseTrProgramValuesCheckBox->setChecked(true);
  dialog.DefUpdateTrProgramCheckBox->setChecked(true);
  dialog.DefTrProgramCommentsMemo->setPlainText(QStringLiteral("Warm up first"));
  dialog.DefUpdateTrProgramDaysEdit->setText(QStringLiteral("45"));
  dialog.PromptForCommentsCheckBox->setChecked(false);
  dialog.AutomaticPrintVisitsReportCheckBox->setChecked(true);
  dialog.THPathEdit->setText(QStringLiteral("/srv/thedex"));
  dialog.TH_EnableManualExportCheckBox->setChecked(true);
  dialog.TH_NewPersonCreationCheckBox->setChecked(true);
  dialog.TH_PersonChangeCheckBox->setChecked(true);
  dialog.TH_EnableImportCheckBox->setChecked(true);
  dialog.TH_NewImportGroupEdit->setText(QStringLiteral("From THEORG"));
  // A third exercise inserted before the second row.
  dialog.ExDefinedListView->setCurrentItem(dialog.ExDefinedListView->topLevelItem(1));
  // The script is set before the handler is called, since the handler runs the define dialog. The
  // new row takes position 1 and moves Chest Press from 1 to 2.
  answerDefineWith(QStringLiteral("Bike"), 28);
  dialog.InsertExerciseButtonClick();
  dialog.OKBitBtnClick();
  // Stops here if OK was refused; otherwise the many checks below would fail one after another and
  // hide that cause.
  ASSERT_EQ(dialog.result(), QDialog::Accepted);

  const QString text = iniText();
  const QStringList lines = text.split(QLatin1Char('\n'));
  // The test sets no field for NumberOfSets, TimeBSets, Load, NOfReps, TargetHRPercent and
  // PromptAfterWriting; their lines show that the values in use are written out as well. Only
  // whole lines are compared, whatever section they stand in, which is why both Name lines can be
  // listed here.
  const QStringList expected = {"StartHour=6",
                                "EndHour=22",
                                "Name=Kuntokeskus Oy",
                                "Address=Mannerheimintie 1",
                                "Phone=+358 9 555 0100",
                                "Connect=1",
                                "Name=Start",
                                "UseDefaultValues=1",
                                "NumberOfSets=1",
                                "TimeBSets=6",
                                "Load=10",
                                "NOfReps=5",
                                "TargetHRPercent=70",
                                "Update=1",
                                "UpdateIn=45",
                                "Comments=Warm up first",
                                "ShowLastVisit=1",
                                "PromptForComments=0",
                                "AutomaticPrint=1",
                                "PromptAfterWriting=0",
                                "CloseInactiveAfter=45",
                                "Path=/srv/thedex",
                                "AutomaticExportOptions=5",
                                "EManualExport=1",
                                "EImport=1",
                                "ImportNewPersonGroup=From THEORG"};
  for (const QString& line : expected) {
    EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << text.toStdString();
  }
  // What the dialog does not own stays byte for byte.
  for (const QByteArray& line : untouched.split('\n')) {
    EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line.toStdString();
  }
  // The loop above finds a line anywhere in the file. These two checks also demand that the lines
  // are still together, in their order and under their own section.
  EXPECT_TRUE(text.contains(QStringLiteral("[TB_Person_ToolBar]\nVisible=1\nLeft=311\nTop=27\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("[Local Notes]\nKept=as typed = with equals \n")));

  // Positions are numbered anew from the row order on saving: Chest Press was stored with 1 and
  // now has 2.
  EXPECT_EQ(storedExerciseNames(), (QStringList{"Leg Press:1:0", "Bike:28:1", "Chest Press:4:2"}));
  EXPECT_EQ(userRegistryString(QStringLiteral("PreferredCountry")), QStringLiteral("Sweden"));
  EXPECT_EQ(userRegistryString(QStringLiteral("SI_Units")), QStringLiteral("0"));
  EXPECT_FALSE(g_SIUnits);
  EXPECT_TRUE(RWDevice_Connect);
}

// The edits aim at each place that OK writes to: the units at the registry, the company name at
// the settings and the file, the removed row at the exercise list and the database. The days value
// has to be checked before any of them is touched, or a refused OK would leave half of the changes
// behind.
TEST_P(SettingsDialogTest, ABadDaysValueKeepsTheDialogOpenAndCopiesNothing) {
  defineTwoExercises();
  TDBSettingsForm dialog;
  dialog.show();
  dialog.UnitsUSRadio->setChecked(true);
  dialog.CompanyNameEdit->setText(QStringLiteral("Kuntokeskus Oy"));
  dialog.DefUpdateTrProgramDaysEdit->setText(QStringLiteral("thirty"));
  dialog.ExDefinedListView->setCurrentItem(dialog.ExDefinedListView->topLevelItem(0));
  dialog.RemoveExerciseButtonClick();
  // Taken after the dialog is made, because making it writes the defaults of a fresh user to the
  // registry. An earlier reading would differ for that reason alone.
  const QString countryBefore = userRegistryString(QStringLiteral("PreferredCountry"));
  const QString unitsBefore = userRegistryString(QStringLiteral("SI_Units"));

  dialog.OKBitBtnClick();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_TRUE(testsupport::messages().shown[0].text.contains(QStringLiteral("'thirty'")));
  EXPECT_EQ(testsupport::messages().shown[0].icon, platform::MsgIcon::Information);
  // Page 5 is the training program page, which holds the days field. The dialog opens on page 2,
  // so OK itself must have turned to the page with the wrong value.
  EXPECT_EQ(dialog.PageControl->currentIndex(), 5);
  EXPECT_TRUE(Company_Name.isEmpty());
  // Still two, though a row was removed in the dialog: the rows are a working copy that reaches
  // the global list only on a successful save.
  EXPECT_EQ(DefinedExercises.size(), 2u);
  EXPECT_EQ(storedExerciseNames().size(), 2);
  EXPECT_FALSE(QFile::exists(Settings::IniFileName()));
  EXPECT_EQ(userRegistryString(QStringLiteral("PreferredCountry")), countryBefore);
  EXPECT_EQ(userRegistryString(QStringLiteral("SI_Units")), unitsBefore);

  // Put right, the same OK saves.
  dialog.DefUpdateTrProgramDaysEdit->setText(QStringLiteral("14"));
  dialog.OKBitBtnClick();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(TrainingProgram_UpdateIn, 14);
  // The row removed before the refused OK is still gone from the dialog, so this save stores one
  // exercise, and Chest Press moves from position 1 to 0.
  EXPECT_EQ(storedExerciseNames(), QStringList{"Chest Press:4:0"});
}

TEST_P(SettingsDialogTest, AFailedSaveKeepsTheDialogOpenAndTheSettingsAsTheyWere) {
  defineTwoExercises();
  // A folder where the file should be: the file cannot be written.
  ASSERT_TRUE(QDir().mkpath(Settings::IniFileName()));
  TDBSettingsForm dialog;
  dialog.show();
  dialog.CompanyNameEdit->setText(QStringLiteral("Kuntokeskus Oy"));
  dialog.ExDefinedListView->setCurrentItem(dialog.ExDefinedListView->topLevelItem(0));
  dialog.RemoveExerciseButtonClick();
  dialog.OKBitBtnClick();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown[0].icon, platform::MsgIcon::Error);
  EXPECT_TRUE(Company_Name.isEmpty());
  EXPECT_EQ(DefinedExercises.size(), 2u);
  // The database must keep both rows too: a file that can't be written may not leave the shorter
  // exercise list stored.
  EXPECT_EQ(storedExerciseNames().size(), 2);
}

TEST_P(SettingsDialogTest, AFailedExerciseSaveLeavesTheFileAndTheListAsTheyWere) {
  defineTwoExercises();
  // The trigger refuses only the row named Boom, which comes after the two good ones. In SQLite,
  // RAISE(ABORT) undoes just the failing statement, so whatever the save changed before that has
  // to be taken back by the save itself for the old list to be intact.
  exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ExercD WHEN NEW.Name = 'Boom' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  TDBSettingsForm dialog;
  dialog.show();
  dialog.CompanyNameEdit->setText(QStringLiteral("Kuntokeskus Oy"));
  answerDefineWith(QStringLiteral("Boom"), 2);
  dialog.AddExerciseButtonClick();
  dialog.OKBitBtnClick();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown[0].icon, platform::MsgIcon::Error);
  EXPECT_TRUE(Company_Name.isEmpty());
  EXPECT_EQ(DefinedExercises.size(), 2u);
  EXPECT_EQ(storedExerciseNames(), (QStringList{"Leg Press:1:0", "Chest Press:4:1"}));
  // The file may exist or not; what counts is that the new company name is not in it, since the
  // settings in use did not take it either.
  EXPECT_FALSE(iniText().contains(QStringLiteral("Kuntokeskus"))) << "the file holds the settings in use";
}

TEST_P(SettingsDialogTest, CancelAfterChangingCountryAndUnitsLeavesTheRegistryUntouched) {
  defineTwoExercises();
  TDBSettingsForm dialog; // reading writes the defaults of a fresh user
  const QString country = userRegistryString(QStringLiteral("PreferredCountry"));
  const QString units = userRegistryString(QStringLiteral("SI_Units"));
  EXPECT_EQ(country, QStringLiteral("Finland"));
  EXPECT_EQ(dialog.CountryComboBox->currentText(),
            DBLMapper::Instance().StoredToShown(QStringLiteral("Finland")));
  EXPECT_TRUE(dialog.UnitsSIRadio->isChecked());
  dialog.CountryComboBox->setCurrentIndex(0);
  dialog.UnitsUSRadio->setChecked(true);
  // With two exercises defined Cancel is allowed to close, so what is tested is that the two
  // changed controls had no effect of their own on the registry or on g_SIUnits.
  dialog.CancelBitBtnClick();
  EXPECT_EQ(userRegistryString(QStringLiteral("PreferredCountry")), country);
  EXPECT_EQ(userRegistryString(QStringLiteral("SI_Units")), units);
  EXPECT_TRUE(g_SIUnits);
}

TEST_P(SettingsDialogTest, AnUnknownStoredCountryIsLeftAsItIs) {
  defineTwoExercises();
  // Stored before the dialog is made, since the dialog picks its country then. No entry matches,
  // so nothing is selected, and OK must not replace the stored name with the empty choice.
  DBTools::SetPreferredCountry(QStringLiteral("Atlantis"));
  TDBSettingsForm dialog;
  EXPECT_EQ(dialog.CountryComboBox->currentIndex(), -1);
  dialog.OKBitBtnClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(userRegistryString(QStringLiteral("PreferredCountry")), QStringLiteral("Atlantis"));
}

// ---- The defined-exercise list ----

TEST_P(SettingsDialogTest, ADuplicateNameIsRefusedAndAnotherLetterCaseAccepted) {
  defineTwoExercises();
  TDBSettingsForm dialog;
  answerDefineWith(QStringLiteral("Leg Press"), 2);
  dialog.AddExerciseButtonClick();
  // Names are compared exactly, letter case included. "Leg Press" is refused with its message and
  // no row is added, while "LEG PRESS" below counts as a new name.
  EXPECT_EQ(testsupport::messages().texts(), QStringList{LoadStr(10023)});
  EXPECT_EQ(rowNames(*dialog.ExDefinedListView), (QStringList{"Leg Press", "Chest Press"}));

  // The recorded messages add up, so the first refusal is cleared before the second attempt is
  // checked for having none.
  testsupport::messages().clear();
  answerDefineWith(QStringLiteral("LEG PRESS"), 2);
  dialog.AddExerciseButtonClick();
  EXPECT_TRUE(testsupport::messages().shown.empty());
  EXPECT_EQ(rowNames(*dialog.ExDefinedListView), (QStringList{"Leg Press", "Chest Press", "LEG PRESS"}));
  const QTreeWidgetItem* added = dialog.ExDefinedListView->topLevelItem(2);
  EXPECT_EQ(added->text(1), MachineMap.at(2).Model);
  EXPECT_EQ(added->text(2), QStringLiteral("Q"));
  // The define form outlives its run, so the title it was given for adding can still be read here.
  EXPECT_EQ(dialog.DefineExerciseForm().windowTitle(), LoadStr(10001));
}

TEST_P(SettingsDialogTest, TheDefineDialogCancelledAddsNothing) {
  defineTwoExercises();
  TDBSettingsForm dialog;
  SetModalScript([](QDialog&) { return int(QDialog::Rejected); });
  dialog.AddExerciseButtonClick();
  EXPECT_EQ(dialog.ExDefinedListView->topLevelItemCount(), 2);
}

TEST_P(SettingsDialogTest, RemovingTheLastRowIsRefusedWithItsMessage) {
  // Set only in memory, without storing, as the dialog takes its rows from this list.
  DefinedExercises = {{QStringLiteral("Leg Press"), 1, 0}};
  TDBSettingsForm dialog;
  dialog.ExDefinedListView->setCurrentItem(dialog.ExDefinedListView->topLevelItem(0));
  dialog.RemoveExerciseButtonClick();
  EXPECT_EQ(dialog.ExDefinedListView->topLevelItemCount(), 1);
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown[0].text, QStringLiteral("You can't delete Last Exercise."));
  EXPECT_EQ(testsupport::messages().shown[0].caption, QStringLiteral("Defined Exercises"));
  EXPECT_EQ(testsupport::messages().shown[0].icon, platform::MsgIcon::Warning);
}

TEST_P(SettingsDialogTest, InsertAndRemoveWithoutASelectedRowDoNothing) {
  defineTwoExercises();
  TDBSettingsForm dialog;
  // Qt keeps the selection and the current item apart, so both are cleared to be sure that no row
  // counts as chosen.
  dialog.ExDefinedListView->clearSelection();
  dialog.ExDefinedListView->setCurrentItem(nullptr);
  bool asked = false;
  SetModalScript([&](QDialog&) {
    asked = true;
    return int(QDialog::Rejected);
  });
  dialog.InsertExerciseButtonClick();
  dialog.RemoveExerciseButtonClick();
  // Insert must return before it opens the define dialog. Remove must do nothing either, not even
  // show the warning about the last exercise.
  EXPECT_FALSE(asked);
  EXPECT_EQ(rowNames(*dialog.ExDefinedListView), (QStringList{"Leg Press", "Chest Press"}));
  EXPECT_TRUE(testsupport::messages().shown.empty());
}

TEST_P(SettingsDialogTest, InsertGoesBeforeTheSelectedRowWithItsCaption) {
  defineTwoExercises();
  TDBSettingsForm dialog;
  dialog.ExDefinedListView->setCurrentItem(dialog.ExDefinedListView->topLevelItem(0));
  QString caption;
  // The caption is read while the dialog is open. No machine is chosen, so the new row gets the
  // one that the form has selected by itself.
  SetModalScript([&](QDialog& d) {
    caption = d.windowTitle();
    auto& define = dynamic_cast<TDefineExerciseForm&>(d);
    define.ExerciseNameEdit->setText(QStringLiteral("Row"));
    define.OKBitBtnClick();
    return define.result();
  });
  dialog.InsertExerciseButtonClick();
  EXPECT_EQ(caption, QStringLiteral("Insert New Exercise"));
  EXPECT_EQ(rowNames(*dialog.ExDefinedListView), (QStringList{"Row", "Leg Press", "Chest Press"}));
}

TEST_P(SettingsDialogTest, OpensOnTheExercisesPageWithTheSupervisorsPageHidden) {
  TDBSettingsForm dialog;
  EXPECT_EQ(dialog.PageControl->tabText(dialog.PageControl->currentIndex()),
            QStringLiteral("Defined Exercises"));
  EXPECT_EQ(dialog.property("helpContext").toInt(), 310);
  EXPECT_FALSE(dialog.PageControl->isTabVisible(3));
  // One entry for each page, by page index; a page added to the dialog needs its entry here, or
  // the loop reads past the end. The hidden page 3 is visited too and has its own expected value.
  const int helps[] = {290, 300, 310, 320, 330, 333, 335, 320};
  for (int page = 0; page < dialog.PageControl->count(); ++page) {
    dialog.PageControl->setCurrentIndex(page);
    EXPECT_EQ(dialog.property("helpContext").toInt(), helps[page]) << page;
  }
}

// ---- Valid hours ----

TEST(ValidHours, AChangeIsKeptOnlyWhileStartingIsBeforeEnding) {
  const struct {
    const char* name;
    bool start; // the starting spin changed, else the ending one
    int startValue;
    int endValue;
    int shown;
  } steps[] = {
      {"StartUpTo11", true, 11, 12, 11},      {"StartTo12Back", true, 12, 12, 11},
      {"EndDownTo11Back", false, 11, 11, 12}, {"EndUpTo20", false, 11, 20, 20},
      {"StartTo19", true, 19, 20, 19},        {"EndTo19Back", false, 19, 19, 20},
  };
  // The guard remembers the last good pair, here 8 and 12, and returns the value that the changed
  // spin box should show. Start 11 is before 12 and is kept; start 12 is not before 12, so 11
  // comes back; end 11 is not after 11, so 12 comes back. The steps share one guard, so each
  // relies on the pair left by those before it and they can't be reordered.
  ValidHoursGuard guard(8, 12);
  for (const auto& s : steps) {
    const int shown =
        s.start ? guard.StartChanged(s.startValue, s.endValue) : guard.EndChanged(s.startValue, s.endValue);
    EXPECT_EQ(shown, s.shown) << s.name;
  }
}

TEST_P(SettingsDialogTest, StartingCannotReachEnding) {
  Card_StartHour = 8;
  Card_EndHour = 12;
  TDBSettingsForm dialog;
  // Start 10 is accepted first, so the refused 12 goes back to 10 and not to the 8 that the dialog
  // opened with. Equal hours are refused from the other side too: end 10 returns to 12. Stepping
  // up then stops at 11, the last hour before 12.
  dialog.StartingCSpinEdit->setValue(10);
  dialog.StartingCSpinEdit->setValue(12);
  EXPECT_EQ(dialog.StartingCSpinEdit->value(), 10);
  dialog.EndingCSpinEdit->setValue(10);
  EXPECT_EQ(dialog.EndingCSpinEdit->value(), 12);
  dialog.StartingCSpinEdit->stepUp();
  EXPECT_EQ(dialog.StartingCSpinEdit->value(), 11);
  dialog.StartingCSpinEdit->stepUp();
  EXPECT_EQ(dialog.StartingCSpinEdit->value(), 11);
}

TEST_P(SettingsDialogTest, LastGoodHoursCarryOverToTheNextOpening) {
  Card_StartHour = 8;
  Card_EndHour = 12;
  {
    // The block ends the first dialog before the second is made, so whatever carries over is not
    // held by the dialog itself.
    TDBSettingsForm first;
    first.StartingCSpinEdit->setValue(10);
    first.EndingCSpinEdit->setValue(18);
    first.reject();
  }
  // Cancelled: the settings keep their hours, but the hours last found good are those of the run.
  EXPECT_EQ(Card_StartHour, 8);
  TDBSettingsForm second;
  EXPECT_EQ(second.StartingCSpinEdit->value(), 8);
  // The second dialog opens with 8 and 12 from the settings, so a start of 12 is refused. It falls
  // back to 10, the last good start of the first dialog, not to the 8 just shown. In the same way
  // the refused end of 7 gives 18, not 12.
  second.StartingCSpinEdit->setValue(12);
  EXPECT_EQ(second.StartingCSpinEdit->value(), 10);
  second.EndingCSpinEdit->setValue(7);
  EXPECT_EQ(second.EndingCSpinEdit->value(), 18);
}

// ---- The reader ----

TEST_P(SettingsDialogTest, TheReaderNameIsShownOrNoDeviceInRed) {
  {
    TDBSettingsForm dialog;
    EXPECT_EQ(dialog.ReaderNameEdit->text(), QStringLiteral("No Device /or Device not connected"));
    EXPECT_EQ(dialog.ReaderNameEdit->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_TRUE(dialog.ReaderNameEdit->isReadOnly());
  }
  {
    // The card thread shares this name, so it is written under the mutex. The block gives the
    // mutex back before the next dialog is made and reads the name.
    const MutexLock lock(CardMutex);
    CardReaderName = QStringLiteral("Virtual PCD 00 00");
  }
  TDBSettingsForm dialog;
  EXPECT_EQ(dialog.ReaderNameEdit->text(), QStringLiteral("Virtual PCD 00 00"));
  EXPECT_NE(dialog.ReaderNameEdit->palette().color(QPalette::Text), QColor(Qt::red));
}

TEST_P(SettingsDialogTest, InitializeRequestsANewConnection) {
  // Counted in the card control's callback and read by the test while it waits, hence atomic.
  std::atomic<int> initialisations{0};
  CardControlOptions options = uitest::FakeCardOptions();
  options.onOperationStart = [&](CardOperation operation) {
    if (operation == CardOperation::InitConnection) {
      ++initialisations;
    }
  };
  CardControl::Create(options);
  // Creating the control starts a first connection by itself. Waiting for it ensures that the
  // second count can only come from the button.
  ASSERT_TRUE(QTest::qWaitFor([&] { return initialisations.load() == 1; }, 5000));
  // Turned off so that the press has to turn it on again before it asks for the connection.
  RWDevice_Connect = false;
  TDBSettingsForm dialog;
  QTest::mouseClick(dialog.InitializeConnectionButton, Qt::LeftButton);
  EXPECT_TRUE(RWDevice_Connect);
  EXPECT_TRUE(QTest::qWaitFor([&] { return initialisations.load() == 2; }, 5000));
}

TEST_P(SettingsDialogTest, OneInitializeRetriesAReaderThatWasMissing) {
  auto pcsc = std::make_shared<platform::FakePcsc>();
  pcsc->setListResult(static_cast<LONG>(SCARD_E_NO_READERS_AVAILABLE));
  CardControlOptions options = uitest::FakeCardOptions();
  options.pcsc = pcsc;
  CardControl* control = CardControl::Create(options);
  // The control's thread gives up and suspends itself when there is no reader. Waiting for that
  // makes sure the later press has to wake it, and that it doesn't connect by a retry already
  // under way.
  ASSERT_TRUE(QTest::qWaitFor([&] { return control->IsThreadSuspended(); }, 5000));
  EXPECT_EQ(control->GetError(), CardError::NoDevicePresent);

  // The reader is plugged in; one press connects it.
  pcsc->setListResult(SCARD_S_SUCCESS, {"Virtual PCD 00 00"});
  // The reader is there but holds no card, which must be enough for the connection to succeed.
  pcsc->removeCard();
  TDBSettingsForm dialog;
  EXPECT_EQ(dialog.ReaderNameEdit->text(), LoadStr(10022));
  dialog.InitializeConnectionButtonClick();
  // The connection is made on the other thread, so the name is polled under its mutex for up to
  // five seconds. The error is waited for separately below, as it need not clear at the same
  // moment.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const MutexLock lock(CardMutex);
        return CardReaderName == QStringLiteral("Virtual PCD 00 00");
      },
      5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return control->GetError() == CardError::None; }, 5000));
  EXPECT_EQ(dialog.ReaderNameEdit->text(), LoadStr(10022)) << "read once, when the dialog was made";
}

// ---- The define dialog ----

TEST_P(SettingsDialogTest, DefineDialogOffersTheMachinesByIDWithTheirDefaultNames) {
  TDefineExerciseForm define;
  ASSERT_EQ(define.ModelComboBox->count(), static_cast<int>(MachineMap.size()));
  // Starts below zero so that a machine ID of 0 would pass. Each ID must be greater than the one
  // before, which rules out duplicates as well as a wrong order.
  int previous = -1;
  for (int i = 0; i < define.ModelComboBox->count(); ++i) {
    const int id = define.ModelComboBox->itemData(i).toInt();
    EXPECT_GT(id, previous);
    previous = id;
    const MachinesInGym::Machine& machine = MachineMap.at(id);
    EXPECT_EQ(define.ModelComboBox->itemText(i), machine.Model + " (" + machine.Name + ")");
  }
  EXPECT_EQ(define.ExerciseNameEdit->text(), MachineMap.begin()->second.Name.left(17));
  EXPECT_EQ(define.ExerciseNameEdit->maxLength(), 17);

  MachinesInGym::Machine longName;
  // The default name is cut to the 17 characters that the name field accepts: "Seated Shoulder "
  // is 16 of them, so only the P of "Press" still fits.
  longName.Name = QStringLiteral("Seated Shoulder Press Deluxe");
  EXPECT_EQ(DefaultExerciseName(longName), QStringLiteral("Seated Shoulder P"));

  const int last = define.ModelComboBox->count() - 1;
  define.ModelComboBox->setCurrentIndex(last);
  define.ModelComboBoxChange();
  EXPECT_EQ(define.ExerciseNameEdit->text(),
            MachineMap.at(define.ModelComboBox->itemData(last).toInt()).Name.left(17));
}

TEST_P(SettingsDialogTest, DefineDialogOKNeedsANameAndFillsTheRecord) {
  TDefineExerciseForm define;
  ExercD exercise;
  // The form keeps the pointer and fills the record when OK is accepted, so the record must live
  // until then.
  define.SetExercise(&exercise, false);
  define.show();
  define.ExerciseNameEdit->clear();
  // An empty name is refused silently: the dialog stays open and no box appears.
  QTest::mouseClick(define.OKBitBtn, Qt::LeftButton);
  EXPECT_TRUE(define.isVisible());
  EXPECT_TRUE(testsupport::messages().shown.empty());
  define.ExerciseNameEdit->setText(QStringLiteral("Press"));
  QTest::mouseClick(define.OKBitBtn, Qt::LeftButton);
  EXPECT_FALSE(define.isVisible());
  EXPECT_EQ(define.result(), QDialog::Accepted);
  EXPECT_EQ(exercise.Name, QStringLiteral("Press"));
  EXPECT_EQ(exercise.MachineID, define.SelectedMachineID());
}

TEST_P(SettingsDialogTest, DefineDialogWithoutMachinesCannotConfirm) {
  // Emptied before the form is made, because the form fills its machine list at that time.
  MachineMap.clear();
  TDefineExerciseForm define;
  EXPECT_EQ(define.ModelComboBox->count(), 0);
  EXPECT_FALSE(define.OKBitBtn->isEnabled());
  ExercD exercise;
  define.SetExercise(&exercise, false);
  define.ExerciseNameEdit->setText(QStringLiteral("Anything"));
  // The disabled button can't be clicked, so the handler is called directly: it must refuse by
  // itself, even with a name typed, and leave the record empty.
  define.OKBitBtnClick();
  EXPECT_NE(define.result(), QDialog::Accepted);
  EXPECT_TRUE(exercise.Name.isEmpty());
}

TEST_P(SettingsDialogTest, TheMachinePictureShowsWhileTheButtonIsHeld) {
  TDefineExerciseForm define;
  ExercD exercise;
  define.SetExercise(&exercise, true);
  define.ModelComboBox->setCurrentIndex(define.ModelComboBox->findData(1));
  define.ModelComboBoxChange();
  define.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&define));
  // Only the press is sent. The picture has to stay up until the release at the end of the test,
  // so all checks of it stand between the two.
  QTest::mousePress(define.ShowMachineButton, Qt::LeftButton);
  ASSERT_TRUE(define.MachinePictureWindow()->isVisible());
  // The picture's top left corner belongs two pixels past the button's right edge, level with its
  // top, in screen coordinates.
  const QPoint expected = define.ShowMachineButton->mapToGlobal(
      QPoint(define.ShowMachineButton->rect().right() + 2, define.ShowMachineButton->rect().top()));
  EXPECT_EQ(define.MachinePictureWindow()->pos(), expected);
  // The same picture window as the training editor's: framed, with the machine's name on it.
  auto* picture = qobject_cast<TMachPictForm*>(define.MachinePictureWindow());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->size(), QSize(199, 134));
  EXPECT_EQ(picture->NameLabel->text(), MachineMap[1].Name);
  // The picture and the dialog together, as the user sees them.
  QWidget both;
  // The picture is a window of its own, so the two are drawn side by side on one canvas. Its
  // height is that of the dialog or of the picture's lower end, whichever is greater, plus a small
  // margin.
  both.resize(
      define.width() + define.MachinePictureWindow()->width() + 10,
      std::max(define.height(), define.ShowMachineButton->y() + define.MachinePictureWindow()->height()) +
          10);
  QPixmap shot(both.size());
  shot.fill(Qt::white);
  define.render(&shot, QPoint(0, 0));
  define.MachinePictureWindow()->render(&shot, QPoint(define.width() + 2, define.ShowMachineButton->y()));
  shot.save(QDir(testsupport::ScreenshotFolder()).filePath(QStringLiteral("defineexercise_picture.png")));
  QTest::mouseRelease(define.ShowMachineButton, Qt::LeftButton);
  EXPECT_FALSE(define.MachinePictureWindow()->isVisible());
}

// ---- Pictures ----

TEST_P(SettingsDialogTest, ScreenshotsOfEveryPage) {
  defineTwoExercises();
  // Set in memory only, to give the company page something to show; TearDown restores the
  // defaults.
  Company_Name = QStringLiteral("Kuntokeskus Oy");
  Company_Address = QStringLiteral("Mannerheimintie 1, Helsinki");
  TDBSettingsForm dialog;
  const char* names[] = {"general", "personcard",      "exercises",       "supervisors",
                         "company", "trainingprogram", "trainingsession", "thedex"};
  for (int page = 0; page < dialog.PageControl->count(); ++page) {
    // The names are looked up by page index, so the hidden page keeps its entry although no
    // picture is taken of it.
    if (!dialog.PageControl->isTabVisible(page)) {
      continue;
    }
    dialog.PageControl->setCurrentIndex(page);
    editortest::SaveScreenshot(dialog, QStringLiteral("dbsettings_") + QString::fromLatin1(names[page]));
    // Nothing but the dialog's margin under its buttons, on every page.
    const int below =
        dialog.height() - dialog.OKBitBtn->mapTo(&dialog, QPoint(0, dialog.OKBitBtn->height())).y();
    EXPECT_LE(below, dialog.layout()->contentsMargins().bottom() + 1) << names[page];
    EXPECT_FALSE(testsupport::captionCut(*dialog.OKBitBtn));
  }
  // A dialog border: the frame does not resize.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  dialog.CancelBitBtnClick();
}

// Tests written with TEST_P run only once their fixture is instantiated. The two plain TEST cases,
// for the closing rule and the valid hours, don't depend on this line.
QELDB_INSTANTIATE_EDITOR_TEST(SettingsDialogTest);

} // namespace
