/*
 * Builds a tree view over a test database, takes it down again and records what the tree posts.
 * SetUp prepares the locale, the panel, the tree and its two receivers; a test then inserts rows,
 * loads the tree and calls deliverNotices, which lets each recorder turn selection messages into
 * Notice values. TearDown destroys the tree before the panel it sits on and drops events still
 * waiting.
 */
#include "qeldbtree_support.h"

#include <QCoreApplication>

#include <ostream>

#include "core/data/users.h"
#include "ui/main/privatemessages.h"

namespace treetest {

void PrintTo(const Notice& notice, std::ostream* os) {
  *os << "{kind " << notice.kind << ", flags " << notice.flags << "}";
}

bool NoticeRecorder::event(QEvent* event) {
  if (auto* message = dynamic_cast<PrivateMessageEvent*>(event)) {
    if (message->Message == WM_TREE_SELECTION) {
      notices.push_back({message->WParam, message->LParam});
    }
    // Other private messages are consumed as well, without being recorded.
    return true;
  }
  return QObject::event(event);
}

void TreeFixture::SetUp() {
  DbFixture::SetUp();
  // A skip or fatal failure in the base SetUp returns normally, so it has to be asked for; tree
  // then stays null.
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  UsersManager::Instance().Logout();
  savedLocale_ = QLocale();
  // The tree sorts by the default locale, so a fixed one keeps its order independent of the
  // machine.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  panel = std::make_unique<QWidget>();
  panel->resize(300, 400);
  tree = QELDBTreeView::Instance(panel.get());
  tree->SetNoticeReceivers(&mainWindow, &browser);
}

void TreeFixture::TearDown() {
  QELDBTreeView::DestroyInstance();
  EXPECT_EQ(g_DBTreeView, nullptr);
  panel.reset();
  // A null receiver drops the pending events of every object, so nothing posted here reaches a
  // later test.
  QCoreApplication::removePostedEvents(nullptr);
  QLocale::setDefault(savedLocale_);
  UsersManager::Instance().Logout();
  DbFixture::TearDown();
}

void TreeFixture::addGroup(const QString& id, const QString& name) {
  exec("INSERT INTO Groups (ID, Name) VALUES (:ID, :Name)", {{"ID", id}, {"Name", name}});
}

void TreeFixture::addPerson(const QString& id, const QString& groupID, const QString& lastName,
                            const QString& firstName) {
  exec("INSERT INTO Persons (ID, GroupID, LastName, FirstName) VALUES (:ID, :G, :L, :F)",
       {{"ID", id}, {"G", groupID}, {"L", lastName}, {"F", firstName}});
}

void TreeFixture::deliverNotices() { QCoreApplication::sendPostedEvents(); }

std::vector<QString> TreeFixture::treeTexts() const {
  std::vector<QString> texts;
  for (int g = 0; g < tree->topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = tree->topLevelItem(g);
    texts.push_back(group->text(0));
    for (int p = 0; p < group->childCount(); ++p) {
      texts.push_back(QStringLiteral("  ") + group->child(p)->text(0));
    }
  }
  return texts;
}

} // namespace treetest
