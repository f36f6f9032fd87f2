// The program settings in "plintor.ini": defaults, reading, writing that keeps what it does not own,
// the protected automatic-login password, tool bars; and the small helpers beside them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include "core/config/settings.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/protect.h"
#include "support/test_env.h"

namespace {

using platform::EncodeDate;

// Replaces the whole file, so nothing from an earlier round remains. The path is asked for at each
// call and therefore follows a change of the settings folder; that folder must already exist.
void writeFile(const QString& text) {
  QFile file(Settings::IniFileName());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

// Returns the raw text rather than parsed keys, which lets a test search the entire file. A file
// that cannot be opened gives an empty string.
QString readFile() {
  QFile file(Settings::IniFileName());
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The settings are global variables, so defaults are restored on both sides of a test, for the
// tests here and for others in the same process.
class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override { Settings::RestoreDefaults(); }
  void TearDown() override { Settings::RestoreDefaults(); }
};

// One key of the file: its text in the file, and what its variable must hold after reading.
struct KeyCase {
  const char* section;
  const char* key;
  const char* fileValue;
  // Both checks read the global when they are called, not when the table is built, so the same
  // table serves before and after a read.
  std::function<bool()> holds;
  std::function<bool()> holdsDefault;
};

// The rows of one section must stay together, because fileWithEveryKey starts a new header
// whenever the section changes. Each file value must differ from the default, or a key that is
// never read would pass unnoticed. Some rows carry a rule of their own: Update is 2 to show that
// any non-zero number is true, and SenderVerification is 0815 because it is text whose leading
// zero must survive.
const std::vector<KeyCase>& keyCases() {
  static const std::vector<KeyCase> cases = {
      {"Card", "StartHour", "6", [] { return Card_StartHour == 6; }, [] { return Card_StartHour == 0; }},
      {"Card", "EndHour", "22", [] { return Card_EndHour == 22; }, [] { return Card_EndHour == 24; }},
      {"Company", "Name", "Gym Oy", [] { return Company_Name == "Gym Oy"; },
       [] { return Company_Name.isEmpty(); }},
      {"Company", "Address", "Katu 1", [] { return Company_Address == "Katu 1"; },
       [] { return Company_Address.isEmpty(); }},
      {"Company", "Phone", "+358 1", [] { return Company_Phone == "+358 1"; },
       [] { return Company_Phone.isEmpty(); }},
      {"R/W Device", "ComPort", "COM3", [] { return RWDevice_ComPort == "COM3"; },
       [] { return RWDevice_ComPort == "COM1"; }},
      {"R/W Device", "Connect", "0", [] { return !RWDevice_Connect; }, [] { return RWDevice_Connect; }},
      {"Training Program", "Name", "Start", [] { return TrainingProgram_Name == "Start"; },
       [] { return TrainingProgram_Name == "Basic"; }},
      {"Training Program", "UseDefaultValues", "1", [] { return TrainingProgram_UseDefaultValues; },
       [] { return !TrainingProgram_UseDefaultValues; }},
      {"Training Program", "NumberOfSets", "3", [] { return TrainingProgram_NumberOfSets == 3; },
       [] { return TrainingProgram_NumberOfSets == 1; }},
      {"Training Program", "TimeBSets", "9", [] { return TrainingProgram_TimeBSets == 9; },
       [] { return TrainingProgram_TimeBSets == 6; }},
      {"Training Program", "Load", "15", [] { return TrainingProgram_Load == 15; },
       [] { return TrainingProgram_Load == 10; }},
      {"Training Program", "NOfReps", "12", [] { return TrainingProgram_NOfReps == 12; },
       [] { return TrainingProgram_NOfReps == 5; }},
      {"Training Program", "TargetHRPercent", "65", [] { return TrainingProgram_TargetHRPercent == 65; },
       [] { return TrainingProgram_TargetHRPercent == 70; }},
      {"Training Program", "Update", "2", [] { return TrainingProgram_Update; },
       [] { return !TrainingProgram_Update; }},
      {"Training Program", "UpdateIn", "45", [] { return TrainingProgram_UpdateIn == 45; },
       [] { return TrainingProgram_UpdateIn == 30; }},
      {"Training Program", "Comments", "Warm up first",
       [] { return TrainingProgram_Comments == "Warm up first"; },
       [] { return TrainingProgram_Comments.isEmpty(); }},
      {"Training Program", "ShowLastVisit", "1", [] { return TrainingProgram_ShowLastVisit; },
       [] { return !TrainingProgram_ShowLastVisit; }},
      {"Training Session", "PromptForComments", "0", [] { return !TrainingSession_PromptForComments; },
       [] { return TrainingSession_PromptForComments; }},
      {"Training Session", "AutomaticPrint", "1", [] { return TrainingSession_AutomaticPrint; },
       [] { return !TrainingSession_AutomaticPrint; }},
      {"Training Session", "VisitFormTimeOut", "15", [] { return TrainingSession_VisitFormTimeOut == 15; },
       [] { return TrainingSession_VisitFormTimeOut == 0; }},
      {"Login", "PromptAfterWriting", "0", [] { return !Login_PromptAfterWriting; },
       [] { return Login_PromptAfterWriting; }},
      {"Login", "AutoLoginUserName", "desk", [] { return AutoLoginUserName == "desk"; },
       [] { return AutoLoginUserName.isEmpty(); }},
      {"Person Visit Form", "CloseInactiveAfter", "40",
       [] { return PersonVisitForm_CloseInactiveAfter == 40; },
       [] { return PersonVisitForm_CloseInactiveAfter == 20; }},
      {"THEDEX", "Path", "/srv/thedex", [] { return THEDEX_Path == "/srv/thedex"; },
       [] { return THEDEX_Path.isEmpty(); }},
      {"THEDEX", "AutomaticExportOptions", "5", [] { return THEDEX_AutomaticExportOptions == 5; },
       [] { return THEDEX_AutomaticExportOptions == 0; }},
      {"THEDEX", "EManualExport", "1", [] { return THEDEX_EManualExport; },
       [] { return !THEDEX_EManualExport; }},
      {"THEDEX", "EImport", "1", [] { return THEDEX_EImport; }, [] { return !THEDEX_EImport; }},
      {"THEDEX", "ImportNewPersonGroup", "Imported", [] { return THEDEX_ImportNewPersonGroup == "Imported"; },
       [] { return THEDEX_ImportNewPersonGroup == "THEORG Import"; }},
      {"THEDEX", "SenderVerification", "0815", [] { return THEDEX_SenderVerification == "0815"; },
       [] { return THEDEX_SenderVerification == "7040"; }},
  };
  return cases;
}

// Builds the file text from the table, for example "[Card]", "StartHour=6", "EndHour=22", then
// "[Company]" and its keys.
QString fileWithEveryKey() {
  QString text;
  QString section;
  for (const KeyCase& c : keyCases()) {
    if (section != QLatin1String(c.section)) {
      section = QLatin1String(c.section);
      text += QStringLiteral("[%1]\n").arg(section);
    }
    text += QStringLiteral("%1=%2\n").arg(QLatin1String(c.key), QLatin1String(c.fileValue));
  }
  return text;
}

TEST_F(SettingsTest, WithoutAFileEveryValueIsItsDefault) {
  // Makes sure that the values below are defaults because there is no file, not because a file
  // happens to hold them.
  ASSERT_FALSE(QFile::exists(Settings::IniFileName()));
  Settings::Instance().ReadIni();
  for (const KeyCase& c : keyCases()) {
    EXPECT_TRUE(c.holdsDefault()) << c.section << "/" << c.key;
  }
  // The password and the weight unit are not in the table, so they are checked separately.
  EXPECT_TRUE(AutoLoginPassword.isEmpty());
  EXPECT_EQ(WeightUnitText, QStringLiteral("kg"));
}

TEST_F(SettingsTest, EveryKeyIsReadIntoItsVariable) {
  writeFile(fileWithEveryKey());
  Settings::Instance().ReadIni();
  for (const KeyCase& c : keyCases()) {
    EXPECT_TRUE(c.holds()) << c.section << "/" << c.key;
  }
}

// Text that is only partly a number is refused as a whole, so 4x gives 0 and not 4. An empty value
// gives the default 20 rather than zero. 70000 is a proper number but still falls back to 24, so
// the size counts as well as the spelling.
TEST_F(SettingsTest, MalformedNumbersGiveTheDefaults) {
  writeFile(
      QStringLiteral("[Card]\nStartHour=abc\nEndHour=70000\n[Training Session]\nPromptForComments=yes\n"
                     "[Person Visit Form]\nCloseInactiveAfter=\n[THEDEX]\nAutomaticExportOptions=4x\n"));
  Settings::Instance().ReadIni();
  EXPECT_EQ(Card_StartHour, 0);
  EXPECT_EQ(Card_EndHour, 24);
  EXPECT_TRUE(TrainingSession_PromptForComments);
  EXPECT_EQ(PersonVisitForm_CloseInactiveAfter, 20);
  EXPECT_EQ(THEDEX_AutomaticExportOptions, 0);
}

// The values are too short, too long, mixed with a letter, empty, and led by a space. None is cut
// or padded to four characters; each gives the whole default.
TEST_F(SettingsTest, ASenderVerificationCodeThatIsNotFourDigitsGivesTheDefault) {
  for (const char* value : {"123", "12345", "12a4", "", " 1234x"}) {
    writeFile(QStringLiteral("[THEDEX]\nSenderVerification=%1\n").arg(QLatin1String(value)));
    Settings::Instance().ReadIni();
    EXPECT_EQ(THEDEX_SenderVerification, QStringLiteral("7040")) << value;
  }
}

// A user who cannot write the program folder reads the installation's file there, under a file of
// their own whose keys stand first; what they save goes only into their own.
TEST_F(SettingsTest, AUserWhoCannotWriteTheProgramFolderReadsTheInstallationsFileUnderTheirOwn) {
  const QString installed = platform::Paths::installedSettingsFile(testsupport::folders().programDir);
  {
    // writeFile cannot be used here, since it writes to the file that Settings currently names,
    // and this text must go to the installation's file.
    QFile file(installed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Company]\nName=Installed Gym\nPhone=0711\n[Card]\nEndHour=22\n");
  }
  // Both sides are compared in canonical form, because the same folder may be reached through a
  // symbolic link or a differently written path.
  const QString programFolder = QFileInfo(testsupport::folders().programDir).canonicalFilePath();
  // Replacing the check makes the program folder count as not writable without changing its
  // permissions, which would not hold back a test run by an administrator.
  platform::Paths::setWritableFolderCheck(
      [&](const QString& folder) { return QFileInfo(folder).canonicalFilePath() != programFolder; });
  // The name moves to the user's configuration folder only once the check above is in place.
  // Everything below, writeFile included, depends on this.
  ASSERT_EQ(Settings::IniFileName(), platform::Paths::configHome() + "/qeldb/plintor.ini");
  // Opening a file for writing does not create its folder, so this has to come before writeFile.
  ASSERT_TRUE(QDir().mkpath(platform::Paths::configHome() + "/qeldb"));
  writeFile(QStringLiteral("[Company]\nName=My Desk\n"));
  Settings::Instance().ReadIni();
  // The user's file wins key by key, not as a whole: the name comes from it, while the phone in
  // the same section and the hour in another come from the installation's file.
  EXPECT_EQ(Company_Name, QStringLiteral("My Desk"));
  EXPECT_EQ(Company_Phone, QStringLiteral("0711"));
  EXPECT_EQ(Card_EndHour, 22);
  // Changes a value that so far exists only in the installation's file, to see which of the two
  // files the save goes to.
  Company_Phone = QStringLiteral("0800");
  ASSERT_TRUE(Settings::Instance().WriteIni());
  const platform::IniFile own(Settings::IniFileName());
  EXPECT_EQ(own.readString("Company", "Phone", QString()), QStringLiteral("0800"));
  // The old phone and name show that saving left the shared file as it was.
  const platform::IniFile installation(installed);
  EXPECT_EQ(installation.readString("Company", "Phone", QString()), QStringLiteral("0711"));
  EXPECT_EQ(installation.readString("Company", "Name", QString()), QStringLiteral("Installed Gym"));
}

TEST_F(SettingsTest, FirstSaveCreatesTheFileWithEveryKeyButTheUnwrittenOnes) {
  Settings::Instance().ReadIni();
  ASSERT_TRUE(Settings::Instance().WriteIni());
  const platform::IniFile ini(Settings::IniFileName());
  for (const KeyCase& c : keyCases()) {
    // Three keys of the table are read but not written by the program. The key name alone
    // identifies them, since none of the three appears in a second section.
    const bool unwritten = QLatin1String(c.key) == QLatin1String("VisitFormTimeOut") ||
                           QLatin1String(c.key) == QLatin1String("AutoLoginUserName") ||
                           QLatin1String(c.key) == QLatin1String("SenderVerification");
    // Comparing for equality tests both directions: an ordinary key must be there, and an
    // unwritten one must not.
    EXPECT_EQ(ini.valueExists(QLatin1String(c.section), QLatin1String(c.key)), !unwritten)
        << c.section << "/" << c.key;
  }
  // The password is no row of the table and is not created by a save either.
  EXPECT_FALSE(ini.valueExists(QStringLiteral("Login"), QStringLiteral("AutoLoginPassword")));
  EXPECT_EQ(ini.readString(QStringLiteral("R/W Device"), QStringLiteral("Connect"), QString()),
            QStringLiteral("1"));
}

TEST_F(SettingsTest, SaveWritesTheVariablesAndKeepsWhatItDoesNotOwn) {
  // Kept in a variable so that the file can later be compared with exactly this text.
  const QString protectedPassword = platform::protectText(QStringLiteral("s3cret"));
  QString text = fileWithEveryKey();
  // Puts a foreign key inside a section the program owns; the sections appended below are foreign
  // as a whole. A save has to preserve both kinds.
  text.replace(QStringLiteral("[Card]\n"), QStringLiteral("[Card]\nNotOurs=kept\n"));
  text.replace(QStringLiteral("[Login]\n"),
               QStringLiteral("[Login]\nAutoLoginPassword=%1\n").arg(protectedPassword));
  text += QStringLiteral("[TB_Group_ToolBar]\nVisible=1\nLeft=40\nTop=2\n[Another Program]\nKey=value\n");
  writeFile(text);
  Settings::Instance().ReadIni();
  Company_Name = QStringLiteral("Changed Gym");
  RWDevice_Connect = true;
  // Differs from the 15 in the file, so a save that wrote this variable would show.
  TrainingSession_VisitFormTimeOut = 99; // never written
  ASSERT_TRUE(Settings::Instance().WriteIni());

  const platform::IniFile ini(Settings::IniFileName());
  EXPECT_EQ(ini.readString("Company", "Name", QString()), QStringLiteral("Changed Gym"));
  EXPECT_EQ(ini.readString("R/W Device", "Connect", QString()), QStringLiteral("1"));
  EXPECT_EQ(ini.readString("R/W Device", "ComPort", QString()), QStringLiteral("COM3"));
  EXPECT_EQ(ini.readString("Training Session", "VisitFormTimeOut", QString()), QStringLiteral("15"));
  EXPECT_EQ(ini.readString("Login", "AutoLoginUserName", QString()), QStringLiteral("desk"));
  // The protected text must be the same character for character, which means that saving leaves
  // the line alone instead of protecting the password again.
  EXPECT_EQ(ini.readString("Login", "AutoLoginPassword", QString()), protectedPassword);
  EXPECT_EQ(ini.readString("Card", "NotOurs", QString()), QStringLiteral("kept"));
  EXPECT_EQ(ini.readString("TB_Group_ToolBar", "Left", QString()), QStringLiteral("40"));
  EXPECT_EQ(ini.readString("Another Program", "Key", QString()), QStringLiteral("value"));
  // Searches the raw text, so the clear password would be found under any key or section.
  EXPECT_FALSE(readFile().contains(QStringLiteral("s3cret")));

  // Empties the variables of what the first read and the changes put there; the values below can
  // then only come from the saved file.
  Settings::RestoreDefaults();
  Settings::Instance().ReadIni();
  EXPECT_EQ(Company_Name, QStringLiteral("Changed Gym"));
  EXPECT_EQ(TrainingProgram_Name, QStringLiteral("Start"));
  EXPECT_EQ(AutoLoginPassword, QStringLiteral("s3cret"));
}

struct PasswordCase {
  const char* name;
  // A function rather than a string, so the text is produced when the case runs.
  std::function<QString()> stored; // the file's text of AutoLoginPassword
  QString expected;
};

// The prefix decides how a value is treated. Without it the text is taken as the password itself,
// so "legacy" stays "legacy". With it the rest must unprotect, and if that fails the password is
// empty; the damaged text is not used as a password.
TEST_F(SettingsTest, AutoLoginPasswordIsUnprotectedAndAnEarlierClearValueAccepted) {
  const PasswordCase cases[] = {
      {"protected", [] { return platform::protectText(QStringLiteral("pa55")); }, QStringLiteral("pa55")},
      {"clear_from_earlier_version", [] { return QStringLiteral("legacy"); }, QStringLiteral("legacy")},
      {"damaged_protected_value", [] { return QStringLiteral("$qelprot1$AAAAAAAA"); }, QString()},
      {"empty", [] { return QString(); }, QString()},
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(QStringLiteral("[Login]\nAutoLoginUserName=desk\nAutoLoginPassword=%1\n").arg(c.stored()));
    // Every case has to replace this value, including the two whose result is empty.
    AutoLoginPassword = QStringLiteral("stale");
    Settings::Instance().ReadIni();
    EXPECT_EQ(AutoLoginPassword, c.expected);
  }
}

// Both calls work on the file directly, without ReadIni or WriteIni. A visible bar keeps its
// position, 12 and 3. A hidden one loses it: the bar at 300 and 30 is stored as 0 and 0.
TEST_F(SettingsTest, ToolBarsHiddenAtExitAreStoredAtTheOrigin) {
  ToolBarPlacement bars[] = {{QStringLiteral("TB_FileDB_ToolBar"), true, 12, 3},
                             {QStringLiteral("TB_Visits_ToolBar"), false, 300, 30}};
  Settings::Instance().SaveToolBars(bars, 2);
  const platform::IniFile ini(Settings::IniFileName());
  EXPECT_EQ(ini.readString("TB_FileDB_ToolBar", "Visible", QString()), QStringLiteral("1"));
  EXPECT_EQ(ini.readString("TB_FileDB_ToolBar", "Left", QString()), QStringLiteral("12"));
  EXPECT_EQ(ini.readString("TB_Visits_ToolBar", "Visible", QString()), QStringLiteral("0"));
  EXPECT_EQ(ini.readString("TB_Visits_ToolBar", "Left", QString()), QStringLiteral("0"));
  EXPECT_EQ(ini.readString("TB_Visits_ToolBar", "Top", QString()), QStringLiteral("0"));

  // The last two bars start visible at 5 and 5, so a load that skipped a value would leave a
  // trace. The third has no section in the file and must still be changed, to hidden at the
  // origin.
  ToolBarPlacement loaded[] = {{QStringLiteral("TB_FileDB_ToolBar")},
                               {QStringLiteral("TB_Visits_ToolBar"), true, 5, 5},
                               {QStringLiteral("TB_Person_ToolBar"), true, 5, 5}};
  Settings::Instance().LoadToolBars(loaded, 3);
  EXPECT_TRUE(loaded[0].Visible);
  EXPECT_EQ(loaded[0].Left, 12);
  EXPECT_EQ(loaded[0].Top, 3);
  EXPECT_FALSE(loaded[1].Visible);
  EXPECT_EQ(loaded[1].Left, 0);
  EXPECT_FALSE(loaded[2].Visible); // no section: the defaults
  EXPECT_EQ(loaded[2].Top, 0);
}

struct YearsCase {
  const char* name;
  QDate earlier;
  QDate later;
  int years;
};

void PrintTo(const YearsCase& c, std::ostream* os) { *os << c.name; }

// Needs no settings fixture, because the function works only on its two arguments.
class YearsBetweenTest : public ::testing::TestWithParam<YearsCase> {};

TEST_P(YearsBetweenTest, CountsWholeYears) {
  const YearsCase& c = GetParam();
  EXPECT_EQ(YearsBetween(platform::toTDateTime(c.earlier), platform::toTDateTime(c.later)), c.years);
}

// The result is the difference of the calendar years, less one if the birthday has not yet come in
// the later year. From 31 December 1990 to 30 December 2025 that is 35 less 1, so 34. Someone born
// on 29 February completes a year on 1 March when the year has no such day: 28 February 2001 gives
// 0 and 1 March gives 1. In the leap year 2004 the 28th still gives 3 and the 29th gives 4.
INSTANTIATE_TEST_SUITE_P(
    Dates, YearsBetweenTest,
    ::testing::Values(YearsCase{"day_before_birthday", QDate(2000, 3, 15), QDate(2010, 3, 14), 9},
                      YearsCase{"on_birthday", QDate(2000, 3, 15), QDate(2010, 3, 15), 10},
                      YearsCase{"leap_day_before_28_feb", QDate(2000, 2, 29), QDate(2001, 2, 28), 0},
                      YearsCase{"leap_day_on_1_march", QDate(2000, 2, 29), QDate(2001, 3, 1), 1},
                      YearsCase{"leap_day_to_leap_day", QDate(2000, 2, 29), QDate(2004, 2, 29), 4},
                      YearsCase{"leap_day_to_28_feb_of_leap_year", QDate(2000, 2, 29), QDate(2004, 2, 28), 3},
                      YearsCase{"same_day", QDate(2020, 6, 1), QDate(2020, 6, 1), 0},
                      YearsCase{"new_years_eve", QDate(1990, 12, 31), QDate(2025, 12, 30), 34}),
    [](const ::testing::TestParamInfo<YearsCase>& info) { return std::string(info.param.name); });

// The second moment is 22 hours short of thirty full years, but only the dates are compared, so
// the birthday counts from its first hour.
TEST(YearsBetweenTime, TimeOfDayDoesNotCount) {
  const platform::TDateTime birth = EncodeDate(1990, 5, 20) + platform::EncodeTime(23, 0, 0);
  const platform::TDateTime morning = EncodeDate(2020, 5, 20) + platform::EncodeTime(1, 0, 0);
  EXPECT_EQ(YearsBetween(birth, morning), 30);
}

TEST(VersionInfo, FileVersionIsTheProjectVersion) {
  // Built from the project's version macros, so the test needs no change when the version does.
  const QString expected =
      QStringLiteral("%1.%2.%3").arg(QELDB_VERSION_MAJOR).arg(QELDB_VERSION_MINOR).arg(QELDB_VERSION_PATCH);
  EXPECT_EQ(GetVersionInfoValue(QStringLiteral("FileVersion")), expected);
  // An unknown name gives an empty string and not an error.
  EXPECT_EQ(GetVersionInfoValue(QStringLiteral("NoSuchValue")), QString());
  // ReadIni also fills the global FileVersion, which must agree with the value asked for directly.
  Settings::Instance().ReadIni();
  EXPECT_EQ(FileVersion, expected);
}

} // namespace
