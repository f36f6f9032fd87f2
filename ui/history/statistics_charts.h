#pragma once

#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>

#include "core/training/statistics_data.h"
#include "platform/chart.h"

// What the statistics window charts and its reports print, as plain values built from the statistics
// data, and the window's small rules (period menu, weekday boxes, marks) as pure functions.

enum class VisitsAxis { Days, WeekNumbers, Months };
enum class MarksStyle { Value, PercentOfTotal, XLabel };

// The series name and colour of the weekdays, Monday first.
inline constexpr int WeekdayCount = 7;
QColor WeekdayColor(int weekdayIndex);
QString WeekdaySeriesName(int weekdayIndex);

// "Number of Visits": one teal bar per entry of the chosen map in ascending key; x the key (a day
// number for days), the label the text the axis shows.
platform::ChartModel NumberOfVisitsChartModel(const Statistics& statistics, VisitsAxis axis);

// "Visits By Hour": seven bar series (Monday first) of ten points each, x = slot + 1, labelled by the
// slot's hours; the slot's count, or with `average` the count per visited day of that weekday.
platform::ChartModel VisitsByHourChartModel(const Statistics& statistics, bool average,
                                            const std::array<bool, WeekdayCount>& visible);

// The model as a chart shows it: series that are switched off are left out.
platform::ChartModel VisibleSeriesOnly(platform::ChartModel model);

// "06-08".
QString HourSlotLabel(int slot);
// A day number as the chart's axis writes it ("05-Mar 2004") and as the report lists it ("05-Mar-2004").
QString DayAxisText(int dayNumber);
QString DayRowText(int dayNumber);

// The text on each bar of the series for the marks' style: its value, its share of the series' total
// ("12.5 %") or its x label.
QStringList MarkTexts(const platform::ChartSeries& series, MarksStyle style);

// Which marks to draw when their boxes (in the chart's pixels, one per bar in order) crowd each other:
// taken from the largest value down, a mark is drawn when its box overlaps none of those already drawn
// (on equal values the earlier bar wins). No two drawn marks overlap, a crowded stretch shows the mark
// of its largest bar, and marks with room for themselves are all drawn. A box without a value is not.
QList<bool> MarksToDraw(const QList<QRectF>& boxes, const QList<double>& values);

// The period menu's items and the dates they put into the two pickers.
enum class PeriodItem { ThisYear, ThisMonth, ThisWeek, Last30Days, Last120Days, Last360Days };
struct Period {
  QDate from;
  QDate to;
};
Period PeriodFor(PeriodItem item, const QDate& today);

// The weekday boxes after one was clicked: when the click cleared the last checked box, that box is
// checked again, so at least one weekday always shows.
std::array<bool, WeekdayCount> WeekdayChecksAfterClick(std::array<bool, WeekdayCount> checked, int clicked);
