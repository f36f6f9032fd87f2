#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/data/users.h"
#include "core/training/historycalendar.h"
#include "core/training/historycharts.h"
#include "core/training/personhistory.h"
#include "ui/main/basemdi_frm.h"

class QButtonGroup;
class QChartView;
class QComboBox;
class QDateEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class VisitEntryList;

inline constexpr int TrainingHistoryFormActionMask = 33; // Print and Print Preview
inline constexpr int TrainingHistoryHelpContext = 230;
// The tabs of "Qel Exercises" answer help each for itself.
inline constexpr int VisitStatisticsHelpContext = 240;
inline constexpr int VisitsCalendarHelpContext = 250;
inline constexpr int ExercisesDoneHelpContext = 260;
inline constexpr int ProgressReportHelpContext = 261;
inline constexpr int TwoVisitsComparisonHelpContext = 262;

// Whether a user of this access level may delete visits from the history.
bool MayDeleteVisits(AccessLevel level);

// The pictures of the history's image list by index: 1 visit logged in and out, 2 not logged out,
// 3 exercise not performed, 4 under-, 5 full-, 6 overperformed, 7 strength tab, 8 bike exercise.
QIcon HistoryImage(int index);
// The picture of a planned exercise: not performed, or by its history grade.
int PlannedExerciseImage(const ExerciseOnCard& planned);

// One person's training history: the visits in a tree, counts, a calendar of visit days, charts and
// comparisons, printed reports, and the removal of visits. The window owns its PersonHistory and
// keeps the person's ID only: the person's tree node is found again whenever it is needed.
class TTrainingHistoryForm : public TBaseMDIForm {
  Q_OBJECT
public:
  TTrainingHistoryForm(QWidget* owner, std::unique_ptr<PersonHistory> history);
  ~TTrainingHistoryForm() override;

  void ExecuteMDIAction(int bit) override;

  void FormShow();
  void FormActivate();
  // The visits as top-level nodes; a visit's exercises are added when it is first expanded.
  void FillVisitsTree();
  void FillVisitExercises(QTreeWidgetItem* visitNode);
  void FillStatistics();
  void FillCalendar(const QDate& start);
  void FillExercisesDoneCharts();
  void FillProgressReport();
  void FillTwoVisitsComparison();
  void FillMonarkTab();
  void DeleteSelectedVisits();
  void OpenSelectedVisit();
  void PrintReport(bool preview);

  // Chart handlers.
  void SeriesUpDownClick();
  void TVC_GraphPopupClick(ComparisonPaging paging);
  void TV_UpDownClick();
  void MonarkVisitsListViewSelectItem();
  void MonarkExercisesListViewSelectItem();

  const PersonHistory& History() const { return *history_; }
  const QString& PersonID() const { return history_->PersonID; }
  static QString GetPersonDisplayText(const QString& personID);

  // What the window shows, for the reports (copies are taken, never references kept).
  const ExercisesDoneData& ExercisesDone() const { return exercisesDone_; }
  const ProgressReportData& Progress() const { return progress_; }
  const TwoVisitsComparisonData& Comparison() const { return comparison_; }
  QString ProgressFromText() const;
  QString ProgressToText() const;
  QString ProgressExerciseText() const;
  QString FirstVisitText() const;
  QString SecondVisitText() const;
  QString SubjectText() const;
  CompareSubject Subject() const;

  // Controls, named as the window's design names them.
  QTreeWidget* VisitsTreeView = nullptr;
  QTabWidget* MainPageControl = nullptr;
  QWidget* QelTabSheet = nullptr;
  QWidget* MonarkTabSheet = nullptr;
  QTabWidget* QelPageControl = nullptr;
  QWidget* StatisticsTabSheet = nullptr;
  QWidget* CalendarTabSheet = nullptr;
  QWidget* ExercisesDoneTabSheet = nullptr;
  QWidget* ProgressReportTabSheet = nullptr;
  QWidget* TwoVisitsTabSheet = nullptr;
  QTreeWidget* StatisticsListView = nullptr;
  QTableWidget* CalendarStringGrid = nullptr;
  QDateEdit* StartDateTimePicker = nullptr;
  QComboBox* ExerciseToAnalyzeComboBox = nullptr;
  QComboBox* SetComboBox = nullptr;
  QSpinBox* SeriesUpDown = nullptr;
  QChartView* LoadChart = nullptr;
  QChartView* RepsChart = nullptr;
  QChartView* HRChart = nullptr;
  QComboBox* PR_ExercisesComboBox = nullptr;
  QComboBox* PR_VisitFromComboBox = nullptr;
  QComboBox* PR_VisitToComboBox = nullptr;
  QChartView* PRMax_Chart = nullptr;
  QChartView* PRWI_Chart = nullptr;
  QComboBox* TV_FirstComboBox = nullptr;
  QComboBox* TV_SecondComboBox = nullptr;
  QButtonGroup* FL_GraphOptionsRadioGroup = nullptr;
  QChartView* FL_Chart = nullptr;
  QSpinBox* TV_UpDown = nullptr;
  QMenu* TVC_GraphPopup = nullptr;
  QTreeWidget* FL_ListView = nullptr;
  QListWidget* MonarkVisitsListView = nullptr;
  QTreeWidget* MonarkExercisesListView = nullptr;
  QChartView* MonarkExerciseChart = nullptr;
  QTreeWidget* MonarkSetsListView = nullptr;

  // The window's client as drawn; it grows to what its pages need in the font in use.
  static QSize DesignClientSize() { return {754, 631}; }

protected:
  void Activated() override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool sized_ = false;
  QWidget* buildVisitsPanel();
  QWidget* buildStatisticsTab();
  QWidget* buildCalendarTab();
  QWidget* buildExercisesDoneTab();
  QWidget* buildProgressTab();
  QWidget* buildComparisonTab();
  QWidget* buildMonarkTab();
  // The pages filled from the history when they first come into view (or are printed).
  enum Page {
    StatisticsPage,
    CalendarPage,
    ExercisesDonePage,
    ProgressPage,
    ComparisonPage,
    MonarkPage,
    PageCount
  };
  void setTabShown(QTabWidget* tabs, QWidget* page, bool shown);
  // The tab sheet that holds the page.
  QWidget* pageWidget(Page page) const;
  // Fills the pages in front that still show an older history (or none yet).
  void fillPagesInView();
  void fillPage(Page page);
  // The chart views of a page are made when the page is first in view: seven views with their scenes
  // are a large part of opening the window, and most openings look at one page. Until then a slot
  // holds each view's place; `model` is what the view shows once made.
  QWidget* chartSlot(Page page, QChartView** view, const QString& name, const QString& accessibleName,
                     std::function<const platform::ChartModel*()> model);
  void makeChartViews(Page page);
  void showPage(Page page); // the page in view: its views made, then filled if stale
  // The controls of a page other than the comparison are made when the page is first in view, filled
  // or printed: a page's controls cost as much to make as the page in front costs to fill. Until then
  // its members are null.
  void ensureBuilt(Page page);
  // The exercise boxes filled with the history's names, when their page is first filled.
  void fillPlannedNames();
  void fillPerformedNames();
  // A visit's entry in the tree and the lists, made once per showing of the history: the date-time
  // text is costly and each visit appears in up to five places.
  const QString& visitText(const VisitData& visit);
  void showComparisonChart();
  std::vector<int> selectedVisitIDs() const;
  ComparisonPaging checkedPaging() const;

  std::unique_ptr<PersonHistory> history_;
  QString lastProgressExercise_;
  int comparisonPerformedCount_ = 0;
  ExercisesDoneData exercisesDone_;
  ProgressReportData progress_;
  TwoVisitsComparisonData comparison_;
  bool filling_ = false;
  bool refreshing_ = false;
  // The pages not yet filled from the history as it is now, by Page.
  std::array<bool, PageCount> stalePages_{};
  std::array<bool, PageCount> builtPages_{};
  QDate calendarStart_; // where the calendar starts when it is made
  // The exercise boxes of Exercises Done and Progress Report still hold an older history's names.
  bool plannedNamesStale_ = true;
  bool performedNamesStale_ = true;
  std::unordered_map<int, QString> visitTexts_;
  VisitEntryList* comparisonVisits_ = nullptr; // the entries of both compared-visit boxes
  struct ChartSlot {
    Page page;
    QChartView** view;
    QWidget* slot;
    QString name;
    QString accessibleName;
    std::function<const platform::ChartModel*()> model;
  };
  std::vector<ChartSlot> chartSlots_;
  std::optional<platform::ChartModel> monarkChart_; // the bike exercise chart last shown
};
