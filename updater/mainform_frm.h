#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>

#include "updater/payload.h"
#include "updater/upgradelog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QWidget;
class TDModule;

// The updater's wizard: three steps in one window. Step 1 copies the installed
// database under a new alias and upgrades the copy to 2.4, step 2 replaces the
// main program (keeping a backup) with its help pages and tool-bar layout, step
// 3 switches the main program to the new alias. It never goes back; a failed
// step 1 or 3 ends it, a failed step 2 lets the user correct the folder.
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // Starts the program `program` in the folder `folder`; the default runs it detached.
  using ProgramStarter = std::function<bool(const QString& program, const QString& folder)>;

  TMainForm(TDModule& dataModule, const PayloadSource& payload, QWidget* parent = nullptr);
  ~TMainForm() override;

  // True once the wizard has ended (detection failed, a step ended it, or it finished).
  bool Ended() const { return ended_; }
  void SetProgramStarter(ProgramStarter starter) { starter_ = std::move(starter); }

  int FStep = 1;
  QString FAlias;
  QString FVersion;
  QString FDatabaseDir;
  QString FNewAlias;
  QString FNewDatabaseDir;
  QString FTempDir;
  QString FProgramDir;
  QString FArchiveName;
  bool FAlreadyUpdated = false;
  bool FDatabaseUpdated = false;

  UpgradeLog& Log() { return log_; }

public Q_SLOTS:
  void NextButtonClick();
  void CancelButtonClick();

private:
  void BuildWindow();
  QWidget* BuildStep1();
  QWidget* BuildStep2();
  QWidget* BuildStep3();
  void ShowStep(int step);
  void LogMemoChange();
  void End();

  bool ReadInstalledAlias();
  bool DetectDatabase();
  bool CreateNewAlias();
  bool CopyDatabaseFiles();
  bool ReplaceProgram();
  bool RegisterNewDatabase();
  QString DefaultProgramLocation() const;
  QString ArchiveFileName() const; // the old program's backup, named by the database's version
  QString Step2Explanation() const;

  TDModule& dm_;
  ExtractedPayload payload_;
  UpgradeLog log_;
  ProgramStarter starter_;
  bool ended_ = false;
  bool installedIsServer_ = false;
  bool madeNewDatabaseDir_ = false;

  QWidget* Step1Panel = nullptr;
  QWidget* Step2Panel = nullptr;
  QWidget* Step3Panel = nullptr;
  QLineEdit* DBDirectoryEdit = nullptr;
  QLineEdit* DBAliasEdit = nullptr;
  QLineEdit* DBVersionEdit = nullptr;
  QCheckBox* UpdateDBCheckBox = nullptr;
  QLabel* DBLabel = nullptr;
  QLineEdit* DBNewDirectoryEdit = nullptr;
  QLabel* DBAliasLabel = nullptr;
  QLineEdit* DBNewAliasEdit = nullptr;
  QLineEdit* PlintorProgramLocationEdit = nullptr;
  QLineEdit* PlintorProgramEdit = nullptr;
  QLabel* Step2DefaultLabel = nullptr;
  QLabel* Step2ExplanationLabel = nullptr;
  QCheckBox* RunNewPlintorexeCheckBox = nullptr;
  QPlainTextEdit* LogMemo = nullptr;
  QPushButton* NextButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QStatusBar* MainStatusBar = nullptr;
};
