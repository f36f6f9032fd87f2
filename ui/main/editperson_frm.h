#pragma once

#include <QDialog>
#include <QDate>
#include <QPointer>
#include <QStringList>

#include "core/data/qeldb.h"
#include "core/data/users.h"
#include "ui/main/editorrights.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;

inline constexpr int EditPersonHelpContext = 200;

// The person editor with the person's login. It fills its boxes from the caller's person
// and login and writes them back only when OK is accepted; the caller stores them when the
// dialog ends with the OK result. Heights and weights are shown in metric or imperial units;
// a figure whose arrows were not used keeps the record's exact value. What may be changed
// follows the logged-in user's level (see editorrights.h); without the rights check (the
// first administrator) everything may be changed.
class TEditPersonForm : public QDialog {
  Q_OBJECT
public:
  TEditPersonForm(QWidget* owner, QELDB::PersonInfo& person, User& user, bool isNew, bool metricUnits,
                  bool checkRights);

  // Checks the boxes and, when they pass, writes them into the records and ends with the OK
  // result. The login-name lookup may throw the data layer's exception; the OK button shows it.
  void OKBitBtnClick();
  void MailBitBtnClick();
  void DateTimePickerDropDown();
  void DateTimePickerCloseUp();
  void DateTimePickerExit();

  // Chooses `level` and fixes the choice (the first administrator gets no other level).
  void SetFixedAccessLevel(AccessLevel level);

  bool IsViewMode() const { return viewMode_; }
  bool HeightChanged() const { return heightChanged_; }
  bool WeightChanged() const { return weightChanged_; }
  bool CountryChanged() const { return countryChanged_; }

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildControls();
  QWidget* buildGeneralPage();
  QWidget* buildPhysicalPage();
  QWidget* buildAccessRightsPage();
  void fillFromRecords(bool isNew);
  void showUnits();
  void fillCountries(bool isNew);
  void applyRights();
  void enableByRights(const PersonEditorRights& rights);
  // The rights of the user logged in now over the person as opened.
  PersonEditorRights currentRights() const;
  // When another user logged in while the dialog was open and may change less than the one who
  // opened it: what he may not change but was changed on screen is put back as it was shown at
  // opening and disabled. True when something was put back (the user is told; OK stops there).
  bool putBackWhatIsNotAllowed(const PersonEditorRights& now);
  void markViewMode();
  void acceptInput();

  // What the boxes show, by the groups that the rights switch.
  struct Shown {
    QStringList general; // the seven text boxes of "General"
    int country = -1;
    int height = 0;
    int inches = 0;
    int weight = 0;
    QDate birthDate;
    bool male = false;
    bool female = false;
    QString info;
    QString loginName;
    bool passwordTyped = false;
    int level = -1;
  };
  Shown shownNow() const;

  QELDB::PersonInfo& person_;
  User& user_;
  QString previousLoginName_;
  bool metricUnits_ = true;
  bool heightChanged_ = false;
  bool weightChanged_ = false;
  bool countryChanged_ = false;
  bool viewMode_ = false;
  bool isNew_ = false;
  Shown shownAtOpening_;
  PersonEditorRights appliedRights_; // what the controls allow now (everything without the rights check)
  AccessLevel editedLevel_ = AccessLevel::Client; // the person's login level as opened
  bool rightsChecked_ = false;                    // not for the first administrator, made before any login
  bool checkingDate_ = false;

  QTabWidget* PersonPageControl = nullptr;
  QWidget* TS_General = nullptr;
  QWidget* TS_PhysicalAttributes = nullptr;
  QWidget* TS_AccessRights = nullptr;

  QLineEdit* FirstNameEdit = nullptr;
  QLineEdit* LastNameEdit = nullptr;
  QLineEdit* AddressEdit = nullptr;
  QLineEdit* TownEdit = nullptr;
  QLineEdit* PostCodeEdit = nullptr;
  QComboBox* CountryComboBox = nullptr;
  QLineEdit* PhoneEdit = nullptr;
  QLineEdit* EmailEdit = nullptr;
  QPushButton* MailBitBtn = nullptr;

  QLabel* HeightLabel = nullptr;
  QSpinBox* HeightUpDown = nullptr;
  QSpinBox* InchUpDown = nullptr;
  QLabel* InchLabel = nullptr;
  QLabel* WeightLabel = nullptr;
  QSpinBox* WeightUpDown = nullptr;
  QDateEdit* DateTimePicker = nullptr;
  QPointer<QWidget> calendarPopup_; // the date box's calendar, watched for opening and closing
  QRadioButton* MaleRadioButton = nullptr;
  QRadioButton* FemaleRadioButton = nullptr;
  QPlainTextEdit* AddInfoMemo = nullptr;

  QLineEdit* EditLoginName = nullptr;
  QLineEdit* EditPassword = nullptr;
  QLineEdit* EditConfirmPassword = nullptr;
  QGroupBox* AccessLevelRadioGroup = nullptr;
  QButtonGroup* accessLevelButtons_ = nullptr;

  QPushButton* OKBitBtn = nullptr;
  QPushButton* CancelBitBtn = nullptr;
};
