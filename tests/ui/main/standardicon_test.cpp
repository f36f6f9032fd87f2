#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

#include "support/screenshots.h"
#include "ui/main/standardicon.h"

namespace {

// The kinds the program shows: icons of three pictures (read one picture at a time), of one picture,
// of pictures at other sizes.
const QStyle::StandardPixmap kKinds[] = {
    QStyle::SP_TrashIcon,
    QStyle::SP_FileIcon,
    QStyle::SP_FileLinkIcon,
    QStyle::SP_DirIcon,
    QStyle::SP_FileDialogNewFolder,
    QStyle::SP_FileDialogDetailedView,
    QStyle::SP_FileDialogInfoView,
    QStyle::SP_FileDialogContentsView,
    QStyle::SP_FileDialogListView,
    QStyle::SP_DialogSaveButton,
    QStyle::SP_DialogApplyButton,
    QStyle::SP_ArrowDown,
    QStyle::SP_DirOpenIcon,
    QStyle::SP_ComputerIcon,
    QStyle::SP_BrowserReload,
    QStyle::SP_MessageBoxWarning,
    QStyle::SP_ToolBarHorizontalExtensionButton,
    QStyle::SP_ToolBarVerticalExtensionButton,
};

QImage Painted(const QIcon& icon, const QSize& size, QIcon::Mode mode, QIcon::State state) {
  QImage image(size.width() + 6, size.height() + 6, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  icon.paint(&painter, QRect(QPoint(3, 3), size), Qt::AlignCenter, mode, state);
  return image;
}

// Holds `deferred` to `direct`: the same sizes, pixmaps and painted pictures at every size from 1 to 160
// pixels square and at oblong sizes, in every mode and state.
void ExpectSameIcon(const QIcon& deferred, const QIcon& direct) {
  EXPECT_EQ(deferred.isNull(), direct.isNull());
  EXPECT_EQ(deferred.availableSizes(), direct.availableSizes());
  std::vector<QSize> sizes;
  for (int extent = 1; extent <= 160; ++extent)
    sizes.emplace_back(extent, extent);
  for (const QSize oblong : {QSize(40, 10), QSize(10, 40), QSize(64, 20), QSize(200, 30), QSize(24, 16)})
    sizes.push_back(oblong);
  for (const QSize& size : sizes) {
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
      for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
        SCOPED_TRACE(testing::Message() << size.width() << 'x' << size.height() << " mode " << int(mode)
                                        << " state " << int(state));
        EXPECT_EQ(deferred.actualSize(size, mode, state), direct.actualSize(size, mode, state));
        EXPECT_EQ(deferred.pixmap(size, mode, state).toImage(), direct.pixmap(size, mode, state).toImage());
        EXPECT_EQ(Painted(deferred, size, mode, state), Painted(direct, size, mode, state));
      }
    }
  }
  // Drawn for a screen of twice the pixels.
  for (const int extent : {16, 24, 32, 48}) {
    EXPECT_EQ(deferred.pixmap(QSize(extent, extent), 2.0).toImage(),
              direct.pixmap(QSize(extent, extent), 2.0).toImage())
        << extent;
  }
}

// An icon taken from the style when first used, one picture at a time, looks, measures and answers as
// the style's own icon, at every size, in every mode, drawn through a painter as through a pixmap.
TEST(DeferredStandardIcon, IsTheStylesIconAtEverySizeAndMode) {
  QStyle* style = QApplication::style();
  for (const QStyle::StandardPixmap kind : kKinds) {
    SCOPED_TRACE(int(kind));
    const QIcon deferred = DeferredStandardIcon(style, kind);
    ExpectSameIcon(deferred, style->standardIcon(kind));
    // A copy answers the same.
    const QIcon copy = deferred;
    EXPECT_EQ(copy.pixmap(16).toImage(), deferred.pixmap(16).toImage());
  }
}

// With a picture of its own added for one mode (as the tree's nodes add the selected node's picture), the
// icon is the style's icon with that picture added.
TEST(DeferredStandardIcon, APictureAddedForAModeIsTheStylesIconWithThatPicture) {
  QStyle* style = QApplication::style();
  QPixmap selected(16, 16);
  selected.fill(Qt::transparent);
  {
    QPainter painter(&selected);
    painter.setBrush(QColor(0, 0, 128));
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  }
  for (const QStyle::StandardPixmap kind :
       {QStyle::SP_DirIcon, QStyle::SP_FileIcon, QStyle::SP_ComputerIcon}) {
    SCOPED_TRACE(int(kind));
    const QIcon plain = DeferredStandardIcon(style, kind);
    QIcon deferred = plain;
    deferred.addPixmap(selected, QIcon::Selected, QIcon::Off);
    QIcon direct = style->standardIcon(kind);
    direct.addPixmap(selected, QIcon::Selected, QIcon::Off);
    ExpectSameIcon(deferred, direct);
    // The icon it was copied from keeps no added picture.
    EXPECT_EQ(plain.pixmap(16, QIcon::Selected).toImage(),
              style->standardIcon(kind).pixmap(16, QIcon::Selected).toImage());
  }
}

// Every standard icon the style knows.
std::vector<QStyle::StandardPixmap> AllKinds() {
  std::vector<QStyle::StandardPixmap> kinds;
  for (int kind = 0; kind <= int(QStyle::SP_RestoreDefaultsButton); ++kind)
    kinds.push_back(QStyle::StandardPixmap(kind));
  return kinds;
}

// The application's style for one test, Fusion again afterwards.
class DeferredIconStyleTest : public ::testing::Test {
protected:
  void TearDown() override { testsupport::PinLook(); }
};

// Through the style, Qt's own widgets get every standard icon as Fusion itself draws it: the kinds read
// one picture at a time at every size, mode and state, every other kind as Fusion's own.
TEST_F(DeferredIconStyleTest, EveryStandardIconIsFusionsOwn) {
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  DeferredIconStyle style(QStringLiteral("Fusion"));
  for (const QStyle::StandardPixmap kind : kKinds) {
    SCOPED_TRACE(int(kind));
    ExpectSameIcon(style.standardIcon(kind), fusion->standardIcon(kind));
  }
  for (const QStyle::StandardPixmap kind : AllKinds()) {
    SCOPED_TRACE(int(kind));
    const QIcon mine = style.standardIcon(kind);
    const QIcon own = fusion->standardIcon(kind);
    EXPECT_EQ(mine.isNull(), own.isNull());
    EXPECT_EQ(mine.availableSizes(), own.availableSizes());
    for (const int extent : {8, 13, 16, 20, 24, 32, 48, 64}) {
      for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        EXPECT_EQ(mine.actualSize(QSize(extent, extent), mode), own.actualSize(QSize(extent, extent), mode))
            << extent;
        EXPECT_EQ(Painted(mine, QSize(extent, extent), mode, QIcon::Off),
                  Painted(own, QSize(extent, extent), mode, QIcon::Off))
            << extent;
      }
    }
  }
}

// Right to left the lying extension button may take pictures of its own: for a right-to-left widget or
// option the style gives what Fusion gives.
TEST_F(DeferredIconStyleTest, ARightToLeftExtensionButtonIsFusionsOwn) {
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  DeferredIconStyle style(QStringLiteral("Fusion"));
  QWidget rightToLeft;
  rightToLeft.setLayoutDirection(Qt::RightToLeft);
  QStyleOption option;
  option.direction = Qt::RightToLeft;
  const auto expectFusions = [&](const QStyleOption* withOption, const QWidget* forWidget) {
    const QIcon mine = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, withOption, forWidget);
    const QIcon own =
        fusion->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, withOption, forWidget);
    for (const int extent : {8, 16, 32})
      EXPECT_EQ(mine.pixmap(extent).toImage(), own.pixmap(extent).toImage()) << extent;
  };
  expectFusions(nullptr, &rightToLeft);
  expectFusions(&option, nullptr);
  expectFusions(&option, &rightToLeft);
}

// The style is installed once, on the application's style as the factory makes it, and changes nothing
// else: the palette, the metrics and windows of Qt's own widgets (tool bars too narrow for their buttons,
// an MDI area with a window, a calendar, a dialog's buttons) look the same to the pixel.
TEST_F(DeferredIconStyleTest, InstalledOnTheApplicationsStyleItChangesNoLook) {
  const auto grabWindows = [] {
    QMainWindow window;
    for (const Qt::ToolBarArea area : {Qt::TopToolBarArea, Qt::LeftToolBarArea}) {
      auto* bar = new QToolBar(&window);
      for (int action = 0; action < 12; ++action)
        bar->addAction(QApplication::style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Action"));
      window.addToolBar(area, bar);
    }
    auto* area = new QMdiArea(&window);
    auto* child = area->addSubWindow(new QTreeWidget);
    child->resize(200, 120);
    child->show();
    window.setCentralWidget(area);
    window.resize(300, 260);
    window.show();
    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2026, 12, 18));
    calendar.show();
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply |
                             QDialogButtonBox::Save);
    buttons.show();
    QApplication::processEvents();
    return std::vector<QImage>{window.grab().toImage(), calendar.grab().toImage(), buttons.grab().toImage()};
  };
  const QPalette palette = QApplication::palette();
  const int extent = QApplication::style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent);
  const std::vector<QImage> before = grabWindows();
  const QString baseName = QApplication::style()->name();

  InstallDeferredIconStyle();
  auto* installed = qobject_cast<DeferredIconStyle*>(QApplication::style());
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(installed->baseStyle()->name(), baseName);
  InstallDeferredIconStyle();
  EXPECT_EQ(QApplication::style(), installed);

  EXPECT_EQ(QApplication::palette(), palette);
  EXPECT_EQ(QApplication::style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent), extent);
  const std::vector<QImage> after = grabWindows();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t window = 0; window < after.size(); ++window)
    EXPECT_EQ(after[window], before[window]) << window;
}

} // namespace
