/*
 * Turns visits and performed exercises into what the result windows show: rating icons, info
 * texts, table rows and a chart. The functions keep no state between calls and take the plan as
 * the measure: there is one row or step for each planned set, and performed values are filled in
 * as far as they exist. A null performed exercise means that nothing was done and leaves dashes or
 * empty curves.
 */
#include "ui/training/visitresults.h"

#include <QPainter>

#include <algorithm>

#include "core/card/cardimage.h"
#include "core/card/performancerating.h"
#include "core/config/dateformat.h"
#include "core/config/strtable.h"
#include "core/training/historycharts.h"
#include "core/training/visits.h"

// Clamping keeps the index within the four colours, so -1 takes the grey and 9 the blue. The
// switch below sees the unclamped code, so a code that is none of its three cases gets a disc
// without a mark. An invalid background gives a transparent one.
QImage RatingIcon(int code, const QColor& background) {
  static const QColor colours[] = {QColor(160, 160, 160), QColor(220, 50, 40), QColor(40, 160, 60),
                                   QColor(40, 90, 220)};
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(background.isValid() ? background : QColor(Qt::transparent));
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(30, 30, 30));
  painter.setBrush(colours[std::clamp(code, 0, 3)]);
  painter.drawEllipse(QRectF(2, 2, 12, 12));
  // The marks tell the grades apart without colour: none, down, level, up.
  painter.setPen(QPen(Qt::white, 1.6));
  switch (code) {
  // Y grows downwards in the image, so going from 6 to 10 and back to 6 draws a V that points
  // down.
  case Underperformed:
    painter.drawLine(QPointF(5, 6), QPointF(8, 10));
    painter.drawLine(QPointF(8, 10), QPointF(11, 6));
    break;
  case Fullperformed:
    painter.drawLine(QPointF(5, 8), QPointF(11, 8));
    break;
  case Overperformed:
    painter.drawLine(QPointF(5, 10), QPointF(8, 6));
    painter.drawLine(QPointF(8, 6), QPointF(11, 10));
    break;
  default:
    break;
  }
  return icon;
}

VisitInfoTexts MakeVisitInfoTexts(const VisitData& visit) {
  VisitInfoTexts texts;
  // A visit without a card is shown with the card ID 0 in the usual format.
  texts.cardID = FormatCardID(visit.Card != nullptr ? visit.Card->CardID : 0);
  texts.startHour = QString::number(visit.StartHour);
  texts.endHour = QString::number(visit.EndHour);
  texts.login = DateTimeToStr(visit.Login);
  texts.comments = visit.Comments;
  // A logout of 0 marks a visit that is still open. It has no duration yet, so both time fields
  // get the same table text and outOfHours keeps its default; the fields filled above are valid in
  // either case.
  if (visit.Logout == 0) {
    texts.logout = LoadStr(10081);
    texts.visitTime = LoadStr(10118);
    texts.timeOut = LoadStr(10118);
    return texts;
  }
  texts.logout = DateTimeToStr(visit.Logout);
  texts.visitTime = DurationText(VisitSeconds(visit.Login, visit.Logout));
  const auto outside = SecondsOutOfValidHours(visit.Login, visit.Logout, visit.StartHour, visit.EndHour);
  texts.timeOut = DurationText(outside);
  texts.outOfHours = outside > 0;
  return texts;
}

// The plan sets the number of rows. With 3 planned and 2 performed sets the third row keeps its
// dashes and default icon; with 4 performed sets the fourth is not shown.
std::vector<QelSetRow> QelSetRows(const Qel_Training_Exercise& planned,
                                  const Qel_Performed_Exercise* performed) {
  std::vector<QelSetRow> rows;
  const int sets = HeldSetCount(planned.numberOfSets);
  // A null performed exercise gives 0 here, so the branch that dereferences it is not reached.
  const int done = performed != nullptr ? HeldSetCount(performed->numberOfSets) : 0;
  const QString dash = QStringLiteral("-");
  for (int k = 0; k < sets; ++k) {
    const QelSet& set = planned.sets[static_cast<std::size_t>(k)];
    QelSetRow row;
    row.cells = {QString::number(k + 1),
                 QString::number(set.load) + QStringLiteral(" kg"),
                 dash,
                 QString::number(set.repetitions),
                 dash,
                 QString::number(set.targetHeartRate) + QStringLiteral(" bpm"),
                 dash,
                 dash,
                 dash};
    // Cells 2, 4 and 6 stand right after the planned load, repetitions and heart rate they compare
    // with; 7 and 8 have no planned counterpart. The indexes must follow the order of the list
    // above.
    if (k < done) {
      const Qel_Performed_Exercise_Set& result = performed->sets[static_cast<std::size_t>(k)];
      row.cells[2] = QString::number(result.load) + QStringLiteral(" kg");
      row.cells[4] = QString::number(result.repetitions);
      row.cells[6] = QString::number(result.avgHeartRate) + QStringLiteral(" bpm");
      row.cells[7] = QString::number(result.maxHeartRate) + QStringLiteral(" bpm");
      row.cells[8] = result.setTime;
      row.icon = RatePerformedSet(planned, performed, k);
    }
    rows.push_back(row);
  }
  return rows;
}

// Stored steps are scaled for display, 5 watts for each step of resistance and 30 seconds for each
// step of time: a resistance of 20 shows 100 and a time of 4 shows 120. MonarkStairChart uses the
// same factors, so table and chart agree only while both are changed together.
std::vector<QStringList> MonarkSetRows(const Monark_Training_Exercise& planned,
                                       const Monark_Performed_Exercise* performed) {
  std::vector<QStringList> rows;
  const int sets = HeldSetCount(planned.numberOfSets);
  const int done = performed != nullptr ? HeldSetCount(performed->numberOfSets) : 0;
  for (int k = 0; k < sets; ++k) {
    const MonarkSet& set = planned.sets[static_cast<std::size_t>(k)];
    QStringList row = {QString::number(k + 1),
                       QString::number(set.resistance * 5),
                       QStringLiteral("-"),
                       QString::number(set.pedallingRate),
                       QString::number(set.time * 30),
                       QString::number(set.targetHeartRate),
                       QStringLiteral("-/-")};
    if (k < done) {
      const Monark_Performed_Exercise_Set& result = performed->sets[static_cast<std::size_t>(k)];
      row[2] = QString::number(result.resistance * 5);
      row[6] =
          QString::number(result.avgHeartRate) + QStringLiteral("/") + QString::number(result.maxHeartRate);
    }
    rows.push_back(row);
  }
  return rows;
}

// Draws plan and performance as stairs on one time axis. Each set adds a point at its start, and a
// closing point repeats the last values at the end, without which the last step would have no
// width. Planned sets of time 2 and 4 give points at 0, 60 and 180 seconds.
platform::ChartModel MonarkStairChart(const Monark_Training_Exercise& planned,
                                      const Monark_Performed_Exercise* performed) {
  using platform::ChartSeries;
  platform::ChartModel model;
  model.legendVisible = true;
  model.xTitle = QStringLiteral("Time [sec]");
  model.background = Qt::white;
  auto stairs = [](const QString& name, const QColor& colour, bool dotted) {
    ChartSeries series;
    series.name = name;
    series.kind = platform::ChartSeriesKind::Line;
    series.color = colour;
    series.stepped = true;
    series.dotted = dotted;
    return series;
  };
  // The order counts: add fills three neighbouring series, from 0 for the plan and from 3 for the
  // performance. Both use the same three colours, with the plan dotted.
  model.series = {stairs(QStringLiteral("Resistance [watt]"), Qt::blue, true),
                  stairs(QStringLiteral("RPM"), Qt::green, true),
                  stairs(QStringLiteral("Heart Rate [bpm]"), Qt::red, true),
                  stairs(QStringLiteral("Performed Resistance [watt]"), Qt::blue, false),
                  stairs(QStringLiteral("Average RPM"), Qt::green, false),
                  stairs(QStringLiteral("Average Heart Rate [bpm]"), Qt::red, false)};
  auto add = [&](int first, double x, double resistance, double rpm, double heartRate) {
    model.series[first].points.append({x, resistance, {}});
    model.series[first + 1].points.append({x, rpm, {}});
    model.series[first + 2].points.append({x, heartRate, {}});
  };
  const int sets = HeldSetCount(planned.numberOfSets);
  // Capped at the planned sets because the loop runs no further: with 2 planned and 3 performed
  // sets, k + 1 would never reach 3 and the closing point would be missing.
  const int done = performed != nullptr ? std::min(HeldSetCount(performed->numberOfSets), sets) : 0;
  // The plan runs on t and the performance on s. A first set planned for 60 seconds but done in 30
  // lets the second performed step start at 30, ahead of the planned one.
  double t = 0;
  double s = 0;
  for (int k = 0; k < sets; ++k) {
    const MonarkSet& set = planned.sets[static_cast<std::size_t>(k)];
    add(0, t, set.resistance * 5, set.pedallingRate, set.targetHeartRate);
    t += set.time * 30;
    if (k < done) {
      const Monark_Performed_Exercise_Set& result = performed->sets[static_cast<std::size_t>(k)];
      add(3, s, result.resistance * 5, result.averageRPM, result.avgHeartRate);
      s += result.time * 30;
      // The closing point of the performed curves, placed after s has moved to the end of the last
      // set done.
      if (k + 1 == done)
        add(3, s, result.resistance * 5, result.averageRPM, result.avgHeartRate);
    }
  }
  // Without sets there is no last one to read; the chart then keeps its six named series without
  // points.
  if (sets > 0) {
    const MonarkSet& last = planned.sets[static_cast<std::size_t>(sets - 1)];
    add(0, t, last.resistance * 5, last.pedallingRate, last.targetHeartRate);
  }
  SetBikeChartAxes(model);
  return model;
}

// The dash stands for an exercise that was not performed; one recorded with no sets gives "0". The
// count is shown as stored, without HeldSetCount.
QString PerformedSetsText(const Training_Exercise* performed) {
  return performed == nullptr ? QStringLiteral("-") : QString::number(performed->numberOfSets);
}
