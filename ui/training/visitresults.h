#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

#include "core/card/exercises.h"
#include "core/data/visitdata.h"
#include "platform/chart.h"

// What the visit results window and the visit report show, as plain values of the visit.

// The rating icons, indexed by rating code (0 not performed, 1 under-, 2 full-, 3 overperformed),
// on the given background (transparent when invalid).
QImage RatingIcon(int code, const QColor& background = QColor());

// The texts of the information panel and of the report's log block.
struct VisitInfoTexts {
  QString cardID;
  QString startHour;
  QString endHour;
  QString login;
  QString logout;    // "NONE" while the member is in
  QString visitTime; // "Not Known" while the member is in
  QString timeOut;   // "Not Known" while the member is in
  bool outOfHours = false; // some of the visit lies outside the card's valid hours
  QString comments;
};
VisitInfoTexts MakeVisitInfoTexts(const VisitData& visit);

// One row of the strength sets list: the set's rating icon and the nine cells.
struct QelSetRow {
  int icon = 0;
  QStringList cells;
};
std::vector<QelSetRow> QelSetRows(const Qel_Training_Exercise& planned,
                                  const Qel_Performed_Exercise* performed);

// The rows of the bike sets table and the stair chart of one bike exercise.
std::vector<QStringList> MonarkSetRows(const Monark_Training_Exercise& planned,
                                       const Monark_Performed_Exercise* performed);
platform::ChartModel MonarkStairChart(const Monark_Training_Exercise& planned,
                                      const Monark_Performed_Exercise* performed);
// The series of the chart that the legend leaves out (the performed ones).
inline constexpr int FirstPerformedSeries = 3;

// "-" when nothing was performed, else the performed set count.
QString PerformedSetsText(const Training_Exercise* performed);
