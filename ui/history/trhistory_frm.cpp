// The history window: its layout of pages, which page is built and filled when, and its actions.
#include "ui/history/trhistory_frm.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

#include "core/config/strtable.h"
#include "platform/datetime.h"
#include "platform/messagebox.h"
#include "ui/history/historylinks.h"
#include "ui/history/trhistory_pagekit.h"
#include "ui/main/accessguard.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/infomessage_frm.h"
#include "ui/main/window_helpers.h"

using namespace trhistory;

namespace {

constexpr int DeleteBit = 4;
constexpr int PrintBit = 1;
constexpr int PrintPreviewBit = 32;

} // namespace

bool MayDeleteVisits(AccessLevel level) { return level != AccessLevel::Client; }

QString TTrainingHistoryForm::GetPersonDisplayText(const QString& personID) {
  HistoryTree* tree = CurrentHistoryTree();
  return tree ? tree->PersonText(personID) : QString();
}

namespace {

// A tab's page whose controls are made later, into its layout.
QWidget* pageHolder() {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  return holder;
}

} // namespace

TTrainingHistoryForm::TTrainingHistoryForm(QWidget* owner, std::unique_ptr<PersonHistory> history)
    : TBaseMDIForm(owner, TrainingHistoryFormActionMask), history_(std::move(history)) {
  setObjectName(QStringLiteral("TTrainingHistoryForm"));
  setWindowTitle(LoadStr(10064) + GetPersonDisplayText(history_->PersonID));
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setProperty("helpContext", TrainingHistoryHelpContext);

  auto* body = new QWidget;
  auto* layout = new QHBoxLayout(body);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(buildVisitsPanel());

  MainPageControl = new QTabWidget;
  MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
  QelTabSheet = new QWidget;
  QelTabSheet->setObjectName(QStringLiteral("QelTabSheet"));
  auto* qelLayout = new QVBoxLayout(QelTabSheet);
  QelPageControl = new QTabWidget;
  QelPageControl->setObjectName(QStringLiteral("QelPageControl"));
  // The outer page control's frame already encloses the inner pages; a second frame inside it costs
  // a fifth of the window's paint (tall frame lines are filled a row at a time).
  QelPageControl->setDocumentMode(true);
  // Every page's caption whole: the window is as wide as the five tabs, rather than scroll them.
  QelPageControl->setUsesScrollButtons(false);
  QelPageControl->setElideMode(Qt::ElideNone);
  qelLayout->addWidget(QelPageControl);
  StatisticsTabSheet = pageHolder();
  CalendarTabSheet = pageHolder();
  ExercisesDoneTabSheet = pageHolder();
  ProgressReportTabSheet = pageHolder();
  TwoVisitsTabSheet = buildComparisonTab();
  builtPages_[ComparisonPage] = true;
  const struct {
    QWidget* page;
    const char* caption;
    int help;
  } pages[] = {{StatisticsTabSheet, "Statistics of the Visits", VisitStatisticsHelpContext},
               {CalendarTabSheet, "Visits' Calendar", VisitsCalendarHelpContext},
               {ExercisesDoneTabSheet, "Exercises Done", ExercisesDoneHelpContext},
               {ProgressReportTabSheet, "Progress Report", ProgressReportHelpContext},
               {TwoVisitsTabSheet, "Two Visits Comparison", TwoVisitsComparisonHelpContext}};
  for (const auto& page : pages) {
    page.page->setProperty("helpContext", page.help);
    QelPageControl->addTab(page.page, QString::fromLatin1(page.caption));
  }
  QelPageControl->setCurrentWidget(TwoVisitsTabSheet);
  // The inner page control answers help for the tab in front.
  connect(QelPageControl, &QTabWidget::currentChanged, this, [this] {
    if (QWidget* page = QelPageControl->currentWidget())
      QelPageControl->setProperty("helpContext", page->property("helpContext"));
  });
  QelPageControl->setProperty("helpContext", TwoVisitsComparisonHelpContext);
  for (QTabWidget* tabs : {MainPageControl, QelPageControl})
    connect(tabs, &QTabWidget::currentChanged, this, [this] { Guarded([this] { fillPagesInView(); }); });
  MainPageControl->addTab(QelTabSheet, HistoryImage(7), QStringLiteral("Qel Exercises"));
  MonarkTabSheet = pageHolder();
  MainPageControl->addTab(MonarkTabSheet, HistoryImage(8), QStringLiteral("Monark Aerobic"));
  layout->addWidget(MainPageControl, 1);
  SetScrolledContent(*this, body);
  resize(DesignClientSize());
  FormShow();
}

void TTrainingHistoryForm::showEvent(QShowEvent* event) {
  TBaseMDIForm::showEvent(event);
  // Sized once it is in its area, whose room bounds it; a window shown again keeps its size.
  if (!sized_) {
    sized_ = true;
    FitMDIChild(*this, DesignClientSize());
  }
}

TTrainingHistoryForm::~TTrainingHistoryForm() = default;

void TTrainingHistoryForm::setTabShown(QTabWidget* tabs, QWidget* page, bool shown) {
  const int index = tabs->indexOf(page);
  if (index >= 0)
    tabs->setTabVisible(index, shown);
}

// --- Showing the history ----------------------------------------------------------------------

void TTrainingHistoryForm::FormShow() {
  // The tab controls change their current page while tabs are hidden or shown here; no page is
  // filled before every list it reads is.
  refreshing_ = true;
  visitTexts_.clear();
  visitTexts_.reserve(history_->Visits.size());
  FillVisitsTree();
  calendarStart_ = platform::Clock::today().addDays(-240);
  if (StartDateTimePicker) {
    filling_ = true;
    StartDateTimePicker->setDate(calendarStart_);
    filling_ = false;
  }

  const bool planned = !history_->PlannedExercises.empty();
  const bool performed = !history_->PerformedExercises.empty();
  setTabShown(MainPageControl, QelTabSheet, planned);
  if (planned) {
    setTabShown(QelPageControl, ExercisesDoneTabSheet, true);
    setTabShown(QelPageControl, ProgressReportTabSheet, performed);
    setTabShown(QelPageControl, TwoVisitsTabSheet, performed);
  }
  setTabShown(MainPageControl, MonarkTabSheet, !history_->MonarkExercises.empty());
  // Each page is built from the history as it is now when it is first in view (or printed): a long
  // history makes every page costly, and most openings look at one of them.
  stalePages_ = {true, true, planned, planned, planned, true};
  plannedNamesStale_ = performedNamesStale_ = true;
  refreshing_ = false;
  fillPagesInView();
}

void TTrainingHistoryForm::fillPlannedNames() {
  if (!plannedNamesStale_)
    return;
  plannedNamesStale_ = false;
  const bool wasFilling = std::exchange(filling_, true);
  ExerciseToAnalyzeComboBox->clear();
  ExerciseToAnalyzeComboBox->addItems(PlannedExerciseNames(*history_));
  ExerciseToAnalyzeComboBox->setCurrentIndex(ExerciseToAnalyzeComboBox->count() > 0 ? 0 : -1);
  SetComboBox->setCurrentIndex(0);
  filling_ = wasFilling;
}

void TTrainingHistoryForm::fillPerformedNames() {
  if (!performedNamesStale_)
    return;
  performedNamesStale_ = false;
  const bool wasFilling = std::exchange(filling_, true);
  PR_ExercisesComboBox->clear();
  PR_ExercisesComboBox->addItems(PerformedExerciseNames(*history_));
  PR_ExercisesComboBox->setCurrentIndex(PR_ExercisesComboBox->count() > 0 ? 0 : -1);
  filling_ = wasFilling;
}

void TTrainingHistoryForm::fillPagesInView() {
  if (refreshing_)
    return;
  QWidget* outer = MainPageControl->currentWidget();
  if (outer == MonarkTabSheet) {
    showPage(MonarkPage);
    return;
  }
  if (outer != QelTabSheet)
    return;
  QWidget* inner = QelPageControl->currentWidget();
  if (inner == StatisticsTabSheet)
    showPage(StatisticsPage);
  else if (inner == CalendarTabSheet)
    showPage(CalendarPage);
  else if (inner == ExercisesDoneTabSheet)
    showPage(ExercisesDonePage);
  else if (inner == ProgressReportTabSheet)
    showPage(ProgressPage);
  else if (inner == TwoVisitsTabSheet)
    showPage(ComparisonPage);
}

void TTrainingHistoryForm::ensureBuilt(Page page) {
  if (builtPages_[page])
    return;
  builtPages_[page] = true;
  QWidget* holder = nullptr;
  QWidget* controls = nullptr;
  switch (page) {
  case StatisticsPage:
    holder = StatisticsTabSheet;
    controls = buildStatisticsTab();
    break;
  case CalendarPage:
    holder = CalendarTabSheet;
    controls = buildCalendarTab();
    break;
  case ExercisesDonePage:
    holder = ExercisesDoneTabSheet;
    controls = buildExercisesDoneTab();
    break;
  case ProgressPage:
    holder = ProgressReportTabSheet;
    controls = buildProgressTab();
    break;
  case MonarkPage:
    holder = MonarkTabSheet;
    controls = buildMonarkTab();
    break;
  case ComparisonPage:
  case PageCount:
    return;
  }
  holder->layout()->addWidget(controls);
  // Shown at once: a widget added to a page on screen would otherwise show only after the next events.
  controls->show();
  if (page == CalendarPage) {
    const bool wasFilling = std::exchange(filling_, true);
    StartDateTimePicker->setDate(calendarStart_);
    filling_ = wasFilling;
  }
}

QWidget* TTrainingHistoryForm::pageWidget(Page page) const {
  switch (page) {
  case StatisticsPage:
    return StatisticsTabSheet;
  case CalendarPage:
    return CalendarTabSheet;
  case ExercisesDonePage:
    return ExercisesDoneTabSheet;
  case ProgressPage:
    return ProgressReportTabSheet;
  case ComparisonPage:
    return TwoVisitsTabSheet;
  case MonarkPage:
    return MonarkTabSheet;
  case PageCount:
    break;
  }
  return nullptr;
}

void TTrainingHistoryForm::showPage(Page page) {
  ensureBuilt(page);
  makeChartViews(page);
  fillPage(page);
  // A page that needs more room for its texts than the window has makes the window grow, as far as
  // its area allows.
  if (sized_) {
    if (QWidget* shown = pageWidget(page))
      ContentGrew(*shown);
    GrowMDIChild(*this);
  }
}

QWidget* TTrainingHistoryForm::chartSlot(Page page, QChartView** view, const QString& name,
                                         const QString& accessibleName,
                                         std::function<const platform::ChartModel*()> model) {
  auto* slot = new QWidget;
  slot->setObjectName(name + QStringLiteral("Slot"));
  slot->setMinimumSize(200, 150);
  auto* layout = new QVBoxLayout(slot);
  layout->setContentsMargins(0, 0, 0, 0);
  chartSlots_.push_back({page, view, slot, name, accessibleName, std::move(model)});
  return slot;
}

void TTrainingHistoryForm::makeChartViews(Page page) {
  for (const ChartSlot& chart : chartSlots_) {
    if (chart.page != page || *chart.view)
      continue;
    QChartView* view = newChartView(chart.name, chart.accessibleName);
    *chart.view = view;
    if (view == FL_Chart) {
      view->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(view, &QWidget::customContextMenuRequested, this,
              [this](const QPoint& at) { TVC_GraphPopup->popup(FL_Chart->mapToGlobal(at)); });
    }
    chart.slot->layout()->addWidget(view);
    view->show(); // the slot may be on screen already
    // A page filled before its views were made (for a report) shows what it was filled with.
    if (!stalePages_[page])
      if (const platform::ChartModel* shown = chart.model())
        showModel(view, *shown);
  }
}

void TTrainingHistoryForm::fillPage(Page page) {
  ensureBuilt(page);
  if (!stalePages_[page])
    return;
  switch (page) {
  case StatisticsPage:
    FillStatistics();
    break;
  case CalendarPage:
    FillCalendar(StartDateTimePicker->date());
    break;
  case ExercisesDonePage:
    FillExercisesDoneCharts();
    break;
  case ProgressPage:
    FillProgressReport();
    break;
  case ComparisonPage:
    FillTwoVisitsComparison();
    break;
  case MonarkPage:
    FillMonarkTab();
    break;
  case PageCount:
    break;
  }
}

// --- Actions ------------------------------------------------------------------------------------------

void TTrainingHistoryForm::ExecuteMDIAction(int bit) {
  Guarded([&] {
    switch (bit) {
    case PrintBit:
      PrintReport(false);
      break;
    case DeleteBit:
      DeleteSelectedVisits();
      break;
    case PrintPreviewBit:
      PrintReport(true);
      break;
    default:
      break;
    }
  });
}

void TTrainingHistoryForm::Activated() { FormActivate(); }

void TTrainingHistoryForm::FormActivate() {
  HistoryTree* tree = CurrentHistoryTree();
  if (tree && !tree->IsPersonSelected(PersonID()))
    tree->SelectPerson(PersonID());
}

bool TTrainingHistoryForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == VisitsTreeView) {
    if (event->type() == QEvent::FocusIn) {
      if (MayDeleteVisits(UsersManager::Instance().GetAccessLevel()))
        SetActionEnabled(DeleteBit, true);
    } else if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // A popup or another active window (a message box) is no focus loss of the tree.
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        SetActionEnabled(DeleteBit, false);
    }
  }
  return TBaseMDIForm::eventFilter(watched, event);
}

std::vector<int> TTrainingHistoryForm::selectedVisitIDs() const {
  std::vector<int> ids;
  for (QTreeWidgetItem* item : VisitsTreeView->selectedItems())
    if (item->parent() == nullptr)
      ids.push_back(item->data(0, VisitIDRole).toInt());
  return ids;
}

void TTrainingHistoryForm::OpenSelectedVisit() {
  const std::vector<int> ids = selectedVisitIDs();
  if (ids.empty())
    return;
  QWidget* mainWindow = mdiArea() ? mdiArea()->window() : window();
  const QPoint topLeft = pos() + QPoint(288, 0);
  OpenStoredVisit(mainWindow, PersonID(),
                  VisitsTreeView->currentItem() && !VisitsTreeView->currentItem()->parent() &&
                          VisitsTreeView->currentItem()->isSelected()
                      ? VisitsTreeView->currentItem()->data(0, VisitIDRole).toInt()
                      : ids.front(),
                  topLeft);
}

void TTrainingHistoryForm::DeleteSelectedVisits() {
  if (!LoggedUserMay(GuardedWrite::DeleteVisits))
    return;
  // Every visit ID is read before the first deletion: the tree is rebuilt afterwards.
  const std::vector<int> ids = selectedVisitIDs();
  if (ids.empty())
    return;
  const QString question = ids.size() == 1 ? LoadStr(10070) + QString::number(ids.front()) + LoadStr(10071)
                                           : LoadStr(10155) + QLatin1Char(' ') + QString::number(ids.size()) +
                                                 QLatin1Char(' ') + LoadStr(10156) + QLatin1Char('?');
  if (!platform::AskYesNo(question))
    return;

  TInfoMessageForm message(this);
  message.setWindowTitle(LoadStr(10157));
  message.show();
  {
    struct Hourglass {
      Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
      ~Hourglass() { QApplication::restoreOverrideCursor(); }
    } hourglass;
    try {
      for (int id : ids) {
        message.Label->setText(LoadStr(10158) + QLatin1Char(' ') + QString::number(id) + QLatin1Char(' ') +
                               LoadStr(10159) + QStringLiteral("..."));
        message.repaint();
        history_->RemoveVisit(id);
      }
    } catch (...) {
      // The visits removed before the failure are gone: the views must not offer them any more.
      lastProgressExercise_.clear();
      if (PR_VisitFromComboBox)
        PR_VisitFromComboBox->setCurrentIndex(-1);
      FormShow();
      throw;
    }
  }
  // The progress report's range becomes the whole history again.
  lastProgressExercise_.clear();
  if (PR_VisitFromComboBox)
    PR_VisitFromComboBox->setCurrentIndex(-1);
  if (!history_->Visits.empty()) {
    FormShow();
    return;
  }
  if (HistoryTree* tree = CurrentHistoryTree())
    tree->VisitsGone(PersonID());
  message.hide();
  close();
}
