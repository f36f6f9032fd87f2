#include "ui/history/trhistory_frm.h"

#include <QAbstractAxis>
#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

#include "core/config/dateformat.h"
#include "core/config/strtable.h"
#include "platform/bgrcolor.h"
#include "platform/datetime.h"
#include "platform/designsize.h"
#include "platform/messagebox.h"
#include "ui/history/historylinks.h"
#include "ui/history/visitentrylist.h"
#include "ui/main/accessguard.h"
#include "ui/main/dateeditformat.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/infomessage_frm.h"

namespace {

constexpr int VisitIDRole = Qt::UserRole + 1;
// Set on a visit node once its exercise nodes are made.
constexpr int ExercisesMadeRole = Qt::UserRole + 2;
constexpr int DeleteBit = 4;
constexpr int PrintBit = 1;
constexpr int PrintPreviewBit = 32;

std::unique_ptr<QChart> thinnedWindowChart(const platform::ChartModel& model, const QSizeF& size);

// A chart view that takes a chart given while it is hidden when it is first shown. A chart lays itself
// out for the view's size whenever it is set, and a window being built has no sizes yet: set then, the
// chart of the page in front would be laid out twice on every opening.
constexpr int ChartViewDesignHeight = 150;

class HistoryChartView : public QChartView {
public:
  using QChartView::QChartView;

  void showChart(std::unique_ptr<QChart> chart) {
    if (isVisible())
      take(std::move(chart));
    else
      waiting_ = std::move(chart);
  }

  // A chart whose category labels are thinned to the view's width, made again when its size changes.
  void showThinned(const platform::ChartModel& model) {
    thinned_ = model;
    showChart(thinnedWindowChart(model, size()));
  }

protected:
  void showEvent(QShowEvent* event) override {
    QChartView::showEvent(event);
    if (waiting_)
      take(std::move(waiting_));
  }

  void resizeEvent(QResizeEvent* event) override {
    QChartView::resizeEvent(event);
    // Any change of size: an axis laid out once keeps the labels it shortened then.
    if (thinned_ && event->size() != event->oldSize())
      showChart(thinnedWindowChart(*thinned_, event->size()));
  }

private:
  // The view owns the new chart.
  void take(std::unique_ptr<QChart> chart) {
    QChart* old = this->chart();
    setChart(chart.release());
    delete old;
  }

  std::unique_ptr<QChart> waiting_;
  std::optional<platform::ChartModel> thinned_;
};

// The height the labels and title of a horizontal axis take under the plot: turned labels take their
// widest text.
int horizontalAxisExtent(QAbstractAxis& axis) {
  const QFontMetrics labels(axis.labelsFont());
  int extent = labels.height();
  if (axis.labelsAngle() != 0) {
    if (auto* categories = qobject_cast<QBarCategoryAxis*>(&axis)) {
      for (const QString& category : categories->categories())
        extent = std::max(extent, labels.horizontalAdvance(category));
    } else {
      extent = std::max(extent, labels.horizontalAdvance(QStringLiteral("0000.00")));
    }
  }
  if (axis.isTitleVisible() && !axis.titleText().isEmpty())
    extent += QFontMetrics(axis.titleFont()).height();
  return extent;
}

// The view is at least as tall as the plot needs to show each vertical axis title whole, with the
// chart's title, the horizontal axes and the margins around it.
void fitHeightToAxisTitles(QChartView& view, const QChart& chart) {
  int around = QFontMetrics(chart.titleFont()).height() + 40;
  for (QAbstractAxis* axis : chart.axes(Qt::Horizontal))
    around += horizontalAxisExtent(*axis);
  int height = ChartViewDesignHeight;
  for (const QAbstractAxis* axis : chart.axes(Qt::Vertical)) {
    if (axis->isTitleVisible())
      height = platform::fitWidth(height, QFontMetrics(axis->titleFont()), axis->titleText(), around);
  }
  view.setMinimumHeight(height);
  // The slot that holds the view keeps the room it was given at design unless the view needs more.
  if (QWidget* slot = view.parentWidget())
    slot->setMinimumHeight(height);
}

// A chart of the model as the history's tabs show it: little margin, the legend beside the plot.
// A long history's bar charts show ten of their visits at a time; the rest is scrolled to by the chart
// made anew.
std::unique_ptr<QChart> windowChart(const platform::ChartModel& model) {
  std::unique_ptr<QChart> chart = platform::buildChart(platform::inViewOnly(model));
  chart->setMargins(QMargins(2, 2, 2, 2));
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->setBackgroundRoundness(0);
  chart->legend()->setAlignment(Qt::AlignRight);
  QFont title = chart->titleFont();
  title.setBold(true);
  chart->setTitleFont(title);
  return chart;
}

// A chart of one point per visit over its visits' labels: as many labels as stand whole at `size`.
std::unique_ptr<QChart> thinnedWindowChart(const platform::ChartModel& model, const QSizeF& size) {
  double plotWidth = 0;
  {
    QGraphicsScene scene;
    std::unique_ptr<QChart> probe = windowChart(model);
    scene.addItem(probe.get());
    probe->setGeometry(QRectF(QPointF(), size));
    if (probe->layout())
      probe->layout()->activate();
    plotWidth = probe->plotArea().width();
    scene.removeItem(probe.get());
  }
  std::unique_ptr<QChart> chart = windowChart(model);
  platform::ThinCategoryLabels(*chart, plotWidth);
  return chart;
}

// Shows a chart built from the model in the view. A view not made yet (its page never shown) shows
// the model when it is made.
void showModel(QChartView* view, const platform::ChartModel& model) {
  auto* historyView = dynamic_cast<HistoryChartView*>(view);
  if (!historyView)
    return;
  if (model.lineCategories) {
    {
      const std::unique_ptr<QChart> probe = windowChart(model);
      fitHeightToAxisTitles(*historyView, *probe);
    }
    historyView->showThinned(model);
    return;
  }
  std::unique_ptr<QChart> chart = windowChart(model);
  fitHeightToAxisTitles(*historyView, *chart);
  historyView->showChart(std::move(chart));
}

QChartView* newChartView(const QString& name, const QString& accessibleName) {
  auto* view = new HistoryChartView;
  view->setObjectName(name);
  view->setAccessibleName(accessibleName);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(200, ChartViewDesignHeight);
  return view;
}

QComboBox* labelledCombo(QGridLayout* grid, int row, const QString& caption, const QString& name) {
  auto* label = new QLabel(caption);
  auto* combo = new QComboBox;
  combo->setObjectName(name);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  label->setBuddy(combo);
  grid->addWidget(label, row, 0);
  grid->addWidget(combo, row, 1);
  return combo;
}

QTreeWidget* listView(const QString& name, const QStringList& columns, const QList<int>& widths) {
  auto* list = new QTreeWidget;
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setColumnCount(static_cast<int>(columns.size()));
  list->setHeaderLabels(columns);
  platform::fitSections(*list->header(), std::vector<int>(widths.begin(), widths.end()));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return list;
}

// Appends the visits' entries (text, visit ID as item data) to the box in one insertion: a long
// history's list would otherwise be announced to the box row by row.
void addVisitEntries(QComboBox* combo, const QList<std::pair<QString, int>>& entries) {
  auto* model = qobject_cast<QStandardItemModel*>(combo->model());
  if (!model) {
    for (const auto& [text, visitID] : entries)
      combo->addItem(text, visitID);
    return;
  }
  QList<QStandardItem*> items;
  items.reserve(entries.size());
  for (const auto& [text, visitID] : entries) {
    auto* item = new QStandardItem(text);
    item->setData(visitID, Qt::UserRole);
    items.append(item);
  }
  model->invisibleRootItem()->appendRows(items);
}

// Sizes the box to hold `text` whole. The visits' entries share one format ("Id <visit> : <login>"), so
// the longest of them stands for all: the box need not measure each of a long history's entries.
void sizeToEntry(QComboBox* combo, const QString& text) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  const QFontMetrics metrics = combo->fontMetrics();
  const QSize contents(metrics.horizontalAdvance(text), std::max(metrics.height(), 14) + 2);
  combo->setMinimumWidth(
      combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width());
}

// A visit's node in the tree. Its entry, picture and visit ID are answered from the node's own fields
// rather than stored as values of roles: a long history makes one node per visit on every opening.
// Everything else (the mark that the exercise nodes are made) is kept as item data.
class VisitNode : public QTreeWidgetItem {
public:
  VisitNode(const QString& text, int visitID, bool loggedOut)
      : QTreeWidgetItem(QTreeWidgetItem::UserType), text_(text), visitID_(visitID), loggedOut_(loggedOut) {}

  QVariant data(int column, int role) const override {
    if (column == 0) {
      switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return text_;
      case Qt::DecorationRole:
        return HistoryImage(loggedOut_ ? 1 : 2);
      case VisitIDRole:
        return visitID_;
      default:
        break;
      }
    }
    return QTreeWidgetItem::data(column, role);
  }

private:
  QString text_;
  int visitID_;
  bool loggedOut_;
};

// Draws each calendar cell by the pure rule of its place, text and focus.
class CalendarDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    const CalendarCellLook look =
        CalendarCellAppearance(index.row(), index.column(), index.data().toString(), focused);
    painter->save();
    painter->fillRect(option.rect, platform::fromBgr(look.Background));
    painter->setPen(QColor(0xC0, 0xC0, 0xC0));
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    painter->setFont(font);
    painter->setPen(platform::fromBgr(look.TextColour));
    painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, look.Text);
    painter->restore();
  }
};

} // namespace

bool MayDeleteVisits(AccessLevel level) { return level != AccessLevel::Client; }

namespace {

QIcon drawHistoryImage(int index) {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto disc = [&](const QColor& colour) {
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  };
  switch (index) {
  case 1: // logged in and out: a closed door
    painter.setPen(QColor(0, 90, 0));
    painter.setBrush(QColor(90, 170, 90));
    painter.drawRect(QRectF(3.5, 1.5, 9, 13));
    break;
  case 2: // not logged out: an open door
    painter.setPen(QColor(150, 60, 0));
    painter.setBrush(QColor(240, 170, 60));
    painter.drawRect(QRectF(3.5, 1.5, 9, 13));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(6.5, 3.5, 4, 9));
    break;
  case 3: // not performed
    disc(QColor(200, 200, 200));
    break;
  case 4: // underperformed
    disc(QColor(220, 50, 40));
    break;
  case 5: // fullperformed
    disc(QColor(40, 170, 60));
    break;
  case 6: // overperformed
    disc(QColor(40, 90, 220));
    break;
  case 7: // the strength tab: a dumbbell
    painter.setPen(QPen(QColor(60, 60, 60), 2));
    painter.drawLine(QPointF(3, 8), QPointF(13, 8));
    painter.fillRect(QRectF(1, 4, 3, 8), QColor(60, 60, 60));
    painter.fillRect(QRectF(12, 4, 3, 8), QColor(60, 60, 60));
    break;
  case 8: // a bike exercise: a wheel
    painter.setPen(QPen(QColor(30, 30, 150), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    painter.drawLine(QPointF(8, 3), QPointF(8, 13));
    painter.drawLine(QPointF(3, 8), QPointF(13, 8));
    break;
  default:
    break;
  }
  return QIcon(picture);
}

} // namespace

// The pictures are drawn once: a long history shows thousands of nodes with the same eight pictures.
QIcon HistoryImage(int index) {
  constexpr int kPictures = 9;
  if (index < 0 || index >= kPictures)
    return drawHistoryImage(index);
  // Never destroyed: pixmaps must not outlive the application object at exit.
  static auto* const pictures = [] {
    auto* drawn = new std::array<QIcon, kPictures>;
    for (int i = 0; i < kPictures; ++i)
      (*drawn)[i] = drawHistoryImage(i);
    return drawn;
  }();
  return (*pictures)[index];
}

int PlannedExerciseImage(const ExerciseOnCard& planned) {
  if (!planned.Performed)
    return 3;
  switch (planned.Performed->Rating) {
  case HistoryUnder:
    return 4;
  case HistoryFull:
    return 5;
  default:
    return 6;
  }
}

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
  setWidget(body);
  resize(1000, 700);
  FormShow();
}

TTrainingHistoryForm::~TTrainingHistoryForm() = default;

QWidget* TTrainingHistoryForm::buildVisitsPanel() {
  auto* panel = new QGroupBox(QStringLiteral("Visits in the Gym"));
  panel->setObjectName(QStringLiteral("VisitsPanel"));
  auto* column = new QVBoxLayout(panel);
  VisitsTreeView = new QTreeWidget;
  VisitsTreeView->setObjectName(QStringLiteral("VisitsTreeView"));
  VisitsTreeView->setAccessibleName(QStringLiteral("Visits in the Gym"));
  VisitsTreeView->setHeaderHidden(true);
  // Every node is one line with a picture: the view need not measure each of a long history's nodes.
  VisitsTreeView->setUniformRowHeights(true);
  VisitsTreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  VisitsTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  VisitsTreeView->setExpandsOnDoubleClick(false); // a double click opens the visit instead
  VisitsTreeView->setMinimumWidth(230);
  VisitsTreeView->installEventFilter(this);
  connect(VisitsTreeView, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* item) { Guarded([&] { FillVisitExercises(item); }); });
  connect(VisitsTreeView, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem*, int) { Guarded([this] { OpenSelectedVisit(); }); });
  column->addWidget(VisitsTreeView, 1);

  const auto legend = [](const QString& title, const std::vector<std::pair<int, QString>>& rows) {
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    int r = 0;
    for (const auto& [image, text] : rows) {
      auto* picture = new QLabel;
      picture->setPixmap(HistoryImage(image).pixmap(16, 16));
      picture->setAccessibleName(text);
      grid->addWidget(picture, r / 2, (r % 2) * 2);
      grid->addWidget(new QLabel(text), r / 2, (r % 2) * 2 + 1);
      ++r;
    }
    return box;
  };
  column->addWidget(
      legend(QStringLiteral(" Visits  "),
             {{1, QStringLiteral("Logged in && out").replace(QStringLiteral("&&"), QStringLiteral("&"))},
              {2, QStringLiteral("Not logged out")}}));
  column->addWidget(legend(QStringLiteral(" Qel Exercises  "), {{6, QStringLiteral("Overperformed")},
                                                                {5, QStringLiteral("Fullperformed")},
                                                                {4, QStringLiteral("Underperformed")},
                                                                {3, QStringLiteral("Not performed")}}));
  return panel;
}

QWidget* TTrainingHistoryForm::buildStatisticsTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  StatisticsListView = listView(QStringLiteral("StatisticsListView"),
                                {QStringLiteral("Field Attribute"), QStringLiteral("Value")}, {190, 295});
  StatisticsListView->setAccessibleName(QStringLiteral("Statistics of the Visits"));
  layout->addWidget(StatisticsListView);
  return page;
}

QWidget* TTrainingHistoryForm::buildCalendarTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  auto* caption = new QLabel(QStringLiteral("Show Calendar Since:"));
  StartDateTimePicker = new QDateEdit;
  StartDateTimePicker->setObjectName(QStringLiteral("StartDateTimePicker"));
  StartDateTimePicker->setCalendarPopup(true);
  StartDateTimePicker->setDisplayFormat(DateEditFormat(ShortDateFormat()));
  caption->setBuddy(StartDateTimePicker);
  top->addWidget(caption);
  top->addWidget(StartDateTimePicker);
  top->addStretch(1);
  auto* legend = new QGroupBox(QStringLiteral(" Legend  "));
  auto* legendRow = new QHBoxLayout(legend);
  for (const auto& [colour, text] : {std::pair{CalendarColours::Teal, QStringLiteral("One Visit Day")},
                                     std::pair{CalendarColours::Olive, QStringLiteral("Many Visits Day")}}) {
    auto* swatch = new QLabel;
    QPixmap square(14, 14);
    square.fill(platform::fromBgr(colour));
    swatch->setPixmap(square);
    swatch->setAccessibleName(text);
    legendRow->addWidget(swatch);
    legendRow->addWidget(new QLabel(text));
  }
  top->addWidget(legend);
  layout->addLayout(top);
  connect(StartDateTimePicker, &QDateEdit::dateChanged, this, [this](const QDate& date) {
    if (!filling_)
      FillCalendar(date);
  });

  CalendarStringGrid = new QTableWidget(HistoryCalendar::Rows, HistoryCalendar::Columns);
  CalendarStringGrid->setObjectName(QStringLiteral("CalendarStringGrid"));
  CalendarStringGrid->setAccessibleName(QStringLiteral("Visits' Calendar"));
  CalendarStringGrid->horizontalHeader()->hide();
  CalendarStringGrid->verticalHeader()->hide();
  CalendarStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  CalendarStringGrid->setSelectionMode(QAbstractItemView::NoSelection);
  CalendarStringGrid->setShowGrid(false);
  CalendarStringGrid->setItemDelegate(new CalendarDelegate(CalendarStringGrid));
  for (int c = 0; c < HistoryCalendar::Columns; ++c)
    CalendarStringGrid->setColumnWidth(c, 35);
  for (int r = 0; r < HistoryCalendar::Rows; ++r)
    CalendarStringGrid->setRowHeight(r, 12);
  layout->addWidget(CalendarStringGrid, 1);
  return page;
}

QWidget* TTrainingHistoryForm::buildExercisesDoneTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* controls = new QGridLayout;
  ExerciseToAnalyzeComboBox = labelledCombo(controls, 0, QStringLiteral("Exercise to Analyze:"),
                                            QStringLiteral("ExerciseToAnalyzeComboBox"));
  auto* setLabel = new QLabel(QStringLiteral("Set:"));
  SetComboBox = new QComboBox;
  SetComboBox->setObjectName(QStringLiteral("SetComboBox"));
  setLabel->setBuddy(SetComboBox);
  controls->addWidget(setLabel, 0, 2);
  controls->addWidget(SetComboBox, 0, 3);
  SeriesUpDown = new QSpinBox;
  SeriesUpDown->setObjectName(QStringLiteral("SeriesUpDown"));
  SeriesUpDown->setAccessibleName(QStringLiteral("First visit in view"));
  controls->addWidget(SeriesUpDown, 0, 4);
  controls->setColumnStretch(5, 1);
  for (int i = 1; i <= 15; ++i)
    SetComboBox->addItem(QString::number(i));
  layout->addLayout(controls);
  layout->addWidget(chartSlot(ExercisesDonePage, &LoadChart, QStringLiteral("LoadChart"),
                              QStringLiteral("Load"), [this] { return &exercisesDone_.Load; }),
                    1);
  layout->addWidget(chartSlot(ExercisesDonePage, &RepsChart, QStringLiteral("RepsChart"),
                              QStringLiteral("Repetitions"), [this] { return &exercisesDone_.Reps; }),
                    1);
  layout->addWidget(chartSlot(ExercisesDonePage, &HRChart, QStringLiteral("HRChart"),
                              QStringLiteral("Heart Rate"), [this] { return &exercisesDone_.HR; }),
                    1);
  connect(ExerciseToAnalyzeComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_)
      return;
    filling_ = true;
    SetComboBox->setCurrentIndex(0);
    filling_ = false;
    FillExercisesDoneCharts();
  });
  connect(SetComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_)
      FillExercisesDoneCharts();
  });
  connect(SeriesUpDown, &QSpinBox::valueChanged, this, [this] {
    if (!filling_)
      SeriesUpDownClick();
  });
  return page;
}

QWidget* TTrainingHistoryForm::buildProgressTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  auto* exercise = new QGridLayout;
  PR_ExercisesComboBox =
      labelledCombo(exercise, 0, QStringLiteral("Exercise:"), QStringLiteral("PR_ExercisesComboBox"));
  top->addLayout(exercise);
  auto* visits = new QGroupBox(QStringLiteral(" Visits  "));
  auto* visitGrid = new QGridLayout(visits);
  PR_VisitFromComboBox =
      labelledCombo(visitGrid, 0, QStringLiteral("From:"), QStringLiteral("PR_VisitFromComboBox"));
  PR_VisitToComboBox =
      labelledCombo(visitGrid, 1, QStringLiteral("To:"), QStringLiteral("PR_VisitToComboBox"));
  top->addWidget(visits);
  top->addStretch(1);
  layout->addLayout(top);
  layout->addWidget(chartSlot(ProgressPage, &PRMax_Chart, QStringLiteral("PRMax_Chart"),
                              QStringLiteral("Progress Report Graph (max values)"),
                              [this] { return &progress_.MaxChart; }),
                    1);
  layout->addWidget(chartSlot(ProgressPage, &PRWI_Chart, QStringLiteral("PRWI_Chart"),
                              QStringLiteral("Progress Report Graph (Work indicator)"),
                              [this] { return &progress_.WorkChart; }),
                    1);
  for (QComboBox* combo : {PR_ExercisesComboBox, PR_VisitFromComboBox, PR_VisitToComboBox})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
      if (!filling_)
        FillProgressReport();
    });
  return page;
}

QWidget* TTrainingHistoryForm::buildComparisonTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  auto* visits = new QGroupBox(QStringLiteral(" Visits  "));
  auto* visitGrid = new QGridLayout(visits);
  TV_FirstComboBox =
      labelledCombo(visitGrid, 0, QStringLiteral("First:"), QStringLiteral("TV_FirstComboBox"));
  TV_SecondComboBox =
      labelledCombo(visitGrid, 1, QStringLiteral("Second:"), QStringLiteral("TV_SecondComboBox"));
  // Both lists hold the same visits and share the grid's column: the first is sized from one entry
  // when filled (sizeToEntry), and the second takes the column's width.
  TV_FirstComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  TV_SecondComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // ... and they show one list of entries.
  comparisonVisits_ = new VisitEntryList(this);
  TV_FirstComboBox->setModel(comparisonVisits_);
  TV_SecondComboBox->setModel(comparisonVisits_);
  top->addWidget(visits);
  auto* subject = new QGroupBox(QStringLiteral(" Subject to Compare  "));
  subject->setObjectName(QStringLiteral("FL_GraphOptionsGroupBox"));
  auto* subjectGrid = new QGridLayout(subject);
  FL_GraphOptionsRadioGroup = new QButtonGroup(this);
  FL_GraphOptionsRadioGroup->setObjectName(QStringLiteral("FL_GraphOptionsRadioGroup"));
  const QStringList subjects = {QStringLiteral("One Rep Estimation (first set)"), QStringLiteral("Max Load"),
                                QStringLiteral("Max Number of Reps"), QStringLiteral("Work Indicator")};
  for (int i = 0; i < subjects.size(); ++i) {
    auto* radio = new QRadioButton(subjects[i]);
    radio->setObjectName(QStringLiteral("FL_Subject%1").arg(i));
    FL_GraphOptionsRadioGroup->addButton(radio, i);
    subjectGrid->addWidget(radio, i / 2, i % 2);
  }
  FL_GraphOptionsRadioGroup->button(0)->setChecked(true);
  top->addWidget(subject, 1);
  layout->addLayout(top);

  auto* chartRow = new QHBoxLayout;
  QWidget* comparisonChart =
      chartSlot(ComparisonPage, &FL_Chart, QStringLiteral("FL_Chart"),
                QStringLiteral("Two Visits Comparison"), [this] { return &comparison_.Chart; });
  TVC_GraphPopup = new QMenu(this);
  TVC_GraphPopup->setObjectName(QStringLiteral("TVC_GraphPopup"));
  auto* pagingGroup = new QActionGroup(TVC_GraphPopup);
  const QStringList pagings = {QStringLiteral("Show All Exercises"),
                               QStringLiteral("Show at most 5 per page"),
                               QStringLiteral("Show at most 10 per page")};
  for (int tag = 0; tag < pagings.size(); ++tag) {
    QAction* item = TVC_GraphPopup->addAction(pagings[tag]);
    item->setObjectName(QStringLiteral("TVC_Paging%1").arg(tag));
    item->setCheckable(true);
    item->setData(tag);
    item->setChecked(tag == 2);
    pagingGroup->addAction(item);
    connect(item, &QAction::triggered, this,
            [this, tag] { TVC_GraphPopupClick(static_cast<ComparisonPaging>(tag)); });
  }
  chartRow->addWidget(comparisonChart, 1);
  TV_UpDown = new QSpinBox;
  TV_UpDown->setObjectName(QStringLiteral("TV_UpDown"));
  TV_UpDown->setAccessibleName(QStringLiteral("First row in view"));
  chartRow->addWidget(TV_UpDown, 0, Qt::AlignTop);
  layout->addLayout(chartRow, 3);
  FL_ListView = listView(QStringLiteral("FL_ListView"),
                         {QStringLiteral("Exercise Name"), QStringLiteral("First Visit"),
                          QStringLiteral("Second Visit"), QStringLiteral("Performance Increase")},
                         {185, 82, 82, 120});
  FL_ListView->setAccessibleName(QStringLiteral("Comparison Data"));
  layout->addWidget(FL_ListView, 2);
  for (QComboBox* combo : {TV_FirstComboBox, TV_SecondComboBox})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
      if (!filling_)
        FillTwoVisitsComparison();
    });
  connect(FL_GraphOptionsRadioGroup, &QButtonGroup::idClicked, this, [this] {
    if (!filling_)
      FillTwoVisitsComparison();
  });
  connect(TV_UpDown, &QSpinBox::valueChanged, this, [this] {
    if (!filling_)
      TV_UpDownClick();
  });
  return page;
}

QWidget* TTrainingHistoryForm::buildMonarkTab() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  auto* visitsLabel = new QLabel(QStringLiteral("Visits with Monark Exercises"));
  MonarkVisitsListView = new QListWidget;
  MonarkVisitsListView->setObjectName(QStringLiteral("MonarkVisitsListView"));
  visitsLabel->setBuddy(MonarkVisitsListView);
  auto* exercisesLabel = new QLabel(QStringLiteral("Exercises"));
  MonarkExercisesListView = listView(
      QStringLiteral("MonarkExercisesListView"),
      {QStringLiteral("Exercise Name"), QStringLiteral("Number of Sets"), QStringLiteral("Performed Sets")},
      {140, 87, 87});
  exercisesLabel->setBuddy(MonarkExercisesListView);
  QWidget* monarkChart =
      chartSlot(MonarkPage, &MonarkExerciseChart, QStringLiteral("MonarkExerciseChart"),
                QStringLiteral("Bike exercise"), [this] { return monarkChart_ ? &*monarkChart_ : nullptr; });
  MonarkSetsListView =
      listView(QStringLiteral("MonarkSetsListView"),
               {QStringLiteral("No"), QStringLiteral("Res. Set [watt]"), QStringLiteral("Res. Perf. [watt]"),
                QStringLiteral("RPM"), QStringLiteral("Time [sec]"), QStringLiteral("Target HR [bpm]"),
                QStringLiteral("Avr/Max HR [bpm]")},
               {25, 85, 92, 35, 63, 90, 100});
  MonarkSetsListView->setAccessibleName(QStringLiteral("Sets"));
  layout->addWidget(visitsLabel, 0, 0);
  layout->addWidget(exercisesLabel, 0, 1);
  layout->addWidget(MonarkVisitsListView, 1, 0);
  layout->addWidget(MonarkExercisesListView, 1, 1);
  layout->addWidget(monarkChart, 2, 0, 1, 2);
  layout->addWidget(MonarkSetsListView, 3, 0, 1, 2);
  layout->setRowStretch(2, 3);
  layout->setRowStretch(3, 2);
  layout->setColumnStretch(1, 1);
  connect(MonarkVisitsListView, &QListWidget::currentRowChanged, this, [this] {
    if (!filling_)
      MonarkVisitsListViewSelectItem();
  });
  connect(MonarkExercisesListView, &QTreeWidget::currentItemChanged, this, [this] {
    if (!filling_)
      MonarkExercisesListViewSelectItem();
  });
  return page;
}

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

void TTrainingHistoryForm::showPage(Page page) {
  ensureBuilt(page);
  makeChartViews(page);
  fillPage(page);
  // A page that needs more room for its texts than the window has makes the window grow.
  const QSize needed = size().expandedTo(minimumSizeHint());
  if (needed != size())
    resize(needed);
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

const QString& TTrainingHistoryForm::visitText(const VisitData& visit) {
  auto [entry, added] = visitTexts_.try_emplace(visit.VisitID);
  if (added)
    entry->second = VisitEntryText(visit);
  return entry->second;
}

void TTrainingHistoryForm::FillVisitsTree() {
  VisitsTreeView->setUpdatesEnabled(false);
  VisitsTreeView->clear();
  // A visit's exercises become nodes when the visit is first expanded (FillVisitExercises): a long
  // history holds thousands of them, and most visits are never opened.
  std::vector<int> withExercises;
  withExercises.reserve(history_->PlannedExercises.size() + history_->MonarkExercises.size());
  const VisitData* last = nullptr; // a visit's exercises lie together: its record is read once
  for (const ExerciseOnCard& planned : history_->PlannedExercises) {
    if (!planned.Visit || planned.Visit == last)
      continue;
    last = planned.Visit;
    if (withExercises.empty() || withExercises.back() != last->VisitID)
      withExercises.push_back(last->VisitID);
  }
  for (const auto& [visitID, bikes] : history_->MonarkExercises)
    if (!bikes.empty())
      withExercises.push_back(visitID);
  std::sort(withExercises.begin(), withExercises.end());
  QList<QTreeWidgetItem*> nodes;
  nodes.reserve(static_cast<qsizetype>(history_->Visits.size()));
  for (const VisitData& visit : history_->Visits) {
    auto* node = new VisitNode(visitText(visit), visit.VisitID, visit.Logout != 0);
    node->setChildIndicatorPolicy(
        std::binary_search(withExercises.begin(), withExercises.end(), visit.VisitID)
            ? QTreeWidgetItem::ShowIndicator
            : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    nodes.append(node);
  }
  VisitsTreeView->addTopLevelItems(nodes);
  VisitsTreeView->setUpdatesEnabled(true);
}

void TTrainingHistoryForm::FillVisitExercises(QTreeWidgetItem* visitNode) {
  if (!visitNode || visitNode->parent() || visitNode->data(0, ExercisesMadeRole).toBool())
    return;
  visitNode->setData(0, ExercisesMadeRole, true);
  const int visitID = visitNode->data(0, VisitIDRole).toInt();
  // Exercise nodes only show what a visit held: they are never selected.
  QList<QTreeWidgetItem*> children;
  const auto child = [&](const QString& text, int image) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setIcon(0, HistoryImage(image));
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(0, VisitIDRole, visitID);
    children.append(item);
  };
  for (const ExerciseOnCard& planned : history_->PlannedExercises)
    if (planned.Visit && planned.Visit->VisitID == visitID)
      child(planned.Name, PlannedExerciseImage(planned));
  if (const auto bikes = history_->MonarkExercises.find(visitID); bikes != history_->MonarkExercises.end())
    for (const Monark_History_Exercise& bike : bikes->second)
      child(bike.ExerciseName, 8);
  visitNode->addChildren(children);
}

void TTrainingHistoryForm::FillStatistics() {
  ensureBuilt(StatisticsPage);
  stalePages_[StatisticsPage] = false;
  StatisticsListView->clear();
  const std::array<int, 8> counts = VisitStatistics(*history_);
  for (int row = 0; row < 8; ++row)
    new QTreeWidgetItem(StatisticsListView, {LoadStr(10072 + row), QString::number(counts[row])});
}

void TTrainingHistoryForm::FillCalendar(const QDate& start) {
  ensureBuilt(CalendarPage);
  stalePages_[CalendarPage] = false;
  const HistoryCalendar calendar = ::FillCalendar(VisitsPerDay(*history_), start);
  for (int r = 0; r < HistoryCalendar::Rows; ++r)
    for (int c = 0; c < HistoryCalendar::Columns; ++c) {
      QTableWidgetItem* item = CalendarStringGrid->item(r, c);
      if (!item) {
        item = new QTableWidgetItem;
        CalendarStringGrid->setItem(r, c, item);
      }
      item->setText(calendar.Cells[r][c]);
    }
}

void TTrainingHistoryForm::FillExercisesDoneCharts() {
  ensureBuilt(ExercisesDonePage);
  stalePages_[ExercisesDonePage] = false;
  if (history_->PlannedExercises.empty()) {
    setTabShown(QelPageControl, ExercisesDoneTabSheet, false);
    return;
  }
  setTabShown(QelPageControl, ExercisesDoneTabSheet, true);
  fillPlannedNames();
  const int set = std::max(0, SetComboBox->currentIndex());
  exercisesDone_ = BuildExercisesDone(*history_, ExerciseToAnalyzeComboBox->currentText(), set);
  filling_ = true;
  if (set == 0) {
    SetComboBox->clear();
    for (int i = 1; i <= exercisesDone_.LargestPlannedSetCount; ++i)
      SetComboBox->addItem(QString::number(i));
    SetComboBox->setCurrentIndex(SetComboBox->count() > 0 ? 0 : -1);
  }
  SeriesUpDown->setRange(0, std::max(0, exercisesDone_.Count - 1));
  SeriesUpDown->setValue(0);
  filling_ = false;
  showModel(LoadChart, exercisesDone_.Load);
  showModel(RepsChart, exercisesDone_.Reps);
  showModel(HRChart, exercisesDone_.HR);
}

void TTrainingHistoryForm::SeriesUpDownClick() {
  ensureBuilt(ExercisesDonePage);
  ScrollExercisesDone(exercisesDone_, SeriesUpDown->value());
  showModel(LoadChart, exercisesDone_.Load);
  showModel(RepsChart, exercisesDone_.Reps);
  showModel(HRChart, exercisesDone_.HR);
}

void TTrainingHistoryForm::FillProgressReport() {
  ensureBuilt(ProgressPage);
  stalePages_[ProgressPage] = false;
  if (history_->PerformedExercises.empty()) {
    setTabShown(QelPageControl, ProgressReportTabSheet, false);
    return;
  }
  setTabShown(QelPageControl, ProgressReportTabSheet, true);
  fillPerformedNames();
  const QString name = PR_ExercisesComboBox->currentText();
  filling_ = true;
  if (name != lastProgressExercise_) {
    PR_VisitFromComboBox->setCurrentIndex(-1);
    lastProgressExercise_ = name;
  }
  const std::map<int, PR_Values> values = ProgressValues(*history_, name);
  int from = values.empty() ? 0 : values.begin()->first;
  int to = values.empty() ? 0 : values.rbegin()->first;
  if (PR_VisitFromComboBox->currentIndex() >= 0 && PR_VisitToComboBox->currentIndex() >= 0) {
    from = PR_VisitFromComboBox->currentData().toInt();
    to = PR_VisitToComboBox->currentData().toInt();
  }
  // From never offers a visit after To, nor To one before From.
  PR_VisitFromComboBox->clear();
  PR_VisitToComboBox->clear();
  QList<std::pair<QString, int>> fromEntries, toEntries;
  for (const auto& [visitID, value] : values) {
    // The tree has made every visit's entry: no search through the history for each one.
    const auto made = visitTexts_.find(visitID);
    const VisitData* visit = made != visitTexts_.end() ? nullptr : FindVisit(*history_, visitID);
    const QString text = made != visitTexts_.end() ? made->second
                         : visit                   ? visitText(*visit)
                                                   : QStringLiteral("Id %1").arg(visitID);
    if (visitID <= to)
      fromEntries.append({text, visitID});
    if (visitID >= from)
      toEntries.append({text, visitID});
  }
  addVisitEntries(PR_VisitFromComboBox, fromEntries);
  addVisitEntries(PR_VisitToComboBox, toEntries);
  PR_VisitFromComboBox->setCurrentIndex(PR_VisitFromComboBox->findData(from));
  PR_VisitToComboBox->setCurrentIndex(PR_VisitToComboBox->findData(to));
  filling_ = false;
  progress_ = BuildProgressReport(values, from, to);
  showModel(PRMax_Chart, progress_.MaxChart);
  showModel(PRWI_Chart, progress_.WorkChart);
}

CompareSubject TTrainingHistoryForm::Subject() const {
  return static_cast<CompareSubject>(std::max(0, FL_GraphOptionsRadioGroup->checkedId()));
}

ComparisonPaging TTrainingHistoryForm::checkedPaging() const {
  for (QAction* item : TVC_GraphPopup->actions())
    if (item->isChecked())
      return static_cast<ComparisonPaging>(item->data().toInt());
  return ComparisonPaging::AtMost10;
}

void TTrainingHistoryForm::FillTwoVisitsComparison() {
  stalePages_[ComparisonPage] = false;
  if (history_->PerformedExercises.empty()) {
    setTabShown(QelPageControl, TwoVisitsTabSheet, false);
    return;
  }
  setTabShown(QelPageControl, TwoVisitsTabSheet, true);
  const int performedCount = static_cast<int>(history_->PerformedExercises.size());
  if (performedCount != comparisonPerformedCount_) {
    comparisonPerformedCount_ = performedCount;
    filling_ = true;
    VisitEntryList::Entries entries;
    const std::vector<const VisitData*> visits = VisitsWithPerformedExercises(*history_);
    entries.reserve(static_cast<qsizetype>(visits.size()));
    QString longest;
    for (const VisitData* visit : visits) {
      const QString& text = visitText(*visit);
      if (text.size() >= longest.size())
        longest = text;
      entries.append({text, visit->VisitID});
    }
    sizeToEntry(TV_FirstComboBox, longest);
    comparisonVisits_->setEntries(std::move(entries));
    TV_FirstComboBox->setCurrentIndex(TV_FirstComboBox->count() > 0 ? 0 : -1);
    TV_SecondComboBox->setCurrentIndex(TV_SecondComboBox->count() - 1);
    filling_ = false;
  }
  comparison_ = BuildTwoVisitsComparison(*history_, TV_FirstComboBox->currentData().toInt(),
                                         TV_SecondComboBox->currentData().toInt(), Subject());
  FL_ListView->clear();
  for (const ComparisonRow& row : comparison_.Rows) {
    auto* item = new QTreeWidgetItem(FL_ListView, {row.Name, row.First, row.Second, row.Increase});
    for (int c = 1; c < 4; ++c)
      item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  TVC_GraphPopupClick(checkedPaging());
}

void TTrainingHistoryForm::TVC_GraphPopupClick(ComparisonPaging paging) {
  PageComparisonChart(comparison_, paging);
  filling_ = true;
  TV_UpDown->setRange(0, comparison_.LargestPosition);
  TV_UpDown->setValue(0);
  filling_ = false;
  showModel(FL_Chart, comparison_.Chart);
}

void TTrainingHistoryForm::TV_UpDownClick() {
  PageComparisonChart(comparison_, checkedPaging(), TV_UpDown->value());
  showModel(FL_Chart, comparison_.Chart);
}

void TTrainingHistoryForm::FillMonarkTab() {
  ensureBuilt(MonarkPage);
  stalePages_[MonarkPage] = false;
  if (history_->MonarkExercises.empty()) {
    setTabShown(MainPageControl, MonarkTabSheet, false);
    return;
  }
  setTabShown(MainPageControl, MonarkTabSheet, true);
  filling_ = true;
  MonarkVisitsListView->clear();
  for (const auto& [visitID, bikes] : history_->MonarkExercises) {
    auto* item =
        new QListWidgetItem(HistoryImage(1), QStringLiteral("Id = %1").arg(visitID), MonarkVisitsListView);
    item->setData(VisitIDRole, visitID);
  }
  filling_ = false;
  MonarkVisitsListView->setCurrentRow(0);
  MonarkVisitsListViewSelectItem();
}

void TTrainingHistoryForm::MonarkVisitsListViewSelectItem() {
  ensureBuilt(MonarkPage);
  QListWidgetItem* item = MonarkVisitsListView->currentItem();
  filling_ = true;
  MonarkExercisesListView->clear();
  filling_ = false;
  if (!item)
    return;
  const auto bikes = history_->MonarkExercises.find(item->data(VisitIDRole).toInt());
  if (bikes == history_->MonarkExercises.end())
    return;
  filling_ = true;
  int index = 0;
  for (const Monark_History_Exercise& bike : bikes->second) {
    auto* row = new QTreeWidgetItem(
        MonarkExercisesListView,
        {bike.ExerciseName, QString::number(bike.NOfSets),
         bike.NOfPerformedSets == 0 ? QStringLiteral("-") : QString::number(bike.NOfPerformedSets)});
    row->setData(0, VisitIDRole, index++);
  }
  filling_ = false;
  MonarkExercisesListView->setCurrentItem(MonarkExercisesListView->topLevelItem(0));
  MonarkExercisesListViewSelectItem();
}

void TTrainingHistoryForm::MonarkExercisesListViewSelectItem() {
  ensureBuilt(MonarkPage);
  MonarkSetsListView->clear();
  QListWidgetItem* visit = MonarkVisitsListView->currentItem();
  QTreeWidgetItem* exercise = MonarkExercisesListView->currentItem();
  if (!visit || !exercise)
    return;
  const auto bikes = history_->MonarkExercises.find(visit->data(VisitIDRole).toInt());
  const int index = exercise->data(0, VisitIDRole).toInt();
  if (bikes == history_->MonarkExercises.end() || index < 0 ||
      index >= static_cast<int>(bikes->second.size()))
    return;
  const MonarkExerciseData data = BuildMonarkExercise(bikes->second[index]);
  for (const MonarkSetRow& row : data.Rows)
    new QTreeWidgetItem(MonarkSetsListView, {row.No, row.ResistanceSet, row.ResistancePerformed, row.RPM,
                                             row.Time, row.TargetHR, row.AverageMaxHR});
  monarkChart_ = data.Chart;
  showModel(MonarkExerciseChart, *monarkChart_);
}

// --- Texts the reports print -----------------------------------------------------------------------

QString TTrainingHistoryForm::ProgressFromText() const {
  return PR_VisitFromComboBox ? PR_VisitFromComboBox->currentText() : QString();
}
QString TTrainingHistoryForm::ProgressToText() const {
  return PR_VisitToComboBox ? PR_VisitToComboBox->currentText() : QString();
}
QString TTrainingHistoryForm::ProgressExerciseText() const {
  return PR_ExercisesComboBox ? PR_ExercisesComboBox->currentText() : QString();
}
QString TTrainingHistoryForm::FirstVisitText() const { return TV_FirstComboBox->currentText(); }
QString TTrainingHistoryForm::SecondVisitText() const { return TV_SecondComboBox->currentText(); }
QString TTrainingHistoryForm::SubjectText() const {
  QAbstractButton* checked = FL_GraphOptionsRadioGroup->checkedButton();
  return checked ? checked->text() : QString();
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
