/*
 * Prepares a member, logins, a card and training programs in a database and opens the training
 * editor on them in a real MDI area. SetUp() builds the person tree before the area, and
 * TearDown() takes them down in the reverse order. The storing helpers write through their own
 * Member objects and then rebuild the tree, so they belong before Open(), which takes the person's
 * node from it. StoredOrder() loads the member again and so shows what was saved, not what an open
 * editor holds.
 */
#include "trainingform_support.h"

#include <QCoreApplication>
#include <QTableWidget>
#include <QTest>

#include "core/config/dateformat.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "platform/messagebox.h"
#include "support/doubles/recording_messageboxes.h"
#include "support/screenshots.h"
#include "ui/main/qeldbtree.h"
#include "ui/reports/modalrunner.h"
#include "ui/training/trainingform_open.h"

namespace trainingformtest {

void TrainingFormFixture::SetUp() {
  GymFixture::SetUp();
  // A skip in the base SetUp() only returns from that function, so it has to be tested here before
  // the database is used.
  if (IsSkipped())
    return;
  testsupport::PinLook();
  SetDateSeparator(QLatin1Char('/'));
  platform::setApplicationTitle(QStringLiteral("QEL Trevola"));
  UsersManager::Instance().Logout();
  testsupport::messages().clear();
  SetMainFormSink(&sink);
  // The persons must be inserted before ReloadTree(), or the tree would lack them. Their last
  // names come from the IDs: COACH001 gives Coach001.
  for (const QString& id : {kAdmin, kCoach, kOtherCoach, kClient}) {
    QELDB::PersonInfo person = trgym::Person();
    person.ID = id;
    person.LastName = id.left(1) + id.mid(1).toLower();
    dm().InsertPerson(person);
  }
  treePanel = std::make_unique<QWidget>();
  ReloadTree();
  area = std::make_unique<QMdiArea>();
  area->resize(900, 620);
  area->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
  QApplication::setActiveWindow(area.get());
}

void TrainingFormFixture::TearDown() {
  SetModalScript({});
  // The area takes its windows with it, and Settle() then carries out deletions still waiting
  // while the tree, the sink and the database exist.
  area.reset();
  Settle();
  QELDBTreeView::DestroyInstance();
  treePanel.reset();
  // Null stands for every receiver: what is still queued is dropped, so it cannot reach the next
  // test.
  QCoreApplication::removePostedEvents(nullptr);
  SetMainFormSink(nullptr);
  SetPersonWindowsCloser({});
  UsersManager::Instance().Logout();
  SetDateSeparator(QChar());
  GymFixture::TearDown();
}

void TrainingFormFixture::ReloadTree() {
  QELDBTreeView* tree = QELDBTreeView::Instance(treePanel.get());
  tree->SetNoticeReceivers(&notices, &notices);
  tree->LoadTree();
  QCoreApplication::sendPostedEvents();
}

void TrainingFormFixture::LogInAs(const QString& personID, AccessLevel level) {
  User user;
  user.UserName = personID.toLower();
  user.ID = personID;
  user.AccessLevel = level;
  UsersManager::SetPassword(user, QStringLiteral("pw"));
  ASSERT_TRUE(UsersManager::Instance().AddUser(user));
  ASSERT_TRUE(UsersManager::Instance().Login(user.UserName, QStringLiteral("pw")));
}

void TrainingFormFixture::StoreCard(const QString& supervisorID) {
  if (!supervisorID.isEmpty()) {
    User supervisor;
    // The supervisor may already be a user through LogInAs(); only an unknown one is added,
    // without logging in.
    if (!UsersManager::Instance().GetUserByID(supervisorID, supervisor)) {
      supervisor.UserName = supervisorID.toLower();
      supervisor.ID = supervisorID;
      supervisor.AccessLevel = AccessLevel::Supervisor;
      UsersManager::SetPassword(supervisor, QStringLiteral("pw"));
      ASSERT_TRUE(UsersManager::Instance().AddUser(supervisor));
    }
  }
  Member member(kPerson, true);
  MemberCard card = member.GetCard();
  card.CardType = 1;
  card.StartHour = 6;
  card.EndHour = 22;
  card.WelcomeName = QStringLiteral("AINO");
  card.Supervisor.ID = supervisorID;
  member.SetCard(card);
  ASSERT_TRUE(member.SaveCard());
  ReloadTree();
}

void TrainingFormFixture::StoreProgram(const QString& name, bool current) {
  Member member(kPerson, true);
  TrSpecification training(member);
  QelTrProgram* program = training.GetProgram(name);
  // A member without stored programs comes with one new default program, which is renamed instead
  // of being kept beside the wanted one. Storing Basics first takes this way; Second afterwards
  // finds no new program and is added.
  if (program == nullptr && training.GetProgramCount() == 1 &&
      training.FirstProgram()->State() == ProgramNew) {
    const QString defaultName = training.FirstProgram()->Data().Name;
    ASSERT_TRUE(training.RenameProgram(defaultName, name));
    program = training.GetProgram(name);
  }
  if (program == nullptr)
    program = training.AddProgram(name);
  ASSERT_NE(program, nullptr);
  for (const auto& exercise : program->Exercises()) {
    exercise->active = exercise->name != QStringLiteral("Lat Pull") ? 1 : 0;
    if (auto* strength = dynamic_cast<Qel_Training_Exercise*>(exercise.get())) {
      strength->numberOfSets = strength->name == QStringLiteral("Leg Press") ? 2 : 1;
      strength->timeBetweenSets = 60;
      // Leg Press gets {40, 10, 120} and {41, 10, 120}, the other strength exercises only the
      // first.
      for (int set = 0; set < strength->numberOfSets; ++set)
        strength->sets[static_cast<std::size_t>(set)] = {static_cast<qint16>(40 + set), 10, 120};
    } else if (auto* bike = dynamic_cast<Monark_Training_Exercise*>(exercise.get())) {
      bike->numberOfSets = 1;
      bike->sets[0] = {20, 60, 4, 110};
    }
  }
  ASSERT_TRUE(training.SaveProgram(name));
  if (current) {
    ASSERT_TRUE(training.SetCurrentProgram(name));
  }
  ReloadTree();
}

TTrainingForm* TrainingFormFixture::Open() {
  // As in the program, the person is the tree's selected one, which reads the person's flags.
  g_DBTreeView->setCurrentItem(g_DBTreeView->FindPersonItem(kPerson));
  DBNodesInfo::PersonNodeInfo* node = g_DBTreeView->FindPersonNode(kPerson);
  if (node == nullptr) {
    ADD_FAILURE() << "the member is not in the tree";
    return nullptr;
  }
  form = OpenPersonTraining(*area, node->Node->text(0), *node);
  QCoreApplication::processEvents();
  return form;
}

void TrainingFormFixture::Settle() {
  // processEvents() alone does not carry out a deleteLater() called outside a running event loop,
  // so these events are sent explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

QStringList TrainingFormFixture::GridNames(const QTableWidget& grid) {
  QStringList names;
  for (int row = 0; row < grid.rowCount(); ++row)
    names.append(grid.item(row, 1)->text().trimmed());
  return names;
}

QStringList TrainingFormFixture::StoredOrder(const QString& programName) {
  Member member(kPerson, true);
  TrSpecification training(member);
  QStringList names;
  QelTrProgram* program = training.GetProgram(programName);
  if (program == nullptr)
    return names;
  int expected = 0;
  for (const auto& exercise : program->Exercises()) {
    if (!exercise->active)
      continue;
    // Active exercises must be numbered 0, 1, 2 without gaps in list order; inactive ones are
    // skipped and do not use up a number.
    EXPECT_EQ(exercise->index, expected) << exercise->name.toStdString();
    ++expected;
    names.append(exercise->name);
  }
  return names;
}

} // namespace trainingformtest
