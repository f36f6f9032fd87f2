/*
 * Lays out small generated reports and checks where texts, fills, lines, images and charts land,
 * in millimetres from the page corner, without a printer. RowsReport feeds the engine: beforePrint
 * rewinds the row counter, needData fills the detail band for the next row, and onRow lets a test
 * alter that band before the row is placed. countPages() makes a counting run whose total the
 * footers show in a later layout(); tests that don't read the total can skip it. The later tests
 * call the wrapping and chart functions directly and compare lines, points, rendered pixels and
 * axis labels.
 */
#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QChart>
#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <vector>

#include "platform/report.h"

namespace {

using platform::BandKind;
using platform::ElementKind;
using platform::Page;
using platform::PageFill;
using platform::PageModel;
using platform::PageText;
using platform::Report;
using platform::ReportBand;
using platform::ReportPageSetup;

// The measuring functions are given fonts from here too, so expected widths and line heights are
// worked out for the same font as the label under test.
QFont arial(double points, bool bold = false) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// A report of numbered rows with a page header, a column header and the
// "- Page n of N -" footer, the way the program's reports are made.
class RowsReport : public Report {
public:
  // With these heights the first row starts at 10 + 20 + 6 = 36 mm: top margin, page header,
  // column header. Later tests count on that and on the 6 mm row. The callbacks capture this, so
  // the report must not be copied or moved while they are in use.
  RowsReport(int rows, const ReportPageSetup& setup = {}) : Report(setup), rows_(rows) {
    pageHeaderBand().height = 20;
    pageHeaderBand().addLabel("TitleLabel", QRectF(0, 0, 100, 8), "Rows", arial(12, true));
    columnHeaderBand().height = 6;
    columnHeaderBand().addLabel("HeaderLabel", QRectF(1, 0, 40, 6), "Row", arial(10, true));
    detailBand().height = 6;
    detailBand().addLabel("RowLabel", QRectF(1, 0, 40, 6), QString(), arial(10));
    pageFooterBand().height = 8;
    pageFooterBand().addLabel("FooterLabel", QRectF(0, 1, pageWidth(), 6), QString(), arial(10)).alignment =
        Qt::AlignHCenter;
    pageFooterBand().beforePrint = [this](ReportBand& band) {
      band.element("FooterLabel").text =
          QStringLiteral("- Page %1 of %2 -").arg(pageNumber()).arg(pageTotal());
      return true;
    };
    // Runs at the start of countPages() and of layout(), so one report can be run repeatedly and
    // gives the same rows each time.
    beforePrint = [this] { next_ = 0; };
    needData = [this] {
      if (next_ == rows_) {
        return false;
      }
      // The order matters: the counter and the row's text are set first, so onRow can override
      // them, and returning true then hands over the band as it stands.
      ++next_;
      detailBand().element("RowLabel").text = QStringLiteral("row %1").arg(next_);
      if (onRow) {
        onRow(next_);
      }
      return true;
    };
  }

  // Rows usable below a 20 mm header and a 6 mm column header on A4 portrait:
  // 297 - 20 (margins) - 20 - 6 - 8 (footer) = 243 mm, 40 rows of 6 mm.
  static constexpr int RowsPerColumn = 40;

  // Called with the row number, from 1, in counting runs too. It works on the one detail band that
  // serves all rows, so a setting made for row 2 is still there for row 3 unless it is set back;
  // the hooks below therefore assign a value for each row.
  std::function<void(int row)> onRow;

private:
  int rows_;
  int next_ = 0;
};

// Gives one entry per placed line, in page order, so a wrapped label yields several. The pointers
// refer into page, which must stay alive and unchanged while they are used.
std::vector<const PageText*> textsOf(const Page& page, const QString& element) {
  std::vector<const PageText*> found;
  for (const auto& item : page.items) {
    if (const auto* text = std::get_if<PageText>(&item); text && text->element == element) {
      found.push_back(text);
    }
  }
  return found;
}

// Compares the whole text, whatever the element, so "row 1" does not match "row 10". Returns the
// first match over the pages, pointing into model, or nullptr.
const PageText* rowText(const PageModel& model, const QString& text) {
  for (const Page& page : model.pages) {
    for (const auto& item : page.items) {
      if (const auto* t = std::get_if<PageText>(&item); t && t->text == text) {
        return t;
      }
    }
  }
  return nullptr;
}

TEST(ReportLayout, FootersNumberEveryPageWithTheCountedTotal) {
  // 85 rows fill 40 + 40 + 5, three pages. Until countPages() has run, the total is 0.
  RowsReport report(RowsReport::RowsPerColumn * 2 + 5);
  EXPECT_EQ(report.pageTotal(), 0);
  ASSERT_EQ(report.countPages(), 3);
  const PageModel model = report.layout();
  ASSERT_EQ(model.pages.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(model.pages[i].textOf("FooterLabel"), QStringLiteral("- Page %1 of 3 -").arg(i + 1));
  }
}

TEST(ReportLayout, CountingRunAndRealRunLayTheSamePages) {
  RowsReport fresh(RowsReport::RowsPerColumn * 2 + 5);
  // This run comes before any count, so its footers end in "of 0", while the run after
  // countPages() has "of 3" there.
  const PageModel counted = fresh.layout();
  fresh.countPages();
  PageModel real = fresh.layout();
  ASSERT_EQ(counted.pages.size(), real.pages.size());
  // Only the page total of the footers may differ; everything else is the same.
  for (std::size_t p = 0; p < real.pages.size(); ++p) {
    ASSERT_EQ(counted.pages[p].items.size(), real.pages[p].items.size());
    for (std::size_t i = 0; i < real.pages[p].items.size(); ++i) {
      auto* a = std::get_if<PageText>(&counted.pages[p].items[i]);
      auto* b = std::get_if<PageText>(&real.pages[p].items[i]);
      if (a && b && a->element == "FooterLabel") {
        EXPECT_EQ(a->rect, b->rect);
        EXPECT_TRUE(a->text.endsWith(" of 0 -"));
        continue;
      }
      EXPECT_TRUE(counted.pages[p].items[i] == real.pages[p].items[i]) << "page " << p << " item " << i;
    }
  }
  EXPECT_TRUE(fresh.layout() == real) << "a second real run repeats the first";
}

TEST(ReportLayout, DetailRowsFlowDownThreeColumnsWithTheirHeaderRepeated) {
  ReportPageSetup setup;
  setup.orientation = QPageLayout::Landscape;
  setup.columns = 3;
  setup.columnSpace = 3;
  // Landscape: 210 - 20 - 20 - 6 - 8 = 156 mm, 26 rows of 6 mm per column.
  constexpr int rowsPerColumn = 26;
  // 105 rows: 3 x 26 = 78 fill the first page and 27 go on to the second, 26 in its first column
  // and one in the next.
  RowsReport report(rowsPerColumn * 3 + rowsPerColumn + 1, setup);
  const double columnWidth = (297.0 - 20 - 2 * 3) / 3;
  EXPECT_DOUBLE_EQ(report.columnWidth(), columnWidth);
  ASSERT_EQ(report.countPages(), 2);
  const PageModel model = report.layout();

  for (std::size_t p = 0; p < 2; ++p) {
    const auto headers = textsOf(model.pages[p], "HeaderLabel");
    // A column header appears only over a column that receives rows, so the empty third column of
    // page two has none.
    const std::size_t expectedHeaders = p == 0 ? 3 : 2;
    ASSERT_EQ(headers.size(), expectedHeaders) << "page " << p + 1;
    for (std::size_t c = 0; c < headers.size(); ++c) {
      // Margin, the label's own 1 mm offset, then steps of one column and one gap: columnWidth is
      // 271 / 3 = 90.33 mm, so the second header starts at 11 + 93.33 = 104.33 mm.
      EXPECT_NEAR(headers[c]->rect.left(), 10 + 1 + c * (columnWidth + 3), 1e-9);
      EXPECT_NEAR(headers[c]->rect.top(), 30, 1e-9);
    }
  }
  struct Expect {
    int row;
    int page;
    int column;
    int place; // from 0 in its column
  };
  // Rows 26 and 27 straddle a column break, 78 and 79 the page break. Row 26 has place 25 and top
  // 36 + 150 = 186 mm, so it ends at 192 mm, exactly where the footer starts; row 27 begins the
  // second column at 36 mm again.
  for (const Expect& e :
       {Expect{1, 0, 0, 0}, Expect{rowsPerColumn, 0, 0, rowsPerColumn - 1},
        Expect{rowsPerColumn + 1, 0, 1, 0}, Expect{3 * rowsPerColumn, 0, 2, rowsPerColumn - 1},
        Expect{3 * rowsPerColumn + 1, 1, 0, 0}, Expect{4 * rowsPerColumn + 1, 1, 1, 0}}) {
    const QString name = QStringLiteral("row %1").arg(e.row);
    const auto rows = textsOf(model.pages[e.page], "RowLabel");
    auto found = std::find_if(rows.begin(), rows.end(), [&](const PageText* t) { return t->text == name; });
    ASSERT_NE(found, rows.end()) << name.toStdString();
    EXPECT_NEAR((*found)->rect.left(), 10 + 1 + e.column * (columnWidth + 3), 1e-9) << name.toStdString();
    EXPECT_NEAR((*found)->rect.top(), 36 + e.place * 6, 1e-9) << name.toStdString();
  }
}

struct DisabledBandCase {
  const char* name;
  std::function<void(RowsReport&)> disable;
  double firstRowTop; // with a 12 mm title band under the 20 mm page header
};

void PrintTo(const DisabledBandCase& c, std::ostream* os) { *os << c.name; }

class ReportDisabledBand : public ::testing::TestWithParam<DisabledBandCase> {};

// Bands stack down from the 10 mm top margin as page header, title, column header and rows, so the
// top of the first row tells which of them took space.
TEST_P(ReportDisabledBand, TakesNoSpace) {
  RowsReport report(3);
  report.titleBand().height = 12;
  report.titleBand().addLabel("TitleText", QRectF(0, 0, 50, 6), "Title", arial(10));
  GetParam().disable(report);
  report.countPages();
  const PageModel model = report.layout();
  const PageText* first = rowText(model, "row 1");
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->rect.top(), GetParam().firstRowTop, 1e-9);
}

// A handler that returns false has the same effect as enabled = false: both title cases give 36
// mm, against 48 mm with all bands on. Without the column header the row starts at 42 mm, without
// the page header at 28 mm.
INSTANTIATE_TEST_SUITE_P(
    Bands, ReportDisabledBand,
    ::testing::Values(
        DisabledBandCase{"all_enabled", [](RowsReport&) {}, 10 + 20 + 12 + 6},
        DisabledBandCase{"title_disabled", [](RowsReport& r) { r.titleBand().enabled = false; }, 10 + 20 + 6},
        DisabledBandCase{"title_handler_refuses",
                         [](RowsReport& r) { r.titleBand().beforePrint = [](ReportBand&) { return false; }; },
                         10 + 20 + 6},
        DisabledBandCase{"column_header_disabled",
                         [](RowsReport& r) { r.columnHeaderBand().enabled = false; }, 10 + 20 + 12},
        DisabledBandCase{"page_header_disabled", [](RowsReport& r) { r.pageHeaderBand().enabled = false; },
                         10 + 12 + 6}),
    [](const ::testing::TestParamInfo<DisabledBandCase>& info) { return std::string(info.param.name); });

TEST(ReportLayout, DisabledDetailRowsTakeNoSpaceAndTheNextRowMovesUp) {
  RowsReport report(3);
  // The handler runs after needData has filled the band, so it can decide by the row's text.
  // Refusing row 2 leaves row 3 at 6 mm below row 1, not 12.
  report.detailBand().beforePrint = [&](ReportBand& band) {
    return band.element("RowLabel").text != "row 2";
  };
  const PageModel model = report.layout();
  EXPECT_EQ(rowText(model, "row 2"), nullptr);
  ASSERT_NE(rowText(model, "row 3"), nullptr);
  EXPECT_NEAR(rowText(model, "row 3")->rect.top(), rowText(model, "row 1")->rect.top() + 6, 1e-9);
}

TEST(ReportLayout, StretchingLabelGrowsItsRowAndPushesTheNextDown) {
  RowsReport report(3);
  platform::ReportElement& memo =
      report.detailBand().addLabel("NotesLabel", QRectF(45, 0, 30, 6), QString(), arial(10));
  memo.stretch = true;
  report.onRow = [&](int row) {
    report.detailBand().element("NotesLabel").text =
        row == 2 ? QStringLiteral("a long note that never fits one narrow line of thirty millimetres")
                 : "short";
  };
  const PageModel model = report.layout();
  const Page& page = model.pages.at(0);
  const auto notes = textsOf(page, "NotesLabel");
  const double lineHeight = platform::reference::lineHeightMm(arial(10));
  const qsizetype row2Lines =
      platform::reference::wrapText(arial(10),
                                    "a long note that never fits one narrow line of thirty millimetres", 30)
          .size();
  // Three lines or more stand taller than the 6 mm band, so the row really has to grow. Rows 1 and
  // 3 add one line each, hence row2Lines + 2 texts.
  ASSERT_GE(row2Lines, 3);
  ASSERT_EQ(notes.size(), static_cast<std::size_t>(row2Lines + 2));
  const double row2Top = rowText(model, "row 2")->rect.top();
  // The label starts at the top of the band, so the row ends with its last line and the next row
  // begins there; the set height of 6 mm no longer counts.
  EXPECT_NEAR(rowText(model, "row 3")->rect.top(), row2Top + row2Lines * lineHeight, 1e-9);
  for (const PageText* line : notes) {
    EXPECT_LE(platform::reference::textWidthMm(line->font, line->text), 30 + 1e-9)
        << line->text.toStdString();
  }
}

struct ShrinkCase {
  const char* name;
  const char* text;
  double minimumPoints;
  bool smaller; // set in smaller type
  bool wraps;   // still too wide at the smallest size: on more lines, the row grows
};

void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.name; }

class ReportShrinkToFit : public ::testing::TestWithParam<ShrinkCase> {};

// A value too wide for its 20 mm is first set smaller, down to minimumPoints, and wraps only when
// that is not enough. The texts hold no blanks, so the cut lines joined together must give the
// value back, once for each of the two rows.
TEST_P(ReportShrinkToFit, TextStaysInsideItsElement) {
  const ShrinkCase& c = GetParam();
  RowsReport report(2);
  platform::ReportElement& value =
      report.detailBand().addLabel("ValueLabel", QRectF(45, 0, 20, 5), QString::fromLatin1(c.text), arial(8));
  value.shrinkToFit = true;
  value.minimumPoints = c.minimumPoints;
  const PageModel model = report.layout();
  const auto lines = textsOf(model.pages.at(0), "ValueLabel");
  ASSERT_FALSE(lines.empty());
  QString joined;
  for (const PageText* line : lines) {
    EXPECT_LE(platform::reference::textWidthMm(line->font, line->text), 20 + 1e-9)
        << line->text.toStdString();
    EXPECT_GE(line->font.pointSizeF(), c.minimumPoints);
    EXPECT_EQ(line->font.pointSizeF() < 8, c.smaller);
    joined += line->text;
  }
  // Both rows show the whole value, at most cut into lines, never shortened.
  EXPECT_EQ(joined, QString::fromLatin1(c.text).repeated(2));
  // The element is 5 mm high, so a value on one line leaves the row at its 6 mm. Two rows then
  // give two lines, and a higher count means the value was cut.
  const double rowGap = rowText(model, "row 2")->rect.top() - rowText(model, "row 1")->rect.top();
  if (c.wraps) {
    EXPECT_GT(lines.size(), 2u);
    EXPECT_GT(rowGap, 6 + 1e-6) << "the row grows with the value's lines";
  } else {
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_NEAR(rowGap, 6, 1e-9);
  }
}

// The last case starts at 8 points with a floor of 7.5, so it has only half a point to give up
// before it must wrap.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReportShrinkToFit,
    ::testing::Values(ShrinkCase{"fits_as_it_is", "12.5", 5, false, false},
                      ShrinkCase{"fifteen_digits_in_smaller_type", "1.33333333333333", 5, true, false},
                      ShrinkCase{"too_wide_at_the_floor_wraps", "1.33333333333333333333333333333", 7.5, true,
                                 true}),
    [](const ::testing::TestParamInfo<ShrinkCase>& info) { return std::string(info.param.name); });

TEST(ReportLayout, AlternatingRowColoursStayWithTheirRows) {
  RowsReport report(RowsReport::RowsPerColumn + 4);
  // A white row gives a fill as well, which the final count of 44 fills depends on.
  report.onRow = [&](int row) {
    report.detailBand().color = row % 2 == 0 ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::white);
  };
  report.countPages();
  const PageModel model = report.layout();
  ASSERT_EQ(model.pages.size(), 2u);
  // Fills come out in row order, so the n-th one found across both pages belongs to row n: the
  // 41st is the first on page two. The counter must not restart with the page.
  int row = 0;
  for (const Page& page : model.pages) {
    for (const auto& item : page.items) {
      if (const auto* fill = std::get_if<PageFill>(&item)) {
        ++row;
        EXPECT_EQ(fill->color, row % 2 == 0 ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::white)) << "row " << row;
        const PageText* label = rowText(model, QStringLiteral("row %1").arg(row));
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(fill->rect.top(), label->rect.top(), 1e-9);
      }
    }
  }
  EXPECT_EQ(row, RowsReport::RowsPerColumn + 4);
}

TEST(ReportLayout, PerRowFontsLinesAndElementsAreTakenWhenTheRowIsLaidOut) {
  RowsReport report(3);
  // Font, frame and visibility are changed for one row at a time. If the band were read only after
  // the last row, the three rows would look like row 3, with no label and no top line.
  report.onRow = [&](int row) {
    ReportBand& band = report.detailBand();
    band.element("RowLabel").font = arial(row == 1 ? 10 : 7);
    band.frame.top = row == 1;
    band.element("RowLabel").enabled = row != 3;
  };
  const PageModel model = report.layout();
  const Page& page = model.pages.at(0);
  const auto rows = textsOf(page, "RowLabel");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->font.pointSizeF(), 10);
  EXPECT_EQ(rows[1]->font.pointSizeF(), 7);
  int frameLines = 0;
  for (const auto& item : page.items) {
    frameLines += std::holds_alternative<platform::PageLine>(item) ? 1 : 0;
  }
  EXPECT_EQ(frameLines, 1) << "only the first row asked for its top line";
}

TEST(ReportLayout, EmptyReportStillPrintsHeaderAndFooter) {
  RowsReport report(0);
  // needData returns false on its first call, yet one page is laid out and counted.
  ASSERT_EQ(report.countPages(), 1);
  const PageModel model = report.layout();
  ASSERT_EQ(model.pages.size(), 1u);
  EXPECT_EQ(model.pages[0].textOf("TitleLabel"), "Rows");
  EXPECT_EQ(model.pages[0].textOf("HeaderLabel"), "Row");
  EXPECT_EQ(model.pages[0].textOf("FooterLabel"), "- Page 1 of 1 -");
  // textOf() gives an empty string when the element placed no text on the page.
  EXPECT_TRUE(model.pages[0].textOf("RowLabel").isEmpty());
}

TEST(ReportLayout, RowsNeverReachIntoTheFooter) {
  RowsReport report(RowsReport::RowsPerColumn * 3);
  // Uneven heights keep the rows from filling the page exactly. Its 243 mm take eleven groups of 6
  // + 6 + 9.5 = 21.5 mm, 236.5 mm in all, and one more 6 mm row; the row after that would pass the
  // footer's top at 279 mm and has to start the next page.
  report.onRow = [&](int row) { report.detailBand().height = row % 3 == 0 ? 9.5 : 6; };
  const PageModel model = report.layout();
  for (const Page& page : model.pages) {
    const double footerTop = 297 - 10 - 8;
    for (const PageText* row : textsOf(page, "RowLabel")) {
      EXPECT_LE(row->rect.bottom(), footerTop + 1e-9) << row->text.toStdString();
    }
    EXPECT_NEAR(textsOf(page, "FooterLabel").at(0)->rect.top(), footerTop + 1, 1e-9);
  }
}

TEST(ReportLayout, BandTallerThanAPageIsPlacedRatherThanLoopingForever) {
  RowsReport report(2);
  // 400 mm exceeds the 243 mm of an empty page, so moving the row to a fresh page never makes it
  // fit. It has to be placed there anyway, which gives one page per row.
  report.detailBand().height = 400;
  EXPECT_EQ(report.countPages(), 2);
}

TEST(ReportLayout, FixedLabelKeepsTheLinesThatFitAndAutoSizeFollowsTheText) {
  RowsReport report(0);
  ReportBand& title = report.titleBand();
  title.height = 20;
  const double lineHeight = platform::reference::lineHeightMm(arial(10));
  // The box has room for two of the three lines. The third is dropped rather than growing the
  // band, and textOf() joins the kept lines with a newline.
  title.add(ElementKind::Memo, "Memo", QRectF(0, 0, 200, lineHeight * 2)).text = "one\ntwo\nthree";
  title.element("Memo").font = arial(10);
  platform::ReportElement& right = title.addLabel("Right", QRectF(100, 10, 50, 5), "Printed", arial(8));
  right.autoSize = true;
  right.alignment = Qt::AlignRight;
  const PageModel model = report.layout();
  EXPECT_EQ(model.pages[0].textOf("Memo"), "one\ntwo");
  const PageText* printed = textsOf(model.pages[0], "Right").at(0);
  // autoSize narrows the box to the text, and right alignment holds the right edge at 10 + 100 +
  // 50 = 160 mm, so it is the left edge that moves.
  EXPECT_NEAR(printed->rect.right(), 10 + 150, 1e-9);
  EXPECT_NEAR(printed->rect.width(), platform::reference::textWidthMm(arial(8), "Printed"), 1e-9);
}

TEST(ReportLayout, ShapesImagesAndChartsArePlacedInTheirBand) {
  RowsReport report(0);
  ReportBand& title = report.titleBand();
  title.height = 60;
  // A horizontal line runs through the middle of its rectangle: top 10 and height 2 put it 11 mm
  // down the band, at 30 + 11 = 41 mm on the page.
  title.add(ElementKind::HorizontalLine, "Rule", QRectF(0, 10, 100, 2));
  title.add(ElementKind::Rectangle, "Box", QRectF(0, 20, 40, 10)).fill = Qt::yellow;
  QImage logo(200, 100, QImage::Format_RGB32);
  logo.fill(Qt::blue);
  title.add(ElementKind::Image, "Logo", QRectF(50, 0, 40, 40)).image = logo;
  auto chart = std::make_shared<platform::ChartModel>();
  chart->series.append(
      platform::ChartSeries{"Visits", platform::ChartSeriesKind::Bar, Qt::darkCyan, {{1, 5, "Mon"}}});
  title.add(ElementKind::Chart, "Chart", QRectF(100, 0, 80, 50)).chart = chart;

  const PageModel model = report.layout();
  const Page& page = model.pages.at(0);
  const double titleTop = 10 + 20;
  // The last three flags take the verdict of the latest item of their kind, which works because
  // the title holds one of each and there are no rows. rule is only ever set, so other lines on
  // the page don't disturb it.
  bool rule = false, box = false, image = false, chartPlaced = false;
  for (const auto& item : page.items) {
    if (const auto* line = std::get_if<platform::PageLine>(&item);
        line && line->from == QPointF(10, titleTop + 11) && line->to == QPointF(110, titleTop + 11)) {
      rule = true;
    } else if (const auto* fill = std::get_if<PageFill>(&item)) {
      box = fill->color == QColor(Qt::yellow) && fill->rect == QRectF(10, titleTop + 20, 40, 10);
    } else if (const auto* img = std::get_if<platform::PageImage>(&item)) {
      image = img->rect == QRectF(60, titleTop, 40, 20); // aspect kept: 2:1 in a 40 mm square
    } else if (const auto* c = std::get_if<platform::PageChart>(&item)) {
      // The charts are compared by content, so it doesn't matter whether the page shares the model
      // or holds its own.
      chartPlaced = c->rect == QRectF(110, titleTop, 80, 50) && *c->chart == *chart;
    }
  }
  EXPECT_TRUE(rule);
  EXPECT_TRUE(box);
  EXPECT_TRUE(image);
  EXPECT_TRUE(chartPlaced);
}

TEST(ReportBand, UnknownElementIsAnError) {
  ReportBand band(BandKind::Detail);
  band.addLabel("Known", QRectF(), "x", arial(10));
  EXPECT_NO_THROW(band.element("Known"));
  // element() is for names that must exist and throws otherwise; find() is the way to ask,
  // answering nullptr.
  EXPECT_THROW(band.element("Unknown"), std::out_of_range);
  EXPECT_EQ(band.find("Unknown"), nullptr);
}

struct WrapCase {
  const char* name;
  QString text;
  double widthMm;
  QStringList lines;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class ReferenceWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(ReferenceWrap, BreaksAtBlanksWithinTheWidth) {
  EXPECT_EQ(platform::reference::wrapText(arial(10), GetParam().text, GetParam().widthMm), GetParam().lines);
}

// Empty text gives one empty line, not an empty list. At 16 mm each word fits but no two do, and
// the blank at a break is dropped.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReferenceWrap,
    ::testing::Values(WrapCase{"fits", "short", 50, {"short"}}, WrapCase{"empty", "", 50, {""}},
                      WrapCase{"breaks_at_blanks", "alpha beta gamma", 16, {"alpha", "beta", "gamma"}},
                      WrapCase{"keeps_new_lines", "one\ntwo", 50, {"one", "two"}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST(ReferenceWrapWord, WordWiderThanTheLineIsCutIntoPiecesThatFit) {
  const QString word = "abcdefghijklmnopqrstuvwxyz";
  // There is no blank to break at, so the word is cut by width. The pieces joined must equal the
  // word: no letter is lost and no hyphen added.
  const QStringList lines = platform::reference::wrapText(arial(10), word, 10);
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines.join(QString()), word);
  for (const QString& line : lines) {
    EXPECT_LE(platform::reference::textWidthMm(arial(10), line), 10 + 1e-9) << line.toStdString();
  }
}

TEST(Chart, StepsAreExpandedSoEachValueHoldsUntilTheNextPoint) {
  // Each later point first repeats the previous value at its own x, then adds its own: {3, 20}
  // becomes {3, 10} and {3, 20}. Three points thus give 2 x 3 - 1 = 5.
  const QList<QPointF> expanded = platform::expandSteps({{1, 10, {}}, {3, 20, {}}, {4, 5, {}}});
  EXPECT_EQ(expanded, (QList<QPointF>{{1, 10}, {3, 10}, {3, 20}, {4, 20}, {4, 5}}));
  EXPECT_TRUE(platform::expandSteps({}).isEmpty());
}

// A long bar chart cut to the categories in view draws exactly as the whole chart scrolled there, with
// repeated labels standing where the category axis puts them; models that cannot be cut stay whole.
TEST(Chart, AChartCutToItsViewDrawsAsTheWholeChart) {
  struct Case {
    const char* name;
    int bars;
    double xMin, xMax;
    bool repeats = false;   // every 5th label repeats the one before it
    bool valueRange = true; // the value axis has a fixed range
    bool line = false;      // a line series too
    bool reversed = false;
    // False where inViewOnly() has to return the model unchanged.
    bool cut = true;
  };
  // Bars stand at whole x values, so 699.5 to 709.5 shows the ten bars 700 to 709. The view past
  // the end, 34.5 to 44.5, has only bars 35 to 39 left to show.
  const Case cases[] = {
      {"middle of a long history", 1564, 700 - 0.5, 709.5},
      {"its start", 1564, -0.5, 9.5},
      {"past its end", 40, 35 - 0.5, 44.5},
      {"repeated labels", 300, 100 - 0.5, 109.5, true},
      {"value axis from all the values", 300, 100 - 0.5, 109.5, false, false, false, false, false},
      {"with a line", 300, 100 - 0.5, 109.5, false, true, true, false, false},
      {"reversed", 300, 100 - 0.5, 109.5, false, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ChartModel model;
    model.title = QStringLiteral("Load");
    model.xTitle = QStringLiteral("Exercise Visit's ID");
    model.legendVisible = true;
    model.barWidth = 0.95;
    platform::ChartSeries target{"target", platform::ChartSeriesKind::Bar, QColor(0xff8040), {}};
    platform::ChartSeries performed{"performed", platform::ChartSeriesKind::Bar, QColor(0x8080ff), {}};
    for (int i = 0; i < c.bars; ++i) {
      // With repeats, bar 4 gets the label 1003 that bar 3 already has, and 1004 is never used.
      // The view from 100 to 109 holds two such pairs.
      const int id = (c.repeats && i % 5 == 4) ? 1000 + i - 1 : 1000 + i;
      target.points.append({double(i), double(20 + (i * 7) % 40), QString::number(id)});
      // Every third bar is left out of the second series, so a point's index there is not its bar
      // number: index 2 is the bar at x = 3. A cut has to go by x.
      if (i % 3 != 2)
        performed.points.append({double(i), double(15 + (i * 11) % 50), QString::number(id)});
    }
    model.series = {target, performed};
    if (c.line)
      model.series.append({"trend", platform::ChartSeriesKind::Line, Qt::red, {{0, 10, {}}, {5, 30, {}}}});
    model.reverseCategories = c.reversed;
    model.xMin = c.xMin;
    model.xMax = c.xMax;
    // A fixed range keeps the scale the same after the cut, and the values, 15 to 64, lie inside
    // it. Without one the scale comes from the values, so dropping bars could change it.
    if (c.valueRange) {
      model.yMin = 0;
      model.yMax = 80;
    }
    const platform::ChartModel cut = platform::inViewOnly(model);
    if (!c.cut) {
      EXPECT_EQ(cut, model);
      continue;
    }
    EXPECT_LE(cut.series[0].points.size(), 10);
    const auto draw = [](const platform::ChartModel& shown) {
      QImage image(640, 300, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      QPainter painter(&image);
      const std::unique_ptr<QChart> chart = platform::buildChart(shown);
      QGraphicsScene scene;
      scene.addItem(chart.get());
      chart->setGeometry(QRectF(0, 0, 640, 300));
      // Source and target have the same size, so one scene unit is one pixel and nothing is
      // scaled.
      scene.render(&painter, QRectF(0, 0, 640, 300), QRectF(0, 0, 640, 300));
      // addItem() made the scene the owner, and its destructor deletes the items it holds. The
      // unique_ptr owns the chart too, so it must be taken out first or it would be deleted twice.
      scene.removeItem(chart.get());
      return image;
    };
    const QImage whole = draw(model);
    EXPECT_TRUE(whole == draw(cut)) << "the cut chart draws otherwise";
  }
}

// A printed bar chart of many days shows every k-th day whole instead of eliding every label.
TEST(Chart, PrintedCategoryLabelsAreThinnedUntilEachStandsWhole) {
  struct Case {
    const char* name;
    int days;
    bool thinned;
  };
  for (const Case& c :
       {Case{"a week fits side by side", 7, false}, Case{"120 days", 120, true}, Case{"a year", 365, true}}) {
    SCOPED_TRACE(c.name);
    platform::ChartModel model;
    platform::ChartSeries bars{"Visits", platform::ChartSeriesKind::Bar, Qt::darkCyan, {}};
    // At most 365 days from 1 January keep the dd-MMM labels distinct. The lookups below need
    // that, because endValue() finds a category by its label.
    for (int day = 0; day < c.days; ++day)
      bars.points.append({double(day), double(day % 4), QDate(2026, 1, 1).addDays(day).toString("dd-MMM")});
    model.series.append(bars);
    const QSizeF sizeMm(180, 60);
    const std::unique_ptr<QChart> chart = platform::buildPrintedChart(model, sizeMm);
    const QList<QAbstractAxis*> axes = chart->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    // Only a thinned axis is a QCategoryAxis. For the week the cast gives nullptr and the spacing
    // checks don't apply.
    auto* thinned = qobject_cast<QCategoryAxis*>(axes.front());
    EXPECT_EQ(thinned != nullptr, c.thinned);
    if (thinned == nullptr)
      continue;
    const QStringList labels = thinned->categoriesLabels();
    ASSERT_GE(labels.size(), 2);
    EXPECT_EQ(labels.front(), model.series[0].points.front().label) << "the first day is labelled";
    // Labels are evenly spaced, each at its own bar, and as far apart as their width needs.
    const double spacing = thinned->endValue(labels[1]) - thinned->endValue(labels[0]);
    // The plot area gets its real width only once the chart has its size, here the millimetres
    // converted to pixels.
    chart->setGeometry(QRectF(QPointF(), sizeMm * platform::ChartPixelsPerMm));
    const double pixelsPerDay = chart->plotArea().width() / c.days;
    ASSERT_GT(pixelsPerDay, 0);
    const QFontMetricsF metrics(thinned->labelsFont());
    for (qsizetype i = 0; i < labels.size(); ++i) {
      // endValue() is the x at which the label stands. Bar n is at x = n, so it doubles as the
      // index of the day: the first label is at 0 and the others follow at whole multiples of
      // spacing.
      const double at = thinned->endValue(labels[i]);
      EXPECT_EQ(model.series[0].points[qsizetype(at)].label, labels[i]);
      EXPECT_DOUBLE_EQ(at, i * spacing);
      // Neighbouring labels stand at least two label widths apart: a label 40 pixels wide needs a
      // step of 80 or more.
      EXPECT_GE(spacing * pixelsPerDay, 2 * metrics.horizontalAdvance(labels[i]));
    }
    // The range reaches past the centres of the first and last bars, which leaves room for their
    // outer halves.
    EXPECT_LT(thinned->min(), 0);
    EXPECT_GT(thinned->max(), c.days - 1);
    // An axis merely added to the chart would not govern where the bars stand; it has to be
    // attached to the series, and just once.
    EXPECT_EQ(chart->series().front()->attachedAxes().count(thinned), 1);
  }
}

} // namespace
