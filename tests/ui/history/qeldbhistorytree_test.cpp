// The history window on the program's own tree of groups and persons: its caption from the tree,
// the person selected on activation, and the visits flag cleared when the last visit goes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTreeWidget>

#include "history_support.h"
#include "support/test_env.h"
#include "ui/main/qeldbtree.h"

namespace {

using namespace historytest;

class HistoryOnProgramTree : public HistoryWindowFixture {
protected:
  void SetUp() override {
    HistoryWindowFixture::SetUp();
    if (IsSkipped())
      return;
    SetHistoryTree(nullptr); // the program's tree answers
    panel = std::make_unique<QWidget>();
    QELDBTreeView::Instance(panel.get())->LoadTree();
  }
  void TearDown() override {
    QELDBTreeView::DestroyInstance();
    panel.reset();
    QCoreApplication::removePostedEvents(nullptr);
    HistoryWindowFixture::TearDown();
  }

  std::unique_ptr<QWidget> panel;
};

TEST_P(HistoryOnProgramTree, CaptionSelectionAndTheVisitsFlagComeFromTheTree) {
  StoreThreeVisits();
  g_DBTreeView->LoadTree();
  DBNodesInfo::PersonNodeInfo* person = g_DBTreeView->FindPersonNode(kPerson);
  ASSERT_NE(person, nullptr);
  person->HasVisits = true; // as the browser knows it for a member with visits
  g_DBTreeView->setCurrentItem(nullptr);

  TTrainingHistoryForm* form = Open();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Training History for Virtanen Ville"));
  EXPECT_EQ(g_DBTreeView->currentItem(), person->Node) << "activation selects the person";

  for (int i = 0; i < form->VisitsTreeView->topLevelItemCount(); ++i)
    form->VisitsTreeView->topLevelItem(i)->setSelected(true);
  testsupport::messages().queueAnswer(platform::MbYes);
  form->ExecuteMDIAction(4);
  Settle();

  EXPECT_TRUE(window.isNull());
  person = g_DBTreeView->FindPersonNode(kPerson);
  ASSERT_NE(person, nullptr);
  EXPECT_FALSE(person->HasVisits);
  EXPECT_EQ(g_DBTreeView->currentItem(), person->Node) << "still selected after being reselected";
}

INSTANTIATE_TEST_SUITE_P(SQLite, HistoryOnProgramTree, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
