/*
 * Shows one visit in a child window: the card and log times, the strength and bike exercises, the
 * sets of the selected exercise and a bike chart, with printing and preview. Build creates the
 * widgets and connections without data; the first showEvent sizes the window and runs FormShow,
 * which fills it and, for a visit from the card, applies the load progression. Each row of an
 * exercise list has the index of its pair in the visit, and the selection handlers rely on that.
 * Selecting an exercise fills the sets list below it. ClosingTimer closes the window when it has
 * been inactive for the set time, but it is not started during printing or preview.
 */
#include "ui/training/personvisit_frm.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/card/performancerating.h"
#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/training/loadprogression.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"
#include "core/training/visits.h"
#include "platform/designsize.h"
#include "platform/messagebox.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/mdiactions.h"
#include "ui/main/window_helpers.h"
#include "ui/reports/qelreportpreview_frm.h"
#include "ui/reports/reportprint.h"
#include "ui/training/personvisit_qrt.h"
#include "ui/training/visitresults.h"

namespace {

// The edit is created without a parent; the layout it is added to gives it one.
QLineEdit* ReadOnlyEdit(const char* name, const QString& accessibleName) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  edit->setAccessibleName(accessibleName);
  return edit;
}

// A caption with its edit as buddy.
QLabel* Caption(const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  // With a buddy, the letter marked by "&" in the caption moves the focus to that edit.
  label->setBuddy(buddy);
  return label;
}

// The widths are only stored on the list here; FitColumns applies them later, once the list stands
// in the window.
QTreeWidget* ListView(const char* name, const QStringList& headers, const std::vector<int>& widths,
                      const QString& accessibleName) {
  auto* list = new QTreeWidget;
  list->setObjectName(QString::fromLatin1(name));
  list->setAccessibleName(accessibleName);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setHeaderLabels(headers);
  list->header()->setSectionsClickable(false);
  // Kept for the window to fit the columns once the list has the window's font.
  list->setProperty("designWidths", QVariant::fromValue(QList<int>(widths.begin(), widths.end())));
  return list;
}

// The list's columns at their design widths, grown to hold their headers whole; `whole` lists also
// get room for every column, so that they need no horizontal scroll bar.
void FitColumns(QTreeWidget& list, bool whole) {
  // Reads the property that ListView stored, so the function is meant for lists made there.
  const QList<int> design = list.property("designWidths").value<QList<int>>();
  const std::vector<int> widths =
      platform::fitSections(*list.header(), std::vector<int>(design.begin(), design.end()));
  if (whole)
    platform::fitMinimumWidthToColumns(list, widths);
}

QIcon RatingIconOf(int code) { return QIcon(QPixmap::fromImage(RatingIcon(code))); }

} // namespace

// This form of the constructor treats the visit as coming from the card, which allows the load
// progression on first show.
TPersonVisitForm::TPersonVisitForm(QWidget* owner, std::unique_ptr<PersonVisit> visit)
    : TBaseMDIForm(owner, PersonVisitFormActionMask), visit_(std::move(visit)), fromCard_(true) {
  Build();
}

// Here the caller chooses the position and says whether the visit comes from the card; without
// that no loads are raised.
TPersonVisitForm::TPersonVisitForm(QWidget* owner, std::unique_ptr<PersonVisit> visit, int left, int top,
                                   bool fromCard)
    : TBaseMDIForm(owner, PersonVisitFormActionMask), visit_(std::move(visit)), fromCard_(fromCard) {
  Build();
  move(left, top);
}

TPersonVisitForm::~TPersonVisitForm() = default;

// The order matters. Widgets and their starting choices come first, then the body goes into the
// window, then the columns are fitted, and the signals are connected last, so that setting the
// first choices does not call handlers that need widgets not yet made.
void TPersonVisitForm::Build() {
  setObjectName(QStringLiteral("PersonVisitForm"));
  setProperty("helpContext", PersonVisitHelpContext);
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* body = new QWidget;
  // Set on the body, so that the widgets inside inherit it unless they set their own.
  body->setFont(QFont(QStringLiteral("Tahoma"), 8));

  // --- the card and log information ---
  InfoPanel = new QWidget;
  InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
  CardIDEdit = ReadOnlyEdit("CardIDEdit", QStringLiteral("Card ID"));
  QFont bold = CardIDEdit->font();
  bold.setBold(true);
  CardIDEdit->setFont(bold);
  CardStartHourEdit = ReadOnlyEdit("CardStartHourEdit", QStringLiteral("Valid from"));
  CardEndHourEdit = ReadOnlyEdit("CardEndHourEdit", QStringLiteral("Valid to"));
  LoginEdit = ReadOnlyEdit("LoginEdit", QStringLiteral("Logged in"));
  LogoutEdit = ReadOnlyEdit("LogoutEdit", QStringLiteral("Logged out"));
  TimeOutEdit = ReadOnlyEdit("TimeOutEdit", QStringLiteral("Time out of valid hours"));
  VisitTimeEdit = ReadOnlyEdit("VisitTimeEdit", QStringLiteral("Visit time"));
  CommentsMemo = new QPlainTextEdit;
  CommentsMemo->setObjectName(QStringLiteral("CommentsMemo"));
  CommentsMemo->setReadOnly(true);
  CommentsMemo->setMaximumHeight(48);
  auto* card = new QGroupBox(QStringLiteral("Card"));
  auto* cardGrid = new QGridLayout(card);
  cardGrid->addWidget(Caption(QStringLiteral("Card &ID:"), CardIDEdit), 0, 0);
  cardGrid->addWidget(CardIDEdit, 0, 1, 1, 3);
  cardGrid->addWidget(Caption(QStringLiteral("Valid Hours: &from"), CardStartHourEdit), 1, 0);
  cardGrid->addWidget(CardStartHourEdit, 1, 1);
  cardGrid->addWidget(Caption(QStringLiteral("t&o"), CardEndHourEdit), 1, 2);
  cardGrid->addWidget(CardEndHourEdit, 1, 3);
  auto* log = new QGroupBox(QStringLiteral("Log Information"));
  auto* logGrid = new QGridLayout(log);
  logGrid->addWidget(Caption(QStringLiteral("Logged &in:"), LoginEdit), 0, 0);
  logGrid->addWidget(LoginEdit, 0, 1);
  logGrid->addWidget(Caption(QStringLiteral("Logged o&ut:"), LogoutEdit), 1, 0);
  logGrid->addWidget(LogoutEdit, 1, 1);
  logGrid->addWidget(Caption(QStringLiteral("Time out of Valid &Hours:"), TimeOutEdit), 0, 2);
  logGrid->addWidget(TimeOutEdit, 0, 3);
  logGrid->addWidget(Caption(QStringLiteral("&Visit Time:"), VisitTimeEdit), 1, 2);
  logGrid->addWidget(VisitTimeEdit, 1, 3);
  logGrid->addWidget(Caption(QStringLiteral("Visit's &Comments:"), CommentsMemo), 2, 0);
  logGrid->addWidget(CommentsMemo, 2, 1, 1, 3);
  auto* infoLayout = new QVBoxLayout(InfoPanel);
  infoLayout->setContentsMargins(4, 4, 4, 0);
  infoLayout->addWidget(card);
  infoLayout->addWidget(log);

  // --- the results ---
  ResultsPanel = new QGroupBox(QStringLiteral("Results"));
  ResultsPanel->setObjectName(QStringLiteral("ResultsPanel"));
  ResultsPageControl = new QTabWidget;
  ResultsPageControl->setObjectName(QStringLiteral("ResultsPageControl"));

  QelExercisesTabSheet = new QWidget;
  QelExercisesTabSheet->setObjectName(QStringLiteral("QelExercisesTabSheet"));
  // The first column has no header text because it holds the rating icon.
  ExercisesListView = ListView("ExercisesListView",
                               {QString(), QStringLiteral("Exercise Name"), QStringLiteral("Number of Sets"),
                                QStringLiteral("Performed Sets")},
                               {28, 140, 87, 87}, QStringLiteral("Strength exercises"));
  SetsListView = ListView("SetsListView",
                          {QString(), QStringLiteral("Load"), QStringLiteral("Perf Load"),
                           QStringLiteral("Reps"), QStringLiteral("Perf Reps"), QStringLiteral("Target HR"),
                           QStringLiteral("Avr HR"), QStringLiteral("Max HR"), QStringLiteral("Set Time")},
                          {44, 48, 62, 40, 62, 68, 60, 62, 58}, QStringLiteral("Sets"));
  // Columns 1 to 8 hold figures and are aligned right, as ExercisesListViewSelectItem does for the
  // rows; column 0 is the icon.
  for (int column = 1; column < 9; ++column)
    SetsListView->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  auto* legend = new QGroupBox(QStringLiteral(" Colors Description  "));
  legend->setObjectName(QStringLiteral("LegendGroupBox"));
  legend->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* legendLayout = new QGridLayout(legend);
  // The legend takes its pictures from the same codes and the same RatingIcon as the lists, so the
  // two cannot drift apart. The code also ends up in the picture's object name.
  const std::pair<int, const char*> meanings[] = {{Overperformed, "Overperformed"},
                                                  {Fullperformed, "Fullperformed"},
                                                  {Underperformed, "Underperformed"},
                                                  {NotPerformed, "Not performed"}};
  int legendRow = 0;
  for (const auto& [code, text] : meanings) {
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("LegendImage%1").arg(code));
    icon->setPixmap(QPixmap::fromImage(RatingIcon(code)));
    icon->setAccessibleName(QString::fromLatin1(text));
    legendLayout->addWidget(icon, legendRow, 0);
    legendLayout->addWidget(new QLabel(QString::fromLatin1(text)), legendRow, 1);
    ++legendRow;
  }
  SortRadioGroup = new QGroupBox(QStringLiteral(" Sort Exercises  "));
  SortRadioGroup->setObjectName(QStringLiteral("SortRadioGroup"));
  SortRadioGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  SortByStoredIndex = new QRadioButton(QStringLiteral("By &Stored Index"));
  SortByStoredIndex->setObjectName(QStringLiteral("SortByStoredIndex"));
  SortByPerformedIndex = new QRadioButton(QStringLiteral("By &Performed Index"));
  SortByPerformedIndex->setObjectName(QStringLiteral("SortByPerformedIndex"));
  // Checked before the signals are connected, so this does not start a refill.
  SortByStoredIndex->setChecked(true);
  auto* sortLayout = new QVBoxLayout(SortRadioGroup);
  sortLayout->addWidget(SortByStoredIndex);
  sortLayout->addWidget(SortByPerformedIndex);
  auto* qelSide = new QVBoxLayout;
  qelSide->addWidget(legend);
  qelSide->addWidget(SortRadioGroup);
  qelSide->addStretch();
  auto* qelLayout = new QGridLayout(QelExercisesTabSheet);
  qelLayout->addWidget(ExercisesListView, 0, 0);
  qelLayout->addLayout(qelSide, 0, 1);
  qelLayout->addWidget(SetsListView, 1, 0, 1, 2);

  MonarkExercisesTabSheet = new QWidget;
  MonarkExercisesTabSheet->setObjectName(QStringLiteral("MonarkExercisesTabSheet"));
  MonarkExercisesListView = ListView("MonarkExercisesListView",
                                     {QString(), QStringLiteral("Exercise Name"),
                                      QStringLiteral("Number of Sets"), QStringLiteral("Performed Sets")},
                                     {28, 140, 87, 87}, QStringLiteral("Bike exercises"));
  MonarkSetsResultRadioGroup = new QGroupBox(QStringLiteral("Results"));
  MonarkSetsResultRadioGroup->setObjectName(QStringLiteral("MonarkSetsResultRadioGroup"));
  ShowTableRadio = new QRadioButton(QStringLiteral("Show &Table"));
  ShowTableRadio->setObjectName(QStringLiteral("ShowTableRadio"));
  ShowGraphRadio = new QRadioButton(QStringLiteral("Show &Graph"));
  ShowGraphRadio->setObjectName(QStringLiteral("ShowGraphRadio"));
  ShowTableRadio->setChecked(true);
  auto* resultLayout = new QVBoxLayout(MonarkSetsResultRadioGroup);
  resultLayout->addWidget(ShowTableRadio);
  resultLayout->addWidget(ShowGraphRadio);
  resultLayout->addStretch();
  MonarkSetsListView =
      ListView("MonarkSetsListView",
               {QStringLiteral("No"), QStringLiteral("Res. Set [watt]"), QStringLiteral("Res. Perf. [watt]"),
                QStringLiteral("RPM"), QStringLiteral("Time [sec]"), QStringLiteral("Target HR [bpm]"),
                QStringLiteral("Avr/Max HR [bpm]")},
               {30, 80, 90, 40, 60, 90, 100}, QStringLiteral("Bike sets"));
  MonarkExerciseChart = new QChartView;
  MonarkExerciseChart->setObjectName(QStringLiteral("MonarkExerciseChart"));
  MonarkExerciseChart->setAccessibleName(QStringLiteral("Bike exercise chart"));
  MonarkExerciseChart->setRenderHint(QPainter::Antialiasing);
  MonarkExerciseChart->setMinimumHeight(200);
  // Starts hidden to agree with "Show Table" being checked; MonarkSetsResultRadioGroupClick swaps
  // the two later.
  MonarkExerciseChart->hide();
  auto* monarkLayout = new QGridLayout(MonarkExercisesTabSheet);
  monarkLayout->addWidget(MonarkExercisesListView, 0, 0);
  monarkLayout->addWidget(MonarkSetsResultRadioGroup, 0, 1);
  monarkLayout->addWidget(MonarkSetsListView, 1, 0, 1, 2);
  monarkLayout->addWidget(MonarkExerciseChart, 2, 0, 1, 2);

  // The order fixes the tab indexes that FormShow uses: 0 for the strength machines, 1 for the
  // bikes.
  ResultsPageControl->addTab(QelExercisesTabSheet, QStringLiteral("Qel Machines"));
  ResultsPageControl->addTab(MonarkExercisesTabSheet, QStringLiteral("Monark Aerobic"));
  auto* resultsLayout = new QVBoxLayout(ResultsPanel);
  resultsLayout->addWidget(ResultsPageControl);

  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->addWidget(InfoPanel);
  layout->addWidget(ResultsPanel, 1);
  SetScrolledContent(*this, body);
  // The exercise lists are narrow (28 + 140 + 87 + 87 = 342 by design) and get room for every
  // column. The sets lists are much wider, 504 for the strength sets, so they may keep a
  // horizontal scroll bar instead of widening the window.
  for (QTreeWidget* list : {ExercisesListView, MonarkExercisesListView})
    FitColumns(*list, true);
  for (QTreeWidget* list : {SetsListView, MonarkSetsListView})
    FitColumns(*list, false);
  resize(DesignClientSize());

  // --- the popup menu and the closing timer ---
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  Item_VisitInformation = PopupMenu->addAction(QStringLiteral(" Show Visit Information"));
  Item_VisitInformation->setObjectName(QStringLiteral("Item_VisitInformation"));
  Item_VisitInformation->setCheckable(true);
  Item_VisitInformation->setChecked(true);
  // Each panel reports the click in its own coordinates, so the lambda keeps the panel to turn the
  // point into a screen position.
  for (QWidget* panel : {static_cast<QWidget*>(InfoPanel), ResultsPanel, body}) {
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this,
            [this, panel](const QPoint& at) { PopupMenu->popup(panel->mapToGlobal(at)); });
  }
  // `triggered` comes from the user's choice and not from setChecked, so code can set the check
  // mark without moving the panel.
  connect(Item_VisitInformation, &QAction::triggered, this,
          [this] { Guarded([this] { Item_VisitInformationClick(); }); });
  ClosingTimer.setObjectName(QStringLiteral("ClosingTimer"));
  // Fires once for each start. FormShow sets the interval, turning the setting's seconds into
  // milliseconds (30 becomes 30000), and Deactivated starts it.
  ClosingTimer.setSingleShot(true);
  connect(&ClosingTimer, &QTimer::timeout, this, [this] { Guarded([this] { ClosingTimerTimer(); }); });

  connect(ExercisesListView, &QTreeWidget::currentItemChanged, this,
          [this] { Guarded([this] { ExercisesListViewSelectItem(); }); });
  connect(MonarkExercisesListView, &QTreeWidget::currentItemChanged, this,
          [this] { Guarded([this] { MonarkExercisesListViewSelectItem(); }); });
  connect(ResultsPageControl, &QTabWidget::currentChanged, this,
          [this] { Guarded([this] { ResultsPageControlChange(); }); });
  // One of the two buttons is enough: they exclude each other, so this one toggles at every
  // change, on or off.
  connect(ShowTableRadio, &QRadioButton::toggled, this,
          [this] { Guarded([this] { MonarkSetsResultRadioGroupClick(); }); });
  // Both sort buttons toggle at a change, one off and one on. Acting only on the one that goes on
  // refills the lists once instead of twice.
  connect(SortByStoredIndex, &QRadioButton::toggled, this, [this](bool on) {
    if (on)
      Guarded([this] { SortRadioGroupClick(); });
  });
  connect(SortByPerformedIndex, &QRadioButton::toggled, this, [this](bool on) {
    if (on)
      Guarded([this] { SortRadioGroupClick(); });
  });
}

void TPersonVisitForm::showEvent(QShowEvent* event) {
  TBaseMDIForm::showEvent(event);
  // A restored or re-shown child is not a new window: it is filled, and raises loads, once.
  if (!shown_) {
    // Set before the steps below: a further show event must not fill the window again, and
    // GrowToContent does nothing until the flag is set.
    shown_ = true;
    // Sized once it is in its area, whose room bounds it.
    FitMDIChild(*this, DesignClientSize());
    Guarded([this] { FormShow(); });
  }
}

// Fills the window for the first time. The texts come first, since they are shown for any visit;
// the lists, tabs and loads follow only when the visit has exercises.
void TPersonVisitForm::FormShow() {
  QString personText;
  GetVisitNodeText(visit_->Visit().PersonID, personText);
  setWindowTitle(LoadStr(10117) + QLatin1Char(' ') + QString::number(visit_->Visit().VisitID) +
                 QStringLiteral(", ") + personText);
  // 0 or less: the window stays until closed (a 0 ms timer would close it at once).
  if (PersonVisitForm_CloseInactiveAfter > 0)
    ClosingTimer.setInterval(PersonVisitForm_CloseInactiveAfter * 1000);
  ShowVisitInfo();
  // Without exercises there is nothing to rate or list, so the results are hidden and the window
  // counts as filled. The early return also skips the load progression.
  if (visit_->QelPairs().empty() && visit_->MonarkPairs().empty()) {
    ResultsPanel->hide();
    filled_ = true;
    // Shrinks the window to the information panel. The bracket is the height taken by the title
    // and frame: a window of 500 with a content of 470 and a panel of 200 becomes 200 + 30 + 8 =
    // 238.
    resize(width(), InfoPanel->sizeHint().height() + (height() - widget()->height()) + 8);
    return;
  }
  // A tab without exercises is hidden; at least one stays, as the case with neither has returned
  // above.
  ResultsPageControl->setTabVisible(0, !visit_->QelPairs().empty());
  ResultsPageControl->setTabVisible(1, !visit_->MonarkPairs().empty());
  // The strength tab is hidden in this case, so the bike tab has to become the current one.
  if (visit_->QelPairs().empty())
    ResultsPageControl->setCurrentIndex(1);
  // The lists must be filled before the next call, which selects the first row and by that fills
  // the sets.
  FillExercises();
  ResultsPageControlChange();
  // Done last, so the ratings on screen are worked out before any load is raised.
  if (fromCard_)
    ApplyLoadProgression();
}

void TPersonVisitForm::ShowVisitInfo() {
  const VisitInfoTexts texts = MakeVisitInfoTexts(visit_->Visit());
  CardIDEdit->setText(texts.cardID);
  LoginEdit->setText(texts.login);
  CardStartHourEdit->setText(texts.startHour);
  CardEndHourEdit->setText(texts.endHour);
  CommentsMemo->setPlainText(texts.comments);
  LogoutEdit->setText(texts.logout);
  VisitTimeEdit->setText(texts.visitTime);
  TimeOutEdit->setText(texts.timeOut);
  // Red warns of time spent outside the card's hours; a visit inside them has nothing to warn of.
  if (texts.outOfHours) {
    QPalette red = TimeOutEdit->palette();
    red.setColor(QPalette::Text, Qt::red);
    TimeOutEdit->setPalette(red);
  } else {
    // A default palette takes away the red that an earlier call may have set.
    TimeOutEdit->setPalette(QPalette());
  }
}

// Rebuilds both exercise lists from the visit and counts the strength ratings anew. The counts are
// cleared first because this also runs at every change of the sort choice and would otherwise add
// up. The rows are added in the order of the pairs, which keeps row index and pair index equal.
void TPersonVisitForm::FillExercises() {
  ratingCounts_.fill(0);
  ExercisesListView->clear();
  for (const auto& pair : visit_->QelPairs()) {
    // An exercise with no performed part is rated here directly and never reaches
    // RatePerformedExercise.
    const int rating =
        pair.performed != nullptr ? RatePerformedExercise(*pair.planned, pair.performed) : NotPerformed;
    // The rating is the index into the counts: two exercises with the same code leave a 2 in that
    // place. GetRatingCount reads the same array.
    ++ratingCounts_[static_cast<std::size_t>(rating)];
    // Giving the list as parent adds the row at its end and makes the list its owner, so the
    // pointer need not be kept.
    auto* row = new QTreeWidgetItem(ExercisesListView, {QString(), pair.planned->name,
                                                        QString::number(pair.planned->numberOfSets),
                                                        PerformedSetsText(pair.performed)});
    row->setIcon(0, RatingIconOf(rating));
    // The code is stored beside the icon, so the rating can be read back from the row as a number.
    row->setData(0, Qt::UserRole, rating);
  }
  MonarkExercisesListView->clear();
  for (const auto& pair : visit_->MonarkPairs()) {
    // Bike exercises get neither an icon nor a count; the ratings cover the strength exercises
    // only.
    new QTreeWidgetItem(MonarkExercisesListView,
                        {QString(), pair.planned->name, QString::number(pair.planned->numberOfSets),
                         PerformedSetsText(pair.performed)});
  }
  filled_ = true;
}

// The old sets are removed before anything else, so with no exercise selected the list stays empty
// and does not show the sets of the last one.
void TPersonVisitForm::ExercisesListViewSelectItem() {
  SetsListView->clear();
  // With no current item the index is -1, and the range check below ends the method before the
  // pairs are touched.
  const int index = ExercisesListView->indexOfTopLevelItem(ExercisesListView->currentItem());
  if (index < 0 || index >= static_cast<int>(visit_->QelPairs().size()))
    return;
  const auto& pair = visit_->QelPairs()[static_cast<std::size_t>(index)];
  for (const QelSetRow& set : QelSetRows(*pair.planned, pair.performed)) {
    auto* row = new QTreeWidgetItem(SetsListView, set.cells);
    row->setIcon(0, RatingIconOf(set.icon));
    for (int column = 1; column < 9; ++column)
      row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
}

void TPersonVisitForm::MonarkExercisesListViewSelectItem() {
  MonarkSetsListView->clear();
  const int index = MonarkExercisesListView->indexOfTopLevelItem(MonarkExercisesListView->currentItem());
  if (index < 0 || index >= static_cast<int>(visit_->MonarkPairs().size())) {
    // An empty model replaces the chart of the exercise selected before.
    ShowChart(platform::ChartModel{});
    return;
  }
  const auto& pair = visit_->MonarkPairs()[static_cast<std::size_t>(index)];
  for (const QStringList& cells : MonarkSetRows(*pair.planned, pair.performed))
    new QTreeWidgetItem(MonarkSetsListView, cells);
  // The chart is rebuilt even while the table is on show, so switching to the graph needs no work
  // beyond making it visible.
  ShowChart(MonarkStairChart(*pair.planned, pair.performed));
}

void TPersonVisitForm::ShowChart(const platform::ChartModel& model) {
  // The form keeps a copy of the model beside the chart drawn from it, so the two have to be set
  // together here.
  chartModel_ = model;
  std::unique_ptr<QChart> chart = platform::buildChart(model);
  // The performed lines speak for themselves beside their dotted targets.
  const QList<QAbstractSeries*> series = chart->series();
  for (int i = FirstPerformedSeries; i < series.size(); ++i)
    for (QLegendMarker* marker : chart->legend()->markers(series[i]))
      marker->setVisible(false);
  chart->setBackgroundRoundness(0);
  // The old chart must be fetched before setChart: the view takes over the new one and gives the
  // old one back to the caller, who has to delete it.
  QChart* previous = MonarkExerciseChart->chart();
  MonarkExerciseChart->setChart(chart.release());
  delete previous;
}

// Exactly one of table and chart is visible afterwards. The one just shown may need more room, so
// it is passed on for the window to grow.
void TPersonVisitForm::MonarkSetsResultRadioGroupClick() {
  const bool table = ShowTableRadio->isChecked();
  MonarkSetsListView->setVisible(table);
  MonarkExerciseChart->setVisible(!table);
  GrowToContent(table ? static_cast<QWidget*>(MonarkSetsListView) : MonarkExerciseChart);
}

void TPersonVisitForm::GrowToContent(QWidget* shown) {
  // Only a window in its area grows: its first size comes when it is shown.
  if (!shown_ || mdiArea() == nullptr)
    return;
  // The content is dealt with first and the window after it, as the window's new size depends on
  // what its content needs.
  ContentGrew(*shown);
  GrowMDIChild(*this);
}

// Also serves as the last step of filling: FormShow and SortRadioGroupClick call it to get a
// selected row and the focus in the list of the current tab.
void TPersonVisitForm::ResultsPageControlChange() {
  QTreeWidget* list = ResultsPageControl->currentWidget() == MonarkExercisesTabSheet ? MonarkExercisesListView
                                                                                     : ExercisesListView;
  // A row already selected is kept when the user comes back to a tab. Otherwise the first row is
  // selected, and that change fills the sets list through the connected handler; an empty list is
  // left without a selection.
  if (list->currentItem() == nullptr && list->topLevelItemCount() > 0)
    list->setCurrentItem(list->topLevelItem(0));
  list->setFocus();
  // A page may need more room than the one shown before.
  GrowToContent(ResultsPageControl->currentWidget());
}

void TPersonVisitForm::SortRadioGroupClick() {
  // Both orders are the card's: the list is filled again as it was.
  FillExercises();
  // Refilling has removed the selected row, so a first row is selected again and its sets are
  // shown.
  ResultsPageControlChange();
}

void TPersonVisitForm::Item_VisitInformationClick() {
  const bool show = Item_VisitInformation->isChecked();
  // Leaves when the panel is already in the wanted state. To be shown it must be hidden now, and
  // the other way round, so a difference between the two values means there is nothing to do and
  // the height must not change a second time.
  if (InfoPanel->isHidden() != show)
    return;
  // Measured before the panel changes, so that the same height is added or taken away.
  const int panelHeight = InfoPanel->sizeHint().height();
  InfoPanel->setVisible(show);
  // A window 600 high with a panel of 200 goes to 400 when the panel is hidden. Shown again from
  // 700 it would need 900, but an area 800 high limits it to 800.
  QSize grown(width(), height() + (show ? panelHeight : -panelHeight));
  // Shown again, the panel makes the window taller only as far as the area has room; the rest scrolls.
  if (QMdiArea* area = mdiArea())
    grown = grown.boundedTo(area->viewport()->size());
  resize(grown);
  // The taller window may reach past the area's edge from where it stands, so its position is
  // checked after the new size is set.
  KeepInsideMDIArea(*this);
}

void TPersonVisitForm::ClosingTimerTimer() { close(); }

// True while a print runs or a preview exists; Deactivated asks this before it starts the closing
// countdown.
bool TPersonVisitForm::Busy() const { return printing_ || !preview_.isNull(); }

// Being used again cancels the countdown; the next Deactivated starts it from the full time.
void TPersonVisitForm::Activated() { ClosingTimer.stop(); }

// With a setting of 0 or less, or while the form is busy, the timer is not started and the window
// stays open.
void TPersonVisitForm::Deactivated() {
  if (PersonVisitForm_CloseInactiveAfter > 0 && !Busy())
    ClosingTimer.start();
}

// The codes run from 0 to 3; any other answers 0 instead of reading outside the array.
int TPersonVisitForm::GetRatingCount(int code) const {
  if (code < 0 || code > 3)
    return 0;
  return ratingCounts_[static_cast<std::size_t>(code)];
}

QString TPersonVisitForm::SortChoiceText() const {
  const QString text =
      SortByPerformedIndex->isChecked() ? SortByPerformedIndex->text() : SortByStoredIndex->text();
  // Removes the keyboard marks, so "By &Stored Index" reaches the report as "By Stored Index".
  return QString(text).remove(QLatin1Char('&'));
}

// Handles the three actions this window carries out and ignores any other bit.
void TPersonVisitForm::ExecuteMDIAction(int bit) {
  switch (bit) {
  case MDIPrint:
    PrintReport(false);
    break;
  case MDIPrintPreview:
    PrintReport(true);
    break;
  case MDIExport:
    ExportData();
    break;
  default:
    break;
  }
}

// Collects what the report needs, builds it, and gives it either to the preview or to the shared
// printer. The answer is false only when PrintOnSharedPrinter says so; a preview answers true.
bool TPersonVisitForm::PrintReport(bool preview) {
  // Counts of a window not yet filled would print as zeros.
  if (!filled_)
    FillExercises();
  QString programName;
  {
    // The member and the programs live only in this block, because nothing but the name is needed
    // afterwards. `current` must not be used outside it.
    Member member(visit_->Card().PersonID, true);
    TrSpecification programs(member);
    const QelTrProgram* current = programs.CurrentProgram();
    // With no current program, or one still in the state ProgramNew, the name stays empty.
    if (current != nullptr && current->State() != ProgramNew)
      programName = programs.CurrentProgramName();
  }
  VisitReportChoices choices;
  choices.ratingCounts = ratingCounts_;
  choices.sortChoice = SortChoiceText();
  // The report gets the visit by reference from this form, which keeps owning it.
  auto report = std::make_unique<TPersonVisitQuickReport>(*visit_, choices, programName);
  // Set before anything is shown: the print dialog or the preview may deactivate this window, and
  // Deactivated would then start the countdown. Stopping the timer next ends one that is already
  // running.
  printing_ = true;
  ClosingTimer.stop();
  bool printed = true;
  // A preview takes over the report, because it outlives this call. For a direct print the report
  // stays here and is freed on return.
  if (preview)
    preview_ = TFQelReportPreviewForm::ShowPreview(parentWidget() ? window() : nullptr, std::move(report));
  else
    printed = PrintOnSharedPrinter(*report);
  // After a preview has been opened, preview_ keeps the form busy in place of this flag.
  printing_ = false;
  return printed;
}

// Raises the loads at most once for this window, and only for a visit that came from the card.
void TPersonVisitForm::ApplyLoadProgression() {
  if (loadRaiseDone_ || !fromCard_)
    return;
  // Set before the attempt, so neither a visit that is not stored nor a failed raise is tried
  // again from this window.
  loadRaiseDone_ = true;
  // Exercises that are not in the database are stored by the next presentation of the card, which
  // raises the loads then: raising now would raise them twice.
  if (!visit_->IsStored())
    return;
  // The leading "::" calls the free function of the same name; without it the method would be
  // looked up instead. An exception ends here in an error box, and the window stays open with its
  // results.
  try {
    ::ApplyLoadProgression(*visit_);
  } catch (...) {
    platform::ShowError(ExceptionText(std::current_exception()));
  }
}
