#pragma once

#include <QDialog>

#include <memory>
#include <optional>

#include "ui/main/programsettings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class TDefineExerciseForm;

// "Program Settings": the administrator's dialog for every program setting, the card reader
// connection and the gym's defined exercises. It copies the settings into its controls when
// made; closing it with OK or the close box checks every value, then copies and saves them;
// Cancel and Esc save nothing. Nothing closes it while no exercise is defined (see
// DecideSettingsClose).
class TDBSettingsForm : public QDialog {
  Q_OBJECT
public:
  explicit TDBSettingsForm(QWidget* owner = nullptr);
  ~TDBSettingsForm() override;

  // Every way of closing comes here with its kind.
  void FormClose(SettingsCloseKind kind);
  void CancelBitBtnClick() { FormClose(SettingsCloseKind::Cancel); }
  void OKBitBtnClick() { FormClose(SettingsCloseKind::OK); }
  void InitializeConnectionButtonClick();
  void AddExerciseButtonClick();
  void InsertExerciseButtonClick();
  void RemoveExerciseButtonClick();
  // The first run's settings, which define the exercises before anybody can log in: saved
  // without an administrator's login.
  void SetFirstRun(bool firstRun) { firstRun_ = firstRun; }

  // The values the controls hold, or nothing (and `problem` says why) when one is not valid.
  std::optional<ProgramSettingsValues> ValuesFromControls(QString& problem) const;

  TDefineExerciseForm& DefineExerciseForm() const { return *defineForm_; }
  // The help context of the page shown.
  int HelpContext() const;

  QTabWidget* PageControl;
  // General
  QRadioButton* UnitsSIRadio;
  QRadioButton* UnitsUSRadio;
  QLineEdit* ReaderNameEdit;
  QPushButton* InitializeConnectionButton;
  QCheckBox* PromptForLoginCheckBox;
  QSpinBox* ClosePersonVisitAfterCSpinEdit;
  // Person & Card
  QComboBox* CountryComboBox;
  QSpinBox* StartingCSpinEdit;
  QSpinBox* EndingCSpinEdit;
  // Defined Exercises
  QTreeWidget* ExDefinedListView;
  QPushButton* AddExerciseButton;
  QPushButton* InsertExerciseButton;
  QPushButton* RemoveExerciseButton;
  // Company
  QLineEdit* CompanyNameEdit;
  QPlainTextEdit* CompanyAddressMemo;
  QLineEdit* CompanyPhoneEdit;
  // Training Program
  QLineEdit* DefFirstTrProgramNameEdit;
  QCheckBox* ShowLastVisitCheckBox;
  QCheckBox* DefUseTrProgramValuesCheckBox;
  QCheckBox* DefUpdateTrProgramCheckBox;
  QPlainTextEdit* DefTrProgramCommentsMemo;
  QLineEdit* DefUpdateTrProgramDaysEdit;
  QLineEdit* DefNumberOfSetsEdit;
  QLineEdit* DefTimeBSetsEdit;
  QLineEdit* DefLoadEdit;
  QLineEdit* DefNumberOfRepsEdit;
  QLineEdit* TargetHRPercentEdit;
  // Training Session
  QCheckBox* PromptForCommentsCheckBox;
  QCheckBox* AutomaticPrintVisitsReportCheckBox;
  // THEDEX
  QLineEdit* THPathEdit;
  QCheckBox* TH_EnableManualExportCheckBox;
  QCheckBox* TH_NewPersonCreationCheckBox;
  QCheckBox* TH_PersonDeletionCheckBox;
  QCheckBox* TH_PersonChangeCheckBox;
  QCheckBox* TH_EnableImportCheckBox;
  QLineEdit* TH_NewImportGroupEdit;

  QPushButton* OKBitBtn;
  QPushButton* CancelBitBtn;

public Q_SLOTS:
  void reject() override; // Esc

protected:
  void closeEvent(QCloseEvent* event) override; // the close box
  void showEvent(QShowEvent* event) override;

private:
  void fitToContents();
  QWidget* buildGeneralPage();
  QWidget* buildPersonCardPage();
  QWidget* buildExercisesPage();
  QWidget* buildSupervisorsPage();
  QWidget* buildCompanyPage();
  QWidget* buildTrainingProgramPage();
  QWidget* buildTrainingSessionPage();
  QWidget* buildThedexPage();
  void fillControls(const ProgramSettingsValues& values);
  void showReaderName();
  // Asks the define dialog for an exercise and puts it before row `before` (-1: at the end).
  void defineExercise(bool insert, int before);
  void addExerciseRow(const MachinesInGym::ExercD& exercise, int before);
  bool saveValues(const ProgramSettingsValues& values);

  TDefineExerciseForm* defineForm_ = nullptr; // a child of the dialog, freed with it
  bool firstRun_ = false;
};

// The help contexts of the pages, in page order.
inline constexpr int SettingsGeneralHelpContext = 290;
inline constexpr int SettingsPersonCardHelpContext = 300;
inline constexpr int SettingsExercisesHelpContext = 310;
inline constexpr int SettingsSupervisorsHelpContext = 320;
inline constexpr int SettingsCompanyHelpContext = 330;
inline constexpr int SettingsTrainingProgramHelpContext = 333;
inline constexpr int SettingsTrainingSessionHelpContext = 335;
inline constexpr int SettingsThedexHelpContext = 320;
