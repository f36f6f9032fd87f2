// The program's window openers on a running main window: the database browser opens a person's
// training history and the find-person window, the history opens a stored visit's results window,
// and Tools > Statistics opens the statistics window, each for the right person and in its place.
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "../main/ui_support.h"
#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/data/dmform.h"
#include "core/data/users.h"
#include "core/training/cardobservers.h"
#include "core/training/visits.h"
#include "platform/db.h"
#include "platform/passwordhash.h"
#include "plintor_session.h"
#include "support/history_visits.h"
#include "support/test_env.h"
#include "ui/history/historylinks.h"
#include "ui/history/statistics_frm.h"
#include "ui/history/trhistory_frm.h"
#include "ui/main/dbbrowser_frm.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/findperson_frm.h"
#include "ui/main/help_frm.h"
#include "ui/main/loggedpersoninfo_frm.h"
#include "ui/main/login_frm.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/mainformnotify.h"
#include "ui/main/qeldbtree.h"
#include "ui/main/startup.h"
#include "ui/plintor/windowopeners.h"
#include "ui/reports/modalrunner.h"
#include "ui/reports/qelreportpreview_frm.h"
#include "ui/training/cardanim_frm.h"
#include "ui/training/personvisit_frm.h"
#include "ui/training/trainingform_frm.h"
#include "ui/training/trprogramvalidationerror_frm.h"
#include "ui/training/visitobservers.h"

namespace {

// The cursor set over the whole application, none when the normal one shows.
std::optional<Qt::CursorShape> CurrentCursor() {
  // Qt answers null when no override cursor is set. That becomes an empty optional, so "normal
  // cursor" can be compared like any shape.
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr ? std::optional<Qt::CursorShape>(cursor->shape()) : std::nullopt;
}

using platform::EncodeDate;
using platform::EncodeTime;
using testsupport::PerformedStrength;
using testsupport::PlannedStrength;

const QString kVille = QStringLiteral("VIRTANEN");
const QString kLiisa = QStringLiteral("LAHTINEN");
const QString kNoCard = QStringLiteral("NOCARDAA");

// Collects the area's windows of one class and passes over the others. The area lists its windows
// in the order of their creation by default, so the last element is the newest; the statistics
// test relies on that.
template <typename Window> std::vector<Window*> ChildrenOf(QMdiArea* area) {
  std::vector<Window*> found;
  for (QMdiSubWindow* sub : area->subWindowList())
    if (auto* window = qobject_cast<Window*>(sub))
      found.push_back(window);
  return found;
}

// The cursor of the application each time a window of that class is first shown (the openers
// show the new window inside the area before they return).
template <typename Window> class CursorAtShow : public QObject {
public:
  // A filter on the application object sees the events of all its widgets, so the window need not
  // exist yet. It has to be in place before the opener is triggered, and it stops recording when
  // this object dies.
  CursorAtShow() { QCoreApplication::instance()->installEventFilter(this); }
  ~CursorAtShow() override { QCoreApplication::instance()->removeEventFilter(this); }
  std::vector<std::optional<Qt::CursorShape>> shapes;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter also sees the show events of menus, child widgets and other windows; the cast
    // keeps those of the wanted class.
    if (event->type() == QEvent::Show && dynamic_cast<Window*>(watched) != nullptr) {
      shapes.push_back(CurrentCursor());
    }
    // False lets the event go on to its receiver, so watching does not change how the window is
    // shown.
    return false;
  }
};

class WindowOpenersTest : public plintortest::PlintorSession {
protected:
  // A gym in use: its administrator, a defined exercise, two members with visits on their cards
  // and one member without a card.
  void prepareGym() override {
    // Valid during this call: SetUp points DMForm at a connected module just before it and clears
    // the pointer afterwards.
    TDMForm& dm = *DMForm;
    MemberCard ville =
        testsupport::StoreHistoryMember(dm, kVille, QStringLiteral("Ville"), QStringLiteral("Virtanen"));
    MemberCard liisa =
        testsupport::StoreHistoryMember(dm, kLiisa, QStringLiteral("Liisa"), QStringLiteral("Lahtinen"));
    testsupport::StoreHistoryMember(dm, kNoCard, QStringLiteral("Niko"), QStringLiteral("Nokela"), false);
    // Dates and times are added as numbers of days. Ville's visits thus fall on 2 and 9 March
    // 2026, from 9:00 to 10:00, and the load performed rises from 40 to 45 while the plan stays at
    // 40.
    const auto day = EncodeDate(2026, 3, 2);
    for (int week = 0; week < 2; ++week) {
      villeVisits.push_back(testsupport::StoreHistoryVisit(
          dm, ville, day + 7 * week + EncodeTime(9, 0, 0), day + 7 * week + EncodeTime(10, 0, 0),
          {PlannedStrength(QStringLiteral("Leg Press"), 1, 0, {{40, 10, 120}})},
          {PerformedStrength(QStringLiteral("Leg Press"), 1, 0, {{40 + 5 * week, 10, 125}})}));
    }
    // Liisa gets a single visit against Ville's two, so the number of visits alone tells whose
    // history a window holds.
    testsupport::StoreHistoryVisit(dm, liisa, day + EncodeTime(17, 0, 0), day + EncodeTime(18, 0, 0));
  }

  // The IDs in the order the visits were stored. A later test compares them with a sorted list,
  // which presumes that IDs rise from one visit to the next.
  std::vector<int> villeVisits;
};

TEST_F(WindowOpenersTest, TrainingHistoryOpensOncePerPersonForTheSelectedPerson) {
  runLoggedIn([&] {
    selectPerson(kVille);
    // One action serves both persons: it opens the history of whoever is selected when it is
    // triggered, so each trigger below follows a selection.
    QAction* history = browserAction("P_TrHistAction");
    ASSERT_TRUE(history->isEnabled());
    history->trigger();
    std::vector<TTrainingHistoryForm*> open = ChildrenOf<TTrainingHistoryForm>(area());
    ASSERT_EQ(open.size(), 1u);
    // Goes null by itself if the window is destroyed, so the comparisons further down never meet a
    // dangling address.
    QPointer<TTrainingHistoryForm> villeHistory = open.front();
    EXPECT_EQ(villeHistory->PersonID(), kVille);
    EXPECT_EQ(villeHistory->History().Visits.size(), villeVisits.size());
    EXPECT_EQ(villeHistory->pos(), QPoint(0, 0));
    EXPECT_EQ(area()->activeSubWindow(), villeHistory.data());

    selectPerson(kLiisa);
    ASSERT_TRUE(history->isEnabled());
    history->trigger();
    open = ChildrenOf<TTrainingHistoryForm>(area());
    ASSERT_EQ(open.size(), 2u);
    auto* liisaHistory = qobject_cast<TTrainingHistoryForm*>(area()->activeSubWindow());
    ASSERT_NE(liisaHistory, nullptr);
    EXPECT_EQ(liisaHistory->PersonID(), kLiisa);
    EXPECT_EQ(liisaHistory->History().Visits.size(), 1u);

    // The second time for a person brings that person's open window to the front.
    selectPerson(kVille);
    history->trigger();
    // Still two windows after three triggers: the third found Ville's window and raised it.
    EXPECT_EQ(ChildrenOf<TTrainingHistoryForm>(area()).size(), 2u);
    EXPECT_EQ(area()->activeSubWindow(), villeHistory.data());
    uitest::SaveScreenshot(*MainForm, QStringLiteral("windowopeners_two_histories"));
  });
  // Checked after the run, so a message during start-up or closing counts as well.
  EXPECT_TRUE(testsupport::messages().shown.empty())
      << testsupport::messages().texts().join(" / ").toStdString();
}

TEST_F(WindowOpenersTest, AHistoryThatCannotBeBuiltIsReportedAndOpensNothing) {
  // Gets one entry for each message box, taken at the moment the box is shown, when a cursor still
  // set by the opener would be seen.
  std::vector<std::optional<Qt::CursorShape>> cursorAtBox;
  testsupport::messages().onShow = [&](const platform::MessageRequest&) {
    cursorAtBox.push_back(CurrentCursor());
  };
  runLoggedIn([&] {
    selectPerson(kNoCard);
    // The browser's action stays off for a person without visits; the browser's own call is the road.
    DBBrowserForm->ShowPersonTrainingHistory(g_DBTreeView->GetSelectedPersonName(),
                                             g_DBTreeView->FindPersonNode(kNoCard));
    EXPECT_TRUE(area()->subWindowList().isEmpty());
    // Asserted before the entry is read, since an empty list has no element 0.
    ASSERT_EQ(testsupport::messages().shown.size(), 1u);
    EXPECT_EQ(testsupport::messages().shown[0].text, LoadStr(10016));
    // A plain box: the person simply has nothing to show yet.
    EXPECT_EQ(testsupport::messages().shown[0].icon, platform::MsgIcon::None);
    // One entry that is empty, which is not the same as no entry: exactly one box came up, and no
    // override cursor was set while it did.
    EXPECT_EQ(cursorAtBox, (std::vector<std::optional<Qt::CursorShape>>{std::nullopt}))
        << "the hourglass is gone before the message";
    EXPECT_EQ(CurrentCursor(), std::nullopt);
  });
}

TEST_F(WindowOpenersTest, HistoryAndStatisticsAreBuiltUnderTheHourglass) {
  runLoggedIn([&] {
    // Both watchers exist before anything is opened and die with the session, so they see neither
    // the login before it nor the closing after it.
    CursorAtShow<TTrainingHistoryForm> history;
    CursorAtShow<TStatisticsForm> statistics;
    selectPerson(kVille);
    browserAction("P_TrHistAction")->trigger();
    MainForm->Action(QStringLiteral("View_StatisticsAction"))->trigger();
    // A list of one shape, so the comparison fails when a window is shown twice as well as when
    // the cursor is wrong.
    const std::vector<std::optional<Qt::CursorShape>> hourglass{Qt::WaitCursor};
    EXPECT_EQ(history.shapes, hourglass);
    EXPECT_EQ(statistics.shapes, hourglass);
    EXPECT_EQ(CurrentCursor(), std::nullopt) << "the cursor is back once the windows are there";
    EXPECT_EQ(ChildrenOf<TTrainingHistoryForm>(area()).size(), 1u);
    EXPECT_EQ(ChildrenOf<TStatisticsForm>(area()).size(), 1u);
  });
}

TEST_F(WindowOpenersTest, ADatabaseErrorOpeningTheTrainingEditorIsShownAndTheProgramGoesOn) {
  std::vector<std::optional<Qt::CursorShape>> cursorAtBox;
  testsupport::messages().onShow = [&](const platform::MessageRequest&) {
    cursorAtBox.push_back(CurrentCursor());
  };
  runLoggedIn([&] {
    selectPerson(kVille);
    QAction* training = browserAction("P_TrInfoAction");
    // Checked while the table still exists, so that the failure provoked below comes from opening
    // the editor and not from an action that was off.
    ASSERT_TRUE(training->isEnabled());
    // The programs' table is gone under the running program (a damaged or foreign database).
    QSqlQuery drop(platform::database());
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE TrProgs"))) << drop.lastError().text().toStdString();
    training->trigger();
    // Carries out deletions that are still posted, so that a window already given up is not
    // counted as open.
    settle();
    EXPECT_TRUE(area()->subWindowList().isEmpty());
    ASSERT_EQ(testsupport::messages().shown.size(), 1u);
    EXPECT_EQ(testsupport::messages().shown[0].icon, platform::MsgIcon::Error);
    // The message has to name the missing table, whatever case the database reports it in.
    EXPECT_TRUE(
        testsupport::messages().shown[0].text.contains(QStringLiteral("TrProgs"), Qt::CaseInsensitive))
        << testsupport::messages().shown[0].text.toStdString();
    // The single box came up under the normal cursor, so the error path had put the cursor back
    // before it reported.
    EXPECT_EQ(cursorAtBox, (std::vector<std::optional<Qt::CursorShape>>{std::nullopt}));
    EXPECT_FALSE(TerminationRequested());

    // The program goes on: another window opens as before.
    browserAction("P_TrHistAction")->trigger();
    // The history can still be built because the dropped table was the training programs' one. A
    // new window after the error proves more than the termination flag alone.
    EXPECT_EQ(ChildrenOf<TTrainingHistoryForm>(area()).size(), 1u);
  });
}

TEST_F(WindowOpenersTest, CardObserversAreToldInTheirOrderAndTheStatusBarFollowsAtOnce) {
  runLoggedIn([&] {
    CardControl* control = CardControl::Instance();
    ASSERT_NE(control, nullptr);
    // A copy of the list, taken once, so the places checked below and the call to the second
    // observer refer to the same order.
    const std::vector<CardOperationObserver*> observers = control->Observers();
    ASSERT_EQ(observers.size(), 4u);
    // The cast gives null for an observer of another class, so each check fixes both the class and
    // its place in the order.
    EXPECT_NE(dynamic_cast<CardAnimation*>(observers[0]), nullptr);
    EXPECT_NE(dynamic_cast<MainFormNotify*>(observers[1]), nullptr);
    EXPECT_NE(dynamic_cast<CardLog*>(observers[2]), nullptr);
    EXPECT_NE(dynamic_cast<ExercisesCPStore*>(observers[3]), nullptr);

    // The status bar shows the reported pair before the next observer is told, with no event
    // loop in between.
    PostPrivateMessage(MainForm, WM_CARD_STATE, static_cast<int>(CardError::NoDevicePresent),
                       static_cast<int>(CardState::InitializingConnection));
    // Delivers what is posted to the main window without running the event loop, so the pair just
    // posted is on the status bar when the next line reads it.
    QCoreApplication::sendPostedEvents(MainForm);
    ASSERT_EQ(MainForm->StatusPanelText(4),
              CardStatusText(CardState::InitializingConnection, CardError::NoDevicePresent));
    const QString reported = CardStatusText(control->GetState(), control->GetError());
    // The starting text must differ from the one expected at the end; if they were equal, the last
    // check would pass even though the observer had done nothing.
    ASSERT_NE(MainForm->StatusPanelText(4), reported);
    // Called directly, with no events handled before the text is read. An observer that merely
    // posted its news would leave the old text there and fail.
    observers[1]->Update(control);
    EXPECT_EQ(MainForm->StatusPanelText(4), reported);
  });
}

TEST_F(WindowOpenersTest, EveryTrainingEditorUsesTheRunsOneValidationDialog) {
  runLoggedIn([&] {
    // The dialog exists before any editor is opened, so the editors have one to share.
    ASSERT_FALSE(TrProgramValidationErrorForm.isNull());
    // As a child of the main window the dialog is deleted with it; that is what the null check
    // after the run relies on.
    EXPECT_EQ(TrProgramValidationErrorForm->parent(), MainForm);
    for (const QString& person : {kVille, kLiisa}) {
      selectPerson(person);
      QAction* training = browserAction("P_TrInfoAction");
      ASSERT_TRUE(training->isEnabled());
      training->trigger();
    }
    const std::vector<TTrainingForm*> editors = ChildrenOf<TTrainingForm>(area());
    ASSERT_EQ(editors.size(), 2u);
    // On the left is the editor's own member, on the right the run's pointer of the same name.
    // Equality in both editors shows that neither made a dialog for itself.
    for (TTrainingForm* editor : editors)
      EXPECT_EQ(editor->TrProgramValidationErrorForm, TrProgramValidationErrorForm.data());
  });
  // It went with the main window.
  EXPECT_TRUE(TrProgramValidationErrorForm.isNull());
}

TEST_F(WindowOpenersTest, FindPersonOpensOneWindowAtTheTopLeft) {
  runLoggedIn([&] {
    QAction* find = browserAction("T_FindPersonAction");
    ASSERT_TRUE(find->isEnabled());
    find->trigger();
    // Held as a guarded pointer, so the later comparisons show that the first window itself came
    // back and not a second one in its place.
    QPointer<TFindPersonForm> first = TFindPersonForm::Instance();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->pos(), QPoint(0, 0));
    EXPECT_EQ(area()->activeSubWindow(), first.data());

    // Opening a history puts another window in front. Without it the find window would still be
    // active, and triggering the action again would prove nothing about raising it.
    selectPerson(kVille);
    browserAction("P_TrHistAction")->trigger();
    ASSERT_NE(qobject_cast<TTrainingHistoryForm*>(area()->activeSubWindow()), nullptr);
    find->trigger();
    EXPECT_EQ(TFindPersonForm::Instance(), first.data());
    EXPECT_EQ(ChildrenOf<TFindPersonForm>(area()).size(), 1u);
    EXPECT_EQ(area()->activeSubWindow(), first.data());
  });
}

TEST_F(WindowOpenersTest, StatisticsOpensANewWindowEachTime) {
  runLoggedIn([&] {
    QAction* statistics = MainForm->Action(QStringLiteral("View_StatisticsAction"));
    ASSERT_TRUE(statistics->isEnabled());
    statistics->trigger();
    std::vector<TStatisticsForm*> open = ChildrenOf<TStatisticsForm>(area());
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(area()->activeSubWindow(), open.front());
    EXPECT_EQ(open.front()->pos(), QPoint(0, 0));

    // Unlike the history and the find window, an open statistics window is not reused: the second
    // trigger makes the count two.
    statistics->trigger();
    open = ChildrenOf<TStatisticsForm>(area());
    ASSERT_EQ(open.size(), 2u);
    // The last in the list is the newest window. It is the active one and lies at the top left as
    // the first does, not stepped aside from it.
    EXPECT_EQ(area()->activeSubWindow(), open.back());
    EXPECT_EQ(open.back()->pos(), QPoint(0, 0));
  });
  EXPECT_TRUE(testsupport::messages().shown.empty())
      << testsupport::messages().texts().join(" / ").toStdString();
}

TEST_F(WindowOpenersTest, TheHistoryOpensAStoredVisitBesideItself) {
  runLoggedIn([&] {
    selectPerson(kVille);
    browserAction("P_TrHistAction")->trigger();
    auto* history = qobject_cast<TTrainingHistoryForm*>(area()->activeSubWindow());
    ASSERT_NE(history, nullptr);
    // Off the corner on purpose: a visit window placed from the area's origin and one placed from
    // the history would otherwise come out at the same spot. From here the expected place is x 308
    // and y 10, if the area is wide enough.
    history->move(20, 10);
    QTreeWidget* tree = history->VisitsTreeView;
    ASSERT_EQ(tree->topLevelItemCount(), 2);

    std::vector<int> shownVisits;
    for (int row = 0; row < 2; ++row) {
      QTreeWidgetItem* item = tree->topLevelItem(row);
      tree->setCurrentItem(item);
      // The item's rectangle is in the viewport's coordinates, so the mouse events go to the
      // viewport and not to the tree.
      const QPoint at = tree->visualItemRect(item).center();
      // A whole click comes before the double click, as a mouse would deliver it.
      QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
      auto* results = qobject_cast<TPersonVisitForm*>(area()->activeSubWindow());
      // The cast gives null while the history is still the active window, so a double click that
      // opened nothing fails here, with its row.
      ASSERT_NE(results, nullptr) << "row " << row;
      EXPECT_EQ(results->Visit().Visit().PersonID, kVille);
      EXPECT_FALSE(results->OpenedFromCard());
      // 288 pixels right of the history, or as far right as the area lets the whole window be seen.
      const int roomRight = area()->viewport()->width() - results->width();
      // In an area of 1000 pixels a window 500 wide may start as far right as 500, so it lies at
      // 308. In one of 700 it may start no further than 200 and lies there, partly over the
      // history.
      EXPECT_EQ(results->pos(), QPoint(std::min(history->x() + 288, roomRight), history->y()));
      shownVisits.push_back(results->Visit().Visit().VisitID);
    }
    // The order of the tree's rows is not what is tested, so the IDs are sorted before they are
    // compared with the stored ones.
    std::sort(shownVisits.begin(), shownVisits.end());
    EXPECT_EQ(shownVisits, villeVisits);
    // The second double click opened a window of its own and left the first one open.
    EXPECT_EQ(ChildrenOf<TPersonVisitForm>(area()).size(), 2u);
    uitest::SaveScreenshot(*MainForm, QStringLiteral("windowopeners_history_with_visit"));
  });
  EXPECT_TRUE(testsupport::messages().shown.empty())
      << testsupport::messages().texts().join(" / ").toStdString();
}

TEST_F(WindowOpenersTest, AStoredVisitThatCannotBeLoadedOpensNothing) {
  runLoggedIn([&] {
    // The second case uses an ID that does exist, stored for Ville, so what is lacking there is
    // the member's card and not the number.
    const struct {
      const char* name;
      QString personID;
      int visitID;
    } cases[] = {
        {"no such visit", kVille, 999999},
        {"a member without a card", kNoCard, villeVisits.front()},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // True comes back although no window opens, so a caller cannot take the result to mean that
      // the visit is on the screen.
      EXPECT_TRUE(OpenStoredVisit(MainForm, c.personID, c.visitID, QPoint(0, 0)));
      // Lets a window that was begun and given up go first, so that the count shows what really
      // stays open.
      settle();
      EXPECT_TRUE(ChildrenOf<TPersonVisitForm>(area()).empty());
    }
  });
}

// F1 as the user presses it where the focus is: `focus` (or its window) is made the active window
// and given the focus, and the key goes there. Answers the file name of the page the help window
// opened ("" when none opened) and puts the help window away.
QString PageOfF1(QWidget& focus) {
  // Hidden before the key is pressed, so that a visible help window afterwards was opened by this
  // F1 and not by an earlier one.
  if (THelpForm* help = HelpWindow())
    help->hide();
  QWidget* top = focus.window();
  top->activateWindow();
  // The focus widget is that of the active window. Setting the window active here does not leave
  // this to the platform, which may ignore a request for activation.
  QApplication::setActiveWindow(top);
  // The first control in it that takes the focus, as the user's Tab would reach it.
  QWidget* target = &focus;
  // A container often takes no focus itself. The search stops at the first child that takes it and
  // is visible and enabled; if there is none, the widget itself stays the target.
  if (focus.focusPolicy() == Qt::NoFocus) {
    for (QWidget* child : focus.findChildren<QWidget*>()) {
      if (child->focusPolicy() != Qt::NoFocus && child->isVisible() && child->isEnabled()) {
        target = child;
        break;
      }
    }
  }
  target->setFocus(Qt::OtherFocusReason);
  // Lets the change of window and focus take effect before the focus is read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(QApplication::focusWidget() != nullptr && QApplication::focusWidget()->window() == top)
      << "the focus is in the window where F1 is pressed";
  // The key goes where the focus really is, as a keyboard's would, and to the chosen target if
  // nothing has it.
  QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : target, Qt::Key_F1);
  THelpForm* help = HelpWindow();
  if (help == nullptr || !help->isVisible())
    return QString();
  // The file name alone is kept, so the expected pages do not depend on the directory the help
  // lies in.
  const QString page = QFileInfo(help->CurrentPage()).fileName();
  help->hide();
  return page;
}

// A modal dialog as RunModal runs it: shown modal over the program, F1 pressed in it.
QString PageOfF1InModal(QDialog& dialog) {
  // Set before the dialog is shown, because Qt applies a change of modality to a window when it is
  // next shown.
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // A dialog whose children have not had the focus yet answers null. The dialog itself is then
  // passed on, and PageOfF1 looks for a child to take it.
  QWidget* focus = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
  const QString page = PageOfF1(*focus);
  dialog.hide();
  return page;
}

TEST_F(WindowOpenersTest, F1InEveryWindowAndDialogOpensItsOwnPage) {
  // Lives outside the session, so the pages are judged together after the program has ended, and
  // one wrong page does not keep the others from being visited.
  std::map<std::string, QString> found;
  runLoggedIn([&] {
    // Every modal dialog the program runs from here on: F1 in it, then OK or Cancel as set.
    std::string dialogName;
    int dialogAnswer = QDialog::Rejected;
    // Replaces the script that answered the login. From here on the dialogs are visited with F1
    // and then closed with the answer chosen for them.
    SetModalScript([&](QDialog& dialog) {
      // A dialog that runs without a name set is entered under its class name. No expected entry
      // is called that, so the count at the end gives it away.
      found[dialogName.empty() ? dialog.metaObject()->className() : dialogName] = PageOfF1InModal(dialog);
      return dialogAnswer;
    });
    // Name and answer hold for one trigger and are reset straight after it, so the dialog has to
    // run within trigger(). Rejecting is the default, which closes a dialog without taking up its
    // settings or starting its report.
    const auto runDialog = [&](const std::string& name, QAction* action, int answer = QDialog::Rejected) {
      dialogName = name;
      dialogAnswer = answer;
      ASSERT_NE(action, nullptr) << name;
      ASSERT_TRUE(action->isEnabled()) << name;
      action->trigger();
      dialogName.clear();
      dialogAnswer = QDialog::Rejected;
    };

    found["main window"] = PageOfF1(*MainForm->MDIArea());

    MainForm->Action(QStringLiteral("BrowseDB_Action"))->trigger();
    ASSERT_TRUE(DBBrowserForm->isVisible());
    found["database browser"] = PageOfF1(*DBBrowserForm->Tree());

    selectPerson(kVille);
    runDialog("Person Information", browserAction("P_ViewAction"));
    // A group is no person's node, so selectPerson cannot be used. The events are handled here
    // instead, so that the browser has heard of the selection before its action is asked for.
    g_DBTreeView->setCurrentItem(g_DBTreeView->FindGroupItem(QStringLiteral("HISTGRPA")));
    QCoreApplication::processEvents();
    runDialog("Group Information", browserAction("G_ViewAction"));
    runDialog("Program Settings", MainForm->Action(QStringLiteral("Settings_Action")));
    runDialog("General Database Information", MainForm->Action(QStringLiteral("View_GeneralDBInfoAction")));

    browserAction("T_FindPersonAction")->trigger();
    ASSERT_NE(TFindPersonForm::Instance(), nullptr);
    found["Find Person"] = PageOfF1(*TFindPersonForm::Instance()->widget());

    // The group is still the current item, and the history action works for a person.
    selectPerson(kVille);
    browserAction("P_TrHistAction")->trigger();
    auto* history = qobject_cast<TTrainingHistoryForm*>(area()->activeSubWindow());
    ASSERT_NE(history, nullptr);
    found["training history, first tab"] = PageOfF1(*history->QelPageControl->tabBar());
    // The same preview action is used here and again below with the statistics in front. The
    // window that is active decides which reports dialog comes up.
    runDialog("Training History Reports", MainForm->Action(QStringLiteral("PrintPreview_Action")));

    MainForm->Action(QStringLiteral("View_StatisticsAction"))->trigger();
    auto* statistics = qobject_cast<TStatisticsForm*>(area()->activeSubWindow());
    ASSERT_NE(statistics, nullptr);
    found["statistics"] = PageOfF1(*statistics->widget());
    // The reports dialog, then with OK the report's preview.
    runDialog("Statistics Reports", MainForm->Action(QStringLiteral("PrintPreview_Action")), QDialog::Accepted);
    // The preview is a window of its own and not one inside the area, so it is looked for among
    // the application's top-level windows, where one that is hidden does not count.
    TFQelReportPreviewForm* preview = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* shown = qobject_cast<TFQelReportPreviewForm*>(top); shown != nullptr && shown->isVisible())
        preview = shown;
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    found["report preview"] = PageOfF1(*preview);
    // Closed and let go before the session ends, so the main window closes with no preview left
    // over it.
    preview->close();
    settle();
  });
  // PageOfF1 merely hides the help window after each press; closing it is left to this call.
  CloseHelp();

  const std::map<std::string, QString> expected = {
      {"main window", QStringLiteral("10.html")},
      {"database browser", QStringLiteral("180.html")},
      {"Person Information", QStringLiteral("200.html")},
      {"Group Information", QStringLiteral("190.html")},
      {"Program Settings", QStringLiteral("310.html")}, // the page it opens at, Defined Exercises
      {"General Database Information", QStringLiteral("380.html")},
      {"Find Person", QStringLiteral("170.html")},
      {"training history, first tab", QStringLiteral("262.html")}, // Two Visits Comparison
      {"Training History Reports", QStringLiteral("230.html")},   // the history's own page
      {"statistics", QStringLiteral("390.html")},
      {"Statistics Reports", QStringLiteral("390.html")}, // the statistics window's page
      {"report preview", QStringLiteral("420.html")},
  };
  // Goes through the expected pages and not the found ones, so a window that was never reached is
  // reported by name, apart from one that opened the wrong page.
  for (const auto& [where, page] : expected) {
    const auto it = found.find(where);
    if (it == found.end()) {
      ADD_FAILURE() << where << ": never reached";
      continue;
    }
    EXPECT_EQ(it->second.toStdString(), page.toStdString()) << where;
  }
  // The loop cannot see an entry it did not ask for; the sizes differ when there is one.
  EXPECT_EQ(found.size(), expected.size()) << "a dialog ran that the test does not know";
}

} // namespace
