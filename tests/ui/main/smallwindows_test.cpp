// The small windows: database information rows, the logged-user information, the splash.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <optional>

#include "core/config/machinesingym.h"
#include "core/config/registryprefs.h"
#include "support/cut_texts.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/main/activemachines_frm.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/generaldbinfo_frm.h"
#include "ui/main/loggedpersoninfo_frm.h"
#include "ui/main/splash_frm.h"

namespace {

struct InfoCase {
  const char* name;
  // Empty stands for an alias that could not be found.
  std::optional<platform::DbAlias> alias;
  const char* location;
  const char* type;
};

// The engine is left at its default, which the rows below expect to be shown as SQLite.
platform::DbAlias sqliteAlias() {
  platform::DbAlias alias;
  alias.name = QStringLiteral("QelDB");
  alias.path = QStringLiteral("/var/lib/qeldb/gym.sqlite");
  return alias;
}

platform::DbAlias postgresAlias() {
  platform::DbAlias alias;
  alias.name = QStringLiteral("Shared");
  alias.engine = platform::DbEngine::PostgreSQL;
  alias.host = QStringLiteral("db.gym.lan");
  alias.port = 5433;
  alias.database = QStringLiteral("qeldb");
  return alias;
}

class DBInfoRowsTest : public ::testing::TestWithParam<InfoCase> {};

// An unknown alias still gives all four rows: its name, location and type are empty, while the
// description stays the same for every case.
TEST_P(DBInfoRowsTest, FourRows) {
  const InfoCase& c = GetParam();
  const std::vector<DBInfoRow> rows = DBInfoRows(c.alias);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].Caption, QStringLiteral("Database Alias"));
  EXPECT_EQ(rows[0].Value, c.alias ? c.alias->name : QString());
  EXPECT_EQ(rows[1].Caption, QStringLiteral("Description"));
  EXPECT_EQ(rows[1].Value, QStringLiteral("QelDB v.2.0"));
  EXPECT_EQ(rows[2].Caption, QStringLiteral("Physical Location"));
  EXPECT_EQ(rows[2].Value, QString::fromLatin1(c.location));
  EXPECT_EQ(rows[3].Caption, QStringLiteral("Type"));
  EXPECT_EQ(rows[3].Value, QString::fromLatin1(c.type));
}

// For a database file the location is its folder, so /var/lib/qeldb/gym.sqlite gives
// /var/lib/qeldb. For a server it is host:port/database. The last argument names each case by its
// name field; GoogleTest needs these names to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Aliases, DBInfoRowsTest,
    ::testing::Values(InfoCase{"SQLite", sqliteAlias(), "/var/lib/qeldb", "SQLite"},
                      InfoCase{"PostgreSQL", postgresAlias(), "db.gym.lan:5433/qeldb", "PostgreSQL"},
                      InfoCase{"Unknown", std::nullopt, "", ""}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

TEST(GeneralDBInfo, UnknownAliasSaysByeAndEndsTheProgram) {
  g_PreferredAlias = QStringLiteral("NotThere");
  // The request to terminate outlives a single test, so it is reset before the check, to start
  // from a known state, and again afterwards, to keep it from later tests.
  ResetTermination();
  TGenralDBInfoForm dialog;
  // Constructing the dialog is enough to raise the message and the request to terminate; it is
  // never shown.
  EXPECT_EQ(testsupport::messages().texts(), QStringList{QStringLiteral("Database Not Found...Bye")});
  EXPECT_TRUE(TerminationRequested());
  // The rows are still there, with empty values.
  ASSERT_EQ(dialog.DBInfoListView->topLevelItemCount(), 4);
  EXPECT_TRUE(dialog.DBInfoListView->topLevelItem(0)->text(1).isEmpty());
  ResetTermination();
  g_PreferredAlias.clear();
}

// The alias file as an installation writes it: the desktop database's location is its folder.
TEST(GeneralDBInfo, PhysicalLocationIsTheFolderOfTheDatabaseFile) {
  const QString folder = testsupport::folders().dataDir;
  QFile aliases(platform::aliasFilePath());
  ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
  aliases.write("[QelDB]\r\nDriver=SQLite\r\nPath=" + (folder + QStringLiteral("/qeldb.sqlite")).toUtf8() +
                "\r\n");
  // Closing writes out the buffered text, which has to be in the file before the dialog reads it.
  aliases.close();
  g_PreferredAlias = QStringLiteral("QelDB");
  TGenralDBInfoForm dialog;
  ASSERT_EQ(dialog.DBInfoListView->topLevelItemCount(), 4);
  EXPECT_EQ(dialog.DBInfoListView->topLevelItem(2)->text(0), QStringLiteral("Physical Location"));
  EXPECT_EQ(dialog.DBInfoListView->topLevelItem(2)->text(1), folder);
  EXPECT_EQ(dialog.DBInfoListView->topLevelItem(3)->text(1), QStringLiteral("SQLite"));
  // A known alias must not raise the message of the test above.
  EXPECT_TRUE(testsupport::messages().texts().isEmpty());
  g_PreferredAlias.clear();
}

TEST(GeneralDBInfo, ServerLoginNeverShows) {
  // The alias file of a shared server; the database login lives in the registry, not here.
  platform::writeAlias(postgresAlias());
  g_PreferredAlias = QStringLiteral("Shared");
  // The login is put into the globals before the dialog is built, so that it would be there to
  // show if a row used it.
  g_DBUser = QStringLiteral("gymadmin");
  g_DBPassword = QStringLiteral("s3cret-pass");
  TGenralDBInfoForm dialog;
  // Goes through the value column of every row and searches for parts of the login, so a value
  // that merely contains them fails too.
  for (int row = 0; row < dialog.DBInfoListView->topLevelItemCount(); ++row) {
    const QString value = dialog.DBInfoListView->topLevelItem(row)->text(1);
    EXPECT_FALSE(value.contains(QStringLiteral("s3cret"))) << row;
    EXPECT_FALSE(value.contains(QStringLiteral("gymadmin"))) << row;
  }
  // These globals are shared with the other tests and have to be empty again.
  g_PreferredAlias.clear();
  g_DBUser.clear();
  g_DBPassword.clear();
}

// The machines window in the main window's area: a tool window with the close box alone, whose frame
// does not resize.
TEST(ActiveMachines, AToolWindowOfFixedSizeWithTheCloseBoxAlone) {
  testsupport::PinLook();
  // The machine map is global: it is filled before the window is built and emptied at the end.
  MachineMap.clear();
  MachineMap[1] = {1, QStringLiteral("Leg Press"), QStringLiteral("QL-100"), 1, 'Q'};
  MachineMap[2] = {2, QStringLiteral("Exercise Bike"), QStringLiteral("Ergomedic 839"), 0, 'M'};
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  // Created without a parent, but addSubWindow puts it in a subwindow owned by the area, so it is
  // deleted along with the area and must not be deleted here.
  auto* machines = new TActiveMachinesForm;
  area.addSubWindow(machines);
  machines->show();
  // Sizes, column widths and scroll bars are settled only once the window is shown and its events
  // have run, so the checks wait for both.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  QApplication::processEvents();

  const Qt::WindowFlags flags = machines->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowShadeButtonHint));
  // Equal minimum and maximum sizes are what keeps the frame from resizing.
  EXPECT_EQ(machines->minimumSize(), machines->maximumSize());
  EXPECT_GE(machines->width(), 600);
  EXPECT_GE(machines->height(), 360);
  EXPECT_EQ(machines->ActiveMachinesListView->currentItem(),
            machines->ActiveMachinesListView->topLevelItem(0));
  // A window that cannot be widened shows its list's columns whole, without scrolling.
  QTreeWidget* list = machines->ActiveMachinesListView;
  EXPECT_EQ(testsupport::cutHeaderCaptions(*list->header()), QStringList());
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  // The column must be strictly wider than the longest model text, since a cell also needs some
  // room around its text.
  for (int row = 0; row < list->topLevelItemCount(); ++row)
    EXPECT_GT(list->columnWidth(1), list->fontMetrics().horizontalAdvance(list->topLevelItem(row)->text(1)))
        << "a model is cut";

  testsupport::SaveScreenshot(area, QStringLiteral("active_machines"));
  MachineMap.clear();
}

TEST(LoggedPersonInfo, ModesShowAndHideTheOKPanel) {
  TLoggedPersonInfoForm info;
  info.SetDialogMode(true);
  // The window has to be shown before the panel is checked, because isVisible() is false for a
  // child of a hidden window.
  info.show();
  EXPECT_TRUE(info.LowerPanel->isVisible());
  EXPECT_FALSE(info.windowFlags().testFlag(Qt::FramelessWindowHint));
  info.SetDialogMode(false);
  // Changing the window flags of a visible widget hides it in Qt, so switching the mode needs
  // another show() afterwards.
  EXPECT_FALSE(info.isVisible());
  info.show();
  EXPECT_FALSE(info.LowerPanel->isVisible());
  EXPECT_TRUE(info.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_LE(info.MainPanel->height(), 150);
}

TEST(LoggedPersonInfo, ClearShowsUnknownValues) {
  TLoggedPersonInfoForm info;
  // Real values are set first, so that Clear has something to overwrite. The last login is not set
  // here and must still read NONE.
  info.SetLogin(QStringLiteral("admin"));
  info.SetAccessRights(QStringLiteral("Administrator"));
  info.Clear();
  EXPECT_EQ(info.LoginLabel->text(), QStringLiteral("???"));
  EXPECT_EQ(info.AccessRightsLabel->text(), QStringLiteral("NONE"));
  EXPECT_EQ(info.LastLoginLabel->text(), QStringLiteral("NONE"));
}

TEST(Splash, HidesTwoSecondsAfterStartDying) {
  TSplashForm splash;
  splash.show();
  splash.SetOperation(QStringLiteral("Loading Main Form Interface..."));
  EXPECT_EQ(splash.OperationLabel->text(), QStringLiteral("Loading Main Form Interface..."));
  // Only starts the timer and returns at once, so the splash is still visible right after it.
  splash.StartDying();
  EXPECT_TRUE(splash.DyingTimer->isActive());
  EXPECT_EQ(splash.DyingTimer->interval(), 2000);
  // The wait below runs the event loop, which lets the timer fire, and ends as soon as the splash
  // is hidden. Its limit of 4000 ms is twice the interval, leaving room for a slow machine; its
  // result is ignored because the last check reports a timeout.
  EXPECT_TRUE(splash.isVisible());
  (void)QTest::qWaitFor([&] { return !splash.isVisible(); }, 4000);
  EXPECT_FALSE(splash.isVisible());
}

} // namespace
