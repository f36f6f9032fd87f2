/*
 * Gives the test programs a fixed widget look and writes pictures of widgets into one folder
 * beside their own. A picture that cannot be written fails the test.
 */
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLocale>
#include <QStyleFactory>
#include <QWidget>

namespace testsupport {

void PinLook() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  QApplication::setFont(font);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString ScreenshotFolder() {
  const QString folder =
      QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
  QDir().mkpath(folder);
  // canonicalPath resolves the ".." but returns an empty string for a folder that does not exist,
  // so mkpath has to come first.
  return QDir(folder).canonicalPath();
}

void SaveScreenshot(QWidget& widget, const QString& name) {
  const QString file = QDir(ScreenshotFolder()).absoluteFilePath(name + QStringLiteral(".png"));
  EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
}

} // namespace testsupport
