// The visit windows on the offscreen platform: the results window of a card read with its load
// raise and closing timer, the active visits, the comments dialog, the card animation box and the
// machine picture pop-up; on real SQLite and PostgreSQL databases.
#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "core/card/performancerating.h"
#include "core/config/dateformat.h"
#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"
#include "core/training/trprogram_gym.h"
#include "core/training/visits.h"
#include "platform/report_printer.h"
#include "support/chart_label_checks.h"
#include "support/cut_texts.h"
#include "support/doubles/recording_messageboxes.h"
#include "support/page_overlaps.h"
#include "support/pdf_tools.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/visit_samples.h"
#include "ui/main/machpict_frm.h"
#include "ui/main/mdiactions.h"
#include "ui/reports/modalrunner.h"
#include "ui/training/animate.h"
#include "ui/training/cardanim_frm.h"
#include "ui/training/personvisit_frm.h"
#include "ui/training/personvisit_qrt.h"
#include "ui/training/visitcomments_frm.h"
#include "ui/training/visits_frm.h"

namespace {

using namespace visittests;
using trgym::kPerson;

// Inside the validity of the card made in SetUp, 1 January 2026 to 1 January 2027.
const QDate kDay(2026, 5, 4);

class VisitWindowTest : public trgym::GymFixture {
protected:
  // Prepares a stored card, a tree that knows the person's name and an area for the windows. The
  // two global settings are assigned here each time, because tests change them.
  void SetUp() override {
    GymFixture::SetUp();
    if (IsSkipped())
      return;
    testsupport::PinLook();
    // The date texts depend on this global separator, so it is fixed.
    SetDateSeparator(QLatin1Char('/'));
    MemberCard card;
    // Valid hours from 7 to 21; the time out of hours in the tests is measured against these two
    // limits.
    card.StartHour = 7;
    card.EndHour = 21;
    card.CardIssued = platform::EncodeDate(2026, 1, 1);
    card.CardExpiries = platform::EncodeDate(2027, 1, 1);
    card.WelcomeName = QStringLiteral("Aino");
    ASSERT_TRUE(dm().SaveCard(kPerson, card, true));
    // Read only after saving, because no ID was given to the card before that.
    cardID_ = card.CardID;
    tree_.texts[kPerson] = QStringLiteral("Lahtinen Aino");
    scopedTree_.emplace(tree_);
    TrainingSession_PromptForComments = false;
    // Seconds: the window's timer gets 20 * 1000 = 20000 ms.
    PersonVisitForm_CloseInactiveAfter = 20;
    area_ = std::make_unique<QMdiArea>();
    area_->resize(900, 720);
    area_->show();
  }
  void TearDown() override {
    // The windows go first, while the tree and the database they may still use exist. Deferred
    // deletions are then flushed explicitly, since they would otherwise wait for an event loop
    // that a test does not run.
    area_.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetModalScript({});
    scopedTree_.reset();
    GymFixture::TearDown();
  }

  // A visit logged in at 09:00 and out at 10:15 (or at the times given) by a card that brings these
  // records.
  std::unique_ptr<PersonVisit> CardRead(const std::vector<const Training_Exercise*>& program,
                                        const std::vector<const Training_Exercise*>& performed,
                                        QTime login = QTime(9, 0), QTime logout = QTime(10, 15)) {
    {
      // The first read brings no performed exercises and opens the visit at the login time. This
      // clock ends with its block, before the second one is set.
      platform::ScopedFixedClock clock(QDateTime(kDay, login));
      PresentCard(cardID_, program, {});
      EXPECT_TRUE(visits_.LoginCard());
    }
    // The second read of the same card closes the open visit at the logout time and brings the
    // performed exercises with it.
    platform::ScopedFixedClock clock(QDateTime(kDay, logout));
    PresentCard(cardID_, program, performed);
    EXPECT_TRUE(visits_.LoginCard());
    auto visit = std::make_unique<PersonVisit>();
    visit->LoadFromCard();
    // Reports a failed store with its reason here, before a window is built on the visit.
    EXPECT_TRUE(visit->IsStored()) << visit->StoreError().toStdString();
    return visit;
  }

  // The form takes over the visit, and the area takes over the form. The returned pointer is
  // therefore borrowed and becomes invalid once the window is closed and its deletion has run.
  TPersonVisitForm* Open(std::unique_ptr<PersonVisit> visit, bool fromCard = true) {
    // The longer constructor call ends in false for a visit that does not come from a card; such a
    // window must not raise loads.
    auto* form = fromCard ? new TPersonVisitForm(nullptr, std::move(visit))
                          : new TPersonVisitForm(nullptr, std::move(visit), 300, 0, false);
    area_->addSubWindow(form);
    form->show();
    area_->setActiveSubWindow(form);
    // Runs the events of showing and activating, so the work the window does on opening is
    // finished when a test looks at it.
    QApplication::processEvents();
    return form;
  }

  // Stores the member's current program with Chest Press at these loads and this load step.
  void StoreProgram(std::vector<int> chestLoads, int step) {
    // An ASSERT here leaves only this helper, not the test that called it; the failure is still
    // recorded.
    Member member(kPerson, true);
    TrSpecification programs(member);
    QelTrProgram* program = programs.CurrentProgram();
    ASSERT_NE(program, nullptr);
    program->SetQelLoadUpdate(step);
    auto* chest = dynamic_cast<Qel_Training_Exercise*>(
        FindExerciseByName(program->Exercises(), QStringLiteral("Chest Press")));
    ASSERT_NE(chest, nullptr);
    chest->active = 1;
    // The number of sets follows from the list: {30, 30} gives 2 sets, both with 10 repetitions
    // and a heart rate of 120.
    chest->numberOfSets = static_cast<qint16>(chestLoads.size());
    for (std::size_t k = 0; k < chestLoads.size(); ++k)
      chest->sets[k] = {static_cast<qint16>(chestLoads[k]), 10, 120};
    ASSERT_TRUE(programs.SaveProgram(programs.CurrentProgramName()));
    // Saving alone is not relied on to choose the program; it is also made the current one, which
    // is what the load raise and StoredChestLoads work on.
    ASSERT_TRUE(programs.SetCurrentProgram(programs.CurrentProgramName()));
  }

  std::vector<int> StoredChestLoads() {
    // A new Member and specification are built, so the loads come from storage and not from
    // objects a window has changed in memory. A program with Chest Press must exist already, as
    // after StoreProgram.
    Member member(kPerson, true);
    TrSpecification programs(member);
    auto* chest = dynamic_cast<Qel_Training_Exercise*>(
        FindExerciseByName(programs.CurrentProgram()->Exercises(), QStringLiteral("Chest Press")));
    std::vector<int> loads;
    for (int k = 0; k < chest->numberOfSets; ++k)
      loads.push_back(chest->sets[static_cast<std::size_t>(k)].load);
    return loads;
  }

  QStringList Row(QTreeWidget* list, int row) {
    QStringList cells;
    // A row beyond the end gives a null item and so an empty list, which makes a comparison fail
    // cleanly. Callers that index the result must check the row count first.
    QTreeWidgetItem* item = list->topLevelItem(row);
    for (int column = 0; item != nullptr && column < list->columnCount(); ++column)
      cells << item->text(column);
    return cells;
  }

  // Prints the window's report into a PDF and answers its text.
  QString PrintedText(TPersonVisitForm& form, const QString& name) {
    const QString path = QDir(testsupport::folders().scratch).filePath(name + QStringLiteral(".pdf"));
    // The printer is shared, so its format and file name are set before every print and stay set
    // afterwards.
    QPrinter& printer = platform::sharedPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    form.ExecuteMDIAction(MDIPrint);
    // Also leaves a picture of the pages beside the screenshots; the answer itself is taken from
    // the PDF's text.
    testsupport::pdfToPng(path, QDir(testsupport::ScreenshotFolder()).filePath(name));
    return testsupport::pdfText(path);
  }

  int cardID_ = 0;
  Visits visits_;
  RecordingTree tree_;
  // Optional because the tree is installed in SetUp and must be taken out at a chosen point in
  // TearDown, not when the members are destroyed.
  std::optional<ScopedTree> scopedTree_;
  std::unique_ptr<QMdiArea> area_;
  platform::ScopedMessageRecorder boxes_;

  // Under-, over- and not performed strength exercises and a bike of three sets.
  Qel_Training_Exercise legs_ = Planned(QStringLiteral("Leg Press"), 3, {40, 40, 40});
  // Planned 2 sets of 30 against 36 with 12 repetitions done: over. Leg Press has 3 sets planned
  // and 2 done, which counts as under although one load was higher. Lat Pull has nothing
  // performed.
  Qel_Training_Exercise chest_ = Planned(QStringLiteral("Chest Press"), 7, {30, 30});
  Qel_Training_Exercise lats_ = Planned(QStringLiteral("Lat Pull"), 300, {25});
  // The first value of a set is shown times 5 and the third counts units of 30 seconds: {30, 70,
  // 2, 140} appears as 150, 70, 60 and 140. The three sets last (1 + 2 + 1) * 30 = 120 seconds.
  Monark_Training_Exercise bike_ =
      PlannedBike(QStringLiteral("Bike"), 12, {{20, 60, 1, 120}, {30, 70, 2, 140}, {16, 55, 1, 110}});
  Qel_Performed_Exercise legsDone_ = Performed(QStringLiteral("Leg Press"), 3, {{50, 10}, {40, 10}});
  Qel_Performed_Exercise chestDone_ = Performed(QStringLiteral("Chest Press"), 7, {{36, 12}, {36, 12}});
  // Two of the three sets done, lasting (1 + 2) * 30 = 90 seconds. The last two values are the
  // highest and the average heart rate, in that order.
  Monark_Performed_Exercise bikeDone_ =
      PerformedBike(QStringLiteral("Bike"), 12, {{20, 62, 1, 130, 118}, {28, 66, 2, 150, 139}});

  // Needs the database and the card, so it can be called only after SetUp. Lat Pull is in the
  // program without a performed counterpart.
  std::unique_ptr<PersonVisit> FullVisit() {
    return CardRead({&legs_, &chest_, &bike_, &lats_}, {&legsDone_, &chestDone_, &bikeDone_});
  }
};

TEST_P(VisitWindowTest, CardReadShowsTheVisitWithRatingsAndSets) {
  TPersonVisitForm* form = Open(FullVisit());

  EXPECT_TRUE(form->windowTitle().startsWith(LoadStr(10117) + QLatin1Char(' ')));
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(", Lahtinen Aino")));
  EXPECT_EQ(form->CardIDEdit->text(), FormatCardID(cardID_));
  // From 09:00 to 10:15. Both times lie within 7 to 21, so the time out of hours is zero.
  EXPECT_EQ(form->VisitTimeEdit->text(), QStringLiteral("01:15:00"));
  EXPECT_EQ(form->TimeOutEdit->text(), QStringLiteral("00:00:00"));
  EXPECT_EQ(form->CardStartHourEdit->text(), QStringLiteral("7"));
  // The four counts add up to 3, the number of strength exercises. The bike has its own tab and is
  // not rated here.
  EXPECT_EQ(form->GetRatingCount(NotPerformed), 1);
  EXPECT_EQ(form->GetRatingCount(Underperformed), 1);
  EXPECT_EQ(form->GetRatingCount(Fullperformed), 0);
  EXPECT_EQ(form->GetRatingCount(Overperformed), 1);
  ASSERT_EQ(form->ExercisesListView->topLevelItemCount(), 3);
  // One planned set and a dash for the performed ones; an exercise left out still gets its row.
  EXPECT_EQ(Row(form->ExercisesListView, 2), (QStringList{{}, "Lat Pull", "1", "-"}));

  // Selecting an exercise fills the list of sets, so this must come before the set rows are read.
  form->ExercisesListView->setCurrentItem(form->ExercisesListView->topLevelItem(0));
  ASSERT_EQ(form->SetsListView->topLevelItemCount(), 3);
  // The time is taken from the visit, not written as a constant; its length of 5 is checked first,
  // and then the row must show the same text.
  const QString setTime = form->Visit().PerformedQel()[0].sets[0].setTime;
  EXPECT_EQ(setTime.size(), 5);
  EXPECT_EQ(Row(form->SetsListView, 0),
            (QStringList{"1", "40 kg", "50 kg", "10", "10", "120 bpm", "110 bpm", "130 bpm", setTime}));
  // The third set was planned but not done: the planned values stay and each performed value is a
  // dash.
  EXPECT_EQ(Row(form->SetsListView, 2),
            (QStringList{"3", "40 kg", "-", "10", "-", "120 bpm", "-", "-", "-"}));
  // The lists show their headers whole, and the exercises list all its columns without scrolling.
  QApplication::processEvents();
  // Header widths are settled only once the pending layout events have run, hence the call above.
  for (QTreeWidget* list : {form->ExercisesListView, form->SetsListView})
    EXPECT_EQ(testsupport::cutHeaderCaptions(*list->header()), QStringList())
        << list->objectName().toStdString();
  EXPECT_FALSE(form->ExercisesListView->horizontalScrollBar()->isVisible());
  testsupport::SaveScreenshot(*form, QStringLiteral("personvisit_qel"));

  form->ResultsPageControl->setCurrentWidget(form->MonarkExercisesTabSheet);
  ASSERT_EQ(form->MonarkExercisesListView->topLevelItemCount(), 1);
  // Planned 30 * 5 = 150 against 28 * 5 = 140 performed, then 70, a duration of 2 * 30 = 60
  // seconds and the planned heart rate. The last cell is average before highest, the reverse of
  // the stored order.
  EXPECT_EQ(Row(form->MonarkSetsListView, 1), (QStringList{"2", "150", "140", "70", "60", "140", "139/150"}));
  EXPECT_EQ(Row(form->MonarkSetsListView, 2), (QStringList{"3", "80", "-", "55", "30", "110", "-/-"}));
  // Planned stairs over 0..120 s, performed over 0..90 s.
  const platform::ChartModel& chart = form->MonarkChartModel();
  // Series 0 belongs to the plan and series 3 to the performance. Their last points are the total
  // durations, 120 and 90 seconds.
  ASSERT_EQ(chart.series.size(), 6);
  EXPECT_EQ(chart.series[0].points.last().x, 120);
  EXPECT_EQ(chart.series[3].points.last().x, 90);
  // The axes of the history's bike chart: from 0 in round whole steps, time to the end of the longest
  // line and the values to at least 50 above the highest point (150 W).
  ASSERT_TRUE(chart.xMin && chart.xMax && chart.xStep && chart.yMin && chart.yMax && chart.yStep);
  EXPECT_EQ(*chart.xMin, 0);
  EXPECT_GE(*chart.xMax, 120);
  EXPECT_EQ(*chart.yMin, 0);
  EXPECT_GE(*chart.yMax, 150 + 50);
  for (const double step : {*chart.xStep, *chart.yStep}) {
    // A step that is at least 1 and equal to its rounded value is a whole number, so the axis
    // needs no decimals.
    EXPECT_GE(step, 1);
    EXPECT_EQ(step, std::round(step));
  }
  // The radio button swaps the two views of the same sets: the chart appears and the list is
  // hidden.
  form->ShowGraphRadio->setChecked(true);
  EXPECT_FALSE(form->MonarkExerciseChart->isHidden());
  EXPECT_TRUE(form->MonarkSetsListView->isHidden());
  // As the window opens: every text of the chart whole, and no axis writes decimals ("0.0 ... 200.0").
  QApplication::processEvents();
  // Joined into one string so that a failure prints each unreadable text; empty means there is
  // none.
  EXPECT_EQ(testsupport::unreadableChartTexts(*form->MonarkExerciseChart).join(QLatin1Char('\n')).toStdString(),
            "");
  const QStringList axisLabels = testsupport::shownAxisLabels(*form->MonarkExerciseChart->chart());
  // Without some labels the search for decimal points would succeed on an empty list.
  EXPECT_GE(axisLabels.size(), 4);
  EXPECT_EQ(axisLabels.filter(QStringLiteral(".")).join(' ').toStdString(), "");
  testsupport::SaveScreenshot(*form, QStringLiteral("personvisit_monark"));
}

// The time out of the card's valid hours (7 to 21) is red only when there is some.
TEST_P(VisitWindowTest, TimeOutOfValidHoursIsRedOnlyAboveZero) {
  struct Case {
    QTime login;
    QTime logout;
    const char* timeOut;
    bool red;
  };
  // Exact limits count as inside, so 7:00 to 21:00 gives zero. 6:30 to 7:15 has 30 minutes before
  // 7, and 20:59:59 to 21:00:01 has one second after 21.
  const Case cases[] = {{QTime(9, 0), QTime(10, 15), "00:00:00", false},
                        {QTime(7, 0), QTime(21, 0), "00:00:00", false},
                        {QTime(6, 30), QTime(7, 15), "00:30:00", true},
                        {QTime(20, 59, 59), QTime(21, 0, 1), "00:00:01", true}};
  for (const Case& c : cases) {
    const QString when = c.login.toString() + QStringLiteral("-") + c.logout.toString();
    TPersonVisitForm* form = Open(CardRead({&legs_}, {&legsDone_}, c.login, c.logout));
    EXPECT_EQ(form->TimeOutEdit->text(), QString::fromLatin1(c.timeOut)) << when.toStdString();
    // The colour group is named because the default would depend on whether the window is active
    // at this moment.
    const QColor shown = form->TimeOutEdit->palette().color(QPalette::Active, QPalette::Text);
    // Compares two truth values, so red within the hours fails just as a missing red outside them
    // does.
    EXPECT_EQ(shown == QColor(Qt::red), c.red) << when.toStdString();
    // Within the hours the time reads as the other times beside it do.
    if (c.red) {
      testsupport::SaveScreenshot(*form, QStringLiteral("personvisit_time_out_of_hours"));
    } else {
      EXPECT_EQ(shown, form->VisitTimeEdit->palette().color(QPalette::Active, QPalette::Text));
    }
    // The window is really gone before the next case opens its own; form must not be used after
    // the flush.
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_P(VisitWindowTest, LoadsRiseOnceForACardReadAndNeverFromHistory) {
  // Chest Press was done above plan in FullVisit, so the step of 5 turns the stored 30 and 30 into
  // 35 and 35.
  StoreProgram({30, 30}, 5);
  TPersonVisitForm* form = Open(FullVisit());
  EXPECT_TRUE(form->LoadRaiseDone());
  EXPECT_EQ(StoredChestLoads(), (std::vector<int>{35, 35}));

  // A child hidden and shown again (restored) is not a new card read.
  form->hide();
  form->show();
  QApplication::processEvents();
  EXPECT_EQ(StoredChestLoads(), (std::vector<int>{35, 35}));

  auto fromHistory = std::make_unique<PersonVisit>();
  // The card is set first because the visit is then loaded by its ID from the database, not from a
  // card read.
  fromHistory->SetCard(form->Visit().Card());
  ASSERT_TRUE(fromHistory->LoadVisit(form->Visit().Visit().VisitID));
  // The performance is the same as before, so only the origin of the visit keeps the loads at 35.
  TPersonVisitForm* historyForm = Open(std::move(fromHistory), false);
  EXPECT_FALSE(historyForm->LoadRaiseDone());
  EXPECT_EQ(StoredChestLoads(), (std::vector<int>{35, 35}));
}

TEST_P(VisitWindowTest, VisitWithoutExercisesShowsOnlyItsInformation) {
  StoreProgram({30, 30}, 5);
  // NULL serves as a marker: a save of the program would write a time here. It still being NULL at
  // the end shows that the program was not touched.
  exec(QStringLiteral("UPDATE TrProgs SET LastUpdated = NULL"));
  // Chest Press was performed, but the card carries no planned exercises, so there is nothing to
  // compare and the results panel stays hidden.
  TPersonVisitForm* form = Open(CardRead({}, {&chestDone_}));

  EXPECT_TRUE(form->ResultsPanel->isHidden());
  EXPECT_TRUE(scalar(QStringLiteral("SELECT LastUpdated FROM TrProgs")).isNull());
}

// closeInactiveAfter is in seconds; zero and negative values both mean that the window stays open.
struct ClosingCase {
  const char* name;
  int closeInactiveAfter;
  bool timerRuns;
};

TEST_P(VisitWindowTest, ClosesAfterInactivityOnlyWithAPositiveTime) {
  const ClosingCase cases[] = {{"Twenty", 20, true}, {"Zero", 0, false}, {"Negative", -5, false}};
  for (const ClosingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the window is opened, so the whole case runs with this value.
    PersonVisitForm_CloseInactiveAfter = c.closeInactiveAfter;
    auto visit = std::make_unique<PersonVisit>();
    // A QPointer turns null when the window is deleted, which is how the close is observed at the
    // end.
    QPointer<TPersonVisitForm> form = Open(std::move(visit), false);
    auto* other = area_->addSubWindow(new QLabel(QStringLiteral("other")));
    other->show();
    // Moving the activation to another window is what starts the inactivity timer.
    area_->setActiveSubWindow(other);
    QApplication::processEvents();
    EXPECT_EQ(form->ClosingTimer.isActive(), c.timerRuns);
    if (c.timerRuns) {
      EXPECT_EQ(form->ClosingTimer.interval(), 20000);
    }
    area_->setActiveSubWindow(form);
    QApplication::processEvents();
    // Coming back must stop the countdown, or the window would close while it is in use.
    EXPECT_FALSE(form->ClosingTimer.isActive()) << "activated again";
    if (c.timerRuns) {
      area_->setActiveSubWindow(other);
      QApplication::processEvents();
      // Calls the timer's handler directly, so the test does not wait 20 seconds. The close only
      // schedules the deletion, which the next line carries out.
      form->ClosingTimerTimer();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(form.isNull());
    }
    // Does nothing if the window has closed itself. In the other two cases it removes the window,
    // so the next case starts with an empty area.
    delete form.data();
    delete other;
  }
}

TEST_P(VisitWindowTest, ReportPrintsTheVisitRowsAndTheFooter) {
  TPersonVisitForm* form = Open(FullVisit());
  const QString text = PrintedText(*form, QStringLiteral("visit_report"));
  const QString id = QString::number(form->Visit().Visit().VisitID);

  EXPECT_TRUE(text.contains(QStringLiteral("Visit ") + id + QStringLiteral(" Report"))) << text.toStdString();
  // Planned and performed load of the first Leg Press set. The third set was not done and gives
  // the dash expected next.
  EXPECT_TRUE(text.contains(QStringLiteral("40 / 50")));
  EXPECT_TRUE(text.contains(QStringLiteral("40 / -")));
  EXPECT_TRUE(text.contains(QStringLiteral("120 / 110 / 130")));
  EXPECT_TRUE(text.contains(QStringLiteral("120 / - / -")));
  EXPECT_TRUE(text.contains(QStringLiteral("By Stored Index")));
  EXPECT_TRUE(text.contains(QStringLiteral("01:15:00")));
  EXPECT_TRUE(text.contains(QStringLiteral("- Page 1 of 1 -")));
  // NONE stands in a report without results, so it must be absent when there are rows.
  EXPECT_FALSE(text.contains(QStringLiteral("NONE")));
}

TEST_P(VisitWindowTest, ReportOfAVisitNeverLoggedOutHasNoResults) {
  auto visit = std::make_unique<PersonVisit>();
  visit->SetCard(MemberCard{kPerson, cardID_});
  visit->Visit().VisitID = 77;
  // Only the login is set. The missing logout is what makes this an open visit.
  visit->Visit().Login = platform::toTDateTime(QDateTime(kDay, QTime(9, 0)));
  // Planned strength exercises and their performed ones; the two empty lists leave the bike out.
  visit->SetExercises({legs_}, {legsDone_}, {}, {});
  TPersonVisitForm* form = Open(std::move(visit), false);
  EXPECT_EQ(form->LogoutEdit->text(), LoadStr(10081));
  EXPECT_EQ(form->VisitTimeEdit->text(), LoadStr(10118));

  const QString text = PrintedText(*form, QStringLiteral("visit_report_open"));

  EXPECT_TRUE(text.contains(QStringLiteral("Visit 77 Report")));
  EXPECT_TRUE(text.contains(QStringLiteral("NONE")));
  // Exactly two fields of the report depend on the logout and have no value.
  EXPECT_EQ(text.count(QStringLiteral("Not Known")), 2);
  EXPECT_TRUE(text.contains(QStringLiteral("?")));
  // The exercises were handed over, yet the report leaves them out as long as the visit is open.
  EXPECT_FALSE(text.contains(QStringLiteral("40 / 50")));
  EXPECT_FALSE(text.contains(QStringLiteral("List of Visit Results")));
}

TEST_P(VisitWindowTest, ReportTextsOfARowNeverOverprintEachOther) {
  // The widest values a card holds: three-digit loads, repetitions and heart rates, and a long name.
  Qel_Training_Exercise planned =
      Planned(QStringLiteral("Seated Leg Curl Machine Extra"), 3, {250, 250, 250});
  for (int k = 0; k < 3; ++k)
    planned.sets[static_cast<std::size_t>(k)] = {250, 199, 199};
  // Only two of the three planned sets are done, so the report has both full rows and one with
  // dashes.
  Qel_Performed_Exercise done = Performed(planned.name, 3, {{255, 255}, {255, 255}});
  for (int k = 0; k < 2; ++k) {
    done.sets[static_cast<std::size_t>(k)].avgHeartRate = 255;
    done.sets[static_cast<std::size_t>(k)].maxHeartRate = 255;
  }
  auto visit = std::make_unique<PersonVisit>();
  visit->SetCard(MemberCard{kPerson, cardID_});
  visit->Visit().VisitID = 78;
  visit->Visit().Login = platform::toTDateTime(QDateTime(kDay, QTime(9, 0)));
  visit->Visit().Logout = platform::toTDateTime(QDateTime(kDay, QTime(10, 0)));
  visit->SetExercises({planned, legs_}, {done, legsDone_}, {}, {});

  // Built without a window, so that the laid-out page can be inspected text by text.
  TPersonVisitQuickReport report(*visit, VisitReportChoices{}, QStringLiteral("Spring program"));
  // The pages are counted before the layout is read, as the footer contains their total.
  report.CountPages();
  const platform::PageModel model = report.layout();
  ASSERT_FALSE(model.pages.empty());
  const platform::Page& page = model.pages[0];
  // Matches the two performed sets; the third reads "199 / - / -" and is not counted.
  EXPECT_EQ(page.textOf(QStringLiteral("HRQRLabel")).count(QStringLiteral("199 / 255 / 255")), 2);
  EXPECT_TRUE(page.textOf(QStringLiteral("ExerciseNameQRLabel")).contains(QStringLiteral("Seated")));
  for (const platform::Page& each : model.pages)
    EXPECT_EQ(testsupport::overprintedTexts(each).join(QStringLiteral("; ")).toStdString(), "");
}

TEST_P(VisitWindowTest, WindowPrintedBeforeItIsShownPrintsItsCounts) {
  // Automatic printing may come before the window was ever painted.
  TPersonVisitForm form(nullptr, FullVisit());
  const QString text = PrintedText(form, QStringLiteral("visit_report_early"));
  EXPECT_EQ(form.GetRatingCount(Overperformed), 1);
  EXPECT_TRUE(text.contains(QStringLiteral("40 / 50")));
  // 3 rows for Leg Press, 2 for Chest Press and 1 for Lat Pull. The bike's sets are not among
  // them.
  EXPECT_EQ(VisitReportRows(form.Visit()).size(), 6u);
}

TEST_P(VisitWindowTest, ActiveVisitsListsTheDayWithLogoutsOnceOut) {
  auto plan = Planned(QStringLiteral("Leg Press"), 3, {40});
  {
    // Three reads of one card follow: in at 8:05, out at 9:40, in again at 11:00. They make two
    // visits, and only the first has a logout.
    platform::ScopedFixedClock clock(QDateTime(kDay, QTime(8, 5)));
    PresentCard(cardID_, {&plan}, {});
    ASSERT_TRUE(visits_.LoginCard());
  }
  // The list works on the fixture's own visits_, so reads made after it is built appear at the
  // next RefreshList.
  TVisitsForm list(nullptr, &visits_);
  list.show();
  list.RefreshList();
  ASSERT_EQ(list.VisitsListView->topLevelItemCount(), 1);
  // Column 4 is the logout time and stays empty while the person is still in.
  EXPECT_EQ(list.VisitsListView->topLevelItem(0)->text(4), QString());
  {
    platform::ScopedFixedClock clock(QDateTime(kDay, QTime(9, 40)));
    PresentCard(cardID_, {&plan}, {});
    ASSERT_TRUE(visits_.LoginCard());
  }
  {
    platform::ScopedFixedClock clock(QDateTime(kDay, QTime(11, 0)));
    PresentCard(cardID_, {&plan}, {});
    ASSERT_TRUE(visits_.LoginCard());
  }
  list.RefreshList();

  // Ends the test on a wrong count, since the cells below are taken by index.
  ASSERT_EQ(list.VisitsListView->topLevelItemCount(), 2);
  const QStringList first = Row(list.VisitsListView, 0);
  EXPECT_EQ(first[0], FormatCardID(cardID_));
  EXPECT_EQ(first[2], QStringLiteral("Lahtinen Aino"));
  EXPECT_EQ(first[3], DateTimeToStr(platform::toTDateTime(QDateTime(kDay, QTime(8, 5)))));
  EXPECT_EQ(first[4], DateTimeToStr(platform::toTDateTime(QDateTime(kDay, QTime(9, 40)))));
  EXPECT_EQ(Row(list.VisitsListView, 1)[4], QString());
  testsupport::SaveScreenshot(list, QStringLiteral("active_visits"));

  // A person gone from the tree leaves a list that still refreshes.
  tree_.texts.clear();
  list.RefreshList();
  EXPECT_EQ(Row(list.VisitsListView, 0)[2], QString());
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(VisitWindowTest);

// --- without a database ---

class VisitDialogTest : public ::testing::Test {
protected:
  void SetUp() override { testsupport::PinLook(); }
  // The modal script is global, and it captures variables of the test, so it must not outlive it.
  void TearDown() override { SetModalScript({}); }
};

TEST_F(VisitDialogTest, CommentsAreTheTextOnOkAndZeroOtherwise) {
  TVisitCommentsForm dialog;
  QString nested;
  // The script takes the place of the user: it receives the dialog when it would run modally, and
  // its return value becomes the result.
  SetModalScript([&](QDialog& shown) {
    auto& comments = static_cast<TVisitCommentsForm&>(shown);
    EXPECT_TRUE(comments.CommentsMemo->toPlainText().isEmpty());
    comments.CommentsMemo->setPlainText(QStringLiteral("Knee hurt\nstopped early"));
    // A second visit closed while this one is asked gets no dialog.
    nested = comments.AskComments();
    comments.show();
    testsupport::SaveScreenshot(comments, QStringLiteral("visit_comments"));
    comments.hide();
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(dialog.AskComments(), QStringLiteral("Knee hurt\nstopped early"));
  EXPECT_EQ(nested, QStringLiteral("0"));

  SetModalScript([](QDialog& shown) {
    static_cast<TVisitCommentsForm&>(shown).CommentsMemo->setPlainText(QStringLiteral("typed"));
    return int(QDialog::Rejected);
  });
  // Text was typed, but without OK it is discarded and the answer is "0", the same as for the
  // nested call.
  EXPECT_EQ(dialog.AskComments(), QStringLiteral("0"));
}

struct AnimationCase {
  const char* name;
  CardClip clip;
  const char* visibleClip; // object name, or nullptr for none
  // The number of the string that the box must show in this state.
  int text;
};

TEST_F(VisitDialogTest, AnimationShowsTheClipOfEachState) {
  const AnimationCase cases[] = {
      {"Writing", CardClip::Writing, "WriteCardAnimate", 10005},
      {"WriteOK", CardClip::WriteOK, "CheckAnimate", 10006},
      {"ReadingHeader", CardClip::ReadingHeader, "ReadCardAnimate", 10007},
      {"ReadingExercises", CardClip::ReadingExercises, "ReadCardAnimate", 10008},
      {"ReadOK", CardClip::ReadOK, "CheckAnimate", 10009},
      {"Error", CardClip::Error, "ErrorAnimate", 10010},
  };
  for (const AnimationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new box for each case, so no clip left over from an earlier state can satisfy the checks.
    TCardAnimationForm form;
    form.ShowClip(c.clip);
    EXPECT_TRUE(form.isVisible());
    ASSERT_NE(form.VisibleClip(), nullptr);
    EXPECT_EQ(form.VisibleClip()->objectName(), QString::fromLatin1(c.visibleClip));
    EXPECT_TRUE(form.VisibleClip()->Active());
    EXPECT_EQ(form.CardInfoLabel->text(), LoadStr(c.text));
  }
  TCardAnimationForm form;
  // The None state shows no box at all, so it is tested apart from the loop, which requires a
  // visible clip.
  form.ShowClip(CardClip::None);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(VisitDialogTest, SuccessClipClosesTheBoxOnlyWhileItIsShown) {
  TCardAnimationForm form;
  form.ShowReadingHeader();
  // Waits for three frames, so the screenshot catches the animation under way and not at its
  // start.
  QTest::qWait(3 * TAnimate::FrameInterval);
  testsupport::SaveScreenshot(form, QStringLiteral("card_animation_reading"));
  form.ShowReadOK();
  // Ends the clip at once in place of waiting for it; the end of the check mark is what closes the
  // box.
  form.CheckAnimate->Finish();
  EXPECT_FALSE(form.isVisible()) << "played once: the box closes";

  form.ShowReadOK();
  form.ShowReadingExercises(); // the next state came before the check mark ended
  // The stop arrives when the box already shows the reading state. It may take the clip away but
  // must not close the box, because the read is still going on.
  form.CheckAnimateStop();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.VisibleClip(), nullptr);

  form.ShowError();
  form.ErrorAnimate->Finish();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(VisitDialogTest, MachineWithoutPictureKeepsThePopupHidden) {
  MachineMap.clear();
  // Machine 3 is known but has no picture, while 99 is not in the map. Both must be refused before
  // the label is changed, so the old name stays.
  MachineMap[3] = {3, QStringLiteral("Leg Press"), QStringLiteral("LP-1"), 2, 'Q'};
  TMachPictForm popup;
  popup.NameLabel->setText(QStringLiteral("before"));
  EXPECT_FALSE(popup.ShowMachine(99));
  EXPECT_FALSE(popup.ShowMachine(3));
  EXPECT_EQ(popup.NameLabel->text(), QStringLiteral("before"));
  // MachineMap is global, and the test has replaced its content.
  Settings::RestoreDefaults();
}

struct ReportRowsCase {
  const char* name;
  int plannedSets;
  std::size_t rows;
};

TEST(VisitReportRows, DamagedSetCountsGiveAFiniteReport) {
  // Zero and negative counts give no rows, 3 gives 3, and 40 is cut to 15, so a damaged count
  // cannot make the report endless.
  const ReportRowsCase cases[] = {
      {"NoSets", 0, 0}, {"Negative", -3, 0}, {"Three", 3, 3}, {"Beyond15", 40, 15}};
  for (const ReportRowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    Qel_Training_Exercise planned = Planned(QStringLiteral("Leg Press"), 3, {40});
    // Overwrites the count that Planned derived from its single load, so the count no longer
    // matches the sets given, as on a damaged card.
    planned.numberOfSets = static_cast<qint16>(c.plannedSets);
    PersonVisit visit;
    visit.SetExercises({planned}, {}, {}, {});
    const auto rows = VisitReportRows(visit);
    EXPECT_EQ(rows.size(), c.rows);
    for (const VisitReportRow& row : rows)
      EXPECT_TRUE(row.load.endsWith(QStringLiteral(" / -")));
  }
}

} // namespace
