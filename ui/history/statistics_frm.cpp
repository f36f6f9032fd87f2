/*
 * Runs a window that turns one collected set of visits into two charts, beside a table of machine
 * usage. The constructor builds the pages first, then collects and displays, because the display
 * methods read the widgets directly. Retrieving goes through CollectVisits and then
 * ShowNumberOfVisits, which redraws both charts; the axis, type, marks and weekday switches redraw
 * from what statistics_ or a chart view already holds, without collecting again. The user's
 * choices are stored nowhere but in the widgets, and the reports read them through the const
 * getters at the end.
 */
#include "ui/history/statistics_frm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedLayout>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/config/dateformat.h"
#include "core/config/machinesingym.h"
#include "core/config/strtable.h"
#include "core/training/numbertext.h"
#include "platform/designsize.h"
#include "ui/history/bandpainted.h"
#include "ui/history/statistics_groups.h"
#include "ui/history/statistics_nofvisits_qrt.h"
#include "ui/history/statistics_visitsbyhour_qrt.h"
#include "ui/history/statisticschartview.h"
#include "ui/history/statisticsreports_frm.h"
#include "ui/main/dateeditformat.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/mdiactions.h"
#include "ui/reports/modalrunner.h"
#include "ui/reports/qelreportpreview_frm.h"
#include "ui/reports/reportprint.h"

namespace {

// A read-only text block that looks like a label. It has neither scroll bars nor wrapping, so its
// size must be worked out from the lines given here; text set later would not resize it.
QPlainTextEdit* Memo(const QStringList& lines, QWidget* parent) {
  auto* memo = new QPlainTextEdit(lines.join(QLatin1Char('\n')), parent);
  memo->setReadOnly(true);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setFocusPolicy(Qt::NoFocus);
  // The text stands on the page itself: nothing of the memo's own is drawn behind it. (A style sheet
  // saying so would give the memo and its parts a style of their own, costly to make and to paint with.)
  QPalette clear = memo->palette();
  // The three colour groups are all set, otherwise the background would come back when the window
  // loses activation or the memo is disabled.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
      clear.setBrush(group, role, QColor(Qt::transparent));
  memo->setPalette(clear);
  // One line more than the text leaves room for the document's margins: three lines of text get
  // the height of four.
  memo->setFixedHeight(memo->fontMetrics().lineSpacing() * (lines.size() + 1));
  // Each line stays one line: the memo is as wide as its longest line needs.
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Space beside the text: the document margin and the frame on both sides, plus 4 spare pixels.
  // With Qt's default margin of 4 and no frame this is 8 + 0 + 4 = 12. The frame has to be
  // switched off before this, as frameWidth() depends on it.
  const int margins = 2 * static_cast<int>(memo->document()->documentMargin()) + 2 * memo->frameWidth() + 4;
  int width = 0;
  for (const QString& line : lines)
    width = platform::fitWidth(width, memo->fontMetrics(), line, margins);
  memo->setMinimumWidth(width);
  return memo;
}

// A 40 by 40 standard icon in a label. The cache key holds the icon's number, so different kinds
// do not overwrite each other; a picture dropped from the cache is simply made again.
QLabel* Picture(QStyle::StandardPixmap kind, QWidget* parent) {
  auto* picture = new QLabel(parent);
  // The style reads and scales its picture files for every icon it makes: each window takes the
  // pictures the first one made, while the application's picture cache keeps them.
  const QString key = QStringLiteral("qeldb-statistics-picture-%1").arg(int(kind));
  QPixmap pixmap;
  if (!QPixmapCache::find(key, &pixmap)) {
    pixmap = parent->style()->standardIcon(kind).pixmap(40, 40);
    QPixmapCache::insert(key, pixmap);
  }
  picture->setPixmap(pixmap);
  picture->setAccessibleName(QStringLiteral("Picture"));
  return picture;
}

// A filled square with a black edge, used as the colour legend beside a weekday's check box. A
// one-pixel pen draws a rectangle one pixel larger than its stated size, so 11 by 11 covers the
// outer pixels of the 12 by 12 square.
QIcon ColourSquare(const QColor& color) {
  QPixmap square(12, 12);
  square.fill(color);
  QPainter painter(&square);
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, 11, 11);
  return QIcon(square);
}

// The part of a day just short of midnight, 86399999 / 86400000. Added to a date it gives
// 23:59:59.999, so an end date takes in its whole day without touching the next one.
constexpr platform::TDateTime LastMsecOfDay = (86400000.0 - 1) / 86400000.0;

} // namespace

TStatisticsForm::TStatisticsForm(QWidget* owner) : TBaseMDIForm(owner, StatisticsFormActionMask) {
  setObjectName(QStringLiteral("StatisticsForm"));
  setProperty("helpContext", StatisticsHelpContext);
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The opening time in the title tells several open statistics windows apart, and the visits
  // report takes this title as its own.
  setWindowTitle(LoadStr(10152) + QLatin1Char(' ') + DateTimeToStr(platform::Now()));

  statistics_ = std::make_unique<Statistics>();

  auto* content = new QWidget(this);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pageControl_ = new QTabWidget(content);
  pageControl_->setObjectName(QStringLiteral("PageControl"));
  UseBandPainting(*pageControl_);
  auto* attendance = new QWidget(pageControl_);
  auto* equipment = new QWidget(pageControl_);
  pageControl_->addTab(attendance, QStringLiteral("Gym Attendance Reports"));
  pageControl_->addTab(equipment, QStringLiteral("Qel Equipment Usage"));
  layout->addWidget(pageControl_, 1);
  setWidget(content);

  BuildAttendancePage(attendance);
  BuildEquipmentPage(equipment);

  FillGroupsCombo();
  // The clock is read once, so the collected range and the two date fields agree even if midnight
  // passes meanwhile. With today at 2 March 2023 the range starts on 1 January 2023.
  const QDate today = platform::Clock::today();
  const platform::TDateTime from = platform::toTDateTime(today.addDays(-60));
  const platform::TDateTime to = platform::toTDateTime(today) + LastMsecOfDay;
  // The empty group stands for all groups, which matches the first entry that FillGroupsCombo has
  // just selected.
  statistics_->CollectVisits(from, to, QString());
  from_->setDate(today.addDays(-60));
  to_->setDate(today);

  // The equipment list is filled here once; a later retrieval redraws the attendance page and
  // leaves this list as it is.
  FillEquipmentList();
  ShowNumberOfVisits();
  resize(758, 557);
  move(0, 0);
}

TStatisticsForm::~TStatisticsForm() = default;

void TStatisticsForm::showEvent(QShowEvent* event) {
  TBaseMDIForm::showEvent(event);
  // The design's size grows where the texts need more room in the font in use; only once the window
  // has its frame is its minimum known.
  if (!fitted_) {
    // Set before the resize and not cleared again, so a size the user has chosen survives hiding
    // and showing the window.
    fitted_ = true;
    resize(platform::fitSize(size(), minimumSizeHint()));
  }
}

// Lays out the page from top to bottom: explanation and retrieve button, filter bar, chart tabs
// stacked with the "no visits" label, status bar. It creates the widgets that ShowNumberOfVisits
// and the getters use without null checks, so it must run before them.
void TStatisticsForm::BuildAttendancePage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  top->addWidget(Picture(QStyle::SP_FileDialogDetailedView, page), 0, Qt::AlignTop);
  top->addWidget(
      Memo({QStringLiteral("Attendance Reports allows you to check dates,  times and frequency of all "
                           "or selected Group's "),
            QStringLiteral("visits in choosen time brackets."),
            QStringLiteral("Please, select Group, time limits and click 'Retrieve Data' Button to create "
                           "report.")},
           page),
      1);
  auto* retrieve = new QPushButton(QStringLiteral("Retrieve Data"), page);
  retrieve->setObjectName(QStringLiteral("GetAttendancyFromDBBitBtn"));
  retrieve->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  // Retrieval goes to the database and can throw, so the click runs inside Guarded instead of
  // letting an exception travel into Qt's event loop.
  connect(retrieve, &QPushButton::clicked, this,
          [this] { Guarded([this] { GetAttendancyFromDBBitBtnClick(); }); });
  top->addWidget(retrieve, 0, Qt::AlignVCenter);
  layout->addLayout(top);

  auto* bar = new QToolBar(page);
  bar->setObjectName(QStringLiteral("AttendanceToolBar"));
  auto* groupLabel = new QLabel(QStringLiteral("Visits by &Group:"), bar);
  groupLabel->setObjectName(QStringLiteral("VisitsByGroupLabel"));
  groups_ = new QComboBox(bar);
  groups_->setObjectName(QStringLiteral("VisitsGroupsListComboBox"));
  groups_->setMinimumContentsLength(18);
  // The width follows the 18 characters set above, not the longest group name, so a long name
  // cannot push the date fields off the bar.
  groups_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  groupLabel->setBuddy(groups_);
  auto* fromLabel = new QLabel(QStringLiteral("&From"), bar);
  from_ = new QDateEdit(bar);
  from_->setObjectName(QStringLiteral("FromVisitDateTimePicker"));
  auto* toLabel = new QLabel(QStringLiteral("&To"), bar);
  to_ = new QDateEdit(bar);
  to_->setObjectName(QStringLiteral("ToDateTimePicker"));
  for (QDateEdit* picker : {from_, to_}) {
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(DateEditFormat(ShortDateFormat()));
  }
  // The minimum width is taken after the margins are set, because the size hint includes them; the
  // other way round the label text could be cut.
  for (QLabel* label : {groupLabel, fromLabel, toLabel}) {
    label->setContentsMargins(6, 0, 4, 0);
    label->setMinimumWidth(label->sizeHint().width() + 4);
  }
  fromLabel->setBuddy(from_);
  toLabel->setBuddy(to_);
  selectTime_ = new QToolButton(bar);
  selectTime_->setObjectName(QStringLiteral("SelectTimeSpeedButton"));
  selectTime_->setText(QStringLiteral(">>"));
  selectTime_->setAccessibleName(QStringLiteral("Choose a period"));
  // One menu serves both the ">>" button and a right click on the bar.
  selectTimeMenu_ = new QMenu(this);
  selectTimeMenu_->setObjectName(QStringLiteral("SelectTimePopupMenu"));
  const struct {
    const char* name;
    const char* caption;
    PeriodItem item;
  } periods[] = {{"ThisYear1", "This Year", PeriodItem::ThisYear},
                 {"ThisMonth1", "This Month", PeriodItem::ThisMonth},
                 {"ThisWeek1", "This Week", PeriodItem::ThisWeek},
                 {"Last30days1", "Last 30 days", PeriodItem::Last30Days},
                 {"Last120days1", "Last 120 days", PeriodItem::Last120Days},
                 {"Last360days1", "Last 360 days", PeriodItem::Last360Days}};
  for (const auto& period : periods) {
    QAction* action = selectTimeMenu_->addAction(QString::fromLatin1(period.caption));
    action->setObjectName(QString::fromLatin1(period.name));
    // The value is copied into the lambda because the periods array is gone by the time a menu
    // item is chosen.
    const PeriodItem item = period.item;
    connect(action, &QAction::triggered, this, [this, item] { ApplyPeriod(item); });
  }
  // Connected to pressed rather than clicked, so the menu opens as the mouse button goes down.
  connect(selectTime_, &QToolButton::pressed, this, [this] { SelectTimeSpeedButtonMouseDown(); });
  bar->addWidget(groupLabel);
  bar->addWidget(groups_);
  bar->addSeparator();
  bar->addWidget(fromLabel);
  bar->addWidget(from_);
  bar->addWidget(toLabel);
  bar->addWidget(to_);
  bar->addWidget(selectTime_);
  bar->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(bar, &QWidget::customContextMenuRequested, this,
          [this, bar](const QPoint& at) { selectTimeMenu_->popup(bar->mapToGlobal(at)); });
  layout->addWidget(bar);

  auto* stackHolder = new QWidget(page);
  auto* stack = new QStackedLayout(stackHolder);
  // StackAll keeps both widgets in the same area without hiding either; ShowNumberOfVisits then
  // decides which of them is visible. The default mode would show the current widget and hide the
  // other by itself.
  stack->setStackingMode(QStackedLayout::StackAll);
  attendancePages_ = new QTabWidget(stackHolder);
  attendancePages_->setObjectName(QStringLiteral("AttendanceReportsPageControl"));
  attendancePages_->setTabPosition(QTabWidget::East);
  UseBandPainting(*attendancePages_);
  UseBandPainting(*attendancePages_->tabBar());
  attendancePages_->addTab(BuildNumberOfVisitsTab(), QStringLiteral("Number Of Visits"));
  attendancePages_->addTab(BuildVisitsByHourTab(), QStringLiteral("Visits By Hour"));
  // The window opens on "Visits By Hour", the second tab.
  attendancePages_->setCurrentIndex(1);
  noVisits_ = new QLabel(QStringLiteral("No Visits found. Report can't be created..."), stackHolder);
  noVisits_->setObjectName(QStringLiteral("NoVisitsLabel"));
  QFont bold = noVisits_->font();
  bold.setBold(true);
  noVisits_->setFont(bold);
  noVisits_->setAlignment(Qt::AlignCenter);
  stack->addWidget(noVisits_);
  stack->addWidget(attendancePages_);
  // The label was added first and is therefore the stack's current, topmost widget, so the tabs
  // have to be raised above it.
  attendancePages_->raise();
  layout->addWidget(stackHolder, 1);
  // The count of the visits in the report belongs to the attendance page alone: the equipment page
  // has nothing to count.
  statusBar_ = new QStatusBar(page);
  statusBar_->setObjectName(QStringLiteral("StatusBar"));
  statusBar_->setSizeGripEnabled(false);
  layout->addWidget(statusBar_);
}

// Builds the bar chart and its options. The tab has no parent yet; addTab in the caller gives it
// one, and with it an owner.
QWidget* TStatisticsForm::BuildNumberOfVisitsTab() {
  auto* tab = new QWidget;
  auto* layout = new QHBoxLayout(tab);
  numberOfVisitsChart_ = new StatisticsChartView(tab);
  numberOfVisitsChart_->setObjectName(QStringLiteral("NumberOfVisitsChart"));
  numberOfVisitsChart_->setAccessibleName(QStringLiteral("Number of Visits"));
  layout->addWidget(numberOfVisitsChart_, 1);

  auto* options = new QGroupBox(QStringLiteral("Graph Options"), tab);
  options->setObjectName(QStringLiteral("NumberOfVisitsOptionsGroupBox"));
  UseBandPainting(*options);
  auto* column = new QVBoxLayout(options);
  column->addWidget(new QLabel(QStringLiteral("x Axis Values"), options));
  asDays_ = new QRadioButton(QStringLiteral("As &Days"), options);
  asDays_->setObjectName(QStringLiteral("DaysRadioButton"));
  asWeeks_ = new QRadioButton(QStringLiteral("As &Week Numbers"), options);
  asWeeks_->setObjectName(QStringLiteral("WeeksRadioButton"));
  asMonths_ = new QRadioButton(QStringLiteral("As M&onths"), options);
  asMonths_->setObjectName(QStringLiteral("MonthsRadioButton"));
  asDays_->setChecked(true);
  // Radio buttons with the same parent exclude each other. The axis buttons sit in the options box
  // and the mark styles in a box of their own, so a choice in one set leaves the other alone.
  for (QRadioButton* button : {asDays_, asWeeks_, asMonths_}) {
    column->addWidget(button);
    // The clicked signal fires once for a user's click and not for setChecked. With toggled, a
    // change of axis would redraw twice, once for the button going off and once for the one going
    // on.
    connect(button, &QRadioButton::clicked, this, [this] { DaysRadioButtonClick(); });
  }
  column->addSpacing(8);
  column->addWidget(new QLabel(QStringLiteral("Marks"), options));
  marksVisible_ = new QCheckBox(QStringLiteral("&Visible"), options);
  marksVisible_->setObjectName(QStringLiteral("MarksVisibleCheckBox"));
  marksVisible_->setChecked(true);
  connect(marksVisible_, &QCheckBox::clicked, this, [this] { MarksVisibleCheckBoxClick(); });
  column->addWidget(marksVisible_);
  marksStyle_ = new QGroupBox(QStringLiteral("Style"), options);
  marksStyle_->setObjectName(QStringLiteral("MarksStyleRadioGroup"));
  UseBandPainting(*marksStyle_);
  auto* styles = new QVBoxLayout(marksStyle_);
  // The order of the captions is fixed by MarksStyleChoice and MarksStyleCaption, which address
  // these buttons by index: 0 value, 1 percent, 2 label.
  const char* captions[] = {"Value", "Percent of Total", "X Label"};
  for (int i = 0; i < 3; ++i) {
    marksStyles_[i] = new QRadioButton(QString::fromLatin1(captions[i]), marksStyle_);
    marksStyles_[i]->setObjectName(QStringLiteral("MarksStyle%1RadioButton").arg(i));
    styles->addWidget(marksStyles_[i]);
    connect(marksStyles_[i], &QRadioButton::clicked, this, [this] { MarksStyleRadioGroupClick(); });
  }
  marksStyles_[0]->setChecked(true);
  column->addWidget(marksStyle_);
  column->addStretch(1);
  layout->addWidget(options);
  return tab;
}

// Builds the weekday chart with one check box per weekday and the choice between totals and
// averages. The boxes start checked, so the first chart asks for all seven series.
QWidget* TStatisticsForm::BuildVisitsByHourTab() {
  auto* tab = new QWidget;
  auto* layout = new QHBoxLayout(tab);
  visitsByHourChart_ = new StatisticsChartView(tab);
  visitsByHourChart_->setObjectName(QStringLiteral("VisitsByHourChart"));
  visitsByHourChart_->setAccessibleName(QStringLiteral("Visits by Hour"));
  layout->addWidget(visitsByHourChart_, 1);

  auto* options = new QGroupBox(QStringLiteral("Graph Options"), tab);
  options->setObjectName(QStringLiteral("VisitsByHourOptionsGroupBox"));
  UseBandPainting(*options);
  auto* column = new QVBoxLayout(options);
  column->addWidget(new QLabel(QStringLiteral("Series"), options));
  const QLocale locale;
  const char* names[] = {"MondayCheckBox", "TuesdayCheckBox",  "WednesdayCheckBox", "ThursdayCheckBox",
                         "FridayCheckBox", "SaturdayCheckBox", "SundayCheckBox"};
  // Weekdays count from 0 for Monday here, while QLocale and the tags count from 1: index 2 gives
  // dayName(3), Wednesday, and tag 3. SeriesCheckClick takes the 1 off again.
  for (int weekday = 0; weekday < WeekdayCount; ++weekday) {
    auto* box = new QCheckBox(locale.dayName(weekday + 1, QLocale::LongFormat), options);
    box->setObjectName(QString::fromLatin1(names[weekday]));
    box->setProperty("tag", weekday + 1);
    box->setIcon(ColourSquare(WeekdayColor(weekday)));
    box->setChecked(true);
    const int tag = weekday + 1;
    connect(box, &QCheckBox::clicked, this, [this, tag] { SeriesCheckClick(tag); });
    weekdays_[weekday] = box;
    column->addWidget(box);
  }
  column->addSpacing(8);
  column->addWidget(new QLabel(QStringLiteral("y Axis Values"), options));
  auto* type = new QGroupBox(QStringLiteral("Type"), options);
  type->setObjectName(QStringLiteral("YAxisTypeRadioGroup"));
  UseBandPainting(*type);
  auto* types = new QVBoxLayout(type);
  totalType_ = new QRadioButton(QStringLiteral("Total Number Of Visits"), type);
  totalType_->setObjectName(QStringLiteral("TotalTypeRadioButton"));
  averageType_ = new QRadioButton(QStringLiteral("Average"), type);
  averageType_->setObjectName(QStringLiteral("AverageTypeRadioButton"));
  totalType_->setChecked(true);
  for (QRadioButton* button : {totalType_, averageType_}) {
    types->addWidget(button);
    connect(button, &QRadioButton::clicked, this, [this] { YAxisTypeRadioGroupClick(); });
  }
  column->addWidget(type);
  column->addStretch(1);
  layout->addWidget(options);
  return tab;
}

void TStatisticsForm::BuildEquipmentPage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  top->addWidget(Picture(QStyle::SP_ComputerIcon, page), 0, Qt::AlignTop);
  top->addWidget(
      Memo({QStringLiteral("Below List contains all machines with performed exercises, values N.Of Sets, "),
            QStringLiteral("N.Of Reps refer to total number of sets, reps performed on particuliar "),
            QStringLiteral("machine. "),
            QStringLiteral("Usage factor is defined as product of N.OfReps and Average Load.")},
           page),
      1);
  layout->addLayout(top);
  machines_ = new QTreeWidget(page);
  machines_->setObjectName(QStringLiteral("MachinesListView"));
  machines_->setAccessibleName(QStringLiteral("Machines"));
  machines_->setRootIsDecorated(false);
  machines_->setSelectionBehavior(QAbstractItemView::SelectRows);
  machines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  machines_->setHeaderLabels({QStringLiteral("Machine Name"), QStringLiteral("Type"),
                              QStringLiteral("N.Of Sets"), QStringLiteral("N.Of Reps"),
                              QStringLiteral("Avr Load [kg]"), QStringLiteral("Usage")});
  // Six widths for the six columns, in the order of the header labels, which must be set first so
  // that the sections exist.
  platform::fitSections(*machines_->header(), {220, 120, 65, 65, 78, 60});
  // The header alignment repeats that of the cells in FillEquipmentList: columns 2 to 4 centred,
  // usage to the right. A change in one place needs the same change in the other.
  machines_->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  machines_->headerItem()->setTextAlignment(3, Qt::AlignCenter);
  machines_->headerItem()->setTextAlignment(4, Qt::AlignCenter);
  machines_->headerItem()->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(machines_, 1);
}

// Handles the print and preview commands of the main window; other bits are ignored.
void TStatisticsForm::ExecuteMDIAction(int bit) {
  if (bit == MDIPrint)
    PrintReport(false);
  else if (bit == MDIPrintPreview)
    PrintReport(true);
}

// Rebuilds the choice of groups and goes back to the first entry, so calling it again drops the
// user's selection. The IDs travel as item data, since the visible text is not what CollectVisits
// takes.
void TStatisticsForm::FillGroupsCombo() {
  groups_->clear();
  // This entry carries no ID and must stay at index 0, because the retrieval takes that index to
  // mean all groups.
  groups_->addItem(LoadStr(10213));
  for (const StatisticsGroup& group : ListStatisticsGroups())
    groups_->addItem(group.text, group.groupID);
  groups_->setCurrentIndex(0);
}

void TStatisticsForm::FillEquipmentList() {
  machines_->clear();
  for (const auto& [machineID, usage] : statistics_->MachineStats()) {
    const auto machine = MachineMap.find(machineID);
    // Usage recorded for a machine that MachineMap does not know has no name or model to show, so
    // it gets no row.
    if (machine == MachineMap.end())
      continue;
    auto* row = new QTreeWidgetItem(machines_);
    row->setText(0, machine->second.Name);
    row->setText(1, machine->second.Model);
    row->setText(2, QString::number(usage.NOfSets));
    row->setText(3, QString::number(usage.NOfReps));
    row->setText(4, FormatFixed(usage.Avg_Load, 2));
    // Usage is worked out from the unrounded average, so it can differ from the product of the
    // figures on screen: 300 reps at 33.3333 kg show a load of 33.33 but a usage of 10000, not
    // 9999.
    row->setText(5, FormatFixed(double(usage.NOfReps) * double(usage.Avg_Load), 0));
    for (int column = 2; column <= 4; ++column)
      row->setTextAlignment(column, Qt::AlignCenter);
    row->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
  }
}

// Collects afresh for the dates and group on the bar. If collecting throws, the redraw is skipped.
void TStatisticsForm::GetAttendancyFromDBBitBtnClick() {
  const platform::TDateTime from = platform::toTDateTime(from_->date());
  const platform::TDateTime to = platform::toTDateTime(to_->date()) + LastMsecOfDay;
  // Index 0 is the entry for all groups and -1 means nothing is selected; both give the empty
  // string.
  const QString group = groups_->currentIndex() <= 0 ? QString() : groups_->currentData().toString();
  statistics_->CollectVisits(from, to, group);
  ShowNumberOfVisits();
}

// Redraws everything on the attendance page from statistics_. It does not collect, so it can be
// called whenever a setting changes.
void TStatisticsForm::ShowNumberOfVisits() {
  statusBar_->showMessage(LoadStr(10212) + QLatin1Char(' ') + QString::number(statistics_->Total()));
  // Painted at once, so the new count is on screen before the charts are built.
  statusBar_->repaint();
  // The charts always follow the last retrieval, so an empty one never leaves the previous bars for a
  // report to print.
  ShowNumberOfVisitsChart(NumberOfVisitsChartModel(*statistics_, XAxis()));
  ShowVisitsByHour();
  const bool any = statistics_->Total() != 0;
  // Exactly one of the two stacked widgets is visible: the charts when there are visits, otherwise
  // the label.
  attendancePages_->setVisible(any);
  noVisits_->setVisible(!any);
}

void TStatisticsForm::ShowVisitsByHour() {
  visitsByHourChart_->ShowModel(VisitsByHourChartModel(*statistics_, AverageType(), WeekdayChecks()));
}

// Shows the given bars with marks according to the current switches. Both the full redraw and the
// two marks handlers end here, so the marks cannot get out of step with the check box.
void TStatisticsForm::ShowNumberOfVisitsChart(const platform::ChartModel& model) {
  const bool visible = marksVisible_->isChecked();
  // Disabling the style box keeps its selected button, so showing the marks again brings back the
  // same style.
  marksStyle_->setEnabled(visible);
  // The view draws the marks itself, in every style, so the chart's own value labels stay off.
  numberOfVisitsChart_->ShowModel(model, visible && !model.series.isEmpty()
                                             ? MarkTexts(model.series.first(), MarksStyleChoice())
                                             : QStringList());
}

// Changing the marks leaves the bars alone, so the view's current model is shown again instead of
// being rebuilt from the visits.
void TStatisticsForm::MarksVisibleCheckBoxClick() { ShowNumberOfVisitsChart(numberOfVisitsChart_->Model()); }

void TStatisticsForm::MarksStyleRadioGroupClick() { ShowNumberOfVisitsChart(numberOfVisitsChart_->Model()); }

// A new axis groups the collected visits differently, so the bar model has to be rebuilt, unlike
// for the marks.
void TStatisticsForm::DaysRadioButtonClick() { ShowNumberOfVisits(); }

void TStatisticsForm::SeriesCheckClick(int tag) {
  // Qt has already toggled the clicked box when this runs, so WeekdayChecks() returns the state
  // after the click. The helper may settle on other checks than these, which is why the result is
  // written back to all the boxes.
  const std::array<bool, WeekdayCount> checks = WeekdayChecksAfterClick(WeekdayChecks(), tag - 1);
  // setChecked does not emit clicked, so this loop cannot call the handler again.
  for (int weekday = 0; weekday < WeekdayCount; ++weekday)
    weekdays_[weekday]->setChecked(checks[weekday]);
  // Works on a copy of the model and changes nothing but the visibility flags; the counts stay as
  // they were. The size check in the loop covers a model with fewer than seven series.
  platform::ChartModel model = visitsByHourChart_->Model();
  for (int weekday = 0; weekday < WeekdayCount && weekday < model.series.size(); ++weekday)
    model.series[weekday].visible = checks[weekday];
  visitsByHourChart_->ShowModel(model);
}

// Totals and averages are different values, so the model is built anew; ShowVisitsByHour passes
// the weekday checks along and hidden days stay hidden.
void TStatisticsForm::YAxisTypeRadioGroupClick() { ShowVisitsByHour(); }

// popup() returns at once, unlike exec(), so the press handler does not block while the menu is
// open.
void TStatisticsForm::SelectTimeSpeedButtonMouseDown() {
  selectTimeMenu_->popup(selectTime_->mapToGlobal(selectTime_->rect().topRight()));
}

// Fills in the two dates and stops there: the charts keep the old period until "Retrieve Data" is
// clicked.
void TStatisticsForm::ApplyPeriod(PeriodItem item) {
  const Period period = PeriodFor(item, platform::Clock::today());
  from_->setDate(period.from);
  to_->setDate(period.to);
}

std::array<bool, WeekdayCount> TStatisticsForm::WeekdayChecks() const {
  std::array<bool, WeekdayCount> checks{};
  for (int weekday = 0; weekday < WeekdayCount; ++weekday)
    checks[weekday] = weekdays_[weekday]->isChecked();
  return checks;
}

void TStatisticsForm::PrintReport(bool preview) {
  TStatisticsReportsForm dialog(this);
  // Cancelling the dialog ends here, before a report is made.
  if (RunModal(dialog) != QDialog::Accepted)
    return;
  std::unique_ptr<TBaseQuickReport> report;
  // The report is filled from the window's present state, including settings changed since the
  // last retrieval, such as marks and hidden weekdays.
  if (dialog.ReportIndex() == 0)
    report = std::make_unique<TStatistics_AR_NofVisitsReport>(*this);
  else
    report = std::make_unique<TStatistics_AR_VisitsByHourReport>(*this);
  if (preview) {
    // The preview belongs to the main window, as every preview does: it stays open when this window closes.
    TFQelReportPreviewForm::ShowPreview(window(), std::move(report));
  } else {
    // The preview takes the report over with std::move, while on this path it stays here and is
    // destroyed on return, after printing.
    report->CountPages();
    PrintOnSharedPrinter(*report);
  }
}

QString TStatisticsForm::GroupText() const { return groups_->currentText(); }
QDate TStatisticsForm::FromDate() const { return from_->date(); }
QDate TStatisticsForm::ToDate() const { return to_->date(); }

// Days is the fallback when neither of the other buttons is checked.
VisitsAxis TStatisticsForm::XAxis() const {
  if (asWeeks_->isChecked())
    return VisitsAxis::WeekNumbers;
  if (asMonths_->isChecked())
    return VisitsAxis::Months;
  return VisitsAxis::Days;
}

QString TStatisticsForm::XAxisCaption() const {
  const QRadioButton* checked = asWeeks_->isChecked()    ? asWeeks_
                                : asMonths_->isChecked() ? asMonths_
                                                         : asDays_;
  // The ampersand marks the keyboard shortcut and would appear in print: "As &Week Numbers"
  // becomes "As Week Numbers". The removal works on a copy, so the button keeps its shortcut.
  return QString(checked->text()).remove(QLatin1Char('&'));
}

bool TStatisticsForm::MarksVisible() const { return marksVisible_->isChecked(); }

MarksStyle TStatisticsForm::MarksStyleChoice() const {
  if (marksStyles_[1]->isChecked())
    return MarksStyle::PercentOfTotal;
  if (marksStyles_[2]->isChecked())
    return MarksStyle::XLabel;
  return MarksStyle::Value;
}

// Uses the enum value as the button's index, so MarksStyle must number its values in the order of
// the buttons, starting at 0.
QString TStatisticsForm::MarksStyleCaption() const {
  return marksStyles_[static_cast<int>(MarksStyleChoice())]->text();
}

bool TStatisticsForm::AverageType() const { return averageType_->isChecked(); }

// These captions contain no shortcut ampersand, so they can go into a report unchanged.
QString TStatisticsForm::YAxisTypeCaption() const {
  return AverageType() ? averageType_->text() : totalType_->text();
}

const platform::ChartModel& TStatisticsForm::NumberOfVisitsModel() const {
  return numberOfVisitsChart_->Model();
}

// The marks as last handed to the view, so the list is empty while marks are switched off.
QStringList TStatisticsForm::NumberOfVisitsMarks() const { return numberOfVisitsChart_->Marks(); }

const platform::ChartModel& TStatisticsForm::VisitsByHourModel() const { return visitsByHourChart_->Model(); }
