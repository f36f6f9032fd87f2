// The training editor's "Member Card" page and the program header on the offscreen platform:
// the page of a person without a card and of a stored card, the card type against the expiry,
// the valid hours with their spring-back and clock faces, what the page gives back to the member,
// and the update date against the interval.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "core/card/cardimage.h"
#include "core/config/dateformat.h"
#include "core/config/settings.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"
#include "core/training/trprogram_gym.h"
#include "platform/datetime.h"
#include "support/screenshots.h"
#include "ui/training/trainingcardpage.h"
#include "ui/training/trainingprogramheader.h"

namespace {

using trgym::kPerson;

// Both halves of the file run under a clock fixed at this moment. Expected dates are written as
// offsets from kToday, so the results don't depend on the day the tests run: kToday.addDays(30) is
// 13 June 2026. kToday is derived from kNow and must stay below it, because constants of one file
// are initialised from top to bottom.
const QDateTime kNow(QDate(2026, 5, 14), QTime(10, 30));
const QDate kToday = kNow.date();

// --- the clock faces ---

struct PieCase {
  const char* name;
  int start;
  int end;
  HoursPieFaces faces;
  // The sweep is stored beside the angles because two equal angles mean a full circle and not an
  // empty one, which the angles alone don't show.
  int amSweep; // 0 when the face is hidden
  int pmSweep;
};

// gtest calls this to print the parameter of a failed test. Without it the message would show the
// raw bytes of the struct.
void PrintTo(const PieCase& c, std::ostream* os) { *os << c.name; }

class HoursPieAngles : public ::testing::TestWithParam<PieCase> {};

TEST_P(HoursPieAngles, FollowTheClockFace) {
  const PieCase& c = GetParam();
  const HoursPieFaces faces = ValidHoursPieFaces(c.start, c.end);
  EXPECT_EQ(faces.am.visible, c.faces.am.visible);
  EXPECT_EQ(faces.pm.visible, c.faces.pm.visible);
  // A hidden face is written as {} in the table, so its angles carry no expectation. Only the
  // visible flag of such a face is compared.
  if (c.faces.am.visible) {
    EXPECT_EQ(faces.am.startAngle, c.faces.am.startAngle);
    EXPECT_EQ(faces.am.endAngle, c.faces.am.endAngle);
    EXPECT_EQ(PieSweepDegrees(faces.am.startAngle, faces.am.endAngle), c.amSweep);
  }
  if (c.faces.pm.visible) {
    EXPECT_EQ(faces.pm.startAngle, c.faces.pm.startAngle);
    EXPECT_EQ(faces.pm.endAngle, c.faces.pm.endAngle);
    EXPECT_EQ(PieSweepDegrees(faces.pm.startAngle, faces.pm.endAngle), c.pmSweep);
  }
}

// Angles count anticlockwise in degrees from three o'clock, so twelve o'clock is -270 and an hour
// h on the face lies at -270 - 30 * h. startAngle belongs to the later hour and endAngle to the
// earlier one. For 8 to 12 the pie starts at -270 and ends at -270 - 240 = -510, and the sweep is
// -240 brought into one turn: 120, or four hours of 30 degrees. For 9 to 17 the day is split at
// noon: three hours give 90 on the first face, five hours give 150 on the second.
INSTANTIATE_TEST_SUITE_P(
    Hours, HoursPieAngles,
    ::testing::Values(PieCase{"morning_8_to_12", 8, 12, {{true, -270, -510}, {}}, 120, 0},
                      PieCase{"whole_morning_0_to_12", 0, 12, {{true, -270, -270}, {}}, 360, 0},
                      PieCase{"early_1_to_3", 1, 3, {{true, 0, -300}, {}}, 60, 0},
                      PieCase{"day_9_to_17", 9, 17, {{true, -270, -540}, {true, -420, -270}}, 90, 150},
                      PieCase{"whole_day_0_to_24", 0, 24, {{true, -270, -270}, {true, -630, -270}}, 360, 360},
                      PieCase{"afternoon_12_to_20", 12, 20, {{}, {true, -510, -270}}, 0, 240},
                      PieCase{"evening_20_to_24", 20, 24, {{}, {true, -630, -510}}, 0, 120}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the page ---

class CardPageTest : public trgym::GymFixture {
protected:
  void SetUp() override {
    GymFixture::SetUp();
    // A skip in the base SetUp leaves only that function, so this one has to stop by itself.
    // Otherwise it would go on to add users for a test that is not going to run.
    if (IsSkipped())
      return;
    testsupport::PinLook();
    clock_ = std::make_unique<platform::ScopedFixedClock>(kNow);
    // The order matters: the combo box puts its "not selected" entry at index 0, so virtanen is
    // index 1 and korhonen is index 2 in the tests below.
    supervisors_ = {AddSupervisor(QStringLiteral("SUPERV01"), QStringLiteral("virtanen")),
                    AddSupervisor(QStringLiteral("SUPERV02"), QStringLiteral("korhonen"))};
  }
  void TearDown() override {
    // The clock is released before the base fixture is taken down, the reverse of the order in
    // SetUp.
    clock_.reset();
    GymFixture::TearDown();
  }

  // Adds the user to the UsersManager and also returns it, because FillCardPage gets its
  // supervisors as a list from the caller. The password is set before AddUser, so the user is
  // added complete.
  static User AddSupervisor(const QString& id, const QString& name) {
    User user;
    user.ID = id;
    user.UserName = name;
    user.AccessLevel = AccessLevel::Supervisor;
    UsersManager::SetPassword(user, QStringLiteral("pw"));
    EXPECT_TRUE(UsersManager::Instance().AddUser(user));
    return user;
  }

  // The member's card stored as given (a private card when `expiry` is valid).
  void StoreCard(const QDate& expiry, int start, int end, const QString& supervisorId) {
    // The card is saved through a Member that ends with this method. Tests make their own Member
    // afterwards, so they don't share this object's state.
    Member member(kPerson, true);
    MemberCard card = member.GetCard();
    // An invalid date stands for "no expiry" and gives a public card with the expiry 0. Type and
    // expiry are derived from the same argument, so a test can't store a pair that contradicts
    // itself.
    card.CardType = expiry.isValid() ? PrivateCard : PublicCard;
    card.CardExpiries = expiry.isValid() ? platform::toTDateTime(expiry) : 0;
    card.StartHour = static_cast<qint16>(start);
    card.EndHour = static_cast<qint16>(end);
    card.WelcomeName = QStringLiteral("Aino L");
    card.Comments = QStringLiteral("Knee: no deep squats");
    card.Supervisor.ID = supervisorId;
    member.SetCard(card);
    // A failing ASSERT in a helper ends only the helper. The calling test goes on, and its later
    // expectations may then fail as a consequence of this one.
    ASSERT_TRUE(member.SaveCard());
  }

  void Show(TrainingCardPage& page) {
    page.resize(520, 640);
    page.show();
    // Tests that click or type wait here until the window is really on screen, so the events that
    // follow meet a page that is laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }

  std::unique_ptr<platform::ScopedFixedClock> clock_;
  std::vector<User> supervisors_;
};

TEST_P(CardPageTest, PersonWithoutCardShowsTheDefaultsOfANewCard) {
  // These two settings are the hours proposed for a new card, so they have to be set before
  // FillCardPage reads them. The daily hours follow as 21 - 7 = 14.
  Card_StartHour = 7;
  Card_EndHour = 21;
  QELDB::PersonInfo person = trgym::Person();
  person.ID = QStringLiteral("LONGNAME");
  // Chosen to be longer than a welcome name may be. The first fifteen characters in upper case are
  // MARIA-ANTONIETT, so the cut falls inside the word, one letter before its end.
  person.FirstName = QStringLiteral("Maria-Antonietta Josefina");
  dm().InsertPerson(person);
  Member member(person.ID, true);

  TrainingCardPage page;
  page.FillCardPage(member, supervisors_, false);

  EXPECT_EQ(page.Caption(), QStringLiteral("Member Card (not assigned)"));
  EXPECT_EQ(page.CardIDEdit->text(), QStringLiteral("not assigned"));
  EXPECT_EQ(page.CardIssuedEdit->text(), QStringLiteral("not assigned"));
  EXPECT_EQ(page.StartingCSpinEdit->value(), 7);
  EXPECT_EQ(page.EndingCSpinEdit->value(), 21);
  EXPECT_EQ(page.HoursInGymEdit->text(), QStringLiteral("14"));
  EXPECT_EQ(page.WelcomeNameEdit->text(), QStringLiteral("MARIA-ANTONIETT"));
  EXPECT_TRUE(page.CardCommentsMemo->toPlainText().isEmpty());
  EXPECT_TRUE(page.PublicRadioButton->isChecked());
  // An unticked expiry still holds a proposed date, 365 days ahead. Ticking it therefore starts
  // from a date in the future and not from one that would show red.
  EXPECT_FALSE(page.CardExpiriesDateTimePicker->IsChecked());
  EXPECT_FALSE(page.ExpiriesLabel->isEnabled());
  EXPECT_EQ(page.CardExpiriesDateTimePicker->Date(), kToday.addDays(365));
  // The two supervisors and the "not selected" entry in front of them.
  ASSERT_EQ(page.SupervisorComboBox->count(), 3);
  EXPECT_EQ(page.SupervisorComboBox->itemText(0), QStringLiteral("---- Not Selected"));
  EXPECT_EQ(page.SupervisorComboBox->itemText(2), QStringLiteral("korhonen"));
  EXPECT_EQ(page.SupervisorComboBox->currentIndex(), 0);
}

TEST_P(CardPageTest, StoredPrivateCardShowsItsNumberIssueDateAndExpiry) {
  // Stored as "Aino L" and expected as "AINO L": the page shows the welcome name in upper case
  // even when the database holds it otherwise. The hours 6 to 22 give the 16 expected below.
  StoreCard(kToday.addDays(90), 6, 22, QStringLiteral("SUPERV02"));
  Member member(kPerson, false);

  TrainingCardPage page;
  page.FillCardPage(member, supervisors_, true);

  EXPECT_EQ(page.Caption(), QStringLiteral("Member Card"));
  EXPECT_EQ(page.CardIDEdit->text(), FormatCardID(member.GetCard().CardID));
  EXPECT_EQ(page.CardIDEdit->text().size(), 10);
  EXPECT_EQ(page.CardIssuedEdit->text(), DateToStr(kToday)) << "a new card is issued today";
  EXPECT_EQ(page.WelcomeNameEdit->text(), QStringLiteral("AINO L"));
  EXPECT_EQ(page.CardCommentsMemo->toPlainText(), QStringLiteral("Knee: no deep squats"));
  EXPECT_TRUE(page.PrivateRadioButton->isChecked());
  EXPECT_TRUE(page.CardExpiriesDateTimePicker->IsChecked());
  EXPECT_EQ(page.CardExpiriesDateTimePicker->Date(), kToday.addDays(90));
  EXPECT_FALSE(page.CardExpiriesDateTimePicker->IsRed());
  EXPECT_EQ(page.HoursInGymEdit->text(), QStringLiteral("16"));
  EXPECT_EQ(page.SupervisorComboBox->currentIndex(), 2);

  // After a fill the supervisor box is disabled until this right is given, so the picture would
  // otherwise show it greyed out.
  page.SetSupervisorEditable(true); // as an administrator sees it
  Show(page);
  testsupport::SaveScreenshot(page, QStringLiteral("training_card_page_private"));
}

TEST_P(CardPageTest, StoredPublicCardProposesAnExpiryAYearAhead) {
  // The stored expiry is 0 for this card, and the page must not show that as a date. The hours 8
  // to 20 lie on both sides of noon, so both clock faces are expected.
  StoreCard(QDate(), 8, 20, QString());
  Member member(kPerson, false);

  TrainingCardPage page;
  page.FillCardPage(member, supervisors_, true);

  EXPECT_TRUE(page.PublicRadioButton->isChecked());
  EXPECT_FALSE(page.CardExpiriesDateTimePicker->IsChecked());
  EXPECT_EQ(page.CardExpiriesDateTimePicker->Date(), kToday.addDays(365));
  EXPECT_EQ(page.SupervisorComboBox->currentIndex(), 0);
  EXPECT_FALSE(page.PMHoursPie->isHidden());
  EXPECT_FALSE(page.AMHoursPie->isHidden());

  page.SetSupervisorEditable(true); // as an administrator sees it
  Show(page);
  testsupport::SaveScreenshot(page, QStringLiteral("training_card_page_public"));
}

TEST_P(CardPageTest, SupervisorNotInTheListLeavesTheSelectionAsItWas) {
  StoreCard(QDate(), 8, 20, QStringLiteral("GONEUSER"));
  Member member(kPerson, false);
  TrainingCardPage page;
  page.FillCardPage(member, supervisors_, true);
  // Index 1 is set by hand so that "left as it was" can be told from "reset to the first entry". A
  // card with an empty supervisor ID does go to index 0; an ID that is not in the list must not.
  page.SupervisorComboBox->setCurrentIndex(1);
  page.FillCardPage(member, supervisors_, true);
  EXPECT_EQ(page.SupervisorComboBox->currentIndex(), 1);
}

TEST_P(CardPageTest, TickingTheExpirySelectsPrivateAndUntickingPublic) {
  Member member(kPerson, true);
  TrainingCardPage page;
  page.FillCardPage(member, supervisors_, false);
  Show(page);
  QCheckBox* tick = page.CardExpiriesDateTimePicker->CheckBox();

  // The click is aimed at the left edge, where the tick box is drawn. A check box reacts only on
  // its box and text, so the default click in the middle of a wide widget could miss both.
  QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(5, tick->height() / 2));
  EXPECT_TRUE(page.PrivateRadioButton->isChecked());
  EXPECT_FALSE(page.PublicRadioButton->isChecked());
  EXPECT_TRUE(page.ExpiriesLabel->isEnabled());

  QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(5, tick->height() / 2));
  EXPECT_TRUE(page.PublicRadioButton->isChecked());
  EXPECT_FALSE(page.ExpiriesLabel->isEnabled());

  // The link also works the other way: the radio buttons set and clear the tick. A change to one
  // side must keep both directions, without the two setting each other off again.
  QTest::mouseClick(page.PrivateRadioButton, Qt::LeftButton, {},
                    QPoint(5, page.PrivateRadioButton->height() / 2));
  EXPECT_TRUE(page.CardExpiriesDateTimePicker->IsChecked()) << "Private ticks the expiry";
  QTest::mouseClick(page.PublicRadioButton, Qt::LeftButton, {},
                    QPoint(5, page.PublicRadioButton->height() / 2));
  EXPECT_FALSE(page.CardExpiriesDateTimePicker->IsChecked());
}

TEST_P(CardPageTest, ExpiryNotAfterTodayShowsRed) {
  Member member(kPerson, true);
  TrainingCardPage page;
  page.FillCardPage(member, supervisors_, false);
  // Only a ticked expiry can show red, so the tick has to be set before the dates are tried.
  page.CardExpiriesDateTimePicker->SetChecked(true);
  struct Case {
    QDate date;
    bool red;
  };
  // The limit lies between today and tomorrow: with the fixed clock, 15 May is accepted while 14
  // May and 11 May are red. A card that expires today already counts as expired.
  for (const Case& c : {Case{kToday.addDays(1), false}, Case{kToday, true}, Case{kToday.addDays(-3), true}}) {
    page.CardExpiriesDateTimePicker->SetDate(c.date);
    EXPECT_EQ(page.CardExpiriesDateTimePicker->IsRed(), c.red) << c.date.toString(Qt::ISODate).toStdString();
  }
  // The picker still holds the date of three days ago from the last round, so the tick is the only
  // thing that changes the colour.
  page.CardExpiriesDateTimePicker->SetChecked(false);
  EXPECT_FALSE(page.CardExpiriesDateTimePicker->IsRed()) << "no expiry, nothing to warn of";
}

struct HoursCase {
  const char* name;
  int start, end;   // the accepted hours before
  bool changeStart; // which spin edit moves
  int to;           // where it is set
  // For a refused change these are the hours from before it, and for an accepted one the new
  // hours. The daily hours and the two faces must match this pair and not the value that was
  // tried.
  int shownStart, shownEnd;
  const char* daily;
  bool am, pm;
};

TEST_P(CardPageTest, ValidHoursSpringBackWhenStartIsNotBeforeEnd) {
  // The start must stay below the end. With 7 to 8, setting the start to 8 or 20 puts it back to
  // 7, and with 8 to 9 an end of 8 goes back to 9. The last two rows cross noon: 8 to 13 needs
  // both faces, while 12 to 18 needs only the second, since no hour before noon is left.
  const HoursCase cases[] = {
      {"later_start_accepted", 8, 12, true, 9, 9, 12, "3", true, false},
      {"end_onto_start_8_8", 8, 9, false, 8, 8, 9, "1", true, false},
      {"start_onto_end_8_8", 7, 8, true, 8, 7, 8, "1", true, false},
      {"start_after_end_20_8", 7, 8, true, 20, 7, 8, "1", true, false},
      {"end_past_noon_accepted", 8, 12, false, 13, 8, 13, "5", true, true},
      {"start_past_noon_accepted", 11, 18, true, 12, 12, 18, "6", false, true},
  };
  Member member(kPerson, true);
  TrainingCardPage page;
  for (const HoursCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One page serves all rows, so each row sets the proposed hours and fills the page again. The
    // fill must also replace the last accepted hours, or a refused change would spring back to
    // those of the row before.
    Card_StartHour = static_cast<qint16>(c.start);
    Card_EndHour = static_cast<qint16>(c.end);
    page.FillCardPage(member, supervisors_, false);
    (c.changeStart ? page.StartingCSpinEdit : page.EndingCSpinEdit)->setValue(c.to);
    EXPECT_EQ(page.StartingCSpinEdit->value(), c.shownStart);
    EXPECT_EQ(page.EndingCSpinEdit->value(), c.shownEnd);
    EXPECT_EQ(page.HoursInGymEdit->text(), QString::fromLatin1(c.daily));
    EXPECT_EQ(!page.AMHoursPie->isHidden(), c.am);
    EXPECT_EQ(!page.PMHoursPie->isHidden(), c.pm);
  }
}

TEST_P(CardPageTest, TypedKeysLeaveTheHoursAloneAndArrowsSpin) {
  Member member(kPerson, true);
  Card_StartHour = 8;
  Card_EndHour = 16;
  TrainingCardPage page;
  page.FillCardPage(member, supervisors_, false);
  Show(page);
  page.StartingCSpinEdit->setFocus();
  // The digit and the Backspace must both be ignored. If the keys edited the text, the 8 would not
  // survive the pair unchanged in every case. The arrow key still steps the value to 9, and the
  // daily hours follow as 16 - 9 = 7.
  QTest::keyClicks(page.StartingCSpinEdit, QStringLiteral("5"));
  QTest::keyClick(page.StartingCSpinEdit, Qt::Key_Backspace);
  EXPECT_EQ(page.StartingCSpinEdit->value(), 8);
  QTest::keyClick(page.StartingCSpinEdit, Qt::Key_Up);
  EXPECT_EQ(page.StartingCSpinEdit->value(), 9);
  EXPECT_EQ(page.HoursInGymEdit->text(), QStringLiteral("7"));
}

TEST_P(CardPageTest, WelcomeNameIsTypedInUpperCaseAndHeldToFifteen) {
  Member member(kPerson, true);
  TrainingCardPage page;
  page.FillCardPage(member, supervisors_, false);
  Show(page);
  // The fill has already put a proposed name into the field. Without the clear, the typed text
  // would be added to it and reach the limit earlier.
  page.WelcomeNameEdit->clear();
  // Eighteen characters are typed and fifteen are kept: WELCOME BACK AN. The letters must become
  // capitals while they are typed, not only when the page is read.
  QTest::keyClicks(page.WelcomeNameEdit, QStringLiteral("welcome back anna!"));
  EXPECT_EQ(page.WelcomeNameEdit->text(), QStringLiteral("WELCOME BACK AN"));
}

TEST_P(CardPageTest, ReadCardPageBuildsThePrivateCard) {
  Member member(kPerson, true);
  TrainingCardPage page;
  page.FillCardPage(member, supervisors_, false);
  page.CardExpiriesDateTimePicker->SetChecked(true);
  page.CardExpiriesDateTimePicker->SetDate(kToday.addDays(60));
  // The start is moved before the end, and each step has to leave the start below the end. A step
  // that doesn't would spring back, and the card would get the old hour.
  page.StartingCSpinEdit->setValue(6);
  page.EndingCSpinEdit->setValue(22);
  page.WelcomeNameEdit->setText(QStringLiteral("ANNA"));
  page.CardCommentsMemo->setPlainText(QStringLiteral("Shoulder"));
  page.SupervisorComboBox->setCurrentIndex(2);

  // Reading copies the fields into the member's card in memory and stores nothing, which is why
  // IsCardStored is still false at the end. Saving is a separate step for the caller.
  page.ReadCardPage(member);
  const MemberCard& card = member.GetCard();
  EXPECT_EQ(card.PersonID, kPerson);
  EXPECT_EQ(card.CardType, PrivateCard);
  EXPECT_EQ(card.CardExpiries, platform::toTDateTime(kToday.addDays(60)));
  EXPECT_EQ(card.StartHour, 6);
  EXPECT_EQ(card.EndHour, 22);
  EXPECT_EQ(card.WelcomeName, QStringLiteral("ANNA"));
  EXPECT_EQ(card.Comments, QStringLiteral("Shoulder"));
  EXPECT_EQ(card.Supervisor.ID, QStringLiteral("SUPERV02"));
  EXPECT_EQ(card.Supervisor.UserName, QStringLiteral("korhonen"));
  EXPECT_EQ(card.Supervisor.AccessLevel, AccessLevel::Supervisor);
  EXPECT_FALSE(member.IsCardStored());
}

TEST_P(CardPageTest, ReadCardPageBuildsThePublicCardAndKeepsNumberAndIssueDate) {
  StoreCard(kToday.addDays(30), 8, 20, QStringLiteral("SUPERV01"));
  Member member(kPerson, false);
  // A copy, not a reference: ReadCardPage changes the member's card, and a reference would compare
  // the new card with itself.
  const MemberCard before = member.GetCard();
  TrainingCardPage page;
  page.FillCardPage(member, supervisors_, true);
  page.PublicRadioButton->click();
  page.SupervisorComboBox->setCurrentIndex(0);

  page.ReadCardPage(member);
  const MemberCard& card = member.GetCard();
  EXPECT_EQ(card.CardType, PublicCard);
  // StoreCard writes 0 for a public card, while the page gives back the current day. CardType is
  // what tells a public card from a private one, not the expiry.
  EXPECT_EQ(card.CardExpiries, platform::toTDateTime(kToday)) << "an unticked expiry reads as today";
  EXPECT_TRUE(card.Supervisor.ID.isEmpty());
  EXPECT_EQ(card.CardID, before.CardID);
  EXPECT_EQ(card.CardIssued, before.CardIssued);
  EXPECT_TRUE(member.IsCardStored());
}

struct RightsCase {
  const char* name;
  bool pageEnabled;
  bool supervisorEditable;
  bool cardEditable; // type, hours, name, notes
  bool supervisorEnabled;
};

TEST_P(CardPageTest, RightsEnableTheCardAndTheSupervisorApart) {
  // The supervisor box needs both rights, the other controls only the page. The rows run on one
  // page in this order, so the last one also shows that giving the supervisor right does not open
  // a page that was disabled before.
  const RightsCase cases[] = {
      {"card_and_supervisor", true, true, true, true},
      {"card_only", true, false, true, false},
      {"view_mode", false, false, false, false},
      {"supervisor_on_a_disabled_page", false, true, false, false},
  };
  Member member(kPerson, true);
  TrainingCardPage page;
  page.FillCardPage(member, supervisors_, false);
  EXPECT_FALSE(page.SupervisorComboBox->isEnabled()) << "choosing the supervisor needs its right";
  for (const RightsCase& c : cases) {
    SCOPED_TRACE(c.name);
    page.SetCardPageEnabled(c.pageEnabled);
    page.SetSupervisorEditable(c.supervisorEditable);
    // The list type is written out because the controls are of different classes, and the compiler
    // could not deduce a common type from the braces.
    for (QWidget* control : std::initializer_list<QWidget*>{page.PrivateRadioButton, page.StartingCSpinEdit,
                                                            page.WelcomeNameEdit, page.CardCommentsMemo})
      EXPECT_EQ(control->isEnabled(), c.cardEditable) << control->objectName().toStdString();
    EXPECT_EQ(page.SupervisorComboBox->isEnabled(), c.supervisorEnabled);
  }
}

// The TEST_P bodies above run only through this line, once for each database engine.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(CardPageTest);

// --- the program header ---

class ProgramHeaderTest : public ::testing::Test {
protected:
  void SetUp() override { trgym::InstallGym(); }
  void TearDown() override { trgym::RemoveGym(); }

  // Both values use 0 for "off": updateTo 0 is a program without an update date and loadStep 0 one
  // without an automatic load step.
  static QelTrProgram Program(platform::TDateTime updateTo, int loadStep) {
    TrProgramData data;
    data.Name = QStringLiteral("Spring");
    data.UpdateTo = updateTo;
    data.QelLoadUpdate = loadStep;
    data.Comments = QStringLiteral("Slowly up");
    return QelTrProgram(kPerson, data, true, nullptr);
  }

  // A member and not a step of SetUp, so the clock is already fixed when the gym is installed and
  // still fixed when it is removed.
  platform::ScopedFixedClock clock_{kNow};
};

TEST_F(ProgramHeaderTest, ProgramWithUpdateDateAndLoadStep) {
  TrainingProgramHeader header;
  header.FillProgramHeader(Program(platform::toTDateTime(kToday.addDays(14)), 5));
  EXPECT_TRUE(header.UpdateTrainingProgramCheckBox->isChecked());
  EXPECT_FALSE(header.UpdatePanel->isHidden());
  EXPECT_EQ(header.UpdateDateTimePicker->date(), kToday.addDays(14));
  EXPECT_EQ(header.TimeUpdateEdit->text(), QStringLiteral("14"));
  EXPECT_EQ(header.TimeUnitComboBox->currentText(), QStringLiteral("day(s)"));
  EXPECT_FALSE(header.IsUpdateDateRed());
  EXPECT_TRUE(header.AutoUpdateQelCheckBox->isChecked());
  EXPECT_FALSE(header.AutoUpdateQelPanel->isHidden());
  EXPECT_EQ(header.AutoUpdateQelLoadComboBox->currentText(), QStringLiteral("5"));
  EXPECT_EQ(header.CommentsMemo->toPlainText(), QStringLiteral("Slowly up"));

  testsupport::PinLook();
  header.resize(520, 260);
  header.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&header));
  testsupport::SaveScreenshot(header, QStringLiteral("training_program_header"));
}

TEST_F(ProgramHeaderTest, ProgramWithoutUpdateProposesAMonthAhead) {
  TrainingProgramHeader header;
  header.FillProgramHeader(Program(0, 0));
  EXPECT_FALSE(header.UpdateTrainingProgramCheckBox->isChecked());
  EXPECT_TRUE(header.UpdatePanel->isHidden());
  // An UpdateTo of 0 is not shown as a date. The hidden panel is filled with a proposal 30 days
  // ahead, so ticking the box reveals a usable date at once.
  EXPECT_EQ(header.UpdateDateTimePicker->date(), kToday.addDays(30));
  EXPECT_EQ(header.TimeUpdateEdit->text(), QStringLiteral("30"));
  EXPECT_FALSE(header.AutoUpdateQelCheckBox->isChecked());
  EXPECT_TRUE(header.AutoUpdateQelPanel->isHidden());
  EXPECT_EQ(header.AutoUpdateQelLoadComboBox->currentIndex(), 0);

  header.UpdateTrainingProgramCheckBox->setChecked(true);
  EXPECT_FALSE(header.UpdatePanel->isHidden());
}

struct IntervalCase {
  const char* name;
  const char* typed;
  int unit; // 0 day(s), 1 week(s)
  int days; // from today; the date before the typing is today + 30, and each typed character counts
  bool red;
};

void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.name; }

// ProgramHeaderTest already brings gtest's Test base, so only the parameter interface is added.
// TestWithParam would bring that base in a second time.
class IntervalToDate : public ProgramHeaderTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalToDate, SetsTheUpdateDate) {
  const IntervalCase& c = GetParam();
  TrainingProgramHeader header;
  header.FillProgramHeader(Program(0, 0));
  header.TimeUnitComboBox->setCurrentIndex(c.unit);
  header.TimeUpdateEdit->clear();
  // The keys arrive one by one and each changes the date when the text so far is a number. For
  // "-2" the lone minus leaves the date alone and then -2 gives 12 May, in red. For "1.5" the 1
  // gives tomorrow and the rest changes nothing. For "abc" no number ever appears, so the proposed
  // 30 days stay.
  QTest::keyClicks(header.TimeUpdateEdit, QString::fromLatin1(c.typed));
  EXPECT_EQ(header.UpdateDateTimePicker->date(), kToday.addDays(c.days));
  EXPECT_EQ(header.IsUpdateDateRed(), c.red);
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, IntervalToDate,
    ::testing::Values(IntervalCase{"days", "12", 0, 12, false}, IntervalCase{"weeks", "3", 1, 21, false},
                      IntervalCase{"zero_is_red", "0", 0, 0, true},
                      IntervalCase{"negative_is_red", "-2", 0, -2, true},
                      IntervalCase{"letters_are_ignored", "abc", 0, 30, false},
                      IntervalCase{"trailing_letter_keeps_the_last_number", "2x", 1, 14, false},
                      IntervalCase{"fraction_keeps_the_whole_number_before_it", "1.5", 0, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramHeaderTest, ChangingTheUnitRecountsTheDate) {
  TrainingProgramHeader header;
  header.FillProgramHeader(Program(0, 0));
  // The number stays 2 while its unit changes, so two days become two weeks and the date moves to
  // 14 days ahead.
  header.TimeUpdateEdit->setText(QStringLiteral("2"));
  header.TimeUnitComboBox->setCurrentIndex(1);
  EXPECT_EQ(header.UpdateDateTimePicker->date(), kToday.addDays(14));
}

TEST_F(ProgramHeaderTest, DateGivesTheIntervalInDays) {
  TrainingProgramHeader header;
  header.FillProgramHeader(Program(0, 0));
  header.TimeUnitComboBox->setCurrentIndex(1);
  // The way back from date to interval is always in days, so the unit has to change together with
  // the number. A 10 left beside "week(s)" would mean 70 days.
  header.UpdateDateTimePicker->setDate(kToday.addDays(10));
  EXPECT_EQ(header.TimeUpdateEdit->text(), QStringLiteral("10"));
  EXPECT_EQ(header.TimeUnitComboBox->currentText(), QStringLiteral("day(s)"));
  EXPECT_FALSE(header.IsUpdateDateRed());
  header.UpdateDateTimePicker->setDate(kToday);
  EXPECT_EQ(header.TimeUpdateEdit->text(), QStringLiteral("0"));
  EXPECT_TRUE(header.IsUpdateDateRed());
}

TEST_F(ProgramHeaderTest, ReadProgramHeaderTakesTheTickedFieldsOnly) {
  TrainingProgramHeader header;
  QelTrProgram program = Program(platform::toTDateTime(kToday.addDays(14)), 5);
  header.FillProgramHeader(program);
  // The entries of this list start at 1, so index 9 is a load step of 10.
  header.AutoUpdateQelLoadComboBox->setCurrentIndex(9);
  header.UpdateDateTimePicker->setDate(kToday.addDays(7));
  header.CommentsMemo->setPlainText(QStringLiteral("Faster"));
  header.ReadProgramHeader(program);
  EXPECT_EQ(program.Data().UpdateTo, platform::toTDateTime(kToday.addDays(7)));
  EXPECT_EQ(program.Data().QelLoadUpdate, 10);
  EXPECT_EQ(program.Data().Comments, QStringLiteral("Faster"));

  // The hidden fields still hold a date and a step, but an unticked box makes both read as 0. The
  // comment has no tick box and is read in either case.
  header.UpdateTrainingProgramCheckBox->setChecked(false);
  header.AutoUpdateQelCheckBox->setChecked(false);
  header.ReadProgramHeader(program);
  EXPECT_EQ(program.Data().UpdateTo, 0);
  EXPECT_EQ(program.Data().QelLoadUpdate, 0);
}

// A stored program stays stored when its header is read: only a save stores the fields.
class ProgramHeaderStoredTest : public trgym::GymFixture {};

TEST_P(ProgramHeaderStoredTest, ReadProgramHeaderDoesNotMarkTheProgramModified) {
  Member member(kPerson, true);
  TrSpecification training(member);
  QelTrProgram* program = training.CurrentProgram();
  ASSERT_NE(program, nullptr);
  for (auto& exercise : program->Exercises())
    exercise->active = 0;
  ASSERT_TRUE(training.SaveProgram(program->Data().Name));
  ASSERT_EQ(program->State(), ProgramStored);

  TrainingProgramHeader header;
  header.FillProgramHeader(*program);
  header.UpdateTrainingProgramCheckBox->setChecked(true);
  header.AutoUpdateQelCheckBox->setChecked(true);
  header.CommentsMemo->setPlainText(QStringLiteral("New comment"));
  header.ReadProgramHeader(*program);
  // The header's values are in the program's data now, yet the state still says stored. A caller
  // can't tell from State() that the header was edited.
  EXPECT_EQ(program->State(), ProgramStored);
  EXPECT_EQ(program->Data().Comments, QStringLiteral("New comment"));
  // Ticking the box without choosing a step takes the first entry of the list, which is 1.
  EXPECT_EQ(program->Data().QelLoadUpdate, 1);
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(ProgramHeaderStoredTest);

} // namespace
