/*
 * Prints the progress settings, two charts above each other and then a table of visits that runs
 * in two columns on the page. The constructor takes the texts and charts from the window, creates
 * one set of detail cells and fits their type to the values. During printing beforePrint sets
 * next_ to zero, and needData calls QuickRepNeedData, which writes the row at next_ into those
 * cells and advances until rows_ is used up. The cell names link the two stages and must stay the
 * same in both.
 */
#include "ui/history/th_progressreport_qrt.h"

#include <memory>

#include "core/config/strtable.h"
#include "platform/report_page.h"
#include "ui/history/personhistory_qrt.h"
#include "ui/history/trhistory_frm.h"

TTH_ProgressReportQuickReport::TTH_ProgressReportQuickReport(const TTrainingHistoryForm& window)
    : rows_(window.Progress().Rows) {
  title = window.windowTitle();
  AdditionalTitleQRLabel().text = LoadStr(10218);
  // Set before columnWidth() is read below, since the table's cells are sized from that width.
  pageSetup().columns = 2;
  pageSetup().columnSpace = 2;

  const double width = pageWidth();
  platform::ReportBand& band = titleBand();
  // Adds a caption and its value as two labels. The value takes the plain name and the caption the
  // same name with "Caption" added, so each can be found separately. The caption box ends at 52
  // and the value starts at 53.
  const auto line = [&band](double top, const QString& caption, const QString& name, const QString& value) {
    band.addLabel(name + QStringLiteral("Caption"), QRectF(0, top, 52, 5), caption + QStringLiteral(":"),
                  ReportFont(9));
    band.addLabel(name, QRectF(53, top, 120, 5), value, ReportFont(9, true));
  };
  band.addLabel(QStringLiteral("SettingsHeading"), QRectF(0, 1, 60, 6), QStringLiteral("Settings"),
                ReportFont(11, true));
  band.addLabel(QStringLiteral("GroupHeading"), QRectF(0, 8, 60, 5), QStringLiteral("Group of Visits"),
                ReportFont(9, true, true));
  line(14, QStringLiteral("From Visit........................."), QStringLiteral("FromVisitQRLabel"),
       window.ProgressFromText());
  line(20, QStringLiteral("To Visit............................"), QStringLiteral("ToVisitQRLabel"),
       window.ProgressToText());
  line(26, QStringLiteral("Exercise to Analyse..........."), QStringLiteral("ExerciseQRLabel"),
       window.ProgressExerciseText());
  band.addLabel(QStringLiteral("GraphsHeading"), QRectF(0, 33, 60, 6), QStringLiteral("Graphs"),
                ReportFont(11, true));
  platform::ReportElement& maxChart =
      band.add(platform::ElementKind::Chart, QStringLiteral("PRMax_QRChart"), QRectF(0, 40, width, 70));
  // The report owns a copy of the chart model, so later changes to the window's progress data do
  // not reach it.
  maxChart.chart = std::make_shared<platform::ChartModel>(window.Progress().MaxChart);
  platform::ReportElement& workChart =
      band.add(platform::ElementKind::Chart, QStringLiteral("PRWI_QRChart"), QRectF(0, 112, width, 70));
  workChart.chart = std::make_shared<platform::ChartModel>(window.Progress().WorkChart);
  band.addLabel(QStringLiteral("DataHeading"), QRectF(0, 184, 100, 6),
                QStringLiteral("Exercise Progress Report Data"), ReportFont(11, true));
  // The charts fill 40 to 110 and 112 to 182, and the data heading ends at 190; the band closes 1
  // mm below it.
  band.height = 191;

  const double column = columnWidth();
  // Cells start at 1 + i * cell and are 1 mm narrower than their share, which keeps right-aligned
  // numbers apart. For a column of 94 mm a cell is 23.25, the last one starts at 70.75 and ends at
  // 93.
  const double cell = (column - 1) / 4;
  const QStringList headers = {QStringLiteral("Visit ID"), QStringLiteral("Max Load [kg]"),
                               QStringLiteral("Max A. of Reps"), QStringLiteral("Work Indicator")};
  const QStringList names = {QStringLiteral("VisitIDQRLabel"), QStringLiteral("MaxLoadQRLabel"),
                             QStringLiteral("MaxRepsQRLabel"), QStringLiteral("WorkIndicatorQRLabel")};
  platform::ReportBand& header = columnHeaderBand();
  header.height = 5.5;
  header.color = QColor(0xC0, 0xC0, 0xC0);
  detailBand().height = 5;
  // One list per column, in the order of `headers` and `names`. The numbers are formatted just as
  // QuickRepNeedData formats them, so the fitting measures the texts that get printed.
  QStringList values[4];
  for (const ProgressRow& row : rows_) {
    values[0].append(QString::number(row.VisitID));
    values[1].append(GeneralNumberText(row.Values.MaxLoad));
    values[2].append(GeneralNumberText(row.Values.MaxReps));
    values[3].append(GeneralNumberText(row.Values.WorkIndicator));
  }
  for (int i = 0; i < 4; ++i) {
    // A header wider than its column goes on two lines; a column of wide values gets smaller type.
    platform::ReportElement& caption =
        header.addLabel(names[i] + QStringLiteral("Header"), QRectF(1 + i * cell, 0.5, cell - 1, 4.5),
                        headers[i], ReportFont(8, true));
    caption.alignment = Qt::AlignRight;
    caption.stretch = true;
    caption.shrinkToFit = true;
    platform::ReportElement& value =
        detailBand().addLabel(names[i], QRectF(1 + i * cell, 0.5, cell - 1, 4.5), QString(), ReportFont(8));
    value.alignment = Qt::AlignRight;
    value.shrinkToFit = true;
    // Fitted after the label exists, because its width and smallest size come from the label. Each
    // column is fitted alone, so a wide load does not shrink the visit IDs.
    value.font =
        platform::reference::fittingFont(value.font, values[i], value.rect.width(), value.minimumPoints);
  }
  // Starts each run at the first visit; otherwise a repeated run would find next_ at the end and
  // print no rows.
  beforePrint = [this] { next_ = 0; };
  needData = [this] { return QuickRepNeedData(); };
}

bool TTH_ProgressReportQuickReport::QuickRepNeedData() {
  platform::ReportBand& detail = detailBand();
  // Uses next_ before it is advanced, so the colour belongs to the row about to be filled and the
  // first row counts as 0.
  detail.color = AlternatingRowColour(static_cast<int>(next_));
  if (next_ >= rows_.size())
    return false;
  // Takes the current row and moves next_ on in one step, so the next call gets the following
  // visit. The check above has to come before it to keep the index in range.
  const ProgressRow& row = rows_[next_++];
  detail.element(QStringLiteral("VisitIDQRLabel")).text = QString::number(row.VisitID);
  detail.element(QStringLiteral("MaxLoadQRLabel")).text = GeneralNumberText(row.Values.MaxLoad);
  detail.element(QStringLiteral("MaxRepsQRLabel")).text = GeneralNumberText(row.Values.MaxReps);
  detail.element(QStringLiteral("WorkIndicatorQRLabel")).text = GeneralNumberText(row.Values.WorkIndicator);
  return true;
}
