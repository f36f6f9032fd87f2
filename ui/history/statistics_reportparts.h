#pragma once

#include <QString>
#include <QStringList>

#include "platform/chart.h"
#include "platform/report.h"

class TStatisticsForm;

// The parts both statistics reports share. Reports copy what they print from the window when they are
// made, so a preview stays whole after its window has closed.

// Title band height used by both reports (settings block, chart, "Data" heading).
inline constexpr double StatisticsTitleHeight = 168;

// "Settings", "Visits Filter" with the group, From and To of the window; the caller adds its own graph
// options starting at the returned top (mm).
double AddStatisticsSettings(platform::ReportBand& band, const TStatisticsForm& form);
// One "caption ....: value" line; the value label gets `name`.
void AddSettingLine(platform::ReportBand& band, double top, const QString& caption, const QString& name,
                    const QString& value);
// A bold heading.
void AddHeading(platform::ReportBand& band, const QString& name, double top, const QString& text,
                double points = 12);
// The chart of `model` at `rect` with `marks` written over the first series' bars, placed where the
// report layer paints them.
void AddChart(platform::ReportBand& band, const QString& name, const QRectF& rect,
              const platform::ChartModel& model, const QStringList& marks);

// The detail rows' colours: white, then 0xE0E0E0, and so on.
QColor StatisticsRowColor(int row);
