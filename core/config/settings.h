#pragma once

#include <QImage>
#include <QString>

#include <map>
#include <vector>

#include "core/config/machinesingym.h"
#include "platform/datetime.h"

// The program settings: the keys of "plintor.ini" (in the program folder),
// each held in a process-wide variable named <section>_<key>, and the gym's
// machines and defined exercises from the database. The settings dialog and
// the loader write the variables; everybody else reads them.

// [Card]
extern qint16 Card_StartHour;
extern qint16 Card_EndHour;
// [Company]
extern QString Company_Name;
extern QString Company_Address;
extern QString Company_Phone;
// [R/W Device]
extern QString RWDevice_ComPort;
extern bool RWDevice_Connect;
// [Training Program]
extern QString TrainingProgram_Name;
extern bool TrainingProgram_UseDefaultValues;
extern int TrainingProgram_NumberOfSets;
extern int TrainingProgram_TimeBSets;
extern int TrainingProgram_Load;
extern int TrainingProgram_NOfReps;
extern int TrainingProgram_TargetHRPercent;
extern bool TrainingProgram_Update;
extern int TrainingProgram_UpdateIn;
extern QString TrainingProgram_Comments;
extern bool TrainingProgram_ShowLastVisit;
// [Training Session]
extern bool TrainingSession_PromptForComments;
extern bool TrainingSession_AutomaticPrint;
extern int TrainingSession_VisitFormTimeOut;
// [Login]
extern bool Login_PromptAfterWriting;
extern QString AutoLoginUserName;
// The automatic-login password in clear, unprotected when read; never written,
// shown or logged.
extern QString AutoLoginPassword;
// [Person Visit Form]
extern int PersonVisitForm_CloseInactiveAfter;
// [THEDEX]
extern QString THEDEX_Path;
extern int THEDEX_AutomaticExportOptions;
extern bool THEDEX_EManualExport;
extern bool THEDEX_EImport;
extern QString THEDEX_ImportNewPersonGroup;
// The code THEORG expects from this system as sender of a message: 4 decimal digits. An installation
// may set another in the file; the program never writes it, and a value that is not 4 digits gives
// the default.
extern QString THEDEX_SenderVerification;
extern const QString THEDEX_DefaultSenderVerification;

// Whether `code` can be a sender verification code: exactly 4 decimal digits.
bool IsSenderVerificationCode(const QString& code);

// The program's version, read at load.
extern QString FileVersion;
// The weight unit of loads ("kg").
extern const QString WeightUnitText;

// Where and how a tool bar lies: one section of "plintor.ini" per tool bar,
// named after it, with "Visible", "Left" and "Top".
struct ToolBarPlacement {
  QString Name;
  bool Visible = false;
  int Left = 0;
  int Top = 0;
};

class Settings {
public:
  static Settings& Instance();

  // The "plintor.ini" this user writes (platform::Paths::ownSettingsFile); what it lacks is read
  // from the installation's file in the program folder.
  static QString IniFileName();

  // ReadIni, then LoadFromDB.
  bool Load();
  // WriteIni, then SaveToDB.
  bool Save();
  // Every key into its variable (a missing or malformed value gives the
  // default), then FileVersion.
  void ReadIni();
  // Every key but "VisitFormTimeOut" and the automatic-login keys, which stay
  // in the file as they are. Throws platform::IniFileError when the file
  // cannot be written.
  bool WriteIni();
  // The machines present, then the defined exercises whose machine is present.
  bool LoadFromDB();
  // Replaces the stored defined exercises by DefinedExercises.
  bool SaveToDB();

  void LoadToolBars(ToolBarPlacement* bars, int count);
  void SaveToolBars(ToolBarPlacement* bars, int count);

  // Puts every INI variable back to its default and empties the machines and
  // defined exercises (the state before the first load of a fresh installation).
  static void RestoreDefaults();

  // Where LoadFromDB, SaveToDB and GetMachinePicture reach the database: the data module
  // registers itself here while it exists. nullptr: none (the database parts then fail).
  static void SetMachinesStore(MachinesInGym::Store* store);
  static MachinesInGym::Store* MachinesStore();

private:
  Settings() = default;
};

// The picture and description of a machine; false when it has no (valid) picture.
bool GetMachinePicture(int machineId, QImage& picture, QString& description);

// Whole years from the earlier to the later date.
int YearsBetween(platform::TDateTime earlier, platform::TDateTime later);

// A value of the program's own version information ("FileVersion",
// "ProductVersion"); "" for any other key.
QString GetVersionInfoValue(const QString& key);
