// The one exception boundary: whatever a handler throws is shown, then the program ends.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <QCoreApplication>
#include <QTimer>

#include "core/data/qeldberror.h"
#include "platform/db.h"
#include "support/test_env.h"
#include "ui/main/exceptionboundary.h"

namespace {

// Runs handlers through Guarded and checks what a throw must lead to: one error box carrying the
// exception's text, and the termination flag set. The parameterised cases pair a throwing handler
// with the text expected; the plain tests cover a handler that returns, a throw inside a running
// event loop, and a request made before any loop exists. The flag is shared by the whole process,
// so every test clears it before acting.
struct BoundaryCase {
  const char* name;
  std::function<void()> handler;
  const char* text;
};

class GuardedTest : public ::testing::TestWithParam<BoundaryCase> {
protected:
  void SetUp() override { ResetTermination(); }
  void TearDown() override { ResetTermination(); }
};

TEST_P(GuardedTest, ShowsTheExceptionAndEndsTheProgram) {
  Guarded(GetParam().handler);
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown[0].text, QString::fromUtf8(GetParam().text));
  EXPECT_EQ(testsupport::messages().shown[0].icon, platform::MsgIcon::Error);
  EXPECT_TRUE(TerminationRequested());
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, GuardedTest,
    ::testing::Values(
        BoundaryCase{"DataLayer", [] { throw QELDBError(QStringLiteral("Group not found")); },
                     "Group not found"},
        BoundaryCase{"Engine", [] { throw platform::DbError(QStringLiteral("database is locked")); },
                     "database is locked"},
        BoundaryCase{"Standard", [] { throw std::runtime_error("out of range"); }, "out of range"},
        BoundaryCase{"Anything", [] { throw 42; }, "Unknown exception."}),
    [](const ::testing::TestParamInfo<BoundaryCase>& info) { return std::string(info.param.name); });

TEST(Guarded, AHandlerThatReturnsShowsNothing) {
  ResetTermination();
  bool ran = false;
  Guarded([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(testsupport::messages().shown.empty());
  EXPECT_FALSE(TerminationRequested());
}

} // namespace

namespace {

TEST(Termination, AnExceptionInTheMessageLoopEndsIt) {
  ResetTermination();
  // The zero timer cannot fire until exec() below runs, so the throw happens inside the loop.
  QTimer::singleShot(0, [] { Guarded([] { throw QELDBError(QStringLiteral("Visit not found")); }); });
  QTimer guard;
  guard.setSingleShot(true);
  // If the exception fails to end the loop, it ends after five seconds with 7, which the check for
  // 1 rejects, instead of hanging.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  guard.start(5000);
  EXPECT_EQ(QCoreApplication::exec(), 1);
  EXPECT_TRUE(TerminationRequested());
  EXPECT_EQ(testsupport::messages().texts(), QStringList{QStringLiteral("Visit not found")});
  ResetTermination();
}

TEST(Termination, AskedBeforeAnyLoopRunsOnlyTheFlagIsSet) {
  ResetTermination();
  RequestTermination();
  EXPECT_TRUE(TerminationRequested());
  // A loop started afterwards still runs: the start-up routine reads the flag instead.
  bool ran = false;
  // A quit asked for before exec() has no effect in Qt, so this timer must still fire and end the
  // loop with 0.
  QTimer::singleShot(0, [&] {
    ran = true;
    QCoreApplication::exit(0);
  });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(ran);
  ResetTermination();
}

} // namespace
