// The actions that leave the training editor, run from the window: Write To Card stores the card
// and makes the shown program the member's current one before the write is requested; Save To DB
// stores the card even when the program's question is answered No.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTabBar>
#include <QTabWidget>

#include <vector>

#include "core/card/cardcontrol.h"
#include "core/config/strtable.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "support/screenshots.h"
#include "trainingform_support.h"
#include "ui/main/mdiactions.h"
#include "ui/main/qeldbtree.h"
#include "ui/training/trainingcardpage.h"
#include "ui/training/traininggrid.h"
#include "ui/training/trainingroads.h"

namespace {

using namespace trainingformtest;

// Takes the requested operations.
class RequestedOperations : public CardOperationControl {
public:
  void SetOperation(CardOperation operation) override { requested.push_back(operation); }
  std::vector<CardOperation> requested;
};

class TrainingFormRoads : public TrainingFormFixture {
protected:
  // Basics is stored first and made current, Second is added with `false`, so the editor opens
  // with Basics on tab 0 and Second on tab 1. The card control is replaced only after Open(),
  // because the roads belong to the window, and before any action runs, so requests end up in
  // `control`.
  TTrainingForm* OpenWithTwoPrograms() {
    LogInAs(kCoach, AccessLevel::Supervisor);
    StoreProgram(QStringLiteral("Basics"));
    StoreProgram(QStringLiteral("Second"), false);
    TTrainingForm* window = Open();
    // A failed Open() is passed on as null; the ASSERT_NE in the test then ends it, which a helper
    // that returns a value cannot do with an ASSERT of its own.
    if (window != nullptr)
      window->Roads().cardControl = [this]() -> CardOperationControl& { return control; };
    return window;
  }

  // The window's callback reaches this member through `this`. TearDown() destroys the MDI area
  // with the editor before the fixture's members go, so the reference stays valid.
  RequestedOperations control;
};

TEST_P(TrainingFormRoads, WriteToCardStoresTheCardAndPutsTheShownProgramOnIt) {
  TTrainingForm* window = OpenWithTwoPrograms();
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(window->HasCard());
  EXPECT_EQ(window->MainPageControl->tabText(1), QStringLiteral("Member Card (not assigned)"));
  QTabBar& tabs = *window->TrainingProgramTabControl;
  // Shows Second while Basics is still current, so the checks below can tell the shown program
  // from the current one.
  tabs.setCurrentIndex(1);

  window->ExecuteMDIAction(MDIWriteToCard);

  // Comparing the whole list also fails on a repeated or an additional request.
  EXPECT_EQ(control.requested, std::vector<CardOperation>{CardOperation::WriteCard});
  EXPECT_TRUE(window->HasCard());
  EXPECT_EQ(window->MainPageControl->tabText(1), QStringLiteral("Member Card"));
  EXPECT_EQ(rows(QStringLiteral("Cards")), 1);
  EXPECT_TRUE(g_DBTreeView->FindPersonNode(kPerson)->HasCard);
  EXPECT_EQ(window->Specification().CurrentProgramName(), QStringLiteral("Second"));
  EXPECT_EQ(tabs.tabTextColor(1), QColor(0, 0x80, 0)) << "the green tab moves";
  EXPECT_EQ(tabs.tabTextColor(0), QColor(Qt::black));
}

TEST_P(TrainingFormRoads, SaveToDBStoresTheCardEvenWhenTheProgramIsNotSaved) {
  TTrainingForm* window = OpenWithTwoPrograms();
  ASSERT_NE(window, nullptr);
  // Makes the program differ from the stored one: the grid goes from Leg Press, Chest Press, Bike
  // to Chest Press, Bike, Leg Press.
  window->MoveExerciseRow(0, 2);
  testsupport::messages().clear();
  // The answer must wait in the queue before the action runs, since the question is asked inside
  // it.
  testsupport::messages().queueAnswer(platform::MbNo);

  window->ExecuteMDIAction(MDISaveToDB);

  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown.front().text, LoadStr(10061));
  EXPECT_EQ(rows(QStringLiteral("Cards")), 1);
  EXPECT_EQ(window->TrainingProgramTabControl->tabText(0), QStringLiteral("Basics (ch)"));
  EXPECT_EQ(StoredOrder(QStringLiteral("Basics")), QStringList({"Leg Press", "Chest Press", "Bike"}));
  EXPECT_TRUE(control.requested.empty());
}

TEST_P(TrainingFormRoads, SaveProgramStoresTheMovedRowsAndTheHeader) {
  TTrainingForm* window = OpenWithTwoPrograms();
  ASSERT_NE(window, nullptr);
  window->MoveExerciseRow(2, 0);
  testsupport::messages().queueAnswer(platform::MbYes);

  window->ExecuteMDIAction(MDISaveTrProgram);

  EXPECT_EQ(window->TrainingProgramTabControl->tabText(0), QStringLiteral("Basics"));
  EXPECT_EQ(StoredOrder(QStringLiteral("Basics")), QStringList({"Bike", "Leg Press", "Chest Press"}));
  EXPECT_EQ(rows(QStringLiteral("Cards")), 0) << "saving a program alone leaves the card";
}

TEST_P(TrainingFormRoads, CardPageScreenshot) {
  if (isPostgres())
    return; // one picture is enough
  TTrainingForm* window = OpenWithTwoPrograms();
  ASSERT_NE(window, nullptr);
  window->ExecuteMDIAction(MDIWriteToCard);
  window->MainPageControl->setCurrentWidget(window->CardTabSheet);
  // Lets the page switch be laid out and painted before the picture is taken.
  QCoreApplication::processEvents();
  testsupport::SaveScreenshot(*window, QStringLiteral("trainingform_card"));
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(TrainingFormRoads);

} // namespace
