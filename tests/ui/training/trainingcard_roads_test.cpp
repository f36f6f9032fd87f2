// The roads that leave the training editor: which steps each action runs and where it stops,
// the validation before a program is saved, the locked card write, and the export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>

#include <future>
#include <map>
#include <string>
#include <vector>

#include "core/card/cardcontrol.h"
#include "core/card/cardimage.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"
#include "core/training/trprogram_gym.h"
#include "core/training/trprogramexport.h"
#include "platform/report_printer.h"
#include "support/doubles/recording_messageboxes.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"
#include "ui/main/mdiactions.h"
#include "ui/reports/modalrunner.h"
#include "ui/reports/qelreportpreview_frm.h"
#include "ui/training/trainingcardpage.h"
#include "ui/training/trainingprogramheader.h"
#include "ui/training/trainingroads.h"
#include "ui/training/trprogramvalidationerror_frm.h"

namespace {

using trgym::kPerson;
using Steps = std::vector<std::string>;

// --- the roads as a table ---

// Answers every step true except the one named to fail, and notes what ran.
class RecordingSteps : public TrainingRoadSteps {
public:
  explicit RecordingSteps(std::string failing) : failing_(std::move(failing)) {}
  // The argument becomes part of the noted name, so one list of names shows both which steps ran
  // and how they were called: "check(view)" against "check", "program?" for a save that asks
  // first.
  bool CheckCardWrite(bool viewMode) override { return Run(viewMode ? "check(view)" : "check"); }
  bool SaveMemberCard() override { return Run("card"); }
  bool ValidateProgram() override { return Run("validate"); }
  bool SaveProgram(bool ask) override { return Run(ask ? "program?" : "program"); }
  bool SetCurrentProgram() override { return Run("current"); }
  bool WriteToCard() override { return Run("write"); }
  bool PrintProgram(bool preview) override { return Run(preview ? "preview" : "print"); }
  bool ExportProgram() override { return Run("export"); }

  Steps ran;

private:
  bool Run(const std::string& step) {
    // The step is noted before it answers, so a failing step appears in the list as the last one
    // that ran on a road that stops there. An empty failing_ matches no step name.
    ran.push_back(step);
    return step != failing_;
  }
  std::string failing_;
};

struct RoadCase {
  const char* name;
  int action;
  const char* failing; // the step that answers false ("" for none)
  bool viewMode;
  // The exact list of steps, in order. A step that runs too often, too early or after a failure
  // makes the comparison fail.
  Steps ran;
  bool result;
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class TrainingRoads : public ::testing::TestWithParam<RoadCase> {};

TEST_P(TrainingRoads, StopAtTheFirstFailingStep) {
  const RoadCase& c = GetParam();
  RecordingSteps steps(c.failing);
  EXPECT_EQ(RunTrainingRoad(c.action, steps, c.viewMode), c.result);
  EXPECT_EQ(steps.ran, c.ran);
}

// Most roads stop at the first false answer. Saving to the database is different: when the card
// fails the program is still saved, but the result is false. View mode drops the storing steps, so
// print, preview and export run alone, writing to the card keeps its check, and the two save
// actions do nothing and answer false. An action the roads don't know also answers false without a
// step.
INSTANTIATE_TEST_SUITE_P(
    Actions, TrainingRoads,
    ::testing::Values(
        RoadCase{
            "write_all", MDIWriteToCard, "", false, {"check", "card", "program", "current", "write"}, true},
        RoadCase{"write_check_fails_before_anything_is_stored", MDIWriteToCard, "check", false, {"check"}, false},
        RoadCase{"write_card_fails", MDIWriteToCard, "card", false, {"check", "card"}, false},
        RoadCase{"write_program_fails", MDIWriteToCard, "program", false, {"check", "card", "program"}, false},
        RoadCase{"write_current_fails",
                 MDIWriteToCard,
                 "current",
                 false,
                 {"check", "card", "program", "current"},
                 false},
        RoadCase{"write_request_fails",
                 MDIWriteToCard,
                 "write",
                 false,
                 {"check", "card", "program", "current", "write"},
                 false},
        RoadCase{"save_db_all", MDISaveToDB, "", false, {"card", "program?"}, true},
        RoadCase{"save_db_card_fails_program_still_saved",
                 MDISaveToDB,
                 "card",
                 false,
                 {"card", "program?"},
                 false},
        RoadCase{"save_db_program_fails", MDISaveToDB, "program?", false, {"card", "program?"}, false},
        RoadCase{"save_program", MDISaveTrProgram, "", false, {"program?"}, true},
        RoadCase{"save_program_fails", MDISaveTrProgram, "program?", false, {"program?"}, false},
        RoadCase{"print", MDIPrint, "", false, {"card", "program", "print"}, true},
        RoadCase{"print_card_fails", MDIPrint, "card", false, {"card"}, false},
        RoadCase{"print_program_fails", MDIPrint, "program", false, {"card", "program"}, false},
        RoadCase{"preview", MDIPrintPreview, "", false, {"card", "program", "preview"}, true},
        RoadCase{"preview_program_fails", MDIPrintPreview, "program", false, {"card", "program"}, false},
        RoadCase{"export", MDIExport, "", false, {"card", "program", "export"}, true},
        RoadCase{"export_card_fails", MDIExport, "card", false, {"card"}, false},
        RoadCase{"export_fails", MDIExport, "export", false, {"card", "program", "export"}, false},
        RoadCase{"view_print_saves_nothing", MDIPrint, "", true, {"print"}, true},
        RoadCase{"view_preview_saves_nothing", MDIPrintPreview, "", true, {"preview"}, true},
        RoadCase{"view_export_saves_nothing", MDIExport, "", true, {"export"}, true},
        RoadCase{"view_write_stores_nothing", MDIWriteToCard, "", true, {"check(view)", "write"}, true},
        RoadCase{"view_write_check_fails", MDIWriteToCard, "check(view)", true, {"check(view)"}, false},
        RoadCase{"view_save_db_does_nothing", MDISaveToDB, "", true, {}, false},
        RoadCase{"view_save_program_does_nothing", MDISaveTrProgram, "", true, {}, false},
        RoadCase{"other_action", MDIDelete, "", false, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the roads on a real member ---

// Takes the requested operation and notes whether another thread could have taken the card
// image at that moment, and what the image held.
class RecordingCardControl : public CardOperationControl {
public:
  void SetOperation(CardOperation operation) override {
    requested.push_back(operation);
    // The lock is tried from a second thread because the thread that already holds it would not be
    // turned away. The async policy makes sure it really is another thread; a deferred call would
    // run on this one.
    auto otherThread = std::async(std::launch::async, [] {
      if (!CardMutex.try_lock())
        return false;
      CardMutex.unlock();
      return true;
    });
    // get() waits for the other thread, so a lock it managed to take is given back before the next
    // line asks for it.
    imageFreeForOthers = otherThread.get();
    // The write road calls this with the lock already held by this thread, so CardMutex has to
    // allow its owner to lock it again. The image is copied at this moment because later steps may
    // change it.
    MutexLock lock(CardMutex);
    image = CardImage;
  }

  std::vector<CardOperation> requested;
  bool imageFreeForOthers = true;
  Card image;
};

// The image as another member's write left it.
void FillImageWithAnotherMember() {
  // Leaves a recognisable image behind: another card number, another name, a filled program area
  // and three records. If a write replaces only part of the image, or a refused write touches it,
  // the difference shows.
  MutexLock lock(CardMutex);
  CardImage.Clear();
  CardHeaderSource other;
  other.cardType = PublicCard;
  other.cardID = 4242;
  other.welcomeName = QStringLiteral("SOMEONE ELSE");
  CardImage.FillHeader(other);
  CardImage.programArea.fill(0xEE);
  CardImage.programRecordCount = 3;
}

Card ImageNow() {
  // The copy is made under the lock and handed out, so the caller can compare it later without
  // holding anything.
  MutexLock lock(CardMutex);
  return CardImage;
}

// Works on copies, so encoding the headers leaves the images of the caller alone. The program area
// and the record count are compared beside the header, because a refused write must leave all
// three as they were.
bool SameImage(Card a, Card b) {
  return a.EncodeHeader() == b.EncodeHeader() && a.programArea == b.programArea &&
         a.programRecordCount == b.programRecordCount;
}

enum class Problems { None, WarningsOnly, Errors };

class RoadsOnMemberTest : public trgym::GymFixture {
protected:
  void SetUp() override {
    GymFixture::SetUp();
    if (IsSkipped())
      return;
    FillImageWithAnotherMember();
    // Built from the inside out: the specification refers to the member, and the roads hold
    // references to the member, the specification, the page, the header and the dialog. A test
    // that replaces one of these has to build the roads again.
    member_ = std::make_unique<Member>(kPerson, true);
    training_ = std::make_unique<TrSpecification>(*member_);
    page_ = std::make_unique<TrainingCardPage>();
    header_ = std::make_unique<TrainingProgramHeader>();
    page_->FillCardPage(*member_, {}, false);
    header_->FillProgramHeader(*Program());
    roads_ = std::make_unique<TrainingEditorRoads>(*member_, *training_, *page_, *header_, dialog_);
    // The recorder takes the place of the real card control, so a write ends as an entry in
    // control_ and no card device is needed.
    roads_->cardControl = [this]() -> CardOperationControl& { return control_; };
    // Modal dialogs are answered by this script and don't wait for a user. dialogAnswer_ is read
    // when a dialog opens, so a test can change the answer after SetUp.
    SetModalScript([this](QDialog& dialog) {
      dialogShown_ = dialog.windowTitle();
      return dialogAnswer_;
    });
  }

  void TearDown() override {
    // The script refers to this fixture, so it has to go before the fixture does.
    SetModalScript({});
    // The printer is shared by the whole program. Without this, a later test would print into the
    // PDF of this one.
    platform::sharedPrinter().setOutputFileName(QString());
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<TFQelReportPreviewForm*>(top) != nullptr)
        top->close();
    // No event loop runs between tests, so widgets waiting for a deferred deletion would stay
    // alive. They are deleted now, while the member and the program they may show still exist.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The roads go first because they hold references to the rest, and the member goes last
    // because the specification refers to it.
    roads_.reset();
    page_.reset();
    header_.reset();
    training_.reset();
    member_.reset();
    {
      MutexLock lock(CardMutex);
      CardImage.Clear();
    }
    GymFixture::TearDown();
  }

  // Asked for anew on each call: tests replace training_ and change the current program, so a kept
  // pointer could go stale.
  QelTrProgram* Program() const { return training_->CurrentProgram(); }

  // A second program, "Autumn", whose only active exercise is one set of Lat Pull.
  QelTrProgram* AddAutumnWithLatPull() {
    QelTrProgram* autumn = training_->AddProgram(QStringLiteral("Autumn"));
    if (autumn == nullptr)
      return nullptr;
    for (auto& exercise : autumn->Exercises())
      exercise->active = 0;
    // The list holds exercises of several kinds, and the sets belong to the particular kind, so
    // the cast is needed to reach them. A missing or different exercise gives nullptr, which the
    // callers check.
    auto* latPull = dynamic_cast<Qel_Training_Exercise*>(
        FindExerciseByName(autumn->Exercises(), QStringLiteral("Lat Pull")));
    if (latPull == nullptr)
      return nullptr;
    latPull->active = 1;
    latPull->numberOfSets = 1;
    latPull->timeBetweenSets = 30;
    latPull->sets[0] = {20, 15, 110};
    return autumn;
  }

  // Leg Press 2 sets and the bike 1 set; Chest Press and Lat Pull off the program.
  void ComposeProgram(Problems problems) {
    // Switches everything off first, so the program holds exactly the exercises chosen below,
    // whatever the gym gives a new member.
    for (auto& exercise : Program()->Exercises())
      exercise->active = 0;
    auto* legPress = dynamic_cast<Qel_Training_Exercise*>(
        FindExerciseByName(Program()->Exercises(), QStringLiteral("Leg Press")));
    ASSERT_NE(legPress, nullptr);
    legPress->active = 1;
    legPress->numberOfSets = 2;
    legPress->timeBetweenSets = 45;
    // The third value decides between a flawless program and one with a warning: 0 is questionable
    // but can be accepted in the dialog, 120 passes without a word.
    legPress->sets[0] = {40, 12, problems == Problems::WarningsOnly ? qint16(0) : qint16(120)};
    legPress->sets[1] = {45, 10, 125};
    auto* bike = dynamic_cast<Monark_Training_Exercise*>(
        FindExerciseByName(Program()->Exercises(), QStringLiteral("Bike")));
    ASSERT_NE(bike, nullptr);
    bike->active = 1;
    bike->numberOfSets = 1;
    bike->sets[0] = {20, 60, 10, 130};
    // An exercise that is on the program but has no sets is an error, and no answer in the dialog
    // lets it pass.
    if (problems == Problems::Errors)
      FindExerciseByName(Program()->Exercises(), QStringLiteral("Chest Press"))->active = 1; // 0 sets
    // Switching exercises on and off can change their order, so the list is sorted last. The card
    // records and the exported text follow this order.
    Program()->SortExercises();
  }

  bool ProgramStoredInDatabase() { return rows(QStringLiteral("TrProgs")) > 0; }

  QString BoxTexts() const { return boxes_.recorder.texts().join(QStringLiteral(" | ")); }

  // The objects the roads refer to are declared before roads_. Members are destroyed in reverse
  // order, so the roads go first even if TearDown did not reset them.
  platform::ScopedMessageRecorder boxes_;
  TTrProgramValidationErrorForm dialog_;
  RecordingCardControl control_;
  std::unique_ptr<Member> member_;
  std::unique_ptr<TrSpecification> training_;
  std::unique_ptr<TrainingCardPage> page_;
  std::unique_ptr<TrainingProgramHeader> header_;
  std::unique_ptr<TrainingEditorRoads> roads_;
  int dialogAnswer_ = QDialog::Accepted;
  QString dialogShown_;
};

// The same text follows an error and a cancelled warning, so the tests for both share it.
const QString kNotSaved = QStringLiteral("Training Program wasn't saved.\nReview and try again...");

struct ValidationCase {
  const char* name;
  Problems problems;
  int answer;
  bool dialog;
  bool saved;
};

// The rows of this type run in a loop inside one test and are not gtest parameters, so nothing may
// call this function. The attribute keeps the compiler from warning about it.
[[maybe_unused]] void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }

TEST_P(RoadsOnMemberTest, ValidationDecidesWhetherTheProgramIsSaved) {
  // The first row would answer Rejected, so it could not be saved if a dialog appeared. The last
  // row answers OK and is still not saved: a warning can be accepted, an error can't.
  const ValidationCase cases[] = {
      {"no_problem", Problems::None, QDialog::Rejected, false, true},
      {"warnings_ok", Problems::WarningsOnly, QDialog::Accepted, true, true},
      {"warnings_cancel", Problems::WarningsOnly, QDialog::Rejected, true, false},
      {"errors_ok", Problems::Errors, QDialog::Accepted, true, false},
  };
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows that refer to a program go before TrProgs itself, so no reference is left pointing
    // at a deleted program.
    for (const char* table : {"ExercSS", "ExercSM", "CurTrPrs", "TrProgs"})
      exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
    // The rows start from a new specification, so nothing remembers the program saved by the row
    // before. The old roads still refer to the old specification and are replaced in the next
    // line, before anyone uses them. The new ones lack the hooks set in SetUp, which SaveProgram
    // does not need.
    training_ = std::make_unique<TrSpecification>(*member_);
    roads_ = std::make_unique<TrainingEditorRoads>(*member_, *training_, *page_, *header_, dialog_);
    ComposeProgram(c.problems);
    boxes_.recorder.clear();
    dialogShown_.clear();
    dialogAnswer_ = c.answer;

    EXPECT_EQ(roads_->SaveProgram(false), c.saved);
    EXPECT_EQ(ProgramStoredInDatabase(), c.saved);
    EXPECT_EQ(!dialogShown_.isEmpty(), c.dialog);
    if (c.dialog) {
      EXPECT_EQ(dialogShown_, QStringLiteral("Training Program '%1' Validation").arg(Program()->Data().Name));
      EXPECT_EQ(dialog_.IsWarningMode(), c.problems == Problems::WarningsOnly);
    }
    if (c.saved) {
      EXPECT_TRUE(boxes_.recorder.shown.empty()) << BoxTexts().toStdString();
    } else {
      ASSERT_EQ(boxes_.recorder.shown.size(), 1u);
      EXPECT_EQ(boxes_.recorder.shown[0].text, kNotSaved);
      EXPECT_EQ(boxes_.recorder.shown[0].caption, QStringLiteral("Training Specification"));
      EXPECT_EQ(boxes_.recorder.shown[0].icon, platform::MsgIcon::Information);
    }
  }
}

TEST_P(RoadsOnMemberTest, SaveProgramAsksFirstAndReadsTheHeader) {
  ComposeProgram(Problems::None);
  header_->CommentsMemo->setPlainText(QStringLiteral("From the header"));
  // The answer has to be queued before the call that asks. A No ends the save with false and
  // without a further message, so the question is the only box.
  boxes_.recorder.queueAnswer(platform::MbNo);
  EXPECT_FALSE(roads_->SaveProgram(true));
  EXPECT_FALSE(ProgramStoredInDatabase());
  ASSERT_EQ(boxes_.recorder.shown.size(), 1u);
  EXPECT_EQ(boxes_.recorder.shown[0].text,
            QStringLiteral("Do you want to save this Training Program to Database?"));
  EXPECT_EQ(boxes_.recorder.shown[0].icon, platform::MsgIcon::Question);
  EXPECT_EQ(boxes_.recorder.shown[0].defaultButton, platform::MbYes);

  std::vector<std::string> order;
  // The two hooks stand on either side of the save: the exercise order is applied before the
  // program is stored, and programSaved is called once it is. The noted order would show it if
  // they changed places.
  roads_->applyExerciseOrder = [&](QelTrProgram&) { order.push_back("order"); };
  roads_->programSaved = [&](QelTrProgram&) { order.push_back("saved"); };
  boxes_.recorder.queueAnswer(platform::MbYes);
  EXPECT_TRUE(roads_->SaveProgram(true));
  EXPECT_EQ(order, (std::vector<std::string>{"order", "saved"}));
  // The comment was typed into the header only, so finding it in the database shows that
  // SaveProgram reads the header before it stores.
  EXPECT_EQ(scalar(QStringLiteral("SELECT Comments FROM TrProgs")).toString(),
            QStringLiteral("From the header"));
}

TEST_P(RoadsOnMemberTest, SaveToDatabaseAnsweredNoStoresTheCardOnly) {
  ComposeProgram(Problems::None);
  bool cardFlag = false;
  roads_->cardSaved = [&] { cardFlag = true; };
  boxes_.recorder.queueAnswer(platform::MbNo);

  // The card step comes first and does not ask, so it is already stored when the question about
  // the program is answered No. The road as a whole still answers false.
  EXPECT_FALSE(RunTrainingRoad(MDISaveToDB, *roads_));
  EXPECT_EQ(rows(QStringLiteral("Cards")), 1);
  EXPECT_TRUE(cardFlag);
  EXPECT_FALSE(ProgramStoredInDatabase());
  // Saving also fills the page again, which moves the caption from "not assigned" to the normal
  // one and shows the new card number.
  EXPECT_EQ(page_->Caption(), QStringLiteral("Member Card")) << "the page shows the stored card";
  EXPECT_EQ(page_->CardIDEdit->text(), FormatCardID(member_->GetCard().CardID));
}

TEST_P(RoadsOnMemberTest, WriteToCardFillsTheImageUnderTheLockAndRequestsTheWrite) {
  ComposeProgram(Problems::None);
  page_->WelcomeNameEdit->setText(QStringLiteral("AINO"));
  bool currentMoved = false;
  roads_->currentProgramChanged = [&] { currentMoved = true; };

  ASSERT_TRUE(RunTrainingRoad(MDIWriteToCard, *roads_)) << BoxTexts().toStdString();
  ASSERT_EQ(control_.requested, (std::vector<CardOperation>{CardOperation::WriteCard}));
  // Filling the image and requesting the write have to happen under one lock. If it were released
  // between the two, another thread could replace the image, and the card would get someone else's
  // data.
  EXPECT_FALSE(control_.imageFreeForOthers) << "the card lock is held when the write is requested";
  EXPECT_TRUE(currentMoved);
  EXPECT_TRUE(ProgramStoredInDatabase());

  // The header as this member's stored card and person give it.
  const MemberCard& card = member_->GetCard();
  // The expected header is built apart from the road, from the stored card and the person, and
  // then compared as encoded bytes. Data left over from the other member would make the two
  // differ.
  CardHeaderSource source;
  source.cardType = card.CardType;
  source.cardID = card.CardID;
  source.welcomeName = QStringLiteral("AINO");
  const QELDB::PersonInfo person = trgym::Person();
  source.birthDate = platform::toQDate(person.DateOfBirth);
  source.sex = person.Sex;
  source.heightCm = person.Height;
  source.weightGrams = person.Weight;
  Card expected;
  ASSERT_TRUE(expected.FillHeader(source));
  // The source names no record count, so the two active exercises, Leg Press and Bike, are entered
  // by hand before the headers are compared.
  expected.programRecordCount = 2;
  EXPECT_EQ(control_.image.EncodeHeader(), expected.EncodeHeader());
  EXPECT_EQ(control_.image.CardIDText(), FormatCardID(card.CardID));
  EXPECT_EQ(control_.image.WelcomeNameText(), QStringLiteral("AINO"));

  // The program records: the active exercises with sets in list order.
  ASSERT_EQ(control_.image.programRecordCount, 2);
  int i = 0;
  for (const auto& exercise : Program()->Exercises()) {
    // Exercises that are off or have no sets take no record. The index i moves on only for written
    // ones, so the records in the image must follow each other without gaps.
    if (!exercise->active || exercise->numberOfSets == 0)
      continue;
    // Zeroed first, so bytes that an exercise does not write compare as zero. The image held 0xEE
    // there before, so old bytes left in a record would be found.
    std::array<std::uint8_t, CardProgramRecordSize> record{};
    ASSERT_TRUE(exercise->WriteCardRecord(record));
    // as_const selects the reading form of ProgramRecord, which returns the constant view that the
    // variable is declared with.
    const ConstCardProgramRecord inImage = std::as_const(control_.image).ProgramRecord(i++);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), inImage.begin())) << exercise->name.toStdString();
  }
  EXPECT_TRUE(boxes_.recorder.shown.empty()) << BoxTexts().toStdString();
}

TEST_P(RoadsOnMemberTest, WriteToCardMakesTheShownProgramTheCurrentOne) {
  ComposeProgram(Problems::None);
  ASSERT_TRUE(training_->SaveProgram(Program()->Data().Name));
  ASSERT_TRUE(training_->SetCurrentProgram(Program()->Data().Name));
  QelTrProgram* autumn = AddAutumnWithLatPull();
  ASSERT_NE(autumn, nullptr);
  autumn->SortExercises();
  // The roads ask this hook which program is on screen. It names Autumn while the first program is
  // the stored current one, so the test can tell which of the two the road takes.
  roads_->shownProgram = [autumn] { return autumn; };

  ASSERT_TRUE(RunTrainingRoad(MDIWriteToCard, *roads_)) << BoxTexts().toStdString();
  EXPECT_EQ(training_->CurrentProgramName(), QStringLiteral("Autumn"));
  // The name is read from the database as well, because the specification in memory could have
  // changed without the stored choice following it.
  EXPECT_EQ(scalar(QStringLiteral("SELECT P.Name FROM CurTrPrs C JOIN TrProgs P ON P.ID = C.TrProgramID"))
                .toString(),
            QStringLiteral("Autumn"));
  // Autumn has one active exercise and the first program has two, so the count alone tells which
  // one was written.
  EXPECT_EQ(control_.image.programRecordCount, 1) << "the shown program goes onto the card";
}

TEST_P(RoadsOnMemberTest, UnreadablePersonRequestsNothing) {
  ComposeProgram(Problems::None);
  ASSERT_TRUE(roads_->SaveMemberCard());
  ASSERT_TRUE(roads_->SaveProgram(false));
  // Card and program are stored before the person is removed, so the unreadable person is the only
  // reason left for the refusal. The member in memory stays as it is.
  exec(QStringLiteral("DELETE FROM Persons WHERE ID = :id"), {{QStringLiteral(":id"), kPerson}});
  const Card before = ImageNow();

  EXPECT_EQ(WriteProgramToCard(*member_, *Program(), control_), CardWriteResult::HeaderNotFilled);
  EXPECT_TRUE(control_.requested.empty());
  EXPECT_TRUE(SameImage(ImageNow(), before)) << "another member's header stays unwritten, never sent";
}

TEST_P(RoadsOnMemberTest, CardNotStoredRequestsNothing) {
  ComposeProgram(Problems::None);
  const Card before = ImageNow();
  // Nothing has saved the card, so there is no stored card to fill the header from. The result is
  // the same as for an unreadable person, and the image must again be untouched.
  EXPECT_EQ(WriteProgramToCard(*member_, *Program(), control_), CardWriteResult::HeaderNotFilled);
  EXPECT_TRUE(control_.requested.empty());
  EXPECT_TRUE(SameImage(ImageNow(), before));
}

TEST_P(RoadsOnMemberTest, ProgramLargerThanACardIsRefusedWithAMessage) {
  ComposeProgram(Problems::None);
  // Adds as many exercises as a card holds to the two already active: 78 + 2 = 80, the number the
  // message has to name.
  for (int i = 0; i < MaxProgramRecords; ++i) {
    auto exercise = std::make_unique<Qel_Training_Exercise>();
    exercise->name = QStringLiteral("Extra %1").arg(i);
    exercise->machineID = 3;
    exercise->index = static_cast<qint16>(10 + i);
    exercise->active = 1;
    exercise->numberOfSets = 1;
    exercise->timeBetweenSets = 30;
    exercise->sets[0] = {10, 10, 100};
    Program()->Exercises().push_back(std::move(exercise));
  }
  // The card is stored first, so a missing card can't be the reason for the refusal. The boxes are
  // cleared afterwards, so only the message of the write is counted.
  ASSERT_TRUE(roads_->SaveMemberCard());
  const Card before = ImageNow();
  boxes_.recorder.clear();

  // Called directly and not through the whole road, so the program is neither validated nor saved
  // first. The image is expected unchanged, so the count has to be checked before the first record
  // is written.
  EXPECT_FALSE(roads_->WriteToCard());
  EXPECT_EQ(roads_->lastCardWrite, CardWriteResult::TooManyRecords);
  EXPECT_TRUE(control_.requested.empty());
  EXPECT_TRUE(SameImage(ImageNow(), before));
  ASSERT_EQ(boxes_.recorder.shown.size(), 1u) << BoxTexts().toStdString();
  EXPECT_EQ(boxes_.recorder.shown[0].icon, platform::MsgIcon::Error);
  EXPECT_TRUE(boxes_.recorder.shown[0].text.contains(QStringLiteral("80 exercises with sets")))
      << BoxTexts().toStdString();
  EXPECT_TRUE(boxes_.recorder.shown[0].text.contains(QStringLiteral("at most 78")));
}

// An exercise of a kind that writes no card record.
class UnwritableExercise : public Qel_Training_Exercise {
public:
  // Everything else is that of an ordinary exercise, so it passes validation and fails only where
  // its record is built.
  bool WriteCardRecord(std::span<std::uint8_t>) const override { return false; }
};

// Every way the write road can refuse: the member's current program, the card image and the card
// request stay as they were. The program shown is "Autumn"; the current one is the stored first.
TEST_P(RoadsOnMemberTest, EveryRefusalOfACardWriteLeavesTheCurrentProgramAsItWas) {
  struct RefusalCase {
    const char* name;
    // Spoils the shown program, or the stored person, after everything else has been set up
    // correctly. Each row therefore has one reason for its refusal.
    std::function<void(QelTrProgram& shown)> prepare;
    bool viewMode;
    int dialogAnswer;
    QString message; // a part of the one message shown
  };
  // With writable false the exercises are of the kind that refuses its card record; the rest of
  // their values is the same. The program takes over the ownership of each one.
  const auto addExercises = [](QelTrProgram& program, int count, bool writable) {
    for (int i = 0; i < count; ++i) {
      std::unique_ptr<Qel_Training_Exercise> exercise;
      if (writable)
        exercise = std::make_unique<Qel_Training_Exercise>();
      else
        exercise = std::make_unique<UnwritableExercise>();
      exercise->name = QStringLiteral("Extra %1").arg(i);
      exercise->machineID = 3;
      exercise->index = static_cast<qint16>(10 + i);
      exercise->active = 1;
      exercise->numberOfSets = 1;
      exercise->timeBetweenSets = 30;
      exercise->sets[0] = {10, 10, 100};
      program.Exercises().push_back(std::move(exercise));
    }
  };
  // The rows cover different stages of the road: what the card can hold, what can be encoded, the
  // person, validation and view mode. Autumn has Lat Pull active, so 78 more make 79 and go one
  // over the limit. The warning row needs the Rejected answer, since an accepted warning would let
  // the write go on.
  const RefusalCase cases[] = {
      {"more exercises than a card holds", [&](QelTrProgram& p) { addExercises(p, MaxProgramRecords, true); },
       false, QDialog::Accepted, QStringLiteral("at most 78")},
      {"an exercise that cannot be put onto a card", [&](QelTrProgram& p) { addExercises(p, 1, false); }, false,
       QDialog::Accepted, QStringLiteral("could not be put onto the member card")},
      {"the person cannot be read",
       [&](QelTrProgram&) {
         exec(QStringLiteral("DELETE FROM Persons WHERE ID = :id"), {{QStringLiteral(":id"), kPerson}});
       },
       false, QDialog::Accepted, QStringLiteral("personal data could not be read")},
      {"validation errors",
       [&](QelTrProgram& p) {
         FindExerciseByName(p.Exercises(), QStringLiteral("Chest Press"))->active = 1; // 0 sets
       },
       false, QDialog::Accepted, kNotSaved},
      {"warnings, the dialog cancelled",
       [&](QelTrProgram& p) {
         dynamic_cast<Qel_Training_Exercise&>(*FindExerciseByName(p.Exercises(), QStringLiteral("Lat Pull")))
             .sets[0]
             .targetHeartRate = 0;
       },
       false, QDialog::Rejected, kNotSaved},
      {"view mode: the shown program is not the current one", [](QelTrProgram&) {}, true, QDialog::Accepted,
       QStringLiteral("only the member's current training program")},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One row deletes the person, so the tables are emptied and the person is stored again for
    // each row. The stored choice of a current program goes before the programs, and the persons
    // go last.
    for (const char* table : {"ExercSS", "ExercSM", "CurTrPrs", "TrProgs", "Cards", "Persons"})
      exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
    dm().InsertPerson(trgym::Person());
    // Member, specification and roads are replaced in this order because each refers to the one
    // before. The old roads refer to deleted objects for a moment and must not be used until they
    // are replaced.
    member_ = std::make_unique<Member>(kPerson, true);
    training_ = std::make_unique<TrSpecification>(*member_);
    roads_ = std::make_unique<TrainingEditorRoads>(*member_, *training_, *page_, *header_, dialog_);
    // New roads come without hooks, so the recording control has to be set again. Otherwise a
    // write that is not refused would not show up in control_.
    roads_->cardControl = [this]() -> CardOperationControl& { return control_; };
    ComposeProgram(Problems::None);
    const QString current = Program()->Data().Name;
    // The first program is stored and made current, so there is a stored choice that a refused
    // write could wrongly move.
    ASSERT_TRUE(training_->SaveProgram(current));
    ASSERT_TRUE(training_->SetCurrentProgram(current));
    ASSERT_TRUE(roads_->SaveMemberCard());
    QelTrProgram* autumn = AddAutumnWithLatPull();
    ASSERT_NE(autumn, nullptr);
    c.prepare(*autumn);
    // Sorted after prepare, which may have switched exercises on or added some.
    autumn->SortExercises();
    roads_->shownProgram = [autumn] { return autumn; };
    bool currentMoved = false;
    roads_->currentProgramChanged = [&] { currentMoved = true; };
    dialogAnswer_ = c.dialogAnswer;
    const Card imageBefore = ImageNow();
    // Cleared last, so that the one message counted below comes from the refused write.
    boxes_.recorder.clear();

    EXPECT_FALSE(RunTrainingRoad(MDIWriteToCard, *roads_, c.viewMode));

    EXPECT_EQ(training_->CurrentProgramName(), current);
    EXPECT_FALSE(currentMoved);
    EXPECT_EQ(scalar(QStringLiteral("SELECT P.Name FROM CurTrPrs C JOIN TrProgs P ON P.ID = C.TrProgramID"))
                  .toString(),
              current);
    // The check has to come before the save. A road that stored the program first and noticed the
    // problem while writing would leave Autumn in the database.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TrProgs WHERE Name = 'Autumn'")).toInt(), 0)
        << "the refused program is not stored either";
    EXPECT_TRUE(control_.requested.empty());
    EXPECT_TRUE(SameImage(ImageNow(), imageBefore));
    ASSERT_EQ(boxes_.recorder.shown.size(), 1u) << BoxTexts().toStdString();
    EXPECT_TRUE(boxes_.recorder.shown[0].text.contains(c.message)) << BoxTexts().toStdString();
  }
}

// The database refuses a program it does not hold as the current one; the member's `TrSpecification`
// keeps the one it had.
TEST_P(RoadsOnMemberTest, ACurrentProgramTheDatabaseRefusesIsNotTakenUp) {
  ComposeProgram(Problems::None);
  const QString current = Program()->Data().Name;
  ASSERT_TRUE(training_->SaveProgram(current));
  ASSERT_TRUE(training_->SetCurrentProgram(current));
  // The program exists in memory, so the refusal below can't come from an unknown name but only
  // from the missing stored row.
  ASSERT_NE(training_->AddProgram(QStringLiteral("Unsaved")), nullptr);
  EXPECT_FALSE(training_->SetCurrentProgram(QStringLiteral("Unsaved")));
  EXPECT_EQ(training_->CurrentProgramName(), current);
}

// From view mode the stored current program goes onto the card as it is, and nothing is stored.
TEST_P(RoadsOnMemberTest, AWriteFromViewModePutsTheStoredCurrentProgramOnTheCard) {
  ComposeProgram(Problems::None);
  const QString current = Program()->Data().Name;
  ASSERT_TRUE(training_->SaveProgram(current));
  ASSERT_TRUE(training_->SetCurrentProgram(current));
  page_->WelcomeNameEdit->setText(QStringLiteral("STORED"));
  ASSERT_TRUE(roads_->SaveMemberCard());
  // Changed after the save and never stored. The name found in the image then tells whether the
  // road took it from the database or from the page.
  page_->WelcomeNameEdit->setText(QStringLiteral("NOT STORED"));
  const QVariant cardsBefore = scalar(QStringLiteral("SELECT WelcomeName FROM Cards"));
  boxes_.recorder.clear();

  ASSERT_TRUE(RunTrainingRoad(MDIWriteToCard, *roads_, true)) << BoxTexts().toStdString();
  ASSERT_EQ(control_.requested, (std::vector<CardOperation>{CardOperation::WriteCard}));
  EXPECT_EQ(control_.image.WelcomeNameText(), QStringLiteral("STORED"));
  EXPECT_EQ(control_.image.programRecordCount, 2);
  EXPECT_EQ(scalar(QStringLiteral("SELECT WelcomeName FROM Cards")), cardsBefore);
  EXPECT_TRUE(boxes_.recorder.shown.empty()) << BoxTexts().toStdString();

  // A program changed on screen is not what is stored: it is not written.
  control_.requested.clear();
  // Flipping one exercise is enough to make the program differ from the stored one. The field is
  // changed directly, so the program has to be told with MarkModified.
  Program()->Exercises().front()->active = Program()->Exercises().front()->active ? 0 : 1;
  ASSERT_TRUE(Program()->MarkModified());
  EXPECT_FALSE(RunTrainingRoad(MDIWriteToCard, *roads_, true));
  EXPECT_TRUE(control_.requested.empty());
  EXPECT_TRUE(BoxTexts().contains(QStringLiteral("only the member's current training program")))
      << BoxTexts().toStdString();
}

TEST_P(RoadsOnMemberTest, InvalidProgramIsNeitherWrittenNorPrinted) {
  ComposeProgram(Problems::Errors);
  EXPECT_FALSE(RunTrainingRoad(MDIWriteToCard, *roads_));
  EXPECT_TRUE(control_.requested.empty());
  // The whole list is compared, so the refusal must be reported once and not again by each step.
  // The dialog is answered OK by default, which does not let an error pass.
  EXPECT_EQ(boxes_.recorder.texts(), QStringList{kNotSaved});
}

TEST_P(RoadsOnMemberTest, ExportWritesTheProgramAsTabSeparatedText) {
  ComposeProgram(Problems::None);
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("program.txt"));
  // Takes the place of the file dialog, so no modal window opens during the export.
  roads_->chooseExportFile = [&](QWidget*) { return path; };

  ASSERT_TRUE(RunTrainingRoad(MDIExport, *roads_)) << BoxTexts().toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_EQ(text, TabSeparatedProgramText(Program()->Exercises()));
  // A line holds the exercise, the number of the set and the values of that set, with a tab
  // between them: set 1 of Leg Press is 40, 12 and 120.
  EXPECT_TRUE(text.startsWith(QStringLiteral("Leg Press\t1\t40\t12\t120\n"))) << text.toStdString();
  EXPECT_TRUE(ProgramStoredInDatabase()) << "outside view mode the program is saved first";
}

TEST_P(RoadsOnMemberTest, ExportInViewModeSavesNothing) {
  ComposeProgram(Problems::None);
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("shown.txt"));
  roads_->chooseExportFile = [&](QWidget*) { return path; };

  ASSERT_TRUE(RunTrainingRoad(MDIExport, *roads_, true));
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_FALSE(ProgramStoredInDatabase());
  EXPECT_EQ(rows(QStringLiteral("Cards")), 0);
}

TEST_P(RoadsOnMemberTest, FailedExportIsReported) {
  ComposeProgram(Problems::None);
  QTemporaryDir folder;
  // The folders in the path don't exist, so the file can't be created. The message must name the
  // path, because that is what the user can correct.
  const QString path = folder.filePath(QStringLiteral("missing/folder/program.txt"));
  roads_->chooseExportFile = [&](QWidget*) { return path; };

  EXPECT_FALSE(RunTrainingRoad(MDIExport, *roads_, true));
  ASSERT_EQ(boxes_.recorder.shown.size(), 1u);
  EXPECT_EQ(boxes_.recorder.shown[0].icon, platform::MsgIcon::Error);
  EXPECT_TRUE(boxes_.recorder.shown[0].text.contains(path)) << BoxTexts().toStdString();
  EXPECT_FALSE(QFile::exists(path));
}

TEST_P(RoadsOnMemberTest, ExportGivenUpWritesNothing) {
  ComposeProgram(Problems::None);
  // An empty path means that the user gave up the choice. The road answers false as for a failed
  // export, but without a message, since nothing went wrong.
  roads_->chooseExportFile = [](QWidget*) { return QString(); };
  EXPECT_FALSE(RunTrainingRoad(MDIExport, *roads_, true));
  EXPECT_TRUE(boxes_.recorder.shown.empty());
}

TEST(ExportFileChoice, AsksWithTheSaveDialogForATextFile) {
  QTemporaryDir folder;
  QString title;
  QStringList filters;
  QString suffix;
  SetModalScript([&](QDialog& dialog) {
    // The cast to a reference throws if some other dialog opens, so the test fails there and does
    // not go on with a wrong object.
    auto& files = dynamic_cast<QFileDialog&>(dialog);
    title = files.windowTitle();
    filters = files.nameFilters();
    suffix = files.defaultSuffix();
    EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
    // The name is given without an ending. The default suffix of the dialog has to add it, which
    // gives plan.txt.
    files.selectFile(folder.filePath(QStringLiteral("plan")));
    return int(QDialog::Accepted);
  });
  const QString chosen = ChooseExportFile(nullptr);
  // The script refers to local variables of this test, so it is taken away as soon as the dialog
  // has been answered.
  SetModalScript({});
  EXPECT_EQ(title, QStringLiteral("Save Export Data As"));
  EXPECT_EQ(filters, QStringList{QStringLiteral("Tab separated text files (*.txt)")});
  EXPECT_EQ(suffix, QStringLiteral("txt"));
  EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("plan.txt"));

  SetModalScript([](QDialog&) { return int(QDialog::Rejected); });
  EXPECT_TRUE(ChooseExportFile(nullptr).isEmpty());
  SetModalScript({});
}

// Sends the shared printer's output to a PDF of the test's scratch folder; returns its path.
QString PrintToPdf(const QString& name) {
  const QString path = QDir(testsupport::folders().scratch).filePath(name);
  // A file from an earlier run would let a print that wrote nothing pass, and would make the test
  // that expects no file fail.
  QFile::remove(path);
  QPrinter& printer = platform::sharedPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  return path;
}

TEST_P(RoadsOnMemberTest, PrintSavesThenPrintsTheTrainingInformation) {
  ComposeProgram(Problems::None);
  const QString path = PrintToPdf(QStringLiteral("training_card_print.pdf"));

  ASSERT_TRUE(RunTrainingRoad(MDIPrint, *roads_)) << BoxTexts().toStdString();
  const QString text = testsupport::pdfText(path);
  EXPECT_TRUE(text.contains(QStringLiteral("Training Program"))) << text.toStdString();
  EXPECT_TRUE(text.contains(Program()->Data().Name)) << text.toStdString();
  // Outside view mode printing first stores the card and the program, so both are expected in the
  // database beside the PDF.
  EXPECT_TRUE(ProgramStoredInDatabase());
  EXPECT_EQ(rows(QStringLiteral("Cards")), 1);
}

TEST_P(RoadsOnMemberTest, InvalidProgramPrintsNothing) {
  ComposeProgram(Problems::Errors);
  const QString path = PrintToPdf(QStringLiteral("training_card_invalid.pdf"));
  EXPECT_FALSE(RunTrainingRoad(MDIPrint, *roads_));
  // The road stops at the save, before the printer is started. PrintToPdf removed any older file,
  // so an existing one could only come from this run.
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(boxes_.recorder.texts(), QStringList{kNotSaved});
}

TEST_P(RoadsOnMemberTest, PreviewInViewModeShowsTheUnsavedProgram) {
  ComposeProgram(Problems::Errors); // what is shown, problems and all: nothing is validated or saved
  ASSERT_TRUE(RunTrainingRoad(MDIPrintPreview, *roads_, true));
  TFQelReportPreviewForm* preview = nullptr;
  // The road does not hand out the preview window, so it is looked for among the top-level windows
  // of the application. TearDown closes it in the same way.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* candidate = qobject_cast<TFQelReportPreviewForm*>(top))
      preview = candidate;
  ASSERT_NE(preview, nullptr);
  EXPECT_GE(preview->PageCount(), 1);
  EXPECT_FALSE(ProgramStoredInDatabase());
  EXPECT_EQ(rows(QStringLiteral("Cards")), 0);
  // The program has an error that a save would report. That no box and no stored row appears shows
  // that view mode passes over both validation and saving.
  EXPECT_TRUE(boxes_.recorder.shown.empty()) << BoxTexts().toStdString();
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(RoadsOnMemberTest);

} // namespace
