// The road of one workout through the real stack: the private pcscd with the virtual reader,
// the virtual member card, a SQLite database and the offscreen main window with the card
// observers of the visit side.
#include "cardstack.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <memory>
#include <vector>

#include "core/card/cardcontrol.h"
#include "core/card/cardimage.h"
#include "core/card/performancerating.h"
#include "core/config/settings.h"
#include "core/data/users.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"
#include "core/training/trprogram_gym.h"
#include "support/card_samples.h"
#include "support/doubles/recording_messageboxes.h"
#include "support/visit_samples.h"
#include "tools/virtual-card/virtualcard.h"
#include "ui/main/mainform_frm.h"
#include "ui/training/personvisit_frm.h"
#include "ui/training/visitobservers.h"
#include "ui/training/visits_frm.h"

namespace {

using namespace std::chrono_literals;
using S = CardState;
using E = CardError;
using Pair = testsupport::CardReport;
using Log = std::vector<Pair>;
using Bytes = std::vector<std::uint8_t>;
using testsupport::DescribeCardReports;
using trgym::kPerson;

bool WaitUntil(const std::function<bool()>& done) { return testsupport::WaitUntil(done, 10s); }

Bytes PerformedRecord(const Training_Exercise& exercise) {
  Bytes record(CardPerformedRecordSize);
  EXPECT_TRUE(exercise.WriteCardRecord(record));
  return record;
}

class WorkoutEndToEndTest : public trgym::GymFixture {
protected:
  void SetUp() override {
    REQUIRE_CARD_STACK();
    GymFixture::SetUp();
    if (IsSkipped())
      return;
    TrainingSession_PromptForComments = false;
    TrainingSession_AutomaticPrint = false;
    Login_PromptAfterWriting = false;
    PersonVisitForm_CloseInactiveAfter = 0;
    card_ = std::make_unique<virtualcard::VirtualCard>(e2e::VirtualReaderPort());
    CardControlOptions options;
    options.statusWait = 200ms;
    options.isCtrlHeld = [this] { return ctrlHeld_; };
    SetCardObserverInstaller(&AddVisitObservers);
    // A gym in use has its administrator, so showing the window asks for no first one.
    User admin;
    admin.UserName = QStringLiteral("deskadmin");
    admin.ID = QStringLiteral("DESKADMN");
    admin.AccessLevel = AccessLevel::Administrator;
    UsersManager::SetPassword(admin, QStringLiteral("pw"));
    ASSERT_TRUE(UsersManager::Instance().AddUser(admin));
    // ... and the desk is logged in at start, so no login dialog waits for an answer.
    AutoLoginUserName = admin.UserName;
    AutoLoginPassword = QStringLiteral("pw");
    window_ = std::make_unique<TMainForm>(std::move(options));
    window_->resize(1100, 760);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    CardControl::Instance()->AddObserver(new e2e::CardReportLogger(log_));
    ASSERT_TRUE(WaitUntil([&] {
      return Reported({S::NoCardInReader, E::None});
    })) << DescribeCardReports(*log_);
  }

  void TearDown() override {
    if (card_ && CardControl::Exists()) {
      card_->Remove();
      WaitUntil([&] { return Reported({S::NoCardInReader, E::None}); });
    }
    window_.reset();
    AutoLoginUserName.clear();
    AutoLoginPassword.clear();
    CardControl::Destroy();
    SetCardObserverInstaller({});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GymFixture::TearDown();
  }

  bool Reported(Pair pair) const { return !log_->empty() && log_->back() == pair; }
  bool EverReported(Pair pair) const { return std::find(log_->begin(), log_->end(), pair) != log_->end(); }

  void InsertAndWaitFor(Pair last) {
    log_->clear();
    ASSERT_TRUE(card_->Insert());
    ASSERT_TRUE(WaitUntil([&] { return Reported(last); })) << DescribeCardReports(*log_);
  }

  void RemoveAndWait() {
    card_->Remove();
    ASSERT_TRUE(WaitUntil([&] {
      return Reported({S::NoCardInReader, E::None});
    })) << DescribeCardReports(*log_);
  }

  // The member's card of this type with a program of Leg Press 3 x 40 kg, Chest Press 2 x 30 kg
  // (load step 5) and two bike sets, written onto the card in the reader.
  void WriteProgram(std::uint8_t cardType) {
    Member member(kPerson, true);
    MemberCard card = member.GetCard();
    card.CardType = cardType;
    card.StartHour = 0;
    card.EndHour = 24;
    card.CardIssued = platform::EncodeDate(2026, 1, 1);
    card.CardExpiries = cardType == PublicCard ? 0 : platform::EncodeDate(2027, 1, 1);
    card.WelcomeName = QStringLiteral("Aino");
    member.SetCard(card);
    ASSERT_TRUE(member.SaveCard());
    TrSpecification programs(member);
    QelTrProgram* program = programs.CurrentProgram();
    ASSERT_NE(program, nullptr);
    program->SetQelLoadUpdate(5);
    auto setUp = [&](const char* name, std::vector<int> loads) {
      auto* exercise = dynamic_cast<Qel_Training_Exercise*>(
          FindExerciseByName(program->Exercises(), QString::fromLatin1(name)));
      ASSERT_NE(exercise, nullptr);
      exercise->active = 1;
      exercise->numberOfSets = static_cast<qint16>(loads.size());
      for (std::size_t k = 0; k < loads.size(); ++k)
        exercise->sets[k] = {static_cast<qint16>(loads[k]), 10, 120};
    };
    setUp("Leg Press", {40, 40, 40});
    setUp("Chest Press", {30, 30});
    auto* bike = dynamic_cast<Monark_Training_Exercise*>(
        FindExerciseByName(program->Exercises(), QStringLiteral("Bike")));
    ASSERT_NE(bike, nullptr);
    bike->active = 1;
    bike->numberOfSets = 2;
    bike->sets[0] = {20, 60, 1, 120};
    bike->sets[1] = {30, 70, 2, 140};
    for (auto& exercise : program->Exercises())
      if (exercise->name == QStringLiteral("Lat Pull"))
        exercise->active = 0;
    ASSERT_TRUE(programs.SaveProgram(programs.CurrentProgramName()));
    ASSERT_TRUE(programs.SetCurrentProgram(programs.CurrentProgramName()));
    {
      MutexLock lock(CardMutex);
      CardImage.Clear();
    }
    ASSERT_TRUE(member.WriteCardHeader());
    ASSERT_TRUE(program->WriteCardExercises());
    {
      MutexLock lock(CardMutex);
      written_ = Bytes(CardImage.programArea.begin(),
                       CardImage.programArea.begin() + CardProgramRecordSize * CardImage.programRecordCount);
    }
    ctrlHeld_ = true;
    InsertAndWaitFor({S::CardInReader, E::None});
    ctrlHeld_ = false;
    log_->clear();
    CardControl::Instance()->SetOperation(CardOperation::WriteCard);
    ASSERT_TRUE(WaitUntil([&] { return Reported({S::WriteOK, E::None}); })) << DescribeCardReports(*log_);
    RemoveAndWait();
  }

  // The machines append what the member did: Leg Press 50 + 40 kg (2 of 3 sets), Chest Press
  // 36 kg x 12 twice, one bike set.
  void Train() {
    ASSERT_TRUE(card_->AppendPerformedRecord(
        PerformedRecord(visittests::Performed(QStringLiteral("Leg Press"), 3, {{50, 10}, {40, 10}}))));
    ASSERT_TRUE(card_->AppendPerformedRecord(
        PerformedRecord(visittests::Performed(QStringLiteral("Chest Press"), 7, {{36, 12}, {36, 12}}))));
    ASSERT_TRUE(card_->AppendPerformedRecord(
        PerformedRecord(visittests::PerformedBike(QStringLiteral("Bike"), 12, {{20, 62, 1, 130, 118}}))));
  }

  // The card goes round the machines of its program (the virtual card plays them): every
  // planned set performed, loads and repetitions times `factor`.
  void TrainOnTheMachines(double factor) {
    const auto round = card_->PerformProgram({factor});
    ASSERT_EQ(round.appended, 3) << round.refusal;
  }

  std::vector<int> ProgramLoads(const char* name) {
    Member member(kPerson, true);
    TrSpecification programs(member);
    auto* exercise = dynamic_cast<Qel_Training_Exercise*>(
        FindExerciseByName(programs.CurrentProgram()->Exercises(), QString::fromLatin1(name)));
    std::vector<int> loads;
    for (int k = 0; exercise != nullptr && k < exercise->numberOfSets; ++k)
      loads.push_back(exercise->sets[static_cast<std::size_t>(k)].load);
    return loads;
  }

  TPersonVisitForm* ResultsWindow() const {
    for (QMdiSubWindow* child : window_->MDIArea()->subWindowList())
      if (auto* form = qobject_cast<TPersonVisitForm*>(child))
        return form;
    return nullptr;
  }

  TVisitsForm* ActiveVisits() const {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TVisitsForm*>(top))
        return form;
    return nullptr;
  }

  // Writes, logs in, trains and logs out with a card of this type; answers the final report.
  void Workout(std::uint8_t cardType, Pair cleaned, const std::function<void()>& train) {
    WriteProgram(cardType);
    if (HasFatalFailure())
      return;

    InsertAndWaitFor({S::HeaderReadOK, E::None});
    ASSERT_TRUE(WaitUntil([&] { return CardControl::Instance()->GetOperation() == CardOperation::Poll; }));
    EXPECT_EQ(rows(QStringLiteral("Visits")), 1);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Logout FROM Visits")).isNull()) << "logged in";
    RemoveAndWait();

    train();
    if (HasFatalFailure())
      return;
    InsertAndWaitFor(cleaned);
    EXPECT_EQ(*log_, (Log{{S::ReadingHeader, E::None},
                          {S::HeaderReadOK, E::None},
                          {S::ReadingExercises, E::None},
                          {S::ExercisesReadOK, E::None},
                          {S::CleaningUp, E::None},
                          cleaned}))
        << DescribeCardReports(*log_);
  }

  bool ctrlHeld_ = false;
  Bytes written_;
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  std::unique_ptr<virtualcard::VirtualCard> card_;
  std::unique_ptr<TMainForm> window_;
  platform::ScopedMessageRecorder boxes_;
};

TEST_P(WorkoutEndToEndTest, PrivateCardFromWritingToTheCleanedCard) {
  Workout(PrivateCard, {S::PrivateCardCleaned, E::None}, [this] { Train(); });
  if (HasFatalFailure())
    return;

  // The visit with its paired planned and performed exercises.
  EXPECT_EQ(rows(QStringLiteral("Visits")), 1);
  EXPECT_FALSE(scalar(QStringLiteral("SELECT Logout FROM Visits")).isNull());
  EXPECT_EQ(rows(QStringLiteral("ExercC")), 2);
  EXPECT_EQ(rows(QStringLiteral("ExercCSets")), 5);
  EXPECT_EQ(rows(QStringLiteral("ExercP")), 2);
  EXPECT_EQ(rows(QStringLiteral("ExercPSets")), 4);
  EXPECT_EQ(rows(QStringLiteral("ExercCM")), 1);
  EXPECT_EQ(rows(QStringLiteral("ExercPM")), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT Load FROM ExercPSets S JOIN ExercP P ON P.ExercPID = S.ExercPID "
                                  "WHERE P.ExercName = 'Leg Press' AND S.SetIndex = 0"))
                .toInt(),
            50);

  // The results window with its ratings, and the raised loads.
  TPersonVisitForm* results = ResultsWindow();
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(results->OpenedFromCard());
  EXPECT_EQ(results->GetRatingCount(Overperformed), 1);
  EXPECT_EQ(results->GetRatingCount(Underperformed), 1);
  EXPECT_EQ(results->ExercisesListView->topLevelItemCount(), 2);
  EXPECT_EQ(results->MonarkExercisesListView->topLevelItemCount(), 1);
  EXPECT_EQ(ProgramLoads("Chest Press"), (std::vector<int>{35, 35}));
  EXPECT_EQ(ProgramLoads("Leg Press"), (std::vector<int>{45, 40, 40}));

  // The private card keeps its program and loses what was performed.
  EXPECT_EQ(card_->PerformedRecordCount(), 0);
  EXPECT_EQ(card_->Read(40, written_.size()), written_);

  // The day's visits.
  TVisitsForm* visits = ActiveVisits();
  ASSERT_NE(visits, nullptr);
  ASSERT_EQ(visits->VisitsListView->topLevelItemCount(), 1);
  EXPECT_EQ(visits->VisitsListView->topLevelItem(0)->text(0),
            FormatCardID(scalar(QStringLiteral("SELECT CardID FROM Cards")).toInt()));
  EXPECT_FALSE(visits->VisitsListView->topLevelItem(0)->text(4).isEmpty());
  EXPECT_TRUE(boxes_.recorder.shown.empty())
      << boxes_.recorder.texts().join(QStringLiteral(" | ")).toStdString();
}

TEST_P(WorkoutEndToEndTest, PublicCardIsWipedAfterTheVisit) {
  Workout(PublicCard, {S::PublicCardCleaned, E::None}, [this] { TrainOnTheMachines(1.0); });
  if (HasFatalFailure())
    return;
  EXPECT_EQ(card_->Read(0, CardHeaderSize), Bytes(CardHeaderSize, 0));
  EXPECT_EQ(rows(QStringLiteral("ExercP")), 2);
  EXPECT_NE(ResultsWindow(), nullptr);
}

TEST_P(WorkoutEndToEndTest, FailedStoreLeavesTheRecordsOnTheCardForTheNextPresentation) {
  WriteProgram(PrivateCard);
  if (HasFatalFailure())
    return;
  InsertAndWaitFor({S::HeaderReadOK, E::None});
  RemoveAndWait();
  TrainOnTheMachines(1.2);
  Refuse(QStringLiteral("INSERT"), QStringLiteral("ExercPSets"));

  log_->clear();
  ASSERT_TRUE(card_->Insert());
  ASSERT_TRUE(WaitUntil([&] {
    return EverReported({S::ExercisesReadOK, E::None}) && !boxes_.recorder.shown.empty();
  })) << DescribeCardReports(*log_);
  ASSERT_TRUE(WaitUntil([&] { return CardControl::Instance()->GetOperation() == CardOperation::Poll; }));
  QTest::qWait(600);

  EXPECT_FALSE(EverReported({S::CleaningUp, E::None})) << DescribeCardReports(*log_);
  EXPECT_EQ(card_->PerformedRecordCount(), 3);
  EXPECT_EQ(boxes_.recorder.shown[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(rows(QStringLiteral("ExercC")) + rows(QStringLiteral("ExercP")) + rows(QStringLiteral("ExercCM")),
            0);
  EXPECT_EQ(ProgramLoads("Chest Press"), (std::vector<int>{30, 30}))
      << "nothing raised for an unstored visit";

  const QVariant visitID = scalar(QStringLiteral("SELECT VisitID FROM Visits"));
  const QVariant logout = scalar(QStringLiteral("SELECT Logout FROM Visits"));
  ASSERT_FALSE(logout.isNull()) << "the member was logged out";

  // Once the database takes them again, the next presentation stores them into the same visit
  // (no second login and logout) and cleans the card.
  RemoveAndWait();
  exec(QStringLiteral("DROP TRIGGER refuse_insert"));
  InsertAndWaitFor({S::PrivateCardCleaned, E::None});
  EXPECT_EQ(*log_, (Log{{S::ReadingHeader, E::None},
                        {S::HeaderReadOK, E::None},
                        {S::ReadingExercises, E::None},
                        {S::ExercisesReadOK, E::None},
                        {S::CleaningUp, E::None},
                        {S::PrivateCardCleaned, E::None}}))
      << DescribeCardReports(*log_);
  EXPECT_EQ(card_->PerformedRecordCount(), 0);
  EXPECT_EQ(card_->Read(40, written_.size()), written_);
  EXPECT_EQ(rows(QStringLiteral("Visits")), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT VisitID FROM Visits")), visitID);
  EXPECT_EQ(scalar(QStringLiteral("SELECT Logout FROM Visits")), logout) << "logged out once";
  const QVariantMap ofTheVisit{{QStringLiteral(":v"), visitID}};
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ExercC WHERE VisitID = :v"), ofTheVisit).toInt(), 2);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ExercP WHERE VisitID = :v"), ofTheVisit).toInt(), 2);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ExercCM WHERE VisitID = :v"), ofTheVisit).toInt(), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ExercPM WHERE VisitID = :v"), ofTheVisit).toInt(), 1);
  EXPECT_EQ(rows(QStringLiteral("ExercP")), 2);
  EXPECT_EQ(ProgramLoads("Chest Press"), (std::vector<int>{35, 35}));
  TVisitsForm* visits = ActiveVisits();
  ASSERT_NE(visits, nullptr);
  EXPECT_EQ(visits->VisitsListView->topLevelItemCount(), 1);
  EXPECT_EQ(boxes_.recorder.shown.size(), 1u) << "only the failed store was shown";
}

// The road a person tries by hand with the virtual card's "train" command: every planned set
// performed as planned, over or under the plan, read out, rated and the loads raised on over.
class MachineWorkoutEndToEndTest : public WorkoutEndToEndTest {
protected:
  void ExpectRated(double factor, PerformanceRating rating, const std::vector<int>& legPress,
                   const std::vector<int>& chestPress) {
    Workout(PrivateCard, {S::PrivateCardCleaned, E::None}, [&] { TrainOnTheMachines(factor); });
    if (HasFatalFailure())
      return;
    TPersonVisitForm* results = ResultsWindow();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->GetRatingCount(rating), 2);
    EXPECT_EQ(results->ExercisesListView->topLevelItemCount(), 2);
    EXPECT_EQ(results->MonarkExercisesListView->topLevelItemCount(), 1);
    EXPECT_EQ(rows(QStringLiteral("ExercPSets")), 5) << "every planned set performed";
    EXPECT_EQ(rows(QStringLiteral("ExercPM")), 1);
    EXPECT_EQ(ProgramLoads("Leg Press"), legPress);
    EXPECT_EQ(ProgramLoads("Chest Press"), chestPress);
    EXPECT_EQ(card_->PerformedRecordCount(), 0);
    EXPECT_EQ(card_->Read(40, written_.size()), written_);
    EXPECT_TRUE(boxes_.recorder.shown.empty())
        << boxes_.recorder.texts().join(QStringLiteral(" | ")).toStdString();
  }
};

TEST_P(MachineWorkoutEndToEndTest, AsPlanned) { ExpectRated(1.0, Fullperformed, {40, 40, 40}, {30, 30}); }

TEST_P(MachineWorkoutEndToEndTest, OverThePlanRaisesTheLoads) {
  ExpectRated(1.2, Overperformed, {45, 45, 45}, {35, 35});
}

TEST_P(MachineWorkoutEndToEndTest, UnderThePlan) { ExpectRated(0.8, Underperformed, {40, 40, 40}, {30, 30}); }

INSTANTIATE_TEST_SUITE_P(SQLite, MachineWorkoutEndToEndTest, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

INSTANTIATE_TEST_SUITE_P(SQLite, WorkoutEndToEndTest, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
