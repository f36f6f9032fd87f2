#include "ui/main/standardicon.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace {

// The style's icons of each kind, as the style gave them when first needed.
QIcon& StyleIcon(const QPointer<QStyle>& style, QStyle::StandardPixmap which) {
  // Never freed: pixmaps must not outlive the application object at exit.
  static auto* const read = new std::map<std::pair<const QStyle*, QStyle::StandardPixmap>, QIcon>;
  QStyle* from = style ? style.data() : QApplication::style();
  auto [kept, added] = read->try_emplace({from, which});
  if (added)
    kept->second = from->standardIcon(which);
  return kept->second;
}

// The common style, without an icon theme, makes these icons of three pictures in its resources (16, 32
// and 128 pixels square) and reads all three when asked, the large one costing most. They are read here
// one picture at a time, the one the style's icon would draw at the size asked; the tests hold every
// size to the style's own icon.
constexpr std::array kPictureExtents{16, 32, 128};

// The name of the pictures of `which` (empty: not one of these icons), and of the pictures it shows when
// on (empty: the same).
struct ResourcePictureNames {
  QString off;
  QString on;
};

ResourcePictureNames ResourcePicturesOf(QStyle::StandardPixmap which) {
  switch (which) {
  case QStyle::SP_TrashIcon:
    return {QStringLiteral("trash"), {}};
  case QStyle::SP_FileIcon:
    return {QStringLiteral("file"), {}};
  case QStyle::SP_FileLinkIcon:
    return {QStringLiteral("filelink"), {}};
  case QStyle::SP_DirIcon:
    return {QStringLiteral("dirclosed"), QStringLiteral("diropen")};
  case QStyle::SP_FileDialogNewFolder:
    return {QStringLiteral("newdirectory"), {}};
  case QStyle::SP_FileDialogDetailedView:
    return {QStringLiteral("viewdetailed"), {}};
  case QStyle::SP_FileDialogInfoView:
    return {QStringLiteral("fileinfo"), {}};
  case QStyle::SP_FileDialogContentsView:
    return {QStringLiteral("filecontents"), {}};
  case QStyle::SP_FileDialogListView:
    return {QStringLiteral("viewlist"), {}};
  case QStyle::SP_DialogSaveButton:
    return {QStringLiteral("standardbutton-save"), {}};
  case QStyle::SP_ArrowDown:
    return {QStringLiteral("down"), {}};
  default:
    return {};
  }
}

QString ResourcePicture(const QString& name, int extent) {
  return QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png").arg(name).arg(extent);
}

// Whether `style` gives the resource pictures for `which`: the common style and Fusion do when no icon
// theme is set; any other style, or a theme, keeps its own icons.
bool GivesResourcePictures(const QStyle* style, QStyle::StandardPixmap which) {
  if (style == nullptr || ResourcePicturesOf(which).off.isEmpty())
    return false;
  const QByteArray styleClass = style->metaObject()->className();
  if (styleClass != "QFusionStyle" && styleClass != "QCommonStyle")
    return false;
  return !QGuiApplication::desktopSettingsAware() || QIcon::themeName().isEmpty();
}

// Whether the pictures of `which` are there and square at their sizes (read from their headers, once
// per kind); else the style's icon is taken as it is.
bool ResourcePicturesFit(QStyle::StandardPixmap which) {
  // Never freed, as above.
  static auto* const checked = new std::map<QStyle::StandardPixmap, bool>;
  auto [kept, added] = checked->try_emplace(which, true);
  if (!added)
    return kept->second;
  const ResourcePictureNames names = ResourcePicturesOf(which);
  for (const QString& name : {names.off, names.on}) {
    if (name.isEmpty())
      continue;
    for (const int extent : kPictureExtents) {
      if (QImageReader(ResourcePicture(name, extent)).size() != QSize(extent, extent))
        kept->second = false;
    }
  }
  return kept->second;
}

// The picture an icon of the three pictures takes for `size` (device pixels): the smallest that covers
// its area, else the largest.
int PictureExtentFor(const QSize& size) {
  const qint64 area = qint64(size.width()) * size.height();
  for (const int extent : kPictureExtents) {
    if (qint64(extent) * extent >= area)
      return extent;
  }
  return kPictureExtents.back();
}

// Each picture read once, as an icon of that picture alone (with its picture for the on state).
const QIcon& PictureIcon(const ResourcePictureNames& names, int extent) {
  // Never freed, as above.
  static auto* const read = new std::map<std::pair<QString, int>, QIcon>;
  auto [kept, added] = read->try_emplace({names.off, extent});
  if (added) {
    const QSize size(extent, extent);
    kept->second.addFile(ResourcePicture(names.off, extent), size, QIcon::Normal, QIcon::Off);
    if (!names.on.isEmpty())
      kept->second.addFile(ResourcePicture(names.on, extent), size, QIcon::Normal, QIcon::On);
  }
  return kept->second;
}

class DeferredStandardIconEngine : public QIconEngine {
public:
  DeferredStandardIconEngine(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const QPaintDevice* device = painter->device();
    const qreal ratio = device != nullptr ? device->devicePixelRatio() : qApp->devicePixelRatio();
    if (ratio != 1.0 || !resourcePictures()) {
      // The icon's own engine fills the rectangle it is given, which QIcon has already fitted.
      painter->drawPixmap(rect, icon().pixmap(rect.size(), ratio, mode, state));
      return;
    }
    // The icon draws at the size its picture fits into the rectangle and picks its picture again for
    // that size.
    const int extent = PictureExtentFor(rect.size());
    QSize drawn(extent, extent);
    if (drawn.width() > rect.width() || drawn.height() > rect.height())
      drawn.scale(rect.size(), Qt::KeepAspectRatio);
    pictureIcon(PictureExtentFor(drawn)).paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    if (!atOneDevicePixel())
      return icon().actualSize(size, mode, state);
    return pictureIcon(PictureExtentFor(size)).actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    if (!atOneDevicePixel())
      return icon().pixmap(size, mode, state);
    return pictureIcon(PictureExtentFor(size)).pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    if (scale == 1.0 && atOneDevicePixel())
      return pictureIcon(PictureExtentFor(size)).pixmap(size, mode, state);
    // `size` counts device pixels; the icon is asked in the screen's own.
    return icon().pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  QString iconName() override { return icon().name(); }
  bool isNull() override {
    // An icon of the resource pictures is not empty when its pictures are there.
    if (givesResourcePictures() &&
        QFile::exists(ResourcePicture(ResourcePicturesOf(which_).off, kPictureExtents.front())))
      return false;
    return icon().isNull();
  }
  void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
    added_.push_back({pixmap, mode, state});
    withAdded_.clear();
  }
  QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
  QIconEngine* clone() const override { return new DeferredStandardIconEngine(*this); }

private:
  struct AddedPixmap {
    QPixmap pixmap;
    QIcon::Mode mode;
    QIcon::State state;
  };

  bool givesResourcePictures() const {
    return GivesResourcePictures(style_ ? style_.data() : QApplication::style(), which_);
  }
  bool resourcePictures() const { return givesResourcePictures() && ResourcePicturesFit(which_); }
  bool atOneDevicePixel() const { return qApp->devicePixelRatio() == 1.0 && resourcePictures(); }

  // The style's icon with the pixmaps added to this one; key 0 is the whole icon, any other the icon
  // of that one picture.
  const QIcon& withAdded(int extent, const QIcon& base) {
    if (added_.empty())
      return base;
    auto [kept, made] = withAdded_.try_emplace(extent, base);
    if (made) {
      for (const AddedPixmap& added : added_)
        kept->second.addPixmap(added.pixmap, added.mode, added.state);
    }
    return kept->second;
  }
  const QIcon& icon() { return withAdded(0, StyleIcon(style_, which_)); }
  const QIcon& pictureIcon(int extent) {
    return withAdded(extent, PictureIcon(ResourcePicturesOf(which_), extent));
  }

  QPointer<QStyle> style_;
  QStyle::StandardPixmap which_;
  std::vector<AddedPixmap> added_;
  std::map<int, QIcon> withAdded_;
};

} // namespace

QIcon DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which) {
  return QIcon(new DeferredStandardIconEngine(style, which));
}
