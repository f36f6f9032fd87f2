// Desks, each a program of its own, store visits at once on PostgreSQL: two desks visits of one
// member, four desks visits of four members whose cards name the same machines in opposite orders, and
// two desks held at a lock so that they meet in the worst order. Every visit is stored, at the first
// try, no key is handed out twice, the server sees no deadlock, and the summaries stay exact.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/data/dmform.h"
#include "core/data/schema.h"
#include "support/db_fixture.h"
#include "support/history_visits.h"

namespace {

constexpr int kDesks = 2;
constexpr int kVisitsPerDesk = 60;

// The member's history as lines of text: visits, planned exercises with their sets, the performed
// exercise each is paired with.
std::vector<std::string> describe(const std::list<VisitData>& visits,
                                  const std::vector<ExerciseOnCard>& planned) {
  std::vector<std::string> lines;
  for (const VisitData& visit : visits)
    lines.push_back(QStringLiteral("visit %1 %2 %3")
                        .arg(visit.VisitID)
                        .arg(visit.Login, 0, 'f', 8)
                        .arg(visit.Logout, 0, 'f', 8)
                        .toStdString());
  for (const ExerciseOnCard& exercise : planned) {
    QString line = QStringLiteral("planned %1 '%2' %3:")
                       .arg(exercise.Visit ? exercise.Visit->VisitID : -1)
                       .arg(exercise.Name)
                       .arg(exercise.NOfSets);
    for (const ExerciseOnCard::Set& set : exercise.Sets)
      line += QStringLiteral(" %1/%2/%3").arg(set.Load).arg(set.NOfReps).arg(set.TargetHR);
    if (const ExercisePerformed* done = exercise.Performed) {
      line += QStringLiteral(" | %1:").arg(done->NOfSets);
      for (const ExercisePerformed::Set& set : done->Sets)
        line += QStringLiteral(" %1/%2/%3/%4/'%5'")
                    .arg(set.Load)
                    .arg(set.NOfReps)
                    .arg(set.AverageHR)
                    .arg(set.MaxHR)
                    .arg(set.SetTime);
    }
    lines.push_back(line.toStdString());
  }
  return lines;
}

// One desk program storing `visits` visits of the card.
struct Desk {
  std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
  QString output;
  bool finished = false;

  Desk(const MemberCard& card, int visits, int desk, const QStringList& extra = {}) {
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(QELDB_TEST_DESK),
                   QStringList{QLatin1String(testsupport::kTestAlias), QString::number(card.CardID),
                               card.PersonID, QString::number(visits), QString::number(desk)} +
                       extra);
  }

  // Waits for the program to end, and takes what it printed.
  void finish() {
    finished = process->waitForFinished(120000);
    if (!finished) {
      process->kill();
      process->waitForFinished(5000);
    }
    output = QString::fromUtf8(process->readAll());
  }

  ~Desk() {
    if (process->state() != QProcess::NotRunning) {
      process->kill();
      process->waitForFinished(5000);
    }
  }
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // What the desk said of its stores ("stored ..." and "failed ..."), without what the libraries say.
  QStringList stores() const {
    QStringList lines;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts))
      if (line.startsWith(QLatin1String("stored ")) || line.startsWith(QLatin1String("failed ")))
        lines << line;
    return lines;
  }
};

// The machines in card order, separated by commas.
QString machineList(std::vector<int> machines) {
  QStringList texts;
  for (int machine : machines)
    texts << QString::number(machine);
  return texts.join(u',');
}

class DesksTest : public testsupport::DbFixture {
protected:
  std::vector<std::string> history(MemberCard& card) {
    std::list<VisitData> visits;
    std::list<ExercisePerformed> performed;
    std::vector<ExerciseOnCard> planned;
    dm().LoadCardVisits(card, visits, performed, planned);
    return describe(visits, planned);
  }

  // The server processes of this database now.
  QVariant backends() {
    return scalar(
        "SELECT array_agg(pid ORDER BY pid) FROM pg_stat_activity WHERE datname = current_database()");
  }

  // Waits until the server has no process of this database beyond `before` (the desks' connections
  // are gone, with what they counted), at most 20 seconds.
  void waitForDesksToLeave(const QVariant& before) {
    QElapsedTimer waited;
    waited.start();
    while (backends() != before && waited.elapsed() < 20000)
      QThread::msleep(20);
    EXPECT_EQ(backends(), before) << "the desks' connections stayed";
  }

  // The deadlocks the server found in this database.
  int deadlocks() {
    return scalar("SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()").toInt();
  }

  // Waits until `count` server processes of this database wait for a lock, at most 20 seconds; false
  // when that did not come, or a desk ended first.
  bool waitForLockWaits(int count, const std::vector<const Desk*>& desks) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
      for (const Desk* desk : desks)
        if (desk->process->state() == QProcess::NotRunning)
          return false;
      if (scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                 "wait_event_type = 'Lock'")
              .toInt() >= count)
        return true;
      QThread::msleep(10);
    }
    return false;
  }

  // Every performed set of every machine counted in the machine usage summary, no more.
  void expectMachineUsageExact() {
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM ((SELECT MachineKey, NOfSets, NOfReps, LoadSum, LoadCount FROM "
               "MachUsage WHERE NOfSets <> 0) EXCEPT ALL (SELECT P.MachineID, COUNT(*), SUM(S.NOfReps), "
               "SUM(S.Load), COUNT(S.Load) FROM ExercPSets S INNER JOIN ExercP P ON (P.ExercPID = "
               "S.ExercPID) GROUP BY P.MachineID)) X")
            .toInt(),
        0);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT P.MachineID) FROM ExercPSets S INNER JOIN ExercP P ON "
                     "(P.ExercPID = S.ExercPID)")
                  .toInt(),
              scalar("SELECT COUNT(*) FROM MachUsage WHERE NOfSets <> 0").toInt());
  }
};

TEST_P(DesksTest, TwoDesksStoringVisitsOfOneMemberAtOnceStoreEveryVisitExactly) {
  // Small packs, so that the member's visits are packed, and their pack row locked by stores, while
  // the desks store.
  Schema::InstallVisitHistory(db(), 4);
  MemberCard card = testsupport::StoreHistoryMember(dm(), "ANNAAAAA", "Anna", "Aalto");
  ASSERT_GT(card.CardID, 0);

  std::vector<std::unique_ptr<QProcess>> desks;
  for (int desk = 0; desk < kDesks; ++desk) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(QELDB_TEST_DESK),
                   {QLatin1String(testsupport::kTestAlias), QString::number(card.CardID), card.PersonID,
                    QString::number(kVisitsPerDesk), QString::number(desk)});
    ASSERT_TRUE(process->waitForStarted(10000)) << process->errorString().toStdString();
    desks.push_back(std::move(process));
  }
  QStringList stored;
  for (int desk = 0; desk < kDesks; ++desk) {
    SCOPED_TRACE(desk);
    QProcess& process = *desks[desk];
    const bool finished = process.waitForFinished(120000);
    if (!finished) {
      process.kill();
      process.waitForFinished(5000);
    }
    const QString output = QString::fromUtf8(process.readAll());
    ASSERT_TRUE(finished) << "the desk did not finish in time:\n" << output.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
      if (line.startsWith(QLatin1String("stored ")))
        stored << line.mid(7);
      else
        // A store may meet another desk's lock and be tried again, but two desks never deadlock.
        EXPECT_FALSE(line.contains(QLatin1String("deadlock"), Qt::CaseInsensitive)) << line.toStdString();
    }
  }

  // Every visit stored once, under a key of its own.
  ASSERT_EQ(stored.size(), kDesks * kVisitsPerDesk);
  stored.removeDuplicates();
  EXPECT_EQ(stored.size(), kDesks * kVisitsPerDesk);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Visits WHERE CardID = :c", {{"c", card.CardID}}).toInt(),
            kDesks * kVisitsPerDesk);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercC").toInt(), 2 * kDesks * kVisitsPerDesk);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercP").toInt(), 2 * kDesks * kVisitsPerDesk);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercCSets").toInt(), 3 * kDesks * kVisitsPerDesk);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercCM").toInt(), kDesks * kVisitsPerDesk);
  // Every counter stays above the keys it handed out.
  const char* const counters[][2] = {{"Visits", "SELECT MAX(VisitID) FROM Visits"},
                                     {"ExercC", "SELECT MAX(ExercCID) FROM ExercC"},
                                     {"ExercP", "SELECT MAX(ExercPID) FROM ExercP"}};
  for (const auto& counter : counters) {
    SCOPED_TRACE(counter[0]);
    EXPECT_GT(
        scalar("SELECT NextKey FROM SKeys WHERE TableName = :t", {{"t", QLatin1String(counter[0])}}).toInt(),
        scalar(QLatin1String(counter[1])).toInt());
  }

  // The summary: one row per visit, and the member's history read from it equals the one read from
  // the visit tables (the summary dropped in a transaction that is rolled back).
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM VisitHist").toInt(), kDesks * kVisitsPerDesk);
  const std::vector<std::string> fromSummary = history(card);
  std::vector<std::string> fromTables;
  {
    platform::Transaction rolledBack(db());
    Schema::DropVisitHistory(db());
    fromTables = history(card);
  }
  ASSERT_TRUE(Schema::HasVisitHistory(db()));
  EXPECT_EQ(fromSummary.size(), fromTables.size());
  EXPECT_EQ(fromSummary, fromTables);
  // Every packed summary row in exactly one pack of its card, with its current values.
  EXPECT_EQ(
      scalar("SELECT COUNT(*) FROM ((SELECT U.* FROM VisitHistPack K CROSS JOIN LATERAL unnest(K.Rows) U) "
             "EXCEPT ALL (SELECT H.* FROM VisitHist H INNER JOIN VisitHistPacked P ON (P.CardID = "
             "H.CardID AND H.VisitID <= P.PackedTo))) X")
          .toInt(),
      0);
  EXPECT_EQ(
      scalar("SELECT COUNT(*) FROM ((SELECT H.* FROM VisitHist H INNER JOIN VisitHistPacked P ON (P.CardID "
             "= H.CardID AND H.VisitID <= P.PackedTo)) EXCEPT ALL (SELECT U.* FROM VisitHistPack K CROSS "
             "JOIN LATERAL unnest(K.Rows) U)) X")
          .toInt(),
      0);
  EXPECT_EQ(
      scalar("SELECT COUNT(*) FROM VisitHistPacked P WHERE P.Above <> (SELECT COUNT(*) FROM VisitHist H "
             "WHERE H.CardID = P.CardID AND (P.PackedTo IS NULL OR H.VisitID > P.PackedTo))")
          .toInt(),
      0);
}

TEST_P(DesksTest, FourMembersWhoseCardsNameTheMachinesInOppositeOrdersAreStoredAtTheFirstTry) {
  constexpr int kMembers = 4;
  constexpr int kVisits = 40;
  const std::vector<int> forward{11, 12, 13, 14, 15, 16};
  const std::vector<int> backward(forward.rbegin(), forward.rend());
  std::vector<MemberCard> cards;
  for (int member = 0; member < kMembers; ++member) {
    const QString id = QStringLiteral("DESK%1").arg(QString(4, QChar(u'A' + member)));
    cards.push_back(testsupport::StoreHistoryMember(dm(), id, QStringLiteral("Member"), id));
    ASSERT_GT(cards.back().CardID, 0);
  }
  const QVariant before = backends();

  std::vector<std::unique_ptr<Desk>> desks;
  for (int member = 0; member < kMembers; ++member) {
    desks.push_back(std::make_unique<Desk>(cards[member], kVisits, member,
                                           QStringList{machineList(member % 2 ? backward : forward)}));
    ASSERT_TRUE(desks.back()->process->waitForStarted(10000));
  }
  int stored = 0;
  for (int member = 0; member < kMembers; ++member) {
    SCOPED_TRACE(member);
    Desk& desk = *desks[member];
    desk.finish();
    ASSERT_TRUE(desk.finished) << "the desk did not finish in time:\n" << desk.output.toStdString();
    EXPECT_EQ(desk.process->exitCode(), 0) << desk.output.toStdString();
    for (const QString& line : desk.stores()) {
      // Not one failed try: a deadlock would show here, or in the server's count below.
      EXPECT_TRUE(line.startsWith(QLatin1String("stored "))) << line.toStdString();
      stored += line.startsWith(QLatin1String("stored ")) ? 1 : 0;
    }
  }
  EXPECT_EQ(stored, kMembers * kVisits);
  waitForDesksToLeave(before);
  EXPECT_EQ(deadlocks(), 0);

  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Visits").toInt(), kMembers * kVisits);
  const int exercises = kMembers * kVisits * static_cast<int>(forward.size());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercP").toInt(), exercises);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercPSets").toInt(), 2 * exercises);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercCSets").toInt(), 2 * exercises);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercPM").toInt(), kMembers * kVisits);
  expectMachineUsageExact();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM VisitHist").toInt(), kMembers * kVisits);
  for (MemberCard& card : cards) {
    SCOPED_TRACE(card.PersonID.toStdString());
    const std::vector<std::string> fromSummary = history(card);
    std::vector<std::string> fromTables;
    {
      platform::Transaction rolledBack(db());
      Schema::DropVisitHistory(db());
      fromTables = history(card);
    }
    EXPECT_EQ(fromSummary.size(), static_cast<std::size_t>(kVisits * (1 + forward.size())));
    EXPECT_EQ(fromSummary, fromTables);
  }
}

// Desk B stores machines 12 and 11 in this order, desk A 11 and 12; another user holds machine 12's
// usage row, so that B waits for it first and A comes after. Stores that lock the machines in card
// order meet in a deadlock when the row is let go (B gets 12 and waits for 11, which A holds while it
// waits for 12); each desk runs its store once only, so such a deadlock fails one of them.
TEST_P(DesksTest, TwoDesksHeldAtOneMachineMeetWithoutADeadlock) {
  MemberCard anna = testsupport::StoreHistoryMember(dm(), "ANNAAAAA", "Anna", "Aalto");
  MemberCard bert = testsupport::StoreHistoryMember(dm(), "BERTBBBB", "Bert", "Berg");
  // The two machines' usage rows exist, as they do in any gym that has used them.
  testsupport::StoreHistoryVisit(dm(), anna, 46000.4, 46000.45, {},
                                 {testsupport::PerformedStrength("Machine 11", 11, 0, {{30, 10, 120}}),
                                  testsupport::PerformedStrength("Machine 12", 12, 1, {{30, 10, 120}})});
  ASSERT_EQ(scalar("SELECT COUNT(*) FROM MachUsage WHERE MachineKey IN (11, 12)").toInt(), 2);

  const QVariant before = backends();
  const QString otherUser = QStringLiteral("another user");
  auto held = std::make_unique<platform::Transaction>(platform::openSecondConnection(db(), otherUser));
  platform::DbQuery(platform::database(otherUser))
      .run("SELECT NOfSets FROM MachUsage WHERE MachineKey = 12 FOR UPDATE");

  const QString once = QStringLiteral("1");
  Desk deskB(bert, 1, 1, {QStringLiteral("12,11"), once});
  ASSERT_TRUE(waitForLockWaits(1, {&deskB})) << "desk B did not come to wait:\n"
                                             << QString::fromUtf8(deskB.process->readAll()).toStdString();
  Desk deskA(anna, 1, 0, {QStringLiteral("11,12"), once});
  ASSERT_TRUE(waitForLockWaits(2, {&deskA, &deskB}))
      << "desk A did not come to wait:\n"
      << QString::fromUtf8(deskA.process->readAll()).toStdString();
  held->commit();
  held.reset();

  for (Desk* desk : {&deskA, &deskB}) {
    desk->finish();
    ASSERT_TRUE(desk->finished) << desk->output.toStdString();
    EXPECT_EQ(desk->process->exitCode(), 0) << desk->output.toStdString();
    ASSERT_EQ(desk->stores().size(), 1) << desk->output.toStdString();
    EXPECT_TRUE(desk->stores().front().startsWith(QLatin1String("stored "))) << desk->output.toStdString();
  }
  platform::closeDatabase(otherUser);
  waitForDesksToLeave(before);
  EXPECT_EQ(deadlocks(), 0);
  EXPECT_EQ(scalar("SELECT NOfSets FROM MachUsage WHERE MachineKey = 11").toInt(), 1 + 2 + 2);
  EXPECT_EQ(scalar("SELECT NOfSets FROM MachUsage WHERE MachineKey = 12").toInt(), 1 + 2 + 2);
  expectMachineUsageExact();
}

INSTANTIATE_TEST_SUITE_P(Engines, DesksTest, ::testing::Values(platform::DbEngine::PostgreSQL),
                         testsupport::engineName);

} // namespace
