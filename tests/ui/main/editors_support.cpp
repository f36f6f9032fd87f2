/*
 * Prepares each editor test and cleans up after it. SetUp opens the database before it touches the
 * login or the look, and TearDown closes it last. Tests then create users through AddLogin, or
 * through LogInAs, which logs the new user in with the same fixed password.
 */
#include "editors_support.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "core/config/dateformat.h"
#include "support/screenshots.h"

namespace editortest {

void PinLook() {
  testsupport::PinLook();
  SetDateSeparator(QLatin1Char('/'));
}

void RestoreLook() { SetDateSeparator(QChar()); }

void SaveScreenshot(QWidget& window, const QString& name) {
  window.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  testsupport::SaveScreenshot(window, name);
}

void EditorFixture::SetUp() {
  DbFixture::SetUp();
  // UsersManager is one shared instance, so a login left over from another test would change the
  // rights a form opens with.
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
  // Must come before AddUser, so that the stored user already has the password Login checks.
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
