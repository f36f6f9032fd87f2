// The history's calendar page: nine months of visit days from a start date.
#include "ui/history/trhistory_frm.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

#include "core/config/dateformat.h"
#include "platform/bgrcolor.h"
#include "ui/history/trhistory_pagekit.h"
#include "ui/main/dateeditformat.h"

using namespace trhistory;

namespace {

// Pixels, shared by the cell font, the section sizes and the fixed size of the whole grid, so a
// change here resizes all three together.
constexpr int CalendarRowHeight = 12;
constexpr int CalendarColumnWidth = 35;

// Arial 8, made smaller where this machine's Arial (or what stands in for it) is taller than a row.
QFont CalendarCellFont() {
  // Starts at 8 points and keeps that if it fits. Otherwise the pixel size counts down from the
  // measured height: at a height of 14 it tries 13, then 12 and so on, measuring again each time,
  // until the font fits a row of 12 or the size has come down to 6.
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(8);
  for (int pixels = QFontMetrics(font).height();
       QFontMetrics(font).height() > CalendarRowHeight && pixels > 6;)
    font.setPixelSize(--pixels);
  return font;
}

// Draws each calendar cell by the pure rule of its place, text and focus.
class CalendarDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Paints the whole cell itself and does not call the base class, so styling that
  // CalendarCellAppearance does not return will not show.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    const CalendarCellLook look =
        CalendarCellAppearance(index.row(), index.column(), index.data().toString(), focused);
    painter->save();
    painter->fillRect(option.rect, platform::fromBgr(look.Background));
    painter->setPen(QColor(0xC0, 0xC0, 0xC0));
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle; taking 1
    // off both keeps the border inside the cell.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->setFont(option.font);
    painter->setPen(platform::fromBgr(look.TextColour));
    // The text drawn is the one the rule returns, which need not be the item's own.
    painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, look.Text);
    painter->restore();
  }
};

} // namespace

// Builds the date picker, the legend and an empty grid. Cells get their items in FillCalendar,
// which the picker calls with each new date unless filling_ is set.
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
  // The swatches take their colours from CalendarColours through the same fromBgr conversion the
  // delegate uses.
  for (const auto& [colour, text] : {std::pair{CalendarColours::Teal, QStringLiteral("One Visit Day")},
                                     std::pair{CalendarColours::Olive, QStringLiteral("Many Visits Day")}}) {
    auto* swatch = new QLabel;
    QPixmap square(14, 14);
    square.fill(platform::fromBgr(colour));
    swatch->setPixmap(square);
    // A pixmap has no text of its own, so the swatch is given a name for screen readers.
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
  // The delegate draws with option.font, which comes from the grid, so setting the font here is
  // enough for the cells.
  CalendarStringGrid->setFont(CalendarCellFont());
  // The headers' own minimum section size (from the style's font) is more than a row of the grid.
  for (QHeaderView* header : {CalendarStringGrid->horizontalHeader(), CalendarStringGrid->verticalHeader()}) {
    // Has to come before the sizes below: a section cannot be made smaller than the header's
    // minimum, and rows of 12 could be raised to it.
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Fixed);
  }
  CalendarStringGrid->horizontalHeader()->setDefaultSectionSize(CalendarColumnWidth);
  CalendarStringGrid->verticalHeader()->setDefaultSectionSize(CalendarRowHeight);
  for (int c = 0; c < HistoryCalendar::Columns; ++c)
    CalendarStringGrid->setColumnWidth(c, CalendarColumnWidth);
  for (int r = 0; r < HistoryCalendar::Rows; ++r)
    CalendarStringGrid->setRowHeight(r, CalendarRowHeight);
  // Every row and column in view: the page (and with it the window) is as large as the whole grid.
  CalendarStringGrid->ensurePolished();
  // Read after ensurePolished, since the style may decide the frame's width. It counts twice, once
  // for each side, so that the cells fit without scroll bars.
  const int frame = 2 * CalendarStringGrid->frameWidth();
  CalendarStringGrid->setFixedSize(HistoryCalendar::Columns * CalendarColumnWidth + frame,
                                   HistoryCalendar::Rows * CalendarRowHeight + frame);
  layout->addWidget(CalendarStringGrid, 1, Qt::AlignLeft | Qt::AlignTop);
  return page;
}

// Works out the cells from the number of visits per day and the start date, then writes them into
// the grid. It leaves the picker's own date as it is.
void TTrainingHistoryForm::FillCalendar(const QDate& start) {
  ensureBuilt(CalendarPage);
  stalePages_[CalendarPage] = false;
  // The leading :: is needed: inside this class the plain name would find this method and not the
  // free function that builds the calendar.
  const HistoryCalendar calendar = ::FillCalendar(VisitsPerDay(*history_), start);
  for (int r = 0; r < HistoryCalendar::Rows; ++r)
    for (int c = 0; c < HistoryCalendar::Columns; ++c) {
      QTableWidgetItem* item = CalendarStringGrid->item(r, c);
      // A new table has no items, so the first fill creates them and the table owns them. Later
      // fills only change the text, which also overwrites whatever the previous start date left in
      // a cell.
      if (!item) {
        item = new QTableWidgetItem;
        CalendarStringGrid->setItem(r, c, item);
      }
      item->setText(calendar.Cells[r][c]);
    }
}
