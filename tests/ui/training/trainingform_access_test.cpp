// Who may change what in the training editor: the rule as one table of plain values, and the same
// table on the real window (view mode, caption, the action bits the window keeps for the main
// window, the grids and the card page).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include <vector>

#include "core/card/cardcontrol.h"
#include "core/config/strtable.h"
#include "core/training/qeltrprogram.h"
#include "trainingform_support.h"
#include "ui/main/mdiactions.h"
#include "ui/training/trainingcardpage.h"
#include "ui/training/traininggrid.h"
#include "ui/training/trainingprogramheader.h"
#include "ui/training/trainingroads.h"
#include "ui/training/trainingrights.h"

namespace {

using namespace trainingformtest;

// Keeps the requested operations in order instead of carrying them out. The window reaches it
// through its card road, so a test can compare the list with the exact sequence it expects.
class CardRequests : public CardOperationControl {
public:
  void SetOperation(CardOperation operation) override { requested.push_back(operation); }
  std::vector<CardOperation> requested;
};

// Nobody has no access level of its own: LevelOf turns it into an empty optional, which is how the
// rule is told that no one is logged in.
enum class Login { Administrator, Supervisor, Client, Nobody };

// One row of the table: login and card are the inputs, the fields after them the expected outcome.
// The name becomes part of a googletest test name, so it has to be unique and made of letters and
// digits.
struct AccessCase {
  const char* name;
  Login login;
  CardSupervisor card;
  bool viewMode;
  bool comboEnabled;
  bool cardPageEnabled;
  // The default lets a row leave it out; SupervisorOthersCard is the one row that sets it.
  bool writesCardInViewMode = false; // keeps Write To Card, for the stored current program
};

// Write To Card is left out on purpose: the checks add it for the row that keeps it in view mode.
constexpr int ViewBits = MDIPrint | MDIExport | MDIPrintPreview | MDICopyTrProgram;
// 8191 is 2^13 - 1, the thirteen lowest bits set. Rows in edit mode are compared with exactly this
// value, so a change in the set of allowed actions has to be matched here.
constexpr int AllBits = 8191;

// "Self" is the card naming the logged-in user; for nobody logged in that is a card naming nobody,
// which once let anyone edit.
const AccessCase kAccessCases[] = {
    {"AdministratorNoCard", Login::Administrator, CardSupervisor::NoCard, false, true, true},
    {"AdministratorCardWithoutSupervisor", Login::Administrator, CardSupervisor::None, false, true, true},
    {"AdministratorOwnCard", Login::Administrator, CardSupervisor::Self, false, true, true},
    {"AdministratorOthersCard", Login::Administrator, CardSupervisor::Other, false, true, true},
    {"SupervisorNoCard", Login::Supervisor, CardSupervisor::NoCard, false, true, true},
    {"SupervisorCardWithoutSupervisor", Login::Supervisor, CardSupervisor::None, false, true, true},
    {"SupervisorOwnCard", Login::Supervisor, CardSupervisor::Self, false, false, true},
    {"SupervisorOthersCard", Login::Supervisor, CardSupervisor::Other, true, false, false, true},
    {"ClientNoCard", Login::Client, CardSupervisor::NoCard, true, false, false},
    {"ClientCardWithoutSupervisor", Login::Client, CardSupervisor::None, true, false, false},
    {"ClientOwnCard", Login::Client, CardSupervisor::Self, true, false, false},
    {"ClientOthersCard", Login::Client, CardSupervisor::Other, true, false, false},
    {"NobodyNoCard", Login::Nobody, CardSupervisor::NoCard, true, false, false},
    {"NobodyCardWithoutSupervisor", Login::Nobody, CardSupervisor::None, true, false, false},
    {"NobodyCardNamingNobody", Login::Nobody, CardSupervisor::Self, true, false, false},
    {"NobodyOthersCard", Login::Nobody, CardSupervisor::Other, true, false, false},
};

std::optional<AccessLevel> LevelOf(Login login) {
  switch (login) {
  case Login::Administrator:
    return AccessLevel::Administrator;
  case Login::Supervisor:
    return AccessLevel::Supervisor;
  case Login::Client:
    return AccessLevel::Client;
  case Login::Nobody:
    return std::nullopt;
  }
  // Reached only by a value outside the enumerators; every listed login has returned by then.
  return std::nullopt;
}

std::string CaseName(const ::testing::TestParamInfo<AccessCase>& info) { return info.param.name; }

class EditorRightsRule : public ::testing::TestWithParam<AccessCase> {};

// Each row runs as a test of its own, with no window or database: login and card go in as plain
// values and every field of the answer is compared.
TEST_P(EditorRightsRule, DecidesModeChoiceOfSupervisorCardPageAndActions) {
  const AccessCase& c = GetParam();
  const TrainingEditorRights rights = TrainingEditorRightsFor(LevelOf(c.login), c.card);
  EXPECT_EQ(rights.viewMode, c.viewMode);
  EXPECT_EQ(rights.supervisorComboEnabled, c.comboEnabled);
  EXPECT_EQ(rights.cardPageEnabled, c.cardPageEnabled);
  EXPECT_EQ(rights.writeCardInViewMode, c.writesCardInViewMode);
  // Equality, not a subset check, so one bit too many fails as well. SupervisorOthersCard expects
  // ViewBits plus MDIWriteToCard, ClientOwnCard bare ViewBits, SupervisorOwnCard AllBits.
  EXPECT_EQ(rights.allowedActions,
            c.viewMode ? ViewBits | (c.writesCardInViewMode ? MDIWriteToCard : 0) : AllBits);
  // The suffix carries its own leading space, so it can be appended straight to the caption.
  EXPECT_EQ(rights.CaptionSuffix(), c.viewMode ? QStringLiteral(" (view mode)") : QString());
}

INSTANTIATE_TEST_SUITE_P(Matrix, EditorRightsRule, ::testing::ValuesIn(kAccessCases), CaseName);

TEST(CardSupervisorOf, TellsNoCardNoneSelfAndOtherApart) {
  // The names match here, yet without a card the answer is NoCard: the flag is weighed before the
  // names.
  EXPECT_EQ(CardSupervisorOf(false, QStringLiteral("COACH001"), QStringLiteral("COACH001")),
            CardSupervisor::NoCard);
  // Two empty names are equal too, but they must give None and not Self, or a card without a
  // supervisor would count as one's own.
  EXPECT_EQ(CardSupervisorOf(true, QString(), QString()), CardSupervisor::None);
  EXPECT_EQ(CardSupervisorOf(true, QStringLiteral("COACH001"), QStringLiteral("COACH001")),
            CardSupervisor::Self);
  EXPECT_EQ(CardSupervisorOf(true, QStringLiteral("COACH002"), QStringLiteral("COACH001")),
            CardSupervisor::Other);
}

// The same table on the window, one case after the other on a fresh login and card.
class EditorRightsWindow : public TrainingFormFixture {
protected:
  // Logs in (or not) as the case says, stores the card it names and opens the editor.
  TTrainingForm* OpenAs(const AccessCase& c) {
    // The editor of the previous case goes first, then the login, then the rows, so no window is
    // left open on cards and users that are being deleted. Programs are not deleted here, which
    // lets the tests store them once before their loop.
    if (form)
      form->close();
    Settle();
    UsersManager::Instance().Logout();
    exec(QStringLiteral("DELETE FROM Cards"));
    exec(QStringLiteral("DELETE FROM Users"));
    // Nobody also falls through to kClient, but that value is never used: the login is skipped and
    // the Self branch stores an empty name instead.
    const QString self = c.login == Login::Administrator ? kAdmin
                         : c.login == Login::Supervisor  ? kCoach
                                                         : kClient;
    if (LevelOf(c.login))
      LogInAs(self, *LevelOf(c.login));
    switch (c.card) {
    case CardSupervisor::NoCard:
      ReloadTree();
      break;
    case CardSupervisor::None:
      StoreCard(QString());
      break;
    case CardSupervisor::Self:
      // For Nobody this stores the same card as the None case, so both rows must open alike.
      StoreCard(c.login == Login::Nobody ? QString() : self);
      break;
    case CardSupervisor::Other:
      StoreCard(kOtherCoach);
      break;
    }
    return Open();
  }
};

// The suite's parameter is not a table row; the loop walks the rows, and the trace names the one
// that failed. A failed ASSERT ends the whole test, so later rows are then not tried.
TEST_P(EditorRightsWindow, OpensInTheModeOfTheTable) {
  StoreProgram(QStringLiteral("Basics"));
  for (const AccessCase& c : kAccessCases) {
    SCOPED_TRACE(c.name);
    TTrainingForm* window = OpenAs(c);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(window->ViewMode(), c.viewMode);
    EXPECT_EQ(window->windowTitle().toStdString(),
              std::string("Training Information for Lahtinen Aino") + (c.viewMode ? " (view mode)" : ""));
    EXPECT_EQ(window->Rights().supervisorComboEnabled, c.comboEnabled);
    EXPECT_EQ(window->CardPage->SupervisorComboBox->isEnabled(), c.comboEnabled);
    EXPECT_EQ(window->CardPage->WelcomeNameEdit->isEnabled(), c.cardPageEnabled);
    // Follows the mode, not the supervisor choice: on a supervisor's own card the panel is enabled
    // while the combo box is not.
    EXPECT_EQ(window->TrProgramInfoPanel->isEnabled(), !c.viewMode);
    const int mask = window->ActionMask();
    if (c.viewMode) {
      // Masking out ViewBits leaves whatever should not be offered. MDICopyTrProgram may be on or
      // off, since the next check demands only the other three.
      EXPECT_EQ(mask & ~ViewBits, c.writesCardInViewMode ? MDIWriteToCard : 0) << "mask " << mask;
      EXPECT_EQ(mask & (MDIPrint | MDIExport | MDIPrintPreview), MDIPrint | MDIExport | MDIPrintPreview);
      EXPECT_EQ(window->ExercisesStringGrid->editTriggers(), QAbstractItemView::NoEditTriggers);
      EXPECT_EQ(window->SetsStringGrid->editTriggers(), QAbstractItemView::NoEditTriggers);
      // PreventContextMenu makes the tab control keep the right click to itself; NoContextMenu
      // would pass it on to the parent.
      EXPECT_EQ(window->TrainingProgramTabControl->contextMenuPolicy(), Qt::PreventContextMenu);
    } else {
      const int edit = MDIWriteToCard | MDISaveToDB | MDIAddTrProgram | MDIRenameTrProgram | MDISaveTrProgram;
      // Only a lower bound: these bits must be set, and others such as delete or paste are left
      // open.
      EXPECT_EQ(mask & edit, edit) << "mask " << mask;
      EXPECT_NE(window->ExercisesStringGrid->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
  }
}

// Commands are sent straight to the window, past any disabled menu entry, so the window itself has
// to refuse them.
TEST_P(EditorRightsWindow, ViewModeIgnoresTheCommandsThatChangeOrStore) {
  StoreProgram(QStringLiteral("Basics"));
  for (const AccessCase& c : kAccessCases) {
    if (!c.viewMode)
      continue;
    SCOPED_TRACE(c.name);
    TTrainingForm* window = OpenAs(c);
    ASSERT_NE(window, nullptr);
    // Cleared after opening, so the check for silence below covers the commands alone.
    testsupport::messages().clear();
    const int rows = window->ExercisesStringGrid->rowCount();
    for (int bit : {MDIDelete, MDISaveToDB, MDISaveTrProgram, MDIPasteTrProgram, MDIDeleteTrProgram,
                    MDIAddTrProgram, MDIRenameTrProgram, MDIWriteToCard}) {
      if (bit == MDIWriteToCard && c.writesCardInViewMode)
        continue; // it writes; below
      window->ExecuteMDIAction(bit);
    }
    // A move keeps the row count, so only the list of names below would show Leg Press and Chest
    // Press swapped.
    window->MoveExerciseRow(0, 1);
    EXPECT_EQ(window->ExercisesStringGrid->rowCount(), rows);
    EXPECT_EQ(
        GridNames(*window->ExercisesStringGrid),
        QStringList({QStringLiteral("Leg Press"), QStringLiteral("Chest Press"), QStringLiteral("Bike")}));
    EXPECT_TRUE(testsupport::messages().shown.empty());
    EXPECT_EQ(window->CurrentProgram()->State(), ProgramStored);
  }
}

// A supervisor at the desk writes the card of another supervisor's member with the plan as it is
// stored: nothing is stored from view mode, and only the current program goes onto the card.
TEST_P(EditorRightsWindow, ASupervisorWritesAnotherSupervisorsMemberCardWithTheStoredProgram) {
  StoreProgram(QStringLiteral("Basics"));
  StoreProgram(QStringLiteral("Later"), false);
  // Index 7 is the eighth row, after four administrator and three supervisor rows; the name check
  // stops the test if the table is reordered.
  const AccessCase& c = kAccessCases[7];
  ASSERT_STREQ(c.name, "SupervisorOthersCard");
  TTrainingForm* window = OpenAs(c);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->ViewMode());
  CardRequests control;
  // The spelled-out return type matters: without it the lambda would return a copy, and the
  // requests would not be recorded in control. As control is a local, the window must not use this
  // road after the test ends.
  window->Roads().cardControl = [&control]() -> CardOperationControl& { return control; };
  const QVariant cardBefore = scalar(QStringLiteral("SELECT WelcomeName FROM Cards"));
  const QString current = window->Specification().CurrentProgramName();
  ASSERT_EQ(current, QStringLiteral("Basics"));
  testsupport::messages().clear();

  window->ExecuteMDIAction(MDIWriteToCard);
  EXPECT_EQ(control.requested, std::vector<CardOperation>{CardOperation::WriteCard});
  EXPECT_TRUE(testsupport::messages().shown.empty()) << testsupport::messages().texts().join(u'|').toStdString();
  EXPECT_EQ(scalar(QStringLiteral("SELECT WelcomeName FROM Cards")), cardBefore);

  // Another program shown: it is not the member's plan, so nothing is written or stored.
  control.requested.clear();
  // Switches to whichever of the two tabs is not shown, so the test does not depend on their
  // order. The check after it makes sure that the shown program really differs from the current
  // one.
  window->TrainingProgramTabControl->setCurrentIndex(
      window->TrainingProgramTabControl->currentIndex() == 0 ? 1 : 0);
  ASSERT_NE(window->CurrentProgram()->Data().Name, current);
  window->ExecuteMDIAction(MDIWriteToCard);
  EXPECT_TRUE(control.requested.empty());
  EXPECT_EQ(window->Specification().CurrentProgramName(), current);
  // Unlike the commands ignored in view mode, this refusal has to be explained to the user.
  EXPECT_TRUE(testsupport::messages().texts().join(u'|').contains(
      QStringLiteral("only the member's current training program")))
      << testsupport::messages().texts().join(u'|').toStdString();
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(EditorRightsWindow);

} // namespace
