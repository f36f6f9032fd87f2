#pragma once

// The whole program on the main window's test installation: a default database with a gym that each
// suite stores, the program's openers installed as its main() installs them, and a run logged in as
// the administrator that plays a test's session while the program's loop would run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include <functional>

#include "platform/passwordhash.h"

class QAction;
class QMdiArea;

namespace plintortest {

class PlintorSession : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Stores what the suite's tests need; the administrator "admin" with the password "pw" is stored
  // already. Runs with the data module connected.
  virtual void prepareGym() {}

  // Runs the program logged in as the administrator and plays `session` while its loop would run.
  void runLoggedIn(const std::function<void()>& session);

  // Selects the person's node in the program's tree and waits until the browser has heard of it.
  void selectPerson(const QString& personID);

  static QAction* browserAction(const char* name);
  static QMdiArea* area();
  // Lets closed windows go.
  static void settle();

  int selectionNotices = 0;

private:
  platform::PasswordHash::ScopedIterations fastHashing_{1000};
};

} // namespace plintortest
