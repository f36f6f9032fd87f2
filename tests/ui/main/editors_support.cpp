#include "editors_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLocale>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>

#include "core/config/dateformat.h"

namespace editortest {

void PinLook() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  QApplication::setFont(font);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  SetDateSeparator(QLatin1Char('/'));
}

void RestoreLook() { SetDateSeparator(QChar()); }

void SaveScreenshot(QWidget& window, const QString& name) {
  window.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The test program lies in build/tests; the pictures go beside it in build/screenshots.
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
  QDir().mkpath(folder);
  const QString file = QDir(folder).absoluteFilePath(name + QStringLiteral(".png"));
  EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

void EditorFixture::SetUp() {
  DbFixture::SetUp();
  UsersManager::Instance().Logout();
  PinLook();
}

void EditorFixture::TearDown() {
  UsersManager::Instance().Logout();
  RestoreLook();
  DbFixture::TearDown();
}

User EditorFixture::AddLogin(const QString& name, const QString& personID, AccessLevel level) {
  User user;
  user.UserName = name;
  user.ID = personID;
  user.AccessLevel = level;
  UsersManager::SetPassword(user, QStringLiteral("pw"));
  EXPECT_TRUE(UsersManager::Instance().AddUser(user));
  return user;
}

User EditorFixture::LogInAs(const QString& name, const QString& personID, AccessLevel level) {
  User user = AddLogin(name, personID, level);
  EXPECT_TRUE(UsersManager::Instance().Login(name, QStringLiteral("pw")));
  return user;
}

} // namespace editortest
