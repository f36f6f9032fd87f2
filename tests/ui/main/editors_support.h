#pragma once

#include <QString>
#include <QWidget>

#include "core/data/users.h"
#include "platform/passwordhash.h"
#include "support/db_fixture.h"

namespace editortest {

// The look of every screenshot (testsupport::PinLook) with one date separator. RestoreLook
// puts the date separator back.
void PinLook();
void RestoreLook();

// Shows the window and saves it as build/screenshots/<name>.png.
void SaveScreenshot(QWidget& window, const QString& name);

// Finds a named control of a window; fails the test when it is missing.
template <class T> T* Control(const QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// An editor test on a fresh SQLite database: logins are real Users rows, and the logged-in
// user is the one UsersManager holds. Nobody is logged in at the start and at the end.
class EditorFixture : public testsupport::DbFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a login for `personID` with the password "pw".
  User AddLogin(const QString& name, const QString& personID, AccessLevel level);
  // Adds the login and logs it in.
  User LogInAs(const QString& name, const QString& personID, AccessLevel level);

private:
  // A small count keeps the tests fast; the product's default stays as it is.
  platform::PasswordHash::ScopedIterations fastHashing_{1000};
};

} // namespace editortest

// The editors need only the SQLite engine: what they store goes through the caller.
#define QELDB_INSTANTIATE_EDITOR_TEST(suite)                                                                 \
  INSTANTIATE_TEST_SUITE_P(SQLite, suite, ::testing::Values(platform::DbEngine::SQLite),                     \
                           testsupport::engineName)
