/*
 * Keeps the program's settings in global variables and moves them to and from the ini files, and
 * the gym's machines and exercises through a registered store. The table in iniKeys ties each
 * section and key to its variable and default; setting defaults, reading and writing all walk it.
 * Reading takes a key from the user's own file first and from the installation's file second,
 * while writing goes to the own file alone. A store has to be registered with SetMachinesStore
 * before Load or Save, or their database half does nothing but empty the lists on loading.
 */
#include "core/config/settings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>
#include <variant>

#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/protect.h"

// These variables are defined above kDefaultsInPlace on purpose of order: static objects of one
// source file are constructed in the order of their definitions, and RestoreDefaults assigns to
// the strings among them.
qint16 Card_StartHour;
qint16 Card_EndHour;
QString Company_Name;
QString Company_Address;
QString Company_Phone;
QString RWDevice_ComPort;
bool RWDevice_Connect;
QString TrainingProgram_Name;
bool TrainingProgram_UseDefaultValues;
int TrainingProgram_NumberOfSets;
int TrainingProgram_TimeBSets;
int TrainingProgram_Load;
int TrainingProgram_NOfReps;
int TrainingProgram_TargetHRPercent;
bool TrainingProgram_Update;
int TrainingProgram_UpdateIn;
QString TrainingProgram_Comments;
bool TrainingProgram_ShowLastVisit;
bool TrainingSession_PromptForComments;
bool TrainingSession_AutomaticPrint;
int TrainingSession_VisitFormTimeOut;
bool Login_PromptAfterWriting;
QString AutoLoginUserName;
QString AutoLoginPassword;
int PersonVisitForm_CloseInactiveAfter;
QString THEDEX_Path;
int THEDEX_AutomaticExportOptions;
bool THEDEX_EManualExport;
bool THEDEX_EImport;
QString THEDEX_ImportNewPersonGroup;
QString THEDEX_SenderVerification;
// ReadIni falls back to this text for a malformed code. The SenderVerification row of iniKeys
// repeats the digits as the default for a missing key, so the two have to change together.
const QString THEDEX_DefaultSenderVerification = QStringLiteral("7040");

QString FileVersion;
const QString WeightUnitText = QStringLiteral("kg");

namespace {

const QString kLoginSection = QStringLiteral("Login");

// No marks a key that is read from the file but passed over by WriteIni.
enum class Written { Yes, No };

// One key of "plintor.ini": where it lies, the variable that holds it and its default.
struct IniKey {
  const char* section;
  const char* key;
  // The default must be of the type that belongs to this pointer: qint16 with qint16*, int with
  // int*, bool with bool*, const char* with QString*. A mixed pair still compiles but ends in
  // Q_UNREACHABLE, which is why the Card rows spell out qint16(0) and qint16(24).
  std::variant<qint16*, int*, bool*, QString*> variable;
  std::variant<qint16, int, bool, const char*> defaultValue;
  Written written = Written::Yes;
};

// In the order the file is written.
const std::vector<IniKey>& iniKeys() {
  // Built on the first call, because kDefaultsInPlace already walks the table while static objects
  // are being initialised.
  static const std::vector<IniKey> keys = {
      {"Card", "StartHour", &Card_StartHour, qint16(0)},
      {"Card", "EndHour", &Card_EndHour, qint16(24)},
      {"Company", "Name", &Company_Name, ""},
      {"Company", "Address", &Company_Address, ""},
      {"Company", "Phone", &Company_Phone, ""},
      {"R/W Device", "ComPort", &RWDevice_ComPort, "COM1"},
      {"R/W Device", "Connect", &RWDevice_Connect, true},
      {"Training Program", "Name", &TrainingProgram_Name, "Basic"},
      {"Training Program", "UseDefaultValues", &TrainingProgram_UseDefaultValues, false},
      {"Training Program", "NumberOfSets", &TrainingProgram_NumberOfSets, 1},
      {"Training Program", "TimeBSets", &TrainingProgram_TimeBSets, 6},
      {"Training Program", "Load", &TrainingProgram_Load, 10},
      {"Training Program", "NOfReps", &TrainingProgram_NOfReps, 5},
      {"Training Program", "TargetHRPercent", &TrainingProgram_TargetHRPercent, 70},
      {"Training Program", "Update", &TrainingProgram_Update, false},
      {"Training Program", "UpdateIn", &TrainingProgram_UpdateIn, 30},
      {"Training Program", "Comments", &TrainingProgram_Comments, ""},
      {"Training Program", "ShowLastVisit", &TrainingProgram_ShowLastVisit, false},
      {"Training Session", "PromptForComments", &TrainingSession_PromptForComments, true},
      {"Training Session", "AutomaticPrint", &TrainingSession_AutomaticPrint, false},
      {"Training Session", "VisitFormTimeOut", &TrainingSession_VisitFormTimeOut, 0, Written::No},
      {"Login", "PromptAfterWriting", &Login_PromptAfterWriting, true},
      {"Person Visit Form", "CloseInactiveAfter", &PersonVisitForm_CloseInactiveAfter, 20},
      {"THEDEX", "Path", &THEDEX_Path, ""},
      {"THEDEX", "AutomaticExportOptions", &THEDEX_AutomaticExportOptions, 0},
      {"THEDEX", "EManualExport", &THEDEX_EManualExport, false},
      {"THEDEX", "EImport", &THEDEX_EImport, false},
      {"THEDEX", "ImportNewPersonGroup", &THEDEX_ImportNewPersonGroup, "THEORG Import"},
      {"THEDEX", "SenderVerification", &THEDEX_SenderVerification, "7040", Written::No},
  };
  return keys;
}

// Joins several lambdas into one visitor for std::visit, with overload resolution picking the
// lambda by the types held.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };

// Visits variable and default together, so the pair of types chooses the lambda. The generic last
// one is there because std::visit has to compile for all 4 x 4 = 16 combinations; it is the better
// match for a mixed pair, while a proper pair prefers its exact lambda. For "Load" the pair is
// int* and 10, and TrainingProgram_Load becomes 10.
void setDefault(const IniKey& entry) {
  std::visit(Overloaded{[](qint16* v, qint16 d) { *v = d; }, [](int* v, int d) { *v = d; },
                        [](bool* v, bool d) { *v = d; },
                        [](QString* v, const char* d) { *v = QString::fromUtf8(d); },
                        [](auto*, auto) { Q_UNREACHABLE(); }},
             entry.variable, entry.defaultValue);
}

// What the program reads: its own "plintor.ini" and, where that lacks a key, the installation's
// file of the program folder (the same file when the user may write that folder).
class SettingsReader {
public:
  SettingsReader() : own_(Settings::IniFileName()) {
    const QString installed = platform::Paths::installedSettingsFile(platform::Paths::installDir());
    // Compared as absolute paths, so a relative and an absolute spelling of one path count as the
    // same file. When they are the same, installed_ stays empty and each key is read from own_.
    if (QFileInfo(installed).absoluteFilePath() != QFileInfo(own_.fileName()).absoluteFilePath()) {
      installed_.emplace(installed);
    }
  }
  QString readString(const QString& section, const QString& key, const QString& defaultValue) const {
    return from(section, key).readString(section, key, defaultValue);
  }
  int readInteger(const QString& section, const QString& key, int defaultValue) const {
    return from(section, key).readInteger(section, key, defaultValue);
  }
  bool readBool(const QString& section, const QString& key, bool defaultValue) const {
    return from(section, key).readBool(section, key, defaultValue);
  }

private:
  // Decides for each key, not for the whole file. If the own file holds StartHour but not EndHour,
  // StartHour comes from there and EndHour from the installation's file. A key present in the own
  // file is not looked up in the other one, whatever its value; a key in neither file ends with
  // the reader's default.
  const platform::IniFile& from(const QString& section, const QString& key) const {
    return installed_ && !own_.valueExists(section, key) ? *installed_ : own_;
  }
  platform::IniFile own_;
  std::optional<platform::IniFile> installed_;
};

// The user's own file, for writing; its folder (the user's configuration folder, when the user
// cannot write the program folder) is made on the first save.
platform::IniFile ownFileForWriting() {
  const QString fileName = Settings::IniFileName();
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  // With SaveMode::OnUpdate the writers set all their values first and then finish with
  // updateFile().
  return platform::IniFile(fileName, platform::IniEncoding::Utf8, platform::IniFile::SaveMode::OnUpdate);
}

void readKey(const SettingsReader& ini, const IniKey& entry) {
  const QString section = QString::fromUtf8(entry.section);
  const QString key = QString::fromUtf8(entry.key);
  std::visit(
      Overloaded{[&](qint16* v, qint16 d) {
                   // A value beyond 16 bits is no valid value either.
                   const int value = ini.readInteger(section, key, d);
                   // For example, StartHour=40000 lies above 32767 and gives the default 0, where
                   // a plain cast would store 40000 - 65536 = -25536.
                   const bool fits = value >= std::numeric_limits<qint16>::min() &&
                                     value <= std::numeric_limits<qint16>::max();
                   *v = fits ? static_cast<qint16>(value) : d;
                 },
                 [&](int* v, int d) { *v = ini.readInteger(section, key, d); },
                 [&](bool* v, bool d) { *v = ini.readBool(section, key, d); },
                 [&](QString* v, const char* d) { *v = ini.readString(section, key, QString::fromUtf8(d)); },
                 [](auto*, auto) { Q_UNREACHABLE(); }},
      entry.variable, entry.defaultValue);
}

// Visits the variable alone: the default plays no part, so a value equal to its default is written
// like the others.
void writeKey(platform::IniFile& ini, const IniKey& entry) {
  const QString section = QString::fromUtf8(entry.section);
  const QString key = QString::fromUtf8(entry.key);
  std::visit(Overloaded{[&](qint16* v) { ini.writeInteger(section, key, *v); },
                        [&](int* v) { ini.writeInteger(section, key, *v); },
                        [&](bool* v) { ini.writeBool(section, key, *v); },
                        [&](QString* v) { ini.writeString(section, key, *v); }},
             entry.variable);
}

// The stored form is protected for this machine; an earlier version's clear
// value is taken as it stands.
QString readProtectedPassword(const SettingsReader& ini) {
  return platform::unprotectText(
      ini.readString(kLoginSection, QStringLiteral("AutoLoginPassword"), QString()));
}

// Not owned: nothing here deletes the store, so whoever registers it must set this back to nullptr
// before the store is destroyed.
MachinesInGym::Store* machinesStore = nullptr;

// The variables hold their defaults from process start, before any file is read.
[[maybe_unused]] const bool kDefaultsInPlace = (Settings::RestoreDefaults(), true);

} // namespace

// The range test admits ASCII digits only, where QChar::isDigit would also accept digits of other
// scripts. "0042" passes; "42" and "70A0" do not. The length test also turns away the empty text,
// for which all_of alone would be true.
bool IsSenderVerificationCode(const QString& code) {
  return code.size() == 4 && std::all_of(code.begin(), code.end(), [](QChar ch) {
           return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
         });
}

// Constructed on the first call. The object holds no data of its own: the settings live in the
// globals, so its methods work on shared state.
Settings& Settings::Instance() {
  static Settings settings;
  return settings;
}

QString Settings::IniFileName() { return platform::Paths::ownSettingsFile(); }

// The result of LoadFromDB is not passed on: without a store the file settings are still loaded,
// the machines and exercises are empty, and the result is true.
bool Settings::Load() {
  ReadIni();
  LoadFromDB();
  return true;
}

// An exception from WriteIni leaves before SaveToDB, so the stored exercises are then untouched.
bool Settings::Save() {
  WriteIni();
  SaveToDB();
  return true;
}

void Settings::ReadIni() {
  const SettingsReader ini;
  for (const IniKey& entry : iniKeys()) {
    readKey(ini, entry);
  }
  // The table's default covers a missing key only; a code that is present but malformed is
  // replaced here, after the loop has read it.
  if (!IsSenderVerificationCode(THEDEX_SenderVerification)) {
    THEDEX_SenderVerification = THEDEX_DefaultSenderVerification;
  }
  // The login keys are kept out of iniKeys because the password must be unprotected on reading,
  // and because WriteIni, which walks that table, would otherwise put the clear password into the
  // file.
  AutoLoginUserName = ini.readString(kLoginSection, QStringLiteral("AutoLoginUserName"), QString());
  AutoLoginPassword = readProtectedPassword(ini);
  FileVersion = GetVersionInfoValue(QStringLiteral("FileVersion"));
}

bool Settings::WriteIni() {
  platform::IniFile ini = ownFileForWriting();
  for (const IniKey& entry : iniKeys()) {
    if (entry.written == Written::Yes) {
      writeKey(ini, entry);
    }
  }
  ini.updateFile();
  return true;
}

bool Settings::LoadFromDB() {
  // Emptied before the store is tested, so without a store the lists are empty and do not keep
  // machines from an earlier load.
  MachineMap.clear();
  DefinedExercises.clear();
  if (machinesStore == nullptr) {
    return false;
  }
  // Machines come first, since LoadDefinedExercises leaves out exercises whose machine is not in
  // MachineMap. A false result only says that the gym has no machine, so loading goes on.
  machinesStore->LoadMachines(MachineMap);
  return machinesStore->LoadDefinedExercises(DefinedExercises);
}

// Only the exercises go back to the database; MachineMap is read from it but not saved here.
bool Settings::SaveToDB() {
  if (machinesStore == nullptr) {
    return false;
  }
  machinesStore->SaveDefinedExercises(DefinedExercises);
  return true;
}

void Settings::SetMachinesStore(MachinesInGym::Store* store) { machinesStore = store; }

MachinesInGym::Store* Settings::MachinesStore() { return machinesStore; }

// The caller fills in each bar's Name beforehand, as it serves as the section to read. A bar
// without stored keys comes out hidden at 0, 0.
void Settings::LoadToolBars(ToolBarPlacement* bars, int count) {
  const SettingsReader ini;
  for (int i = 0; i < count; ++i) {
    ToolBarPlacement& bar = bars[i];
    bar.Visible = ini.readBool(bar.Name, QStringLiteral("Visible"), false);
    bar.Left = ini.readInteger(bar.Name, QStringLiteral("Left"), 0);
    bar.Top = ini.readInteger(bar.Name, QStringLiteral("Top"), 0);
  }
}

void Settings::SaveToolBars(ToolBarPlacement* bars, int count) {
  platform::IniFile ini = ownFileForWriting();
  for (int i = 0; i < count; ++i) {
    ToolBarPlacement& bar = bars[i];
    ini.writeBool(bar.Name, QStringLiteral("Visible"), bar.Visible);
    // A hidden bar loses its position in the caller's array as well as in the file: one hidden at
    // Left 120, Top 40 is stored as 0, 0 and starts from there when it is shown again.
    if (!bar.Visible) {
      bar.Left = 0;
      bar.Top = 0;
    }
    ini.writeInteger(bar.Name, QStringLiteral("Left"), bar.Left);
    ini.writeInteger(bar.Name, QStringLiteral("Top"), bar.Top);
  }
  ini.updateFile();
}

void Settings::RestoreDefaults() {
  for (const IniKey& entry : iniKeys()) {
    setDefault(entry);
  }
  // The login texts and the two lists have no row in iniKeys, so the loop above does not reach
  // them. FileVersion is left alone because it describes the program and is not a setting.
  AutoLoginUserName.clear();
  AutoLoginPassword.clear();
  MachineMap.clear();
  DefinedExercises.clear();
}

// Without a store the result is false, and picture and description stay as the caller passed them.
bool GetMachinePicture(int machineId, QImage& picture, QString& description) {
  MachinesInGym::Store* const store = Settings::MachinesStore();
  return store != nullptr && store->LoadMachinePicture(machineId, picture, description);
}

// Both values are reduced to calendar dates first, so the time of day has no influence on the
// count.
int YearsBetween(platform::TDateTime earlier, platform::TDateTime later) {
  return platform::WholeYearsBetween(platform::toQDate(earlier), platform::toQDate(later));
}

// Both keys give the same text, fixed at build time; QELDB_VERSION_TEXT has to be a string literal
// for QStringLiteral to accept it.
QString GetVersionInfoValue(const QString& key) {
  if (key == QLatin1String("FileVersion") || key == QLatin1String("ProductVersion")) {
    return QStringLiteral(QELDB_VERSION_TEXT);
  }
  return {};
}
