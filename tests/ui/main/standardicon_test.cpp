#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>

#include "ui/main/standardicon.h"

namespace {

// The kinds the program shows: icons of three pictures (read one picture at a time), of one picture,
// of pictures at other sizes.
const QStyle::StandardPixmap kKinds[] = {
    QStyle::SP_TrashIcon,           QStyle::SP_FileIcon,
    QStyle::SP_FileLinkIcon,        QStyle::SP_DirIcon,
    QStyle::SP_FileDialogNewFolder, QStyle::SP_FileDialogDetailedView,
    QStyle::SP_FileDialogInfoView,  QStyle::SP_FileDialogContentsView,
    QStyle::SP_FileDialogListView,  QStyle::SP_DialogSaveButton,
    QStyle::SP_DialogApplyButton,   QStyle::SP_ArrowDown,
    QStyle::SP_DirOpenIcon,         QStyle::SP_ComputerIcon,
    QStyle::SP_BrowserReload,       QStyle::SP_MessageBoxWarning,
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

} // namespace
