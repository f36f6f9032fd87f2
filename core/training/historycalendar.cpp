/*
 * Counts a history's visits by login date, lays nine months of days out as cell texts, and derives
 * each cell's colours from its text. FillCalendar writes the marks that CalendarCellAppearance
 * reads back, ";" for a day before the start and ":n" for visits, so the two must change together.
 */
#include "core/training/historycalendar.h"

#include <algorithm>
#include <cmath>

#include "core/config/strtable.h"

std::map<QDate, int> VisitsPerDay(const PersonHistory& history) {
  std::map<QDate, int> days;
  for (const VisitData& visit : history.Visits)
    ++days[platform::toQDate(visit.Login)];
  return days;
}

HistoryCalendar FillCalendar(const std::map<QDate, int>& visitsPerDay, const QDate& start) {
  HistoryCalendar calendar;
  const QStringList weekdays = LoadStr(10110).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Empty entries are kept here so that each month's name stays at its own index; value() gives an
  // empty string past the end.
  const QStringList months = LoadStr(10111).split(QLatin1Char('\n'));
  for (int row = 1; row < HistoryCalendar::Rows; ++row)
    calendar.Cells[row][0] = weekdays.value((row - 1) % 7);
  if (!start.isValid())
    return calendar;
  const QDate firstMonth(start.year(), start.month(), 1);
  for (int column = 1; column < HistoryCalendar::Columns; ++column) {
    const QDate month = firstMonth.addMonths(column - 1);
    calendar.Cells[0][column] = months.value(month.month() - 1);
    const int offset = month.dayOfWeek() - 1; // Monday 0 ... Sunday 6
    for (int day = 1; day <= month.daysInMonth(); ++day) {
      QString text = QString::number(day);
      if (column == 1 && day < start.day())
        text += QLatin1Char(';');
      const auto visits = visitsPerDay.find(QDate(month.year(), month.month(), day));
      if (visits != visitsPerDay.end() && visits->second != 0)
        text += QLatin1Char(':') + QString::number(visits->second);
      // Day 1 of a month that begins on a Friday has offset 4 and lands in row 5, its first Sunday
      // in row 7. The last row ever needed is 6 + 31 = 37.
      calendar.Cells[offset + day][column] = text;
    }
  }
  return calendar;
}

namespace {

double relativeLuminance(std::uint32_t bgr) {
  const auto channel = [](std::uint32_t value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(bgr & 0xFF) + 0.7152 * channel((bgr >> 8) & 0xFF) +
         0.0722 * channel((bgr >> 16) & 0xFF);
}

} // namespace

double ContrastRatio(std::uint32_t first, std::uint32_t second) {
  const double a = relativeLuminance(first), b = relativeLuminance(second);
  // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

CalendarCellLook CalendarCellAppearance(int row, int column, const QString& text, bool focused) {
  using namespace CalendarColours;
  CalendarCellLook look;
  const bool fixed = row == 0 || column == 0;
  look.Background = fixed ? Silver : (focused ? Focused : White);
  // A visit count overrides the focus colour. "5;:2", two visits on a day before the start, is
  // olive with no text drawn.
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon >= 0)
    look.Background = text.mid(colon + 1) == QLatin1String("1") ? Teal : Olive;
  look.TextColour = (row > 0 && column > 0 && row % 7 == 0) ? Red : Black;
  // Black (and a Sunday's red) can hardly be read on the dark teal of a one-visit day, and red on
  // neither olive nor the focus' blue: on a coloured cell the text is white or black, whichever stands
  // out.
  if (look.Background != White && look.Background != Silver)
    look.TextColour =
        ContrastRatio(look.Background, White) > ContrastRatio(look.Background, Black) ? White : Black;
  look.Text = text.contains(QLatin1Char(';')) ? QString() : text;
  return look;
}
