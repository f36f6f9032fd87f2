#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>

#include "ui/main/standardicon.h"

namespace {

// An icon taken from the style when first used looks, measures and answers as the style's own icon, at
// every size the program draws, in every mode, drawn through a painter as through a pixmap.
TEST(DeferredStandardIcon, IsTheStylesIconAtEverySizeAndMode) {
  QStyle* style = QApplication::style();
  const QStyle::StandardPixmap kinds[] = {QStyle::SP_TrashIcon,          QStyle::SP_DialogSaveButton,
                                          QStyle::SP_FileDialogListView, QStyle::SP_DirOpenIcon,
                                          QStyle::SP_BrowserReload,      QStyle::SP_ArrowDown};
  for (const QStyle::StandardPixmap kind : kinds) {
    SCOPED_TRACE(int(kind));
    const QIcon deferred = DeferredStandardIcon(style, kind);
    const QIcon direct = style->standardIcon(kind);
    EXPECT_EQ(deferred.isNull(), direct.isNull());
    EXPECT_EQ(deferred.availableSizes(), direct.availableSizes());
    for (const int extent : {16, 22, 24, 32, 48}) {
      for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        const QSize size(extent, extent);
        EXPECT_EQ(deferred.actualSize(size, mode), direct.actualSize(size, mode)) << extent;
        EXPECT_EQ(deferred.pixmap(size, mode).toImage(), direct.pixmap(size, mode).toImage())
            << extent << ' ' << int(mode);
      }
      const auto painted = [extent](const QIcon& icon) {
        QImage image(extent + 6, extent + 6, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        icon.paint(&painter, QRect(3, 3, extent, extent));
        return image;
      };
      EXPECT_EQ(painted(deferred), painted(direct)) << extent;
    }
    // A copy answers the same.
    const QIcon copy = deferred;
    EXPECT_EQ(copy.pixmap(16).toImage(), direct.pixmap(16).toImage());
  }
}

} // namespace
