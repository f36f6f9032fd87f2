// The visits' view of the tree of groups and persons, on a real tree over a SQLite or PostgreSQL
// database.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/data/users.h"
#include "support/db_fixture.h"
#include "ui/main/privatemessages.h"
#include "ui/main/qeldbtree.h"
#include "ui/training/visittree.h"

namespace {

// Counts the selection notices and keeps the flags of the last one.
class Notices : public QObject {
public:
  // Consumes each private message but counts only the selection ones; other events keep QObject's
  // normal handling.
  bool event(QEvent* event) override {
    if (auto* message = dynamic_cast<PrivateMessageEvent*>(event)) {
      if (message->Message == WM_TREE_SELECTION) {
        ++count;
        lastFlags = static_cast<int>(message->LParam);
      }
      return true;
    }
    return QObject::event(event);
  }
  int count = 0;
  // Stays -1 until a first selection notice arrives.
  int lastFlags = -1;
};

class VisitTreeTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    // A skip in the base class returns only from the base SetUp, so it has to be checked again
    // before the database is used.
    if (IsSkipped())
      return;
    // The rows must exist before LoadTree, which reads them into nodes. The group comes first
    // because the persons refer to it.
    exec(QStringLiteral("INSERT INTO Groups (ID, Name) VALUES ('GROUPAAA', 'Mornings')"));
    for (const char* id : {"PERSONAA", "PERSONBB"})
      exec(QStringLiteral(
               "INSERT INTO Persons (ID, GroupID, LastName, FirstName) VALUES (:ID, 'GROUPAAA', :L, 'Aino')"),
           {{QStringLiteral("ID"), QString::fromLatin1(id)}, {QStringLiteral("L"), QString::fromLatin1(id)}});
    panel_ = std::make_unique<QWidget>();
    tree_ = QELDBTreeView::Instance(panel_.get());
    tree_->SetNoticeReceivers(&notices_, &browser_);
    tree_->LoadTree();
    // Delivers what loading has posted and then clears the count, so the tests see only notices
    // they cause themselves.
    QCoreApplication::sendPostedEvents();
    notices_.count = 0;
  }
  void TearDown() override {
    // The tree goes before the panel it was created on. Events still queued are then dropped, so
    // none reaches the receivers of a finished test.
    QELDBTreeView::DestroyInstance();
    panel_.reset();
    QCoreApplication::removePostedEvents(nullptr);
    DbFixture::TearDown();
  }

  QString SelectedText() const {
    QELDBTreeNode* node = tree_->SelectedNode();
    return node != nullptr ? node->text(0) : QString();
  }

  std::unique_ptr<QWidget> panel_;
  // Borrowed: DestroyInstance ends its life, not this fixture's members.
  QELDBTreeView* tree_ = nullptr;
  Notices notices_;
  Notices browser_;
  TreeVisitPersons persons_;
};

TEST_P(VisitTreeTest, FindsPersonTextsByIDWithoutSelecting) {
  EXPECT_EQ(persons_.PersonText(QStringLiteral("PERSONAA")),
            tree_->FindPersonItem(QStringLiteral("PERSONAA"))->text(0));
  // An unknown ID gives no value at all, which differs from a person whose text is empty.
  EXPECT_FALSE(persons_.PersonText(QStringLiteral("NOSUCHID")).has_value());
  EXPECT_EQ(SelectedText(), QString());
}

TEST_P(VisitTreeTest, FirstVisitOfTheSelectedPersonRepeatsItsNoticeWithTheFlag) {
  QString text;
  // The last argument makes the lookup also select the person. The notice this posts is delivered
  // and discarded before the visit is noted.
  ASSERT_TRUE(tree_->FindPersonText(QStringLiteral("PERSONAA"), text, true));
  QCoreApplication::sendPostedEvents();
  notices_.count = 0;

  persons_.NoteVisit(QStringLiteral("PERSONAA"));
  QCoreApplication::sendPostedEvents();

  EXPECT_TRUE(tree_->FindPersonNode(QStringLiteral("PERSONAA"))->HasVisits);
  EXPECT_EQ(notices_.count, 1);
  // Only this bit is tested, so other flags in the same notice may vary.
  EXPECT_EQ(notices_.lastFlags & 2, 2);
}

TEST_P(VisitTreeTest, FirstVisitOfAnotherPersonLeavesTheSelection) {
  QString text;
  ASSERT_TRUE(tree_->FindPersonText(QStringLiteral("PERSONAA"), text, true));
  // PERSONBB had no visits, so this call sets HasVisits and moves nothing. The same call below
  // finds it set and selects the person.
  persons_.NoteVisit(QStringLiteral("PERSONBB"));
  EXPECT_TRUE(tree_->FindPersonNode(QStringLiteral("PERSONBB"))->HasVisits);
  EXPECT_EQ(SelectedText(), text);

  // Once the person has visits, the next login selects the person.
  persons_.NoteVisit(QStringLiteral("PERSONBB"));
  EXPECT_EQ(SelectedText(), tree_->FindPersonItem(QStringLiteral("PERSONBB"))->text(0));
}

TEST_P(VisitTreeTest, LogoutSelectsThePersonAndAnUnknownPersonChangesNothing) {
  persons_.SelectPerson(QStringLiteral("PERSONBB"));
  EXPECT_EQ(SelectedText(), tree_->FindPersonItem(QStringLiteral("PERSONBB"))->text(0));
  persons_.SelectPerson(QStringLiteral("NOSUCHID"));
  // Both calls must tolerate an ID without a node and leave PERSONBB selected.
  persons_.NoteVisit(QStringLiteral("NOSUCHID"));
  EXPECT_EQ(SelectedText(), tree_->FindPersonItem(QStringLiteral("PERSONBB"))->text(0));
}

// Runs each test above once on SQLite and once on PostgreSQL.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(VisitTreeTest);

} // namespace
