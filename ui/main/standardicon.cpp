#include "ui/main/standardicon.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>
#include <QtEndian>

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

// The common style, without an icon theme, makes these icons of several pictures in its resources and
// reads all of them when asked, the large one costing most: most kinds have pictures of 16, 32 and 128
// pixels square, the reload button's of 24 and 32, the tool bars' extension buttons oblong ones of 8, 16
// and 32 pixels. They are read here one picture at a time, the one the style's icon would draw at the
// size asked; the tests hold every size to the style's own icon.
constexpr std::array kSquareExtents{16, 32, 128};
constexpr std::array kExtensionExtents{8, 16, 32};
constexpr std::array kVerticalExtensionExtents{5, 10, 20};

// The pictures of one kind: the name of its pictures (empty: not one of these icons), of the pictures it
// shows when on (empty: the same), the number in each picture's name and the size the style gives each
// picture, smallest first.
struct ResourcePictures {
  QString off;
  QString on;
  std::vector<int> extents;
  std::vector<QSize> sizes;
};

ResourcePictures SquarePictures(const QString& off, const QString& on = {},
                                const std::vector<int>& extents = {kSquareExtents.begin(),
                                                                   kSquareExtents.end()}) {
  ResourcePictures pictures{off, on, {}, {}};
  for (const int extent : extents) {
    pictures.extents.push_back(extent);
    pictures.sizes.emplace_back(extent, extent);
  }
  return pictures;
}

// The extension buttons' pictures are five eighths as high as wide (lying) or as wide as high
// (standing).
ResourcePictures ExtensionPictures(bool horizontal) {
  ResourcePictures pictures;
  if (horizontal) {
    pictures.off = QStringLiteral("toolbar-ext-h");
    for (const int extent : kExtensionExtents) {
      pictures.extents.push_back(extent);
      pictures.sizes.emplace_back(extent, extent * 5 / 8);
    }
  } else {
    pictures.off = QStringLiteral("toolbar-ext-v");
    for (const int extent : kVerticalExtensionExtents) {
      pictures.extents.push_back(extent);
      pictures.sizes.emplace_back(extent, extent * 8 / 5);
    }
  }
  return pictures;
}

ResourcePictures ResourcePicturesOf(QStyle::StandardPixmap which) {
  switch (which) {
  case QStyle::SP_TrashIcon:
    return SquarePictures(QStringLiteral("trash"));
  case QStyle::SP_FileIcon:
    return SquarePictures(QStringLiteral("file"));
  case QStyle::SP_FileLinkIcon:
    return SquarePictures(QStringLiteral("filelink"));
  case QStyle::SP_DirIcon:
    return SquarePictures(QStringLiteral("dirclosed"), QStringLiteral("diropen"));
  case QStyle::SP_FileDialogNewFolder:
    return SquarePictures(QStringLiteral("newdirectory"));
  case QStyle::SP_FileDialogDetailedView:
    return SquarePictures(QStringLiteral("viewdetailed"));
  case QStyle::SP_FileDialogInfoView:
    return SquarePictures(QStringLiteral("fileinfo"));
  case QStyle::SP_FileDialogContentsView:
    return SquarePictures(QStringLiteral("filecontents"));
  case QStyle::SP_FileDialogListView:
    return SquarePictures(QStringLiteral("viewlist"));
  case QStyle::SP_DialogSaveButton:
    return SquarePictures(QStringLiteral("standardbutton-save"));
  case QStyle::SP_ArrowDown:
    return SquarePictures(QStringLiteral("down"));
  case QStyle::SP_BrowserReload:
    return SquarePictures(QStringLiteral("refresh"), {}, {24, 32});
  // Right to left, the lying button takes pictures of its own.
  case QStyle::SP_ToolBarHorizontalExtensionButton:
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
      return {};
    return ExtensionPictures(true);
  case QStyle::SP_ToolBarVerticalExtensionButton:
    return ExtensionPictures(false);
  default:
    return {};
  }
}

QString ResourcePicture(const QString& name, int extent) {
  return QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png").arg(name).arg(extent);
}

// Whether `style` gives the resource pictures for `which`: the common style and Fusion do when no icon
// theme is set, also behind the program's own proxy; any other style, or a theme, keeps its own icons.
bool GivesResourcePictures(const QStyle* style, QStyle::StandardPixmap which) {
  if (const auto* proxy = qobject_cast<const DeferredIconStyle*>(style))
    style = proxy->baseStyle();
  if (style == nullptr || ResourcePicturesOf(which).off.isEmpty())
    return false;
  const QByteArray styleClass = style->metaObject()->className();
  if (styleClass != "QFusionStyle" && styleClass != "QCommonStyle")
    return false;
  return !QGuiApplication::desktopSettingsAware() || QIcon::themeName().isEmpty();
}

// The size a PNG file gives in its header (its first chunk); invalid when the file is missing or no PNG.
// An image reader would do, but the first one made looks for the image plugins, which costs more than
// the pictures themselves.
QSize PngSize(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  const QByteArray header = file.read(24);
  if (header.size() != 24 || !header.startsWith(QByteArray(kSignature, 8)) || header.mid(12, 4) != "IHDR")
    return {};
  const auto bigEndian = [&](int at) {
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(header.constData()) + at);
  };
  const quint32 width = bigEndian(16);
  const quint32 height = bigEndian(20);
  if (width == 0 || height == 0 || width > 1u << 16 || height > 1u << 16)
    return {};
  return QSize(int(width), int(height));
}

// Whether the pictures of `which` are there at the sizes the style gives them (read from their headers,
// once per kind); else the style's icon is taken as it is.
bool ResourcePicturesFit(QStyle::StandardPixmap which) {
  // Never freed: pixmaps must not outlive the application object at exit.
  static auto* const checked = new std::map<QStyle::StandardPixmap, bool>;
  auto [kept, added] = checked->try_emplace(which, true);
  if (!added)
    return kept->second;
  const ResourcePictures pictures = ResourcePicturesOf(which);
  for (const QString& name : {pictures.off, pictures.on}) {
    if (name.isEmpty())
      continue;
    for (std::size_t index = 0; index < pictures.extents.size(); ++index) {
      if (PngSize(ResourcePicture(name, pictures.extents[index])) != pictures.sizes[index])
        kept->second = false;
    }
  }
  return kept->second;
}

// The picture an icon of these pictures takes for `size` (device pixels): the smallest that covers its
// area, else the largest.
std::size_t PictureFor(const ResourcePictures& pictures, const QSize& size) {
  const qint64 area = qint64(size.width()) * size.height();
  for (std::size_t index = 0; index < pictures.sizes.size(); ++index) {
    const QSize& picture = pictures.sizes[index];
    if (qint64(picture.width()) * picture.height() >= area)
      return index;
  }
  return pictures.sizes.size() - 1;
}

// Each picture read once, as an icon of that picture alone (with its picture for the on state).
const QIcon& PictureIcon(const ResourcePictures& pictures, std::size_t index) {
  // Never freed, as above.
  static auto* const read = new std::map<std::pair<QString, int>, QIcon>;
  const int extent = pictures.extents[index];
  auto [kept, added] = read->try_emplace({pictures.off, extent});
  if (added) {
    const QSize size = pictures.sizes[index];
    kept->second.addFile(ResourcePicture(pictures.off, extent), size, QIcon::Normal, QIcon::Off);
    if (!pictures.on.isEmpty())
      kept->second.addFile(ResourcePicture(pictures.on, extent), size, QIcon::Normal, QIcon::On);
  }
  return kept->second;
}

class DeferredStandardIconEngine : public QIconEngine {
public:
  DeferredStandardIconEngine(QStyle* style, QStyle::StandardPixmap which)
      : style_(style), which_(which), pictures_(ResourcePicturesOf(which)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const QPaintDevice* device = painter->device();
    const qreal ratio = device != nullptr ? device->devicePixelRatio() : qApp->devicePixelRatio();
    if (ratio != 1.0 || !resourcePictures()) {
      // The icon's own engine fills the rectangle it is given, which QIcon has already fitted.
      painter->drawPixmap(rect, icon().pixmap(rect.size(), ratio, mode, state));
      return;
    }
    // As the icon's own engine: the picture for the rectangle QIcon has fitted, filling it.
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    if (!atOneDevicePixel())
      return icon().actualSize(size, mode, state);
    return pictureIcon(PictureFor(pictures_, size)).actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    if (!atOneDevicePixel())
      return icon().pixmap(size, mode, state);
    return pictureIcon(PictureFor(pictures_, size)).pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    if (scale == 1.0 && atOneDevicePixel())
      return pictureIcon(PictureFor(pictures_, size)).pixmap(size, mode, state);
    // `size` counts device pixels; the icon is asked in the screen's own.
    return icon().pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  QString iconName() override { return icon().name(); }
  bool isNull() override {
    // An icon of the resource pictures is not empty when its pictures are there.
    if (givesResourcePictures() && QFile::exists(ResourcePicture(pictures_.off, pictures_.extents.front())))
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

  // The style's icon with the pixmaps added to this one; key -1 is the whole icon, any other the icon
  // of that one picture.
  const QIcon& withAdded(int index, const QIcon& base) {
    if (added_.empty())
      return base;
    auto [kept, made] = withAdded_.try_emplace(index, base);
    if (made) {
      for (const AddedPixmap& added : added_)
        kept->second.addPixmap(added.pixmap, added.mode, added.state);
    }
    return kept->second;
  }
  const QIcon& icon() { return withAdded(-1, StyleIcon(style_, which_)); }
  const QIcon& pictureIcon(std::size_t index) { return withAdded(int(index), PictureIcon(pictures_, index)); }

  QPointer<QStyle> style_;
  QStyle::StandardPixmap which_;
  ResourcePictures pictures_;
  std::vector<AddedPixmap> added_;
  std::map<int, QIcon> withAdded_;
};

} // namespace

QIcon DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which) {
  return QIcon(new DeferredStandardIconEngine(style, which));
}

DeferredIconStyle::DeferredIconStyle(const QString& baseKey) : QProxyStyle(baseKey) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                      const QWidget* widget) const {
  const bool leftToRight = (option == nullptr || option->direction == Qt::LeftToRight) &&
                           (widget == nullptr || widget->layoutDirection() == Qt::LeftToRight);
  if (leftToRight && GivesResourcePictures(baseStyle(), which) && ResourcePicturesFit(which))
    return DeferredStandardIcon(baseStyle(), which);
  return QProxyStyle::standardIcon(which, option, widget);
}

void InstallDeferredIconStyle() {
  QStyle* current = QApplication::style();
  if (current == nullptr || qobject_cast<DeferredIconStyle*>(current) != nullptr || current->name().isEmpty())
    return;
  auto* style = new DeferredIconStyle(current->name());
  if (style->baseStyle() == nullptr ||
      style->baseStyle()->name().compare(current->name(), Qt::CaseInsensitive) != 0) {
    delete style;
    return;
  }
  QApplication::setStyle(style);
}
