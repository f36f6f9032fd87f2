// Two desks, each a program of its own, store visits of one member at once on PostgreSQL: every
// visit is stored, no key is handed out twice, and the visit history summary stays exact.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <list>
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

class DesksTest : public testsupport::DbFixture {
protected:
  std::vector<std::string> history(MemberCard& card) {
    std::list<VisitData> visits;
    std::list<ExercisePerformed> performed;
    std::vector<ExerciseOnCard> planned;
    dm().LoadCardVisits(card, visits, performed, planned);
    return describe(visits, planned);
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

INSTANTIATE_TEST_SUITE_P(Engines, DesksTest, ::testing::Values(platform::DbEngine::PostgreSQL),
                         testsupport::engineName);

} // namespace
