// The two statistics reports, made from a window and read back from their PDF files; the report
// dialog and the preview reached through the window's print actions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <variant>

#include "core/config/dateformat.h"
#include "platform/report_page.h"
#include "platform/report_paint.h"
#include "statistics_support.h"
#include "support/page_overlaps.h"
#include "support/pdf_tools.h"
#include "support/screenshots.h"
#include "ui/history/statistics_frm.h"
#include "ui/history/statistics_nofvisits_qrt.h"
#include "ui/history/statistics_visitsbyhour_qrt.h"
#include "ui/history/statisticschartview.h"
#include "ui/history/statisticsreports_frm.h"
#include "ui/main/mdiactions.h"
#include "ui/reports/modalrunner.h"
#include "ui/reports/qelreportpreview_frm.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;
using platform::TDateTime;

// The tests fill the database first, then open the window, and make the report last: its
// constructor takes the form by reference, so what the form holds at that moment decides what gets
// printed.
class StatisticsReportsTest : public statisticstest::StatisticsFixture {
protected:
  // Both pickers are set before the handler runs, so that it loads this period and not the one the
  // window opened with. The MDI area owns the window; the returned reference holds until the
  // window is closed or the fixture is torn down.
  TStatisticsForm& windowOn(const QDate& from, const QDate& to) {
    TStatisticsForm& form = openWindow();
    form.findChild<QDateEdit*>(QStringLiteral("FromVisitDateTimePicker"))->setDate(from);
    form.findChild<QDateEdit*>(QStringLiteral("ToDateTimePicker"))->setDate(to);
    form.GetAttendancyFromDBBitBtnClick();
    return form;
  }
  // The name must be the object name of a button in the window, because the result of findChild is
  // dereferenced without a check.
  static void click(TStatisticsForm& form, const char* name) {
    statisticstest::Click(*form.findChild<QAbstractButton*>(QString::fromLatin1(name)));
  }
  // The PDF's pages as text; also leaves PNG pictures of them for people.
  static QStringList pdfPages(platform::Report& report, const QString& name, int expectedPages) {
    const QString path = statisticstest::PrintToPdf(report, name);
    const testsupport::PdfInfo info = testsupport::pdfInfo(path);
    EXPECT_EQ(info.pages, expectedPages) << name.toStdString();
    // A4 is 210 x 297 mm; at 72 points to 25.4 mm that makes 595.3 x 841.9 points, hence the
    // tolerance of one point.
    EXPECT_NEAR(info.pageSizePoints.width(), 595, 1);
    EXPECT_NEAR(info.pageSizePoints.height(), 842, 1);
    testsupport::pdfToPng(path, QDir(testsupport::ScreenshotFolder()).filePath(name));
    // The text is cut at form feeds, so page n stands at index n - 1. Callers read it with
    // value(), which gives an empty string for an absent page, and the missing texts are then
    // reported one by one.
    return testsupport::pdfText(path).split(QLatin1Char('\f'));
  }
  // Looks for substrings in any order and goes on after a miss, so one run names all the missing
  // texts.
  static void expectAll(const QString& text, const QStringList& expected) {
    for (const QString& item : expected)
      EXPECT_TRUE(text.contains(item)) << "missing: " << item.toStdString();
  }
};

// Three of the four visits are on 2 November and one is on 5 November, so the two bars carry 3 / 4
// = 75 % and 1 / 4 = 25 %. The days between them have no visits.
TEST_P(StatisticsReportsTest, NumberOfVisitsPrintsTheFilterTheChartAndOneRowPerBar) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addVisits(1,
            {EncodeDate(2026, 11, 2) + EncodeTime(9, 0, 0), EncodeDate(2026, 11, 2) + EncodeTime(11, 0, 0),
             EncodeDate(2026, 11, 2) + EncodeTime(17, 0, 0), EncodeDate(2026, 11, 5) + EncodeTime(9, 0, 0)});
  TStatisticsForm& form = windowOn(QDate(2026, 11, 1), QDate(2026, 11, 30));
  // The mark style has to be chosen before the report is made; with it the page shows percentages
  // and names the style as Percent of Total.
  click(form, "MarksStyle1RadioButton");
  TStatistics_AR_NofVisitsReport report(form);
  const QStringList pages = pdfPages(report, QStringLiteral("statistics_number_of_visits"), 1);
  expectAll(pages.value(0),
            {"Gym Attendence Report (Number of Visits)", "System Statistics till", "Settings",
             "Visits Filter", "All Groups", DateToStr(QDate(2026, 11, 1)), DateToStr(QDate(2026, 11, 30)),
             "x Axis Value", "As Days", "Percent of Total", "Graph", "Data", "Day/Week Number/Month Number",
             "Number of Visits", "02-Nov-2026", "05-Nov-2026", "75 %", "25 %", "- Page 1 of 1 -"});
}

// Two visits on 2 November and one on 5 November give the marks "2" and "1". The marks are
// numbered from the left, and y grows downwards on the page, so the higher bar's mark has the
// smaller y.
TEST_P(StatisticsReportsTest, MarksOverTheChartSitOnTheirBars) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addVisits(1, {EncodeDate(2026, 11, 2) + EncodeTime(9, 0, 0), EncodeDate(2026, 11, 2) + EncodeTime(11, 0, 0),
                EncodeDate(2026, 11, 5) + EncodeTime(9, 0, 0)});
  TStatisticsForm& form = windowOn(QDate(2026, 11, 1), QDate(2026, 11, 30));
  TStatistics_AR_NofVisitsReport report(form);
  const platform::ReportElement& chart = report.titleBand().element(QStringLiteral("NumberOfVisitsQRChart"));
  const platform::ReportElement& high =
      report.titleBand().element(QStringLiteral("NumberOfVisitsQRChartMark0"));
  const platform::ReportElement& low =
      report.titleBand().element(QStringLiteral("NumberOfVisitsQRChartMark1"));
  EXPECT_EQ(high.text, QStringLiteral("2"));
  EXPECT_EQ(low.text, QStringLiteral("1"));
  EXPECT_TRUE(chart.rect.contains(high.rect.center()));
  EXPECT_TRUE(chart.rect.contains(low.rect.center()));
  EXPECT_LT(high.rect.center().x(), low.rect.center().x()) << "the first bar is on the left";
  EXPECT_LT(high.rect.center().y(), low.rect.center().y()) << "the higher bar's mark stands higher";
}

TEST_P(StatisticsReportsTest, CrowdedMarksGiveWayAsOnTheScreen) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  // Days 0 to 3 get three visits, days 4 to 7 get four, and so on. Within a run the bars are
  // equally high, so the marks of neighbours would stand side by side on one line and run into
  // each other.
  std::vector<TDateTime> logins;
  // 120 days with three or four visits each, in runs of four days alike.
  for (int day = 0; day < 120; ++day)
    for (int visit = 0; visit < 3 + (day / 4) % 2; ++visit)
      logins.push_back(EncodeDate(2026, 8, 19) + day + EncodeTime(8 + visit, 0, 0));
  addVisits(1, logins);
  // Both ends count: 16 December is 119 days after 19 August, which makes 120 days.
  TStatisticsForm& form = windowOn(QDate(2026, 8, 19), QDate(2026, 12, 16));
  // Without visible marks the report would have none to compare, so this is checked before
  // anything is measured.
  ASSERT_TRUE(form.MarksVisible());
  TStatistics_AR_NofVisitsReport report(form);
  std::vector<QRectF> texts;
  for (const platform::ReportElement& element : report.titleBand().elements()) {
    if (!element.name.startsWith(QStringLiteral("NumberOfVisitsQRChartMark")))
      continue;
    // An element's rectangle need not fit its text, so the box of the text itself is worked out
    // from the font: centred on the rectangle's middle and resting on its bottom edge.
    const double width = platform::reference::textWidthMm(element.font, element.text);
    const double height = platform::reference::lineHeightMm(element.font);
    texts.emplace_back(element.rect.center().x() - width / 2, element.rect.bottom() - height, width, height);
  }
  // More than 10 marks must remain, so that dropping them all does not pass, and fewer than one
  // per day, so that some really gave way.
  EXPECT_GT(texts.size(), 10u);
  EXPECT_LT(texts.size(), 120u);
  // Compares each pair once. QRectF::intersects is false for boxes that only share an edge, so
  // marks may touch but not overlap.
  for (std::size_t a = 0; a < texts.size(); ++a)
    for (std::size_t b = a + 1; b < texts.size(); ++b)
      EXPECT_FALSE(texts[a].intersects(texts[b])) << a << " and " << b;
  // The page count comes from the report itself; this checks that the PDF has as many pages as the
  // report counted, not a fixed number.
  pdfPages(report, QStringLiteral("statistics_number_of_visits_120_days"), report.CountPages());
}

// One visit a day gives 365 rows. Even a whole A4 height of 297 mm holds only 59 rows of 5 mm, so
// a single column would need at least seven pages; staying under six is possible only with rows
// side by side.
TEST_P(StatisticsReportsTest, AYearOfDaysFlowsOverPagesInTwoColumns) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  std::vector<TDateTime> logins;
  for (int day = 0; day < 365; ++day)
    logins.push_back(EncodeDate(2025, 1, 1) + day + EncodeTime(9, 0, 0));
  addVisits(1, logins);
  TStatisticsForm& form = windowOn(QDate(2025, 1, 1), QDate(2025, 12, 31));
  // The click switches the marks off, and the first page then has to say "--- Not Visible ---"
  // among the settings.
  click(form, "MarksVisibleCheckBox");
  TStatistics_AR_NofVisitsReport report(form);
  const int pages = report.CountPages();
  ASSERT_GE(pages, 2);
  const QStringList text = pdfPages(report, QStringLiteral("statistics_number_of_visits_year"), pages);
  expectAll(text.value(0), {"01-Jan-2025", "--- Not Visible ---"});
  // arg() replaces both %1 with the same number, so the last page must read, for example, "- Page
  // 3 of 3 -".
  expectAll(text.value(pages - 1), {"31-Dec-2025", QStringLiteral("- Page %1 of %1 -").arg(pages)});
  // Two columns: the rows of a page are about twice what one column of 5 mm rows holds.
  EXPECT_LT(pages, 6);
  // The clashing texts are joined and compared with an empty string, so a failure prints which
  // texts overlap instead of just a count.
  for (const platform::Page& page : report.layout().pages)
    EXPECT_EQ(testsupport::overprintedTexts(page).join(QStringLiteral("; ")).toStdString(), "");
}

// Each bar of a period's days is drawn on paper, even where it is thinner than one dot of the device:
// the page is painted at the resolutions of a coarse preview up to a printer's, and every bar's middle
// holds its colour.
TEST_P(StatisticsReportsTest, EveryDayOfAPeriodPrintsItsBar) {
  struct Case {
    const char* name;
    int days;
    int every; // a visit every n-th day
  };
  addPerson("AAAAAAAA", "GROUPONE", 1);
  std::vector<TDateTime> logins;
  const TDateTime start = EncodeDate(2024, 1, 1);
  // 732 daily visits reach from 1 January 2024 to 1 January 2026, so even the longest case, 731
  // days ending on 31 December 2025, has a bar on each day.
  for (int day = 0; day < 2 * 366; ++day)
    logins.push_back(start + day + EncodeTime(9, 0, 0));
  addVisits(1, logins);
  for (const Case& c : {Case{"120 days", 120, 1}, Case{"a year", 365, 1}, Case{"two years", 731, 1}}) {
    SCOPED_TRACE(c.name);
    // The last day is counted in, hence days - 1: 365 days from 1 January 2024 end on 30 December,
    // as 2024 is a leap year.
    TStatisticsForm& form = windowOn(QDate(2024, 1, 1), QDate(2024, 1, 1).addDays(c.days - 1));
    TStatistics_AR_NofVisitsReport report(form);
    report.countPages();
    // The page and the chart below point into this copy of the layout, so it has to live as long
    // as they are used.
    const platform::PageModel pages = report.layout();
    const platform::Page& page = pages.pages.at(0);
    const platform::PageChart* chart = nullptr;
    // A page item is a variant of several kinds; get_if gives null for the kinds that are not a
    // chart, and the assertion after the loop stops the test if there was none.
    for (const platform::PageItem& item : page.items)
      if (const auto* found = std::get_if<platform::PageChart>(&item))
        chart = found;
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->chart->series.at(0).points.size(), c.days);
    const QList<QPointF> tops = BarTopsMm(*chart->chart, chart->rect.size());
    ASSERT_EQ(tops.size(), c.days);
    const QSizeF paper = pages.paperSizeMm();
    // At 60 dpi a millimetre has 2.36 dots. With 731 bars on paper 210 mm wide a bar gets at most
    // 0.29 mm, about 0.68 of a dot, so rounding could make bars vanish there. At 300 dpi the same
    // room is about 3.4 dots.
    for (const double dpi : {60.0, 96.0, 150.0, 300.0}) {
      SCOPED_TRACE(dpi);
      const double dotsPerMm = dpi / 25.4;
      QImage image(QSize(int(paper.width() * dotsPerMm), int(paper.height() * dotsPerMm)),
                   QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      platform::paintPage(painter, page, dotsPerMm);
      painter.end();
      // White paper fails on its high red and black ink on its low green and blue. A bar blended
      // too far into the white fails as well, because its red rises to 90 or more.
      const auto barColour = [](const QColor& colour) {
        return colour.red() < 90 && colour.green() > 70 && colour.blue() > 70 && colour.green() < 200;
      };
      int drawn = 0;
      for (const QPointF& top : tops) {
        // Halfway down the bar (all bars are one visit high, from the axis up).
        const QPointF middle = chart->rect.topLeft() + top + QPointF(0, 5);
        const int x = int(middle.x() * dotsPerMm), y = int(middle.y() * dotsPerMm);
        bool found = false;
        // Bar edges have to fall on whole dots, so the colour may lie one dot to the left or right
        // of the computed middle.
        for (int dx = -1; dx <= 1 && !found; ++dx)
          found = barColour(image.pixelColor(x + dx, y));
        drawn += found ? 1 : 0;
      }
      EXPECT_EQ(drawn, c.days);
    }
  }
}

TEST_P(StatisticsReportsTest, VisitsByHourPrintsEveryWeekdayWithItsAverage) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  const TDateTime monday = EncodeDate(2026, 11, 2);
  // The expected average for 08-10 is four Monday logins over three Mondays (2, 9 and 16
  // November), 4 / 3 = 1.333. The 10:00 login on the slot's upper edge counts in it too. The
  // Sunday visit at 20:00 belongs to another row.
  addVisits(1,
            {monday + EncodeTime(8, 30, 0), monday + EncodeTime(9, 30, 0), monday + 7 + EncodeTime(9, 0, 0),
             monday + 14 + EncodeTime(10, 0, 0), monday + 6 + EncodeTime(20, 0, 0)});
  TStatisticsForm& form = windowOn(QDate(2026, 11, 1), QDate(2026, 11, 30));
  click(form, "AverageTypeRadioButton");
  click(form, "MondayCheckBox"); // a switched-off weekday still prints
  TStatistics_AR_VisitsByHourReport report(form);
  const QStringList pages = pdfPages(report, QStringLiteral("statistics_visits_by_hour"), 1);
  expectAll(pages.value(0), {"Gym Attendence Report (Visits by Hour)", "y Axis Value", "Average", "All Data",
                             "Hours", "Sun", "Mon", "Tues", "Wed", "Thur", "Fri", "Sat", "00-06", "08-10",
                             "22-24", "1.33333333333333", "- Page 1 of 1 -"});
  // The averages keep all their decimals and stay inside their day's column.
  const platform::PageModel model = report.layout();
  EXPECT_EQ(testsupport::overprintedTexts(model.pages.at(0)).join(QStringLiteral("; ")).toStdString(), "");
  EXPECT_TRUE(
      model.pages.at(0).textOf(QStringLiteral("MonQRLabel")).contains(QStringLiteral("1.33333333333333")));
  // The row of 08-10: Sunday 0, Monday 4/3, then 0 for the rest.
  report.QuickRepBeforePrint();
  // The rows are stepped by hand here: each call puts the next slot into the detail band, 00-06,
  // 06-08 and then 08-10, so three calls leave the row to be checked in place.
  for (int row = 0; row <= 2; ++row)
    ASSERT_TRUE(report.QuickRepNeedData());
  EXPECT_EQ(report.detailBand().element(QStringLiteral("HoursQRLabel")).text, QStringLiteral("08-10"));
  EXPECT_EQ(report.detailBand().element(QStringLiteral("MonQRLabel")).text,
            QStringLiteral("1.33333333333333"));
  EXPECT_EQ(report.detailBand().element(QStringLiteral("SunQRLabel")).text, QStringLiteral("0"));
  EXPECT_EQ(report.detailBand().color, QColor(Qt::white)) << "the third row is white again";
}

TEST_P(StatisticsReportsTest, ReportsTakeThePickersAsTheyAreNow) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addVisits(1, {EncodeDate(2026, 11, 2) + EncodeTime(9, 0, 0)});
  TStatisticsForm& form = windowOn(QDate(2026, 11, 1), QDate(2026, 11, 30));
  // The date changes after the visits were loaded and the handler is not called again. The report
  // must still print the picker's new date.
  form.findChild<QDateEdit*>(QStringLiteral("ToDateTimePicker"))->setDate(QDate(2026, 12, 24));
  TStatistics_AR_VisitsByHourReport report(form);
  EXPECT_EQ(report.titleBand().element(QStringLiteral("ToQRLabel")).text, DateToStr(QDate(2026, 12, 24)));
  EXPECT_EQ(report.title, form.windowTitle());
}

TEST_P(StatisticsReportsTest, PrintPreviewAsksForTheReportAndShowsIt) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  // Yesterday's visit is used because this test keeps the period the window opens with and does
  // not load one itself.
  addVisits(1, {platform::Date() - 1 + EncodeTime(9, 0, 0)});
  TStatisticsForm& form = openWindow();
  QStringList offered;
  int asked = 0;
  // The script answers each modal dialog with the value it returns. Dialogs other than the report
  // choice are rejected uncounted; the choice is cancelled the first time, and the second time the
  // entry at index 1 is accepted.
  SetModalScript([&](QDialog& dialog) {
    auto* choice = qobject_cast<TStatisticsReportsForm*>(&dialog);
    if (choice == nullptr)
      return int(QDialog::Rejected);
    ++asked;
    for (int i = 0; i < choice->ReportTypeComboBox()->count(); ++i)
      offered << choice->ReportTypeComboBox()->itemText(i);
    if (asked == 1)
      return int(QDialog::Rejected);
    choice->ReportTypeComboBox()->setCurrentIndex(1);
    return int(QDialog::Accepted);
  });
  // QPointer turns null when its preview is destroyed, which lets the end of the test ask whether
  // the preview outlived the statistics window.
  auto previews = [] {
    QList<QPointer<TFQelReportPreviewForm>> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* preview = qobject_cast<TFQelReportPreviewForm*>(widget))
        found.append(preview);
    return found;
  };
  form.ExecuteMDIAction(MDIPrintPreview);
  EXPECT_TRUE(previews().isEmpty()) << "Cancel shows nothing";
  form.ExecuteMDIAction(MDIPrintPreview);
  EXPECT_EQ(asked, 2);
  // The script adds the entries each time the choice is shown, so the list holds them twice and
  // only its start is compared.
  EXPECT_EQ(offered.mid(0, 2),
            (QStringList{"Attendancy Report->Number Of Visits", "Attendancy Report->Visits By Hour"}));
  const auto shown = previews();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown.first()->windowTitle().contains(QStringLiteral("System Statistics till")))
      << shown.first()->windowTitle().toStdString();
  // The preview belongs to the window over the statistics window: closing the statistics leaves it open.
  EXPECT_EQ(shown.first()->parentWidget(), form.window());
  // The window over the statistics window is the MDI area, which has no parent. It lives until
  // TearDown, so a preview parented to it survives the close below.
  QPointer<TStatisticsForm> statistics(&form);
  form.close();
  // Closing only posts the deletion, and no event loop runs in the test to carry it out, so the
  // pending deletions are delivered by hand before the pointer is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(statistics.isNull());
  ASSERT_FALSE(shown.first().isNull());
  EXPECT_GE(shown.first()->PageCount(), 1);
  // Left alone, the preview would stay open until the area is freed in TearDown.
  delete shown.first().data();
}

INSTANTIATE_TEST_SUITE_P(SQLite, StatisticsReportsTest, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
