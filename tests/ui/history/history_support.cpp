/*
 * Builds the surroundings the history window needs and takes them down again. SetUp signs in a
 * supervisor, points the window's global links at the recording tree, sink and visit list, and
 * shows an MDI area. Open then puts a form on the stored history, so visits are to be stored
 * before it is called. Settle completes the deletion of closed windows, and TearDown undoes the
 * links once the area and its windows are gone.
 */
#include "history_support.h"

#include <QCoreApplication>
#include <QTest>

#include "core/config/dateformat.h"
#include "core/config/settings.h"
#include "core/data/users.h"
#include "platform/messagebox.h"
#include "platform/passwordhash.h"
#include "support/history_visits.h"
#include "support/screenshots.h"

namespace historytest {

using platform::EncodeDate;
using platform::EncodeTime;
using testsupport::PerformedBike;
using testsupport::PerformedStrength;
using testsupport::PlannedBike;
using testsupport::PlannedStrength;

void HistoryWindowFixture::SetUp() {
  DbFixture::SetUp();
  // A skipped base set-up ends here, before anything touches the database.
  if (IsSkipped())
    return;
  testsupport::PinLook();
  SetDateSeparator(QLatin1Char('/'));
  UsersManager::Instance().Logout();
  platform::setApplicationTitle(QStringLiteral("QEL Trevola"));
  Company_Name = QStringLiteral("Kuntokeskus Hiki Oy");
  Company_Address = QStringLiteral("Urheilukatu 5, 00250 Helsinki");
  FileVersion = QStringLiteral("2.4.0");
  SetHistoryTree(&tree);
  SetMainFormSink(&sink);
  SetOpenStoredVisit([this](QWidget*, const QString& personID, int visitID, const QPoint& topLeft) {
    opened.push_back({personID, visitID, topLeft});
  });
  card = testsupport::StoreHistoryMember(dm(), kPerson, QStringLiteral("Ville"), QStringLiteral("Virtanen"));
  // A supervisor at the desk, who may remove visits.
  User coach;
  coach.UserName = QStringLiteral("desk");
  coach.ID = QStringLiteral("DESK0001");
  coach.AccessLevel = AccessLevel::Supervisor;
  // Fewer hashing rounds keep each test quick. The setting lasts to the end of this function, so
  // it covers the password and the login alike.
  const platform::PasswordHash::ScopedIterations fastHashing(1000);
  UsersManager::SetPassword(coach, QStringLiteral("pw"));
  ASSERT_TRUE(UsersManager::Instance().AddUser(coach));
  ASSERT_TRUE(UsersManager::Instance().Login(coach.UserName, QStringLiteral("pw")));
  area = std::make_unique<QMdiArea>();
  area->resize(1100, 760);
  area->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
}

void HistoryWindowFixture::TearDown() {
  // The area goes first, taking its windows with it while the tree and sink they may call are
  // still linked.
  area.reset();
  Settle();
  SetOpenStoredVisit({});
  SetMainFormSink(nullptr);
  SetHistoryTree(nullptr);
  UsersManager::Instance().Logout();
  SetDateSeparator(QChar());
  DbFixture::TearDown();
}

TTrainingHistoryForm* HistoryWindowFixture::Open() {
  // The area owns the form; the member only watches it and turns null when the form is deleted.
  window = new TTrainingHistoryForm(area.get(), std::make_unique<PersonHistory>(kPerson));
  area->addSubWindow(window);
  window->move(0, 0);
  window->show();
  area->setActiveSubWindow(window);
  return window;
}

void HistoryWindowFixture::Settle() {
  // processEvents() leaves deferred deletions alone when called outside an event loop, so they are
  // sent explicitly first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Leg Press falls from a best load of 50 to 40 between the first two visits, which the report
// tests count on. The third has a logout of 0 and no exercises.
void HistoryWindowFixture::StoreThreeVisits() {
  const auto day = EncodeDate(2026, 2, 2);
  visits.push_back(testsupport::StoreHistoryVisit(
      dm(), card, day + EncodeTime(9, 0, 0), day + EncodeTime(10, 0, 0),
      {PlannedStrength(QStringLiteral("Leg Press"), 3, 0, {{40, 10, 120}, {40, 10, 120}}),
       PlannedStrength(QStringLiteral("Chest Press"), 7, 1, {{20, 12, 110}})},
      {PerformedStrength(QStringLiteral("Leg Press"), 3, 0, {{50, 10, 130}, {40, 10, 131}})},
      {PlannedBike(QStringLiteral("Bike"), 12, 2, {{20, 60, 4, 110}})},
      {PerformedBike(QStringLiteral("Bike"), 12, 2, {{20, 58, 4, 118, 108}})}));
  visits.push_back(testsupport::StoreHistoryVisit(
      dm(), card, day + 3 + EncodeTime(9, 0, 0), day + 3 + EncodeTime(10, 0, 0),
      {PlannedStrength(QStringLiteral("Leg Press"), 3, 0, {{40, 10, 120}, {40, 10, 120}})},
      {PerformedStrength(QStringLiteral("Leg Press"), 3, 0, {{40, 10, 130}, {40, 10, 131}})}));
  visits.push_back(testsupport::StoreHistoryVisit(dm(), card, day + 5 + EncodeTime(8, 0, 0), 0));
}

} // namespace historytest
