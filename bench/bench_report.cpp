// The report layer against the floor of painting the same page content by hand:
// a 20-page, three-column list of exercise sets written to a PDF file, once
// through the layer (counting run, real run, painting the page model) and once
// with bare QPainter calls on a PDF QPrinter at positions computed in place.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/report.h"
#include "platform/report_paint.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Pages = 20;
constexpr int Columns = 3;
constexpr double ColumnSpace = 3;
constexpr double Margin = 10;
constexpr double HeaderHeight = 15;
constexpr double ColumnHeaderHeight = 6;
constexpr double RowHeight = 5;
constexpr double FooterHeight = 8;
constexpr double PaperWidth = 297;
constexpr double PaperHeight = 210;
// Rows that fit one column between the column header and the footer.
const int RowsPerColumn =
    int((PaperHeight - 2 * Margin - HeaderHeight - ColumnHeaderHeight - FooterHeight) / RowHeight);

struct SetRow {
  QString exercise;
  int set;
  QString load;
  QString reps;
  QString heartRate;
};

std::vector<SetRow> makeRows() {
  std::vector<SetRow> rows;
  const int count = RowsPerColumn * Columns * Pages;
  for (int i = 0; i < count; ++i) {
    const int set = i % 3 + 1;
    rows.push_back({set == 1 ? QStringLiteral("Leg press machine %1").arg(i / 3 % 12 + 1) : QString(), set,
                    QString::number(40 + i % 50), QString::number(8 + i % 7), QString::number(120 + i % 40)});
  }
  return rows;
}

QFont font(double points, bool bold = false) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

const double ColumnWidth = (PaperWidth - 2 * Margin - (Columns - 1) * ColumnSpace) / Columns;
// Left edge and width of the five cells of a row, from the column's left edge.
constexpr double CellLeft[5] = {1, 45, 55, 66, 76};
constexpr double CellWidth[5] = {43, 9, 10, 9, 10};
const char* const Headings[5] = {"Exercise", "Set", "Kg", "Reps", "Target HR"};

class SetsReport : public platform::Report {
public:
  explicit SetsReport(const std::vector<SetRow>& rows) : rows_(rows) {
    pageSetup().orientation = QPageLayout::Landscape;
    pageSetup().columns = Columns;
    pageSetup().columnSpace = ColumnSpace;
    pageHeaderBand().height = HeaderHeight;
    pageHeaderBand().addLabel("Title", QRectF(0, 2, 200, 8), "Training Information", font(12, true));
    pageHeaderBand().frame.bottom = true;
    columnHeaderBand().height = ColumnHeaderHeight;
    columnHeaderBand().frame.bottom = true;
    for (int c = 0; c < 5; ++c) {
      columnHeaderBand()
          .addLabel(QStringLiteral("H%1").arg(c), QRectF(CellLeft[c], 1, CellWidth[c], 5), Headings[c],
                    font(8, true))
          .alignment = c == 0 ? Qt::AlignLeft : Qt::AlignHCenter;
    }
    detailBand().height = RowHeight;
    for (int c = 0; c < 5; ++c) {
      detailBand()
          .addLabel(QStringLiteral("C%1").arg(c), QRectF(CellLeft[c], 0.5, CellWidth[c], 4.5), QString(),
                    font(8))
          .alignment = c == 0 ? Qt::AlignLeft : Qt::AlignHCenter;
    }
    pageFooterBand().height = FooterHeight;
    pageFooterBand().frame.top = true;
    pageFooterBand().addLabel("Footer", QRectF(0, 1, pageWidth(), 6), QString(), font(10)).alignment =
        Qt::AlignHCenter;
    pageFooterBand().beforePrint = [this](platform::ReportBand& band) {
      band.element("Footer").text = QStringLiteral("- Page %1 of %2 -").arg(pageNumber()).arg(pageTotal());
      return true;
    };
    beforePrint = [this] { next_ = 0; };
    needData = [this] {
      if (next_ == rows_.size()) {
        return false;
      }
      const SetRow& row = rows_[next_++];
      platform::ReportBand& band = detailBand();
      band.color = row.set == 1 ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::white);
      band.frame.top = row.set == 1;
      const QString cells[5] = {row.exercise, QString::number(row.set), row.load, row.reps, row.heartRate};
      for (int c = 0; c < 5; ++c) {
        band.elements()[c].text = cells[c];
      }
      return true;
    };
  }

private:
  const std::vector<SetRow>& rows_;
  std::size_t next_ = 0;
};

void configure(QPrinter& printer, const QString& path) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
}

void printThroughTheLayer(const std::vector<SetRow>& rows, const QString& path) {
  SetsReport report(rows);
  report.countPages();
  QPrinter printer(QPrinter::HighResolution);
  configure(printer, path);
  if (!platform::printPages(report.layout(), printer)) {
    std::fprintf(stderr, "bench_report: cannot write %s\n", qPrintable(path));
  }
}

// The same texts, fills and lines with bare QPainter calls.
void printByHand(const std::vector<SetRow>& rows, const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  configure(printer, path);
  printer.setFullPage(true);
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
  QPainter painter(&printer);
  const double k = printer.resolution() / 25.4;
  auto rect = [k](double x, double y, double w, double h) { return QRectF(x * k, y * k, w * k, h * k); };
  auto line = [&](double x1, double y1, double x2, double y2) {
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(QPointF(x1 * k, y1 * k), QPointF(x2 * k, y2 * k));
  };
  const QFont title = font(12, true), heading = font(8, true), cell = font(8), footer = font(10);
  const double pageWidth = PaperWidth - 2 * Margin;
  const std::size_t perPage = std::size_t(RowsPerColumn) * Columns;
  for (int page = 0; page * perPage < rows.size(); ++page) {
    if (page > 0) {
      printer.newPage();
    }
    painter.setFont(title);
    painter.setPen(Qt::black);
    painter.drawText(rect(Margin, Margin + 2, 200, 8), Qt::AlignLeft, "Training Information");
    line(Margin, Margin + HeaderHeight, Margin + pageWidth, Margin + HeaderHeight);
    for (int column = 0; column < Columns; ++column) {
      const double left = Margin + column * (ColumnWidth + ColumnSpace);
      double y = Margin + HeaderHeight;
      painter.setFont(heading);
      painter.setPen(Qt::black);
      for (int c = 0; c < 5; ++c) {
        painter.drawText(rect(left + CellLeft[c], y + 1, CellWidth[c], 5),
                         c == 0 ? Qt::AlignLeft : Qt::AlignHCenter, Headings[c]);
      }
      y += ColumnHeaderHeight;
      line(left, y, left + ColumnWidth, y);
      painter.setFont(cell);
      for (int r = 0; r < RowsPerColumn; ++r) {
        const std::size_t index = page * perPage + std::size_t(column) * RowsPerColumn + r;
        if (index >= rows.size()) {
          break;
        }
        const SetRow& row = rows[index];
        painter.fillRect(rect(left, y, ColumnWidth, RowHeight),
                         row.set == 1 ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::white));
        if (row.set == 1) {
          line(left, y, left + ColumnWidth, y);
        }
        painter.setPen(Qt::black);
        const QString cells[5] = {row.exercise, QString::number(row.set), row.load, row.reps, row.heartRate};
        for (int c = 0; c < 5; ++c) {
          painter.drawText(rect(left + CellLeft[c], y + 0.5, CellWidth[c], 4.5),
                           c == 0 ? Qt::AlignLeft : Qt::AlignHCenter, cells[c]);
        }
        y += RowHeight;
      }
    }
    const double footerTop = PaperHeight - Margin - FooterHeight;
    line(Margin, footerTop, Margin + pageWidth, footerTop);
    painter.setFont(footer);
    painter.drawText(rect(Margin, footerTop + 1, pageWidth, 6), Qt::AlignHCenter,
                     QStringLiteral("- Page %1 of %2 -").arg(page + 1).arg(Pages));
  }
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void ReportPdf(benchmark::State& state, const std::vector<SetRow>& rows, const QString& folder) {
  const QString layerPath = folder + "/layer.pdf";
  const QString floorPath = folder + "/floor.pdf";
  double opTotal = 0, floorTotal = 0, layoutTotal = 0;
  for (auto _ : state) {
    const auto started = Clock::now();
    printThroughTheLayer(rows, layerPath);
    const double opSeconds = secondsSince(started);
    state.SetIterationTime(opSeconds);
    opTotal += opSeconds;
    const auto floorStarted = Clock::now();
    printByHand(rows, floorPath);
    floorTotal += secondsSince(floorStarted);
    // The two runs of the layer alone, without painting.
    const auto layoutStarted = Clock::now();
    SetsReport report(rows);
    report.countPages();
    benchmark::DoNotOptimize(report.layout());
    layoutTotal += secondsSince(layoutStarted);
  }
  const double n = double(state.iterations());
  state.counters["op_ms"] = 1000 * opTotal / n;
  state.counters["floor_ms"] = 1000 * floorTotal / n;
  state.counters["layout_ms"] = 1000 * layoutTotal / n;
  state.counters["ratio"] = floorTotal > 0 ? opTotal / floorTotal : 0;
  state.counters["rows"] = double(rows.size());
}

} // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir folder;
  const std::vector<SetRow> rows = makeRows();
  {
    SetsReport report(rows);
    if (report.countPages() != Pages) {
      std::fprintf(stderr, "bench_report: the report has %d pages, not %d\n", report.pageTotal(), Pages);
      return 1;
    }
  }
  benchmark::RegisterBenchmark("ReportPdf/20_pages_3_columns", ReportPdf, rows, folder.path())
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
