#pragma once

#include <QDate>

#include <array>
#include <memory>

#include "core/training/statistics_data.h"
#include "platform/chart.h"
#include "ui/history/statistics_charts.h"
#include "ui/main/basemdi_frm.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class StatisticsChartView;

inline constexpr int StatisticsHelpContext = 390;

// The system statistics: attendance of finished visits over a period, for all groups or one
// (visits per day, week number or month; visits per weekday and hour slot), and the usage of every
// machine of the gym over the whole database. Several may be open at once; each owns its statistics.
class TStatisticsForm : public TBaseMDIForm {
  Q_OBJECT
public:
  // Collects the last 61 days (today included) for all groups; database failures reach the caller.
  explicit TStatisticsForm(QWidget* owner);
  ~TStatisticsForm() override;

  void ExecuteMDIAction(int bit) override;

  void GetAttendancyFromDBBitBtnClick();
  void MarksVisibleCheckBoxClick();
  void MarksStyleRadioGroupClick();
  void DaysRadioButtonClick();
  void SeriesCheckClick(int tag);
  void YAxisTypeRadioGroupClick();
  void SelectTimeSpeedButtonMouseDown();
  void ThisYear1Click() { ApplyPeriod(PeriodItem::ThisYear); }
  void ThisMonth1Click() { ApplyPeriod(PeriodItem::ThisMonth); }
  void ThisWeek1Click() { ApplyPeriod(PeriodItem::ThisWeek); }
  void Last30days1Click() { ApplyPeriod(PeriodItem::Last30Days); }
  void Last120days1Click() { ApplyPeriod(PeriodItem::Last120Days); }
  void Last360days1Click() { ApplyPeriod(PeriodItem::Last360Days); }

  void FillGroupsCombo();
  void FillEquipmentList();
  void ShowNumberOfVisits();
  void ShowVisitsByHour();
  // Asks which report and prints it, or shows its preview.
  void PrintReport(bool preview);

  // What the reports copy: the window as it is now.
  const Statistics& Data() const { return *statistics_; }
  QString GroupText() const;
  QDate FromDate() const;
  QDate ToDate() const;
  VisitsAxis XAxis() const;
  QString XAxisCaption() const;
  bool MarksVisible() const;
  MarksStyle MarksStyleChoice() const;
  QString MarksStyleCaption() const;
  bool AverageType() const;
  QString YAxisTypeCaption() const;
  // The charts' models: the bars with their marks, and all seven weekday series with their switches.
  const platform::ChartModel& NumberOfVisitsModel() const;
  QStringList NumberOfVisitsMarks() const;
  const platform::ChartModel& VisitsByHourModel() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void BuildAttendancePage(QWidget* page);
  QWidget* BuildNumberOfVisitsTab();
  QWidget* BuildVisitsByHourTab();
  void BuildEquipmentPage(QWidget* page);
  void ApplyPeriod(PeriodItem item);
  void ShowNumberOfVisitsChart(const platform::ChartModel& model);
  std::array<bool, WeekdayCount> WeekdayChecks() const;

  std::unique_ptr<Statistics> statistics_;
  bool fitted_ = false;

  QTabWidget* pageControl_ = nullptr;
  QComboBox* groups_ = nullptr;
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
  QToolButton* selectTime_ = nullptr;
  QMenu* selectTimeMenu_ = nullptr;
  QTabWidget* attendancePages_ = nullptr;
  QLabel* noVisits_ = nullptr;
  QStatusBar* statusBar_ = nullptr;

  StatisticsChartView* numberOfVisitsChart_ = nullptr;
  QRadioButton* asDays_ = nullptr;
  QRadioButton* asWeeks_ = nullptr;
  QRadioButton* asMonths_ = nullptr;
  QCheckBox* marksVisible_ = nullptr;
  QGroupBox* marksStyle_ = nullptr;
  std::array<QRadioButton*, 3> marksStyles_{};

  StatisticsChartView* visitsByHourChart_ = nullptr;
  std::array<QCheckBox*, WeekdayCount> weekdays_{};
  QRadioButton* totalType_ = nullptr;
  QRadioButton* averageType_ = nullptr;

  QTreeWidget* machines_ = nullptr;
};
