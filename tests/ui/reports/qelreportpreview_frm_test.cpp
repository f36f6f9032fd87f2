// The report preview window on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

#include "platform/report_paint.h"
#include "platform/report_printer.h"
#include "report_fixtures.h"
#include "support/pdf_tools.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/reports/qelreportpreview_frm.h"

namespace {

using namespace reporttests;

// Gives each test a fresh preview of a three-page report, already shown on screen, and takes it
// down again whether or not the test closed it.
class PreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    UseTestSettings();
    // A fixed style and locale keep sizes and texts from depending on the machine's own settings.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    auto report = std::make_unique<RowsQuickReport>(RowsQuickReport::RowsForPages(3));
    // The callback writes to this fixture, so the report must be gone before the fixture is. It is
    // set before the move below, after which the local pointer is empty.
    report->onDestroyed = [this] { reportFreed = true; };
    form = TFQelReportPreviewForm::ShowPreview(nullptr, std::move(report));
    // A failed ASSERT in SetUp makes the framework skip the test body, so tests may use form
    // without checking it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QApplication::processEvents();
  }

  void TearDown() override {
    // The pointer is already null when the test itself closed the window.
    if (form) {
      form->close();
    }
    // processEvents alone doesn't reliably carry out a deferred delete, so it is sent explicitly.
    // Otherwise the window and its report could outlive the fixture that the report's callback
    // refers to.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  QString pageStatus() const { return form->findChild<QLabel*>("PageStatusPanel")->text(); }
  QString zoomStatus() const { return form->findChild<QLabel*>("ZoomStatusPanel")->text(); }
  void click(const char* button) {
    auto* tool = form->findChild<QToolButton*>(button);
    // This ASSERT leaves only click, not the calling test, which goes on with its next line.
    ASSERT_NE(tool, nullptr) << button;
    QTest::mouseClick(tool, Qt::LeftButton);
  }

  // QPointer turns null by itself when the window is deleted; TearDown and the closing test depend
  // on that.
  QPointer<TFQelReportPreviewForm> form;
  bool reportFreed = false;
};

TEST_F(PreviewTest, OpensOnTheFirstPageOfTheCountedPages) {
  EXPECT_EQ(pageStatus(), "Page 1 of 3");
  EXPECT_EQ(form->windowTitle(), "Visits of the Group (Preview) - QEL Trevola");
  EXPECT_TRUE(zoomStatus().startsWith("Zoom ")) << zoomStatus().toStdString();
  form->grab().save(QDir(testsupport::ScreenshotFolder()).filePath("report_preview.png"));
}

// Where the first page is in the preview's view, in the view's pixels, and the view's size.
struct PageInView {
  // Stays empty when no page was found, which ExpectPageFitsTheView catches before it divides by
  // the view's size.
  QRect page;
  QSize view;
};

PageInView FirstPageInView(TFQelReportPreviewForm& form) {
  auto* view = form.findChild<QGraphicsView*>();
  if (view == nullptr || view->scene() == nullptr) {
    ADD_FAILURE() << "the preview has no page view";
    return {};
  }
  // The pages are the scene's top items, laid out top down.
  QGraphicsItem* first = nullptr;
  // The scene lists its items in stacking order, not by position, so the topmost page is found by
  // comparing tops. Items with a parent are parts of a page and don't count.
  for (QGraphicsItem* item : view->scene()->items()) {
    if (item->parentItem() == nullptr && (first == nullptr || item->sceneBoundingRect().top() <
                                                                   first->sceneBoundingRect().top())) {
      first = item;
    }
  }
  if (first == nullptr) {
    ADD_FAILURE() << "the preview shows no page";
    return {};
  }
  // The viewport's size leaves out the frame and scroll bars, so it is the area the page can
  // really use.
  return {view->mapFromScene(first->sceneBoundingRect()).boundingRect(), view->viewport()->size()};
}

// The page is whole in the view and fills it in the direction that limits it.
void ExpectPageFitsTheView(TFQelReportPreviewForm& form) {
  // Lets a pending resize or repaint take effect before anything is measured.
  QApplication::processEvents();
  const PageInView shown = FirstPageInView(form);
  ASSERT_FALSE(shown.page.isEmpty());
  const QRect view(QPoint(0, 0), shown.view);
  // The view is widened by 2 px on each side to allow for rounding when scene coordinates become
  // pixels.
  EXPECT_TRUE(view.adjusted(-2, -2, 2, 2).contains(shown.page))
      << "page " << shown.page.width() << "x" << shown.page.height() << " at " << shown.page.x() << ","
      << shown.page.y() << " in a view of " << shown.view.width() << "x" << shown.view.height();
  // Only the tighter direction has to be filled. A page of 490 x 693 in a view of 1000 x 700 fills
  // 0.49 of the width but 0.99 of the height, and passes with 0.99.
  const double filled = std::max(double(shown.page.width()) / shown.view.width(),
                                 double(shown.page.height()) / shown.view.height());
  EXPECT_GT(filled, 0.9) << "the page fills " << filled * 100 << " % of the view";
}

TEST_F(PreviewTest, OpensWithThePageFittedToTheWindowAsShownAndKeepsItFittedAsTheWindowGrows) {
  EXPECT_TRUE(form->isMaximized());
  EXPECT_TRUE(form->FitsPage());
  ExpectPageFitsTheView(*form);
  const int opening = form->Zoom();
  EXPECT_EQ(zoomStatus(), QStringLiteral("Zoom %1%").arg(opening));

  // The window taken to a larger screen's size, as a maximised window on 1280 x 1024 is.
  form->showNormal();
  form->resize(1280, 1024);
  // The new size arrives through the event loop, so this keeps handling events until the zoom has
  // grown, for 2 seconds at most.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Zoom() > opening; }, 2000))
      << "the zoom stays at " << form->Zoom() << " %";
  ExpectPageFitsTheView(*form);
  EXPECT_EQ(zoomStatus(), QStringLiteral("Zoom %1%").arg(form->Zoom()));
  testsupport::SaveScreenshot(*form, QStringLiteral("report_preview_1280x1024"));

  // And back to a small window: fitted again, smaller.
  const int large = form->Zoom();
  form->resize(688, 453);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Zoom() < large; }, 2000));
  ExpectPageFitsTheView(*form);
}

TEST_F(PreviewTest, AZoomOfTheUsersStaysWhenTheWindowIsResized) {
  const int fitted = form->Zoom();
  click("ZoomPlusToolButton");
  EXPECT_FALSE(form->FitsPage());
  // Holds while the fitted zoom is at least one step below MaxZoom; nearer to it the step would be
  // cut short.
  EXPECT_EQ(form->Zoom(), fitted + TFQelReportPreviewForm::ZoomStep);
  form->showNormal();
  form->resize(1280, 1024);
  // Nothing is expected to change, so there is no condition to wait for. The fixed pause gives an
  // unwanted refit time to show itself.
  QTest::qWait(50);
  QApplication::processEvents();
  EXPECT_EQ(form->Zoom(), fitted + TFQelReportPreviewForm::ZoomStep);
  EXPECT_EQ(zoomStatus(), QStringLiteral("Zoom %1%").arg(fitted + TFQelReportPreviewForm::ZoomStep));
}

struct NavigationCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in its suite.
  const char* name;
  std::vector<const char*> clicks;
  // The page expected after all the clicks, starting from page 1 of 3.
  int page;
};

// The test framework finds this by its name and prints the case's name in messages in place of its
// raw bytes.
void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.name; }

class PreviewNavigation : public PreviewTest, public ::testing::WithParamInterface<NavigationCase> {};

// Each case starts on page 1. Last then next goes 1, 3, 3, since a click past either end leaves
// the page as it is.
TEST_P(PreviewNavigation, StaysWithinThePages) {
  for (const char* button : GetParam().clicks) {
    click(button);
  }
  EXPECT_EQ(form->PageNumber(), GetParam().page);
  EXPECT_EQ(pageStatus(), QStringLiteral("Page %1 of 3").arg(GetParam().page));
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, PreviewNavigation,
    ::testing::Values(NavigationCase{"next", {"NextToolButton"}, 2},
                      NavigationCase{"last_then_next_stays_last", {"LastToolButton", "NextToolButton"}, 3},
                      NavigationCase{"previous_on_first_stays_first", {"PreviousToolButton"}, 1},
                      NavigationCase{"last_previous", {"LastToolButton", "PreviousToolButton"}, 2},
                      NavigationCase{"first_after_last", {"LastToolButton", "FirstToolButton"}, 1}),
    [](const ::testing::TestParamInfo<NavigationCase>& info) { return std::string(info.param.name); });

struct ZoomCase {
  const char* name;
  // The zoom in per cent set before the first click, which makes the result independent of the
  // fitted zoom the window opened with.
  int from;
  const char* button;
  int times;
  int expected;
};

void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class PreviewZoom : public PreviewTest, public ::testing::WithParamInterface<ZoomCase> {};

// One click moves the zoom by 20, and the bounds cut off the rest: five steps down from 60 would
// give -40 but end at MinZoom, and five up from 360 would give 460 but end at MaxZoom.
TEST_P(PreviewZoom, StepsByTwentyWithinBounds) {
  form->SetZoom(GetParam().from);
  for (int i = 0; i < GetParam().times; ++i) {
    click(GetParam().button);
  }
  EXPECT_EQ(form->Zoom(), GetParam().expected);
  EXPECT_EQ(zoomStatus(), QStringLiteral("Zoom %1%").arg(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Buttons, PreviewZoom,
                         ::testing::Values(ZoomCase{"in_from_100", 100, "ZoomPlusToolButton", 1, 120},
                                           ZoomCase{"out_from_100", 100, "ZoomMinusToolButton", 1, 80},
                                           ZoomCase{"out_stops_at_the_smallest", 60, "ZoomMinusToolButton", 5,
                                                    TFQelReportPreviewForm::MinZoom},
                                           ZoomCase{"in_stops_at_the_largest", 360, "ZoomPlusToolButton", 5,
                                                    TFQelReportPreviewForm::MaxZoom}),
                         [](const ::testing::TestParamInfo<ZoomCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PreviewTest, PrintRunsTheReportAgainOnTheSharedPrinter) {
  const QString fromPreview = QDir(testsupport::folders().scratch).filePath("preview.pdf");
  // A reference, so the settings made here are the ones the preview's print button uses, and they
  // last beyond this test.
  QPrinter& shared = platform::sharedPrinter();
  shared.setOutputFormat(QPrinter::PdfFormat);
  shared.setOutputFileName(fromPreview);
  click("PrintToolButton");
  // Clears the name so that later printing doesn't write over the file that is read below.
  shared.setOutputFileName(QString());
  EXPECT_TRUE(testsupport::messages().shown.empty()) << "no error box";

  const QString direct = QDir(testsupport::folders().scratch).filePath("direct.pdf");
  // An equal report printed without the preview is the yardstick for what the button should have
  // produced.
  RowsQuickReport report(RowsQuickReport::RowsForPages(3));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(direct);
  ASSERT_TRUE(platform::printReport(report, printer));

  EXPECT_EQ(testsupport::pdfInfo(fromPreview).pages, 3);
  // The texts are compared, not the files, because PDFs with the same pages can still differ in
  // details such as their creation time.
  EXPECT_EQ(testsupport::pdfText(fromPreview), testsupport::pdfText(direct));
}

TEST_F(PreviewTest, PrintThatCannotWriteSaysSo) {
  QPrinter& shared = platform::sharedPrinter();
  shared.setOutputFormat(QPrinter::PdfFormat);
  // The folder in this path is not there, so the printer can't open its output file.
  shared.setOutputFileName(QDir(testsupport::folders().scratch).filePath("no-such-folder/preview.pdf"));
  click("PrintToolButton");
  // Reset before the checks, because a failing ASSERT would leave the test at once and the bad
  // path would stay on the shared printer.
  shared.setOutputFileName(QString());
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_TRUE(testsupport::messages().texts().value(0).contains("could not be printed"));
}

TEST_F(PreviewTest, CloseFreesTheWindowAndTheReportItOwns) {
  click("ToolButton11");
  // Closing only schedules the deletion; this carries it out, so that both checks below see its
  // result.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(reportFreed);
}

} // namespace
