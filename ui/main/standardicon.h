#pragma once

#include <QIcon>
#include <QProxyStyle>
#include <QStyle>

// The style's standard icon, read when it is first drawn or measured instead of when it is given to an
// action: the style reads every size of a standard icon from its pictures at once, and most of the
// program's actions are not shown until a menu opens. Icons of one kind read their pictures once.
// GUI thread only.
QIcon DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which);

// The application's style with the standard icons above read one picture at a time for Qt's own widgets
// too (the tool bars' extension buttons, dialogs): everything else, and every other icon, is the base
// style's, unchanged.
class DeferredIconStyle : public QProxyStyle {
  Q_OBJECT

public:
  // The base style is made by the style factory from its key.
  explicit DeferredIconStyle(const QString& baseKey);

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

// Puts the application's style behind a DeferredIconStyle, once, before any window is made; a style the
// factory cannot make again is left as it is.
void InstallDeferredIconStyle();
