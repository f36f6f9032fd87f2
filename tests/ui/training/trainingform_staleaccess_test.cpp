// The training editor's writing actions ask for the logged-in user's rights again: an editor that
// a supervisor opened stores and writes nothing once a user who may not change the member has
// taken over, whatever its actions still show.
#include <gtest/gtest.h>

#include <vector>

#include "core/card/cardcontrol.h"
#include "trainingform_support.h"
#include "ui/main/mdiactions.h"
#include "ui/training/trainingroads.h"

namespace {

using namespace trainingformtest;

class RequestedOperations : public CardOperationControl {
public:
  void SetOperation(CardOperation operation) override { requested.push_back(operation); }
  std::vector<CardOperation> requested;
};

struct TakeOverCase {
  const char* name;
  QString cardSupervisor; // the card's supervisor when the coach opens the editor (empty: no card)
  QString taker;          // who logs in while it is open (empty: nobody)
  AccessLevel level;
  bool writes;
};

class TrainingFormStaleAccess : public TrainingFormFixture {};

TEST_P(TrainingFormStaleAccess, WritesOnlyForTheUserLoggedInNow) {
  const TakeOverCase cases[] = {
      {"coach_stays", kCoach, kCoach, AccessLevel::Supervisor, true},
      {"administrator_takes_over", kCoach, kAdmin, AccessLevel::Administrator, true},
      {"other_coach_takes_over_a_supervised_member", kCoach, kOtherCoach, AccessLevel::Supervisor, false},
      {"client_takes_over", QString(), kClient, AccessLevel::Client, false},
      {"everybody_logged_out", QString(), QString(), AccessLevel::Client, false},
  };
  for (const TakeOverCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    LogInAs(kCoach, AccessLevel::Supervisor);
    if (!c.cardSupervisor.isEmpty())
      StoreCard(c.cardSupervisor);
    StoreProgram(QStringLiteral("Basics"));
    RequestedOperations control;
    TTrainingForm* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->ViewMode());
    window->Roads().cardControl = [&control]() -> CardOperationControl& { return control; };
    window->MoveExerciseRow(2, 0);
    const QStringList before = StoredOrder(QStringLiteral("Basics"));

    if (c.taker.isEmpty()) {
      UsersManager::Instance().Logout();
    } else if (c.taker != kCoach) {
      LogInAs(c.taker, c.level);
    }
    testsupport::messages().clear();
    testsupport::messages().queueAnswer(platform::MbYes);
    window->ExecuteMDIAction(MDISaveTrProgram);
    window->ExecuteMDIAction(MDIWriteToCard);

    if (c.writes) {
      EXPECT_NE(StoredOrder(QStringLiteral("Basics")), before);
      EXPECT_EQ(control.requested, std::vector<CardOperation>{CardOperation::WriteCard});
    } else {
      EXPECT_EQ(StoredOrder(QStringLiteral("Basics")), before);
      EXPECT_TRUE(control.requested.empty());
      EXPECT_TRUE(testsupport::messages().texts().join(u'\n').contains(QStringLiteral("access level")))
          << testsupport::messages().texts().join(u'\n').toStdString();
    }
    window->close();
    Settle();
  }
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(TrainingFormStaleAccess);

} // namespace
