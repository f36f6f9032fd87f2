#pragma once

#include <QDate>
#include <QWidget>

#include <vector>

#include "core/data/users.h"
#include "ui/main/programsettings.h"

class Member;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

// One clock face of the valid hours: hour h stands at 90 - 30h degrees (hour 0 and 12 at the
// top, counter-clockwise positive, as QPainter counts), and the face is filled from its start
// angle counter-clockwise to its end angle.
struct HoursPieFace {
  bool visible = false;
  int startAngle = 0;
  int endAngle = 0;

  bool operator==(const HoursPieFace&) const = default;
};

struct HoursPieFaces {
  HoursPieFace am;
  HoursPieFace pm;

  bool operator==(const HoursPieFaces&) const = default;
};

// The AM and PM faces for the hours from `startHour` to `endHour` (0..24).
HoursPieFaces ValidHoursPieFaces(int startHour, int endHour);
// The filled sweep of a face, counter-clockwise from its start to its end angle: 1..360 degrees
// (equal angles fill the whole face, as twelve hours do).
int PieSweepDegrees(int startAngle, int endAngle);

// A clock face that fills the sweep of its angles.
class HoursPie : public QWidget {
  Q_OBJECT

public:
  explicit HoursPie(QWidget* parent = nullptr);
  void SetAngles(int startAngle, int endAngle);
  int StartAngle() const { return startAngle_; }
  int EndAngle() const { return endAngle_; }
  QSize sizeHint() const override { return {44, 44}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int startAngle_ = 90;
  int endAngle_ = 90;
};

// A date box with a check box before it: ticked, the date counts; unticked, there is none.
class CheckedDateEdit : public QWidget {
  Q_OBJECT

public:
  explicit CheckedDateEdit(QWidget* parent = nullptr);
  bool IsChecked() const;
  void SetChecked(bool checked);
  QDate Date() const;
  void SetDate(const QDate& date);
  // Red text and frame when `red`, else the window's colours.
  void SetRed(bool red);
  bool IsRed() const { return red_; }
  QCheckBox* CheckBox() const { return checkBox_; }
  QDateEdit* DateEdit() const { return dateEdit_; }

Q_SIGNALS:
  // The tick or the date changed (by the user or by a set).
  void Changed();

private:
  QCheckBox* checkBox_;
  QDateEdit* dateEdit_;
  bool red_ = false;
};

// The "Member Card" page of the training editor: the card's type and expiry, its valid hours,
// the welcome name, the notes and the supervisor. The page edits; the member keeps the card.
class TrainingCardPage : public QWidget {
  Q_OBJECT

public:
  explicit TrainingCardPage(QWidget* parent = nullptr);

  // Shows the member's card (`hasCard`: the person's tree node says it has one) or, without a
  // card, the defaults of a new card: the hours of the settings and the first name as welcome
  // name. The supervisor list is the editor's (item i + 1 of the combo box is supervisors[i]).
  void FillCardPage(const Member& member, const std::vector<User>& supervisors, bool hasCard);
  // Builds the card from the page and gives it to the member; the card ID and the issue date
  // stay the member's.
  void ReadCardPage(Member& member) const;

  // A disabled page shows the card and lets nothing change, the supervisor included.
  void SetCardPageEnabled(bool enabled);
  // Whether the supervisor may be chosen (on an enabled page); not at first.
  void SetSupervisorEditable(bool editable);

  // "Member Card" or "Member Card (not assigned)", for the page's tab.
  const QString& Caption() const { return caption_; }

  // The handlers of the controls, public so the editor and tests can run them.
  void CardExpiriesDateTimePickerChange();
  void PublicPrivateCardActionExecute();
  void CSpinEditChange(QSpinBox* changed);

  QRadioButton* PublicRadioButton;
  QRadioButton* PrivateRadioButton;
  QLabel* ExpiriesLabel;
  CheckedDateEdit* CardExpiriesDateTimePicker;
  QLineEdit* CardIDEdit;
  QLineEdit* CardIssuedEdit;
  QSpinBox* StartingCSpinEdit;
  QSpinBox* EndingCSpinEdit;
  HoursPie* AMHoursPie;
  HoursPie* PMHoursPie;
  QLineEdit* HoursInGymEdit;
  QPlainTextEdit* CardCommentsMemo;
  QLineEdit* WelcomeNameEdit;
  QComboBox* SupervisorComboBox;

Q_SIGNALS:
  void CaptionChanged(const QString& caption);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void SetSupervisors(const std::vector<User>& supervisors);
  void SetHours(int start, int end);
  void ShowHours(int start, int end);

  QWidget* generalPanel_;
  QWidget* cardPanel_;
  std::vector<User> supervisors_;
  ValidHoursGuard hours_{0, 24};
  QString caption_;
  bool pageEnabled_ = true;
  bool supervisorEditable_ = false;
};
