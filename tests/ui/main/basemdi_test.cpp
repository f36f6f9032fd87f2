// MDI children tell the main window which shared actions they support as their own active
// state changes, on a real QMdiArea.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QPointer>
#include <QTest>

#include <utility>
#include <vector>

#include "ui/main/basemdi_frm.h"
#include "ui/main/mdiactions.h"
#include "ui/main/privatemessages.h"

namespace {

using Calls = std::vector<std::pair<int, int>>;

// Stands in for the main window: once registered with SetMainFormSink it keeps each notice as a
// (bits, operation) pair in order of arrival. The tests compare whole sequences, so a notice that
// is missing, doubled or out of order fails them. In the expected pairs, operation 1 enables a
// mask and 0 disables it, while 3 and 2 switch a single action on and off.
class RecordingSink : public MDIMessageSink {
public:
  void OnMDIActions(int bits, int operation) override { calls.emplace_back(bits, operation); }
  void OnSetInsertExerciseMenu(int, QMenu*) override {}
  void OnClearInsertExerciseMenu(int) override {}
  Calls calls;
};

class TestChild : public TBaseMDIForm {
public:
  // The event list is borrowed and must outlive the child. When it is null, the two handlers below
  // record nothing.
  explicit TestChild(int mask, std::vector<const char*>* events = nullptr)
      : TBaseMDIForm(nullptr, mask), events_(events) {
    resize(200, 120);
  }
  void ExecuteMDIAction(int bit) override { executed.push_back(bit); }
  std::vector<int> executed;

protected:
  void Activated() override {
    if (events_) {
      events_->push_back("activated");
    }
  }
  void Deactivated() override {
    if (events_) {
      events_->push_back("deactivated");
    }
  }

private:
  std::vector<const char*>* events_;
};

class BaseMDIFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMainFormSink(&sink);
    area.resize(640, 480);
    area.show();
    // Activation is what these tests measure, so the window must really be exposed and active
    // before a child is added. A failed ASSERT in SetUp also keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
  }
  // This runs before the members are destroyed, so the sink is withdrawn before the area deletes
  // its remaining children.
  void TearDown() override { SetMainFormSink(nullptr); }

  // The child is itself a QMdiSubWindow, so addSubWindow reparents it to the area, which then owns
  // it. The returned pointer is good only until the child is closed or deleted; tests that close
  // it hold a QPointer instead.
  TestChild* add(int mask, std::vector<const char*>* events = nullptr) {
    auto* child = new TestChild(mask, events);
    area.addSubWindow(child);
    child->show();
    area.setActiveSubWindow(child);
    return child;
  }
  // Lets a closed child's deferred deletion run.
  static void settle() {
    // A deferred deletion is a posted event that processEvents may leave queued when no event loop
    // is running, so it is sent explicitly. The null receiver covers the events of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  RecordingSink sink;
  // What the children's own handlers did; declared before the area, which outlives none of it.
  std::vector<const char*> events;
  QMdiArea area;
};

TEST_F(BaseMDIFormTest, ActivationEnablesTheMask) {
  add(FindPersonFormActionMask);
  EXPECT_EQ(sink.calls, (Calls{{35, 1}}));
}

TEST_F(BaseMDIFormTest, SwitchingChildrenDisablesThePreviousMaskBeforeEnablingTheNext) {
  TestChild* first = add(FindPersonFormActionMask);
  add(StatisticsFormActionMask);
  area.setActiveSubWindow(first);
  // The masks 35 and 33 share the bits 32 and 1. If 33 were enabled before 35 was disabled, the
  // shared actions would end up switched off although the new child supports them.
  EXPECT_EQ(sink.calls, (Calls{{35, 1}, {35, 0}, {33, 1}, {33, 0}, {35, 1}}));
}

TEST_F(BaseMDIFormTest, ClosingTheOnlyChildDisablesItsMaskOnce) {
  QPointer<TestChild> child = add(FindPersonFormActionMask);
  sink.calls.clear();
  child->close();
  settle();
  // The QPointer turns null only when the object is destroyed, so this shows that closing deleted
  // the child and did not just hide it.
  EXPECT_TRUE(child.isNull());
  EXPECT_EQ(sink.calls, (Calls{{35, 0}}));
}

TEST_F(BaseMDIFormTest, ClosingAnInactiveChildSendsNothing) {
  QPointer<TestChild> inactive = add(FindPersonFormActionMask);
  add(StatisticsFormActionMask);
  sink.calls.clear();
  inactive->close();
  settle();
  EXPECT_TRUE(inactive.isNull());
  EXPECT_EQ(sink.calls, Calls{});
}

TEST_F(BaseMDIFormTest, DestroyingTheActiveChildDisablesItsMaskOnce) {
  TestChild* child = add(TrainingFormActionMask);
  sink.calls.clear();
  // The child is deleted without being closed first, so the notice has to come from its
  // destruction, while the area is still alive.
  delete child;
  settle();
  EXPECT_EQ(sink.calls, (Calls{{TrainingFormActionMask, 0}}));
}

TEST_F(BaseMDIFormTest, DestroyingTheActiveChildOfTwoLeavesTheOtherEnabled) {
  add(FindPersonFormActionMask);
  TestChild* active = add(StatisticsFormActionMask);
  sink.calls.clear();
  delete active;
  settle();
  // Guards front() and back(), which are undefined on an empty vector. The checks fix the first
  // notice, the last one and a single {33, 0}, and leave open what comes between.
  ASSERT_FALSE(sink.calls.empty());
  EXPECT_EQ(sink.calls.front(), (std::pair{33, 0}));
  EXPECT_EQ(sink.calls.back(), (std::pair{35, 1}));
  EXPECT_EQ(std::count(sink.calls.begin(), sink.calls.end(), std::pair{33, 0}), 1);
}

TEST_F(BaseMDIFormTest, AnotherTopLevelWindowDoesNotDeactivateTheChild) {
  TestChild* child = add(FindPersonFormActionMask);
  sink.calls.clear();
  QWidget box;
  box.resize(100, 60);
  box.show();
  box.activateWindow();
  // The area has now lost the window activation to the box, but its active child is still the
  // same, so no notice may result.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
  box.close();
  area.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&area));
  EXPECT_EQ(sink.calls, Calls{});
  EXPECT_TRUE(child->IsActiveChild());
}

TEST_F(BaseMDIFormTest, SetActionEnabledWhileActiveSwitchesTheOneAction) {
  TestChild* child = add(TrainingFormActionMask);
  sink.calls.clear();
  child->SetActionEnabled(MDIDelete, true);
  child->SetActionEnabled(MDIDelete, false);
  EXPECT_EQ(sink.calls, (Calls{{4, 3}, {4, 2}}));
}

TEST_F(BaseMDIFormTest, SetActionEnabledWhileInactiveOnlyChangesTheMask) {
  TestChild* inactive = add(TrainingFormActionMask);
  add(StatisticsFormActionMask);
  sink.calls.clear();
  inactive->SetActionEnabled(MDIDelete, true);
  EXPECT_EQ(sink.calls, Calls{});
  EXPECT_EQ(inactive->ActionMask(), TrainingFormActionMask | MDIDelete);
  area.setActiveSubWindow(inactive);
  // The bit changed while the child was inactive travels with the whole mask at the next
  // activation.
  EXPECT_EQ(sink.calls, (Calls{{33, 0}, {TrainingFormActionMask | MDIDelete, 1}}));
}

TEST_F(BaseMDIFormTest, ABitSwitchedOffStaysOutOfTheDeactivation) {
  TestChild* editor = add(TrainingFormActionMask | MDIDelete);
  editor->SetActionEnabled(MDIDelete, false);
  sink.calls.clear();
  add(0);
  // The earlier switch-off took MDIDelete out of the mask, so the deactivation no longer carries
  // it. A child with an empty mask still announces itself, as {0, 1}.
  EXPECT_EQ(sink.calls, (Calls{{TrainingFormActionMask, 0}, {0, 1}}));
}

TEST_F(BaseMDIFormTest, TheChildsOwnHandlersRunAfterTheMainWindowIsTold) {
  TestChild* first = add(FindPersonFormActionMask, &events);
  add(StatisticsFormActionMask);
  area.setActiveSubWindow(first);
  EXPECT_EQ(events, (std::vector<const char*>{"activated", "deactivated", "activated"}));
}

} // namespace
