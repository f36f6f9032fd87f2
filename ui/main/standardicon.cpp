#include "ui/main/standardicon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>

#include <map>
#include <utility>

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

class DeferredStandardIconEngine : public QIconEngine {
public:
  DeferredStandardIconEngine(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return icon().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  QString iconName() override { return icon().name(); }
  bool isNull() override { return icon().isNull(); }
  QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
  QIconEngine* clone() const override { return new DeferredStandardIconEngine(*this); }

private:
  QIcon& icon() { return StyleIcon(style_, which_); }

  QPointer<QStyle> style_;
  QStyle::StandardPixmap which_;
};

} // namespace

QIcon DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which) {
  return QIcon(new DeferredStandardIconEngine(style, which));
}
