#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <map>

#include "core/training/personhistory.h"

// The visits' calendar of the training history: nine month columns from a start date, one row per
// weekday place, each day cell "d", "d:n" with n visits that day, and ";" marking the days of the
// first month before the start day (coloured, shown empty).
struct HistoryCalendar {
  static constexpr int Rows = 43;
  static constexpr int Columns = 10;
  std::array<std::array<QString, Columns>, Rows> Cells; // [row][column]
};

// Visits per day: the day of a visit is its login's date.
std::map<QDate, int> VisitsPerDay(const PersonHistory& history);

HistoryCalendar FillCalendar(const std::map<QDate, int>& visitsPerDay, const QDate& start);

// How one cell is drawn, a pure function of its place and text; colours are 0x00BBGGRR.
struct CalendarCellLook {
  std::uint32_t Background = 0;
  std::uint32_t TextColour = 0;
  QString Text; // what is drawn
};
namespace CalendarColours {
constexpr std::uint32_t Silver = 0xC0C0C0;
constexpr std::uint32_t Focused = 0xF49C9C;
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Teal = 0x808000;  // one visit that day
constexpr std::uint32_t Olive = 0x008080; // more visits that day
constexpr std::uint32_t Red = 0x0000FF;
constexpr std::uint32_t Black = 0x000000;
} // namespace CalendarColours

// How far apart two colours (0x00BBGGRR) stand for the eye: 1 (alike) to 21 (black on white), the
// WCAG contrast ratio.
double ContrastRatio(std::uint32_t first, std::uint32_t second);

CalendarCellLook CalendarCellAppearance(int row, int column, const QString& text, bool focused);
