/*
 * Turns visit statistics into chart models, writes and thins out the marks on the bars, and works
 * out the dates and weekday boxes that choose what is shown. The two model builders work alike:
 * they fill the series while tracking the highest value, then derive the y axis from it through
 * RoundAxisScale. The hourly model keeps switched-off weekdays as invisible series, which
 * VisibleSeriesOnly can drop afterwards. Results depend only on the arguments, since the static
 * tables are constant.
 */
#include "ui/history/statistics_charts.h"

#include <algorithm>
#include <numeric>

#include "core/config/dateformat.h"
#include "core/training/numbertext.h"

namespace {

QDateTime DayDateTime(int dayNumber) {
  return QDateTime(platform::dateTimeEpoch().addDays(dayNumber), QTime(0, 0));
}

} // namespace

// Index 0 is Monday; an index outside 0 to 6 makes at() throw instead of reading past the table.
QColor WeekdayColor(int weekdayIndex) {
  static const std::array<QColor, WeekdayCount> colors = {QColor(128, 128, 128), // grey
                                                          QColor(0, 128, 128),   // teal
                                                          QColor(0, 0, 128),     // navy
                                                          QColor(128, 0, 128),   // purple
                                                          QColor(0, 255, 0),     // lime
                                                          QColor(255, 255, 0),   // yellow
                                                          QColor(255, 0, 0)};    // red
  return colors.at(weekdayIndex);
}

QString WeekdaySeriesName(int weekdayIndex) {
  static const std::array<const char*, WeekdayCount> names = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                              "Friday", "Saturday", "Sunday"};
  return QString::fromLatin1(names.at(weekdayIndex));
}

QString HourSlotLabel(int slot) {
  const HourSlot& hours = DayHoursPairs.at(slot);
  // Pads each hour to two digits with zeros, so 6 and 8 give "06-08".
  return QStringLiteral("%1-%2")
      .arg(hours.startHour, 2, 10, QLatin1Char('0'))
      .arg(hours.endHour, 2, 10, QLatin1Char('0'));
}

QString DayAxisText(int dayNumber) {
  return FormatDateTime(QStringLiteral("dd-mmm yyy"), DayDateTime(dayNumber));
}

QString DayRowText(int dayNumber) {
  return FormatDateTime(QStringLiteral("dd-mmm-yyy"), DayDateTime(dayNumber));
}

platform::ChartModel NumberOfVisitsChartModel(const Statistics& statistics, VisitsAxis axis) {
  platform::ChartModel model;
  model.yTitle = QStringLiteral("Number of Visits");
  platform::ChartSeries series;
  series.name = QStringLiteral("Number of Visits");
  series.color = QColor(0, 128, 128);
  const std::map<int, int>& counts = axis == VisitsAxis::Days          ? statistics.VisitsPerDay()
                                     : axis == VisitsAxis::WeekNumbers ? statistics.VisitsPerWeek()
                                                                       : statistics.VisitsPerMonth();
  // Used for both the bars and the axis, so a bar's label matches the axis text at its key.
  const auto label = [axis](int key) {
    return axis == VisitsAxis::Days ? DayAxisText(key) : QString::number(key);
  };
  // Stays 0 when there are no entries; the scale below then works from 1, asking for a range of 0
  // to 1.1 instead of an empty one. A highest bar of 20 asks for 22.
  int most = 0;
  for (const auto& [key, count] : counts) {
    platform::ChartPoint point;
    point.x = key;
    point.y = count;
    point.label = label(key);
    series.points.append(point);
    most = std::max(most, count);
  }
  model.series.append(series);
  // Each bar at its day (a date), week or month number: a day or week without visits keeps its gap,
  // written like the others.
  model.barsAtValues = true;
  // An empty map has no first or last key to read. Otherwise every key between them gets a label:
  // entries at 3 and 6 make two bars but the labels 3, 4, 5 and 6.
  if (!counts.empty())
    for (int key = counts.begin()->first; key <= counts.rbegin()->first; ++key)
      model.xLabels.append(platform::ChartPoint{double(key), 0, label(key)});
  // A tenth above the highest bar leaves its mark room inside the chart.
  const platform::AxisScale scale = platform::RoundAxisScale(0, std::max(1, most) * 1.1, true);
  model.yMin = scale.min;
  model.yMax = scale.max;
  model.yStep = scale.step;
  return model;
}

platform::ChartModel VisitsByHourChartModel(const Statistics& statistics, bool average,
                                            const std::array<bool, WeekdayCount>& visible) {
  platform::ChartModel model;
  model.xTitle = QStringLiteral("Day Hours");
  model.barWidth = 0.95;
  double highest = 0;
  for (int weekday = 0; weekday < WeekdayCount; ++weekday) {
    const DayHoursVisitData& day = statistics.DaysHoursVisits().Day(weekday);
    // Kept as a double so that the average keeps its fraction: 3 visits over 2 days give 1.5.
    const double days = static_cast<double>(day.Days().size());
    platform::ChartSeries series;
    series.name = WeekdaySeriesName(weekday);
    series.color = WeekdayColor(weekday);
    // A hidden weekday still gets its points and still counts towards the highest value, so the
    // axis keeps its range when weekdays are switched on and off.
    series.visible = visible[weekday];
    for (int slot = 0; slot < HourSlotCount; ++slot) {
      const int count = day.Counters()[slot];
      double value = count;
      // A weekday with no visited days averages 0 instead of dividing by zero.
      if (average)
        value = days > 0 ? count / days : 0.0;
      series.points.append(platform::ChartPoint{double(slot + 1), value, HourSlotLabel(slot)});
      highest = std::max(highest, value);
    }
    model.series.append(series);
  }
  // Totals are counts of visits: their axis never steps by a fraction.
  const platform::AxisScale scale = platform::RoundAxisScale(0, highest > 0 ? highest : 1, !average);
  model.yMin = scale.min;
  model.yMax = scale.max;
  model.yStep = scale.step;
  return model;
}

// Works on its own copy of the model and leaves the axis limits as they were computed over all
// series.
platform::ChartModel VisibleSeriesOnly(platform::ChartModel model) {
  model.series.removeIf([](const platform::ChartSeries& series) { return !series.visible; });
  return model;
}

QStringList MarkTexts(const platform::ChartSeries& series, MarksStyle style) {
  // Summed before any text is made, because each percentage needs the total of the whole series.
  double total = 0;
  for (const platform::ChartPoint& point : series.points)
    total += point.y;
  QStringList texts;
  for (const platform::ChartPoint& point : series.points) {
    switch (style) {
    case MarksStyle::Value:
      texts.append(FormatGeneral(point.y));
      break;
    case MarksStyle::PercentOfTotal: {
      // A series that adds up to 0 gives "0 %" on each bar. Trailing zeros go first and then a
      // bare point, so 12.50 becomes "12.5" and 100.00 becomes "100"; the point stops the loop
      // before it can eat the zeros of 100.
      QString percent = FormatFixed(total != 0 ? point.y * 100.0 / total : 0.0, 2);
      while (percent.endsWith(QLatin1Char('0')))
        percent.chop(1);
      if (percent.endsWith(QLatin1Char('.')))
        percent.chop(1);
      texts.append(percent + QStringLiteral(" %"));
      break;
    }
    case MarksStyle::XLabel:
      // A point without a label shows its x value as a number.
      texts.append(point.label.isEmpty() ? FormatGeneral(point.x) : point.label);
      break;
    }
  }
  return texts;
}

// Goes through the bars greedily by falling value. With values 5, 9, 7, 6 and each box overlapping
// only its neighbours, the 9 is drawn, the 7 is refused, the 6 is drawn because a refused box
// blocks nothing, and the 5 is refused by the 9.
QList<bool> MarksToDraw(const QList<QRectF>& boxes, const QList<double>& values) {
  // Only bars that have both a box and a value compete; surplus boxes stay undrawn and surplus
  // values are ignored.
  const qsizetype count = std::min(boxes.size(), values.size());
  QList<qsizetype> order(count);
  std::iota(order.begin(), order.end(), qsizetype(0));
  // Sorts bar indexes, not the boxes, so the result can be written in bar order; the stable sort
  // keeps the earlier bar first on equal values.
  std::stable_sort(order.begin(), order.end(),
                   [&](qsizetype a, qsizetype b) { return values[a] > values[b]; });
  QList<bool> drawn(boxes.size(), false);
  QList<QRectF> taken;
  for (const qsizetype bar : order) {
    const QRectF& box = boxes[bar];
    // Boxes that merely share an edge do not intersect, so both can be drawn.
    const bool free = std::none_of(taken.cbegin(), taken.cend(),
                                   [&](const QRectF& other) { return other.intersects(box); });
    if (free) {
      drawn[bar] = true;
      taken.append(box);
    }
  }
  return drawn;
}

// Both dates belong to the period.
Period PeriodFor(PeriodItem item, const QDate& today) {
  switch (item) {
  case PeriodItem::ThisYear:
    return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
  case PeriodItem::ThisMonth:
    return {QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), today.daysInMonth())};
  case PeriodItem::ThisWeek: {
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Monday stays put and a Sunday goes
    // back six days.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    return {monday, monday.addDays(6)};
  }
  case PeriodItem::Last30Days:
    // On 31 March this gives 1 March to 31 March.
    return {today.addDays(-30), today};
  case PeriodItem::Last120Days:
    return {today.addDays(-120), today};
  case PeriodItem::Last360Days:
    return {today.addDays(-360), today};
  }
  // Reached only by a value outside the enum, which gets today alone.
  return {today, today};
}

std::array<bool, WeekdayCount> WeekdayChecksAfterClick(std::array<bool, WeekdayCount> checked, int clicked) {
  bool any = false;
  for (bool on : checked)
    any = any || on;
  // The clicked index matters only when every box is clear; otherwise the boxes come back
  // unchanged.
  if (!any)
    checked.at(clicked) = true;
  return checked;
}
