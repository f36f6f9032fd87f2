// The one conversion of engine failures into the data module's error.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/data/qeldberror.h"

namespace {

TEST(AsQELDBError, ReturnsWhatTheOperationReturns) {
  EXPECT_EQ(AsQELDBError([] { return 42; }), 42);
  // An operation that returns nothing must compile too, and the counter shows that it ran exactly
  // once.
  int calls = 0;
  AsQELDBError([&calls] { ++calls; });
  EXPECT_EQ(calls, 1);
}

TEST(AsQELDBError, EngineFailureBecomesTheDataModulesErrorWithTheEnginesMessage) {
  try {
    // The return type is written out because a body that just throws would be deduced as void, and
    // this case is about an operation with a result.
    AsQELDBError([]() -> bool { throw platform::DbError(QStringLiteral("disk I/O error")); });
    FAIL() << "nothing was thrown";
  } catch (const QELDBError& error) {
    EXPECT_EQ(error.Message, QStringLiteral("disk I/O error"));
    EXPECT_STREQ(error.what(), "disk I/O error");
  } catch (const platform::DbError&) {
    FAIL() << "the engine's error was not converted";
  }
}

struct PassedThroughCase {
  const char* name;
  // A plain function pointer is enough, since the lambdas in the table capture nothing.
  void (*thrower)();
  const char* message;
};

TEST(AsQELDBError, OtherErrorsPassUnchanged) {
  const PassedThroughCase cases[] = {
      {"data_module_error", [] { throw QELDBError(QStringLiteral("person is referred to")); },
       "person is referred to"},
      {"other_error", [] { throw std::runtime_error("random source failed"); }, "random source failed"},
  };
  for (const PassedThroughCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Handlers are tried from top to bottom, and each checks the case name. An error that arrived
    // as the other type would therefore fail on the name even if its text were right.
    try {
      AsQELDBError(c.thrower);
      ADD_FAILURE() << "nothing was thrown";
    } catch (const QELDBError& error) {
      EXPECT_STREQ(c.name, "data_module_error");
      EXPECT_STREQ(error.what(), c.message);
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(c.name, "other_error");
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

} // namespace
