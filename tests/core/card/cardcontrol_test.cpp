/*
 * Feeds an old and a new state/error pair to DecideOnConnectionState and compares the decision
 * with a table, then checks how CardOperationControl treats its observers and its stored
 * operation, and pins the ids and wording of the status texts. The observer tests work through a
 * shared log: each fake observer writes its name when it is told and again, marked, when it is
 * destroyed. That log must outlive the observers, so it is declared before the control that
 * deletes them.
 */
#include "core/card/cardcontrol.h"

#include "core/card/cardoperation.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using S = CardState;
using E = CardError;
using O = CardOperation;

// --- the state machine as a table ---

struct MachineCase {
  // Becomes the last part of the test's name through the lambda that closes the table, so it must
  // be unique and made of letters, digits or underscores for GoogleTest to accept it.
  std::string name;
  // The pair known before the change; state and error below are the pair that has just come in.
  // When both halves are equal, the table expects nothing to be stored, notified, requested or
  // suspended.
  S storedState;
  E storedError;
  S state;
  E error;
  bool ctrlHeld;
  bool store;
  bool notify;
  // The operation to start next, with nullopt when the decision asks for none. PrivateCardCleaned
  // without an error expects Poll, while a busy state such as ReadingHeader expects nullopt so
  // that the running operation stays as it is.
  std::optional<O> request;
  bool suspend;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its output
// instead of the raw bytes of the struct.
void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.name; }

class CardStateMachineTest : public ::testing::TestWithParam<MachineCase> {};

// The state before matters: CardInReader after NoCardInReader requests ReadHeader and holds back
// the notice, after NotKnown it is notified without a read, and with Ctrl held an arrival is
// notified without a read too. The error matters as well: HeaderReadOK requests nothing with None,
// but Poll with BadResponse. NoDevicePresent and NoPCSCDriver suspend and request nothing, even
// when the new state is Writing.
TEST_P(CardStateMachineTest, Decides) {
  const MachineCase& c = GetParam();
  const CardStateDecision d =
      DecideOnConnectionState(c.storedState, c.storedError, c.state, c.error, c.ctrlHeld);
  EXPECT_EQ(d.store, c.store);
  EXPECT_EQ(d.notify, c.notify);
  EXPECT_EQ(d.request, c.request);
  EXPECT_EQ(d.suspend, c.suspend);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pairs, CardStateMachineTest, ::testing::Values(
    MachineCase{"RepeatedPairIsIgnored", S::NotKnown, E::None, S::NotKnown, E::None, false, false, false, std::nullopt, false},
    MachineCase{"RepeatedErrorPairIsIgnored", S::ReadFailed, E::SendFailed, S::ReadFailed, E::SendFailed, false, false, false, std::nullopt, false},
    MachineCase{"ArrivalReadsHeaderWithoutNotice", S::NoCardInReader, E::None, S::CardInReader, E::None, false, true, false, O::ReadHeader, false},
    MachineCase{"ArrivalWithBadResponseStillReadsHeader", S::NoCardInReader, E::None, S::CardInReader, E::BadResponse, false, true, false, O::ReadHeader, false},
    MachineCase{"ArrivalWithCtrlIsOnlyNotified", S::NoCardInReader, E::None, S::CardInReader, E::None, true, true, true, std::nullopt, false},
    MachineCase{"CardAlreadyInAtStartIsNotRead", S::NotKnown, E::None, S::CardInReader, E::None, false, true, true, std::nullopt, false},
    MachineCase{"WriteOKPolls", S::Writing, E::None, S::WriteOK, E::None, false, true, true, O::Poll, false},
    MachineCase{"WriteFailedPolls", S::Writing, E::None, S::WriteFailed, E::None, false, true, true, O::Poll, false},
    MachineCase{"ReadFailedPolls", S::ReadingHeader, E::None, S::ReadFailed, E::None, false, true, true, O::Poll, false},
    MachineCase{"CleanUpFailedPolls", S::CleaningUp, E::None, S::CleanUpFailed, E::None, false, true, true, O::Poll, false},
    MachineCase{"PublicCleanedPolls", S::CleaningUp, E::None, S::PublicCardCleaned, E::None, false, true, true, O::Poll, false},
    MachineCase{"PrivateCleanedPolls", S::CleaningUp, E::None, S::PrivateCardCleaned, E::None, false, true, true, O::Poll, false},
    MachineCase{"InitializingPollsAtOnce", S::NotKnown, E::None, S::InitializingConnection, E::None, false, true, true, O::Poll, false},
    MachineCase{"ExercisesReadCleansUp", S::ReadingExercises, E::None, S::ExercisesReadOK, E::None, false, true, true, O::CleanUpCard, false},
    MachineCase{"HeaderReadLeavesItToTheObservers", S::ReadingHeader, E::None, S::HeaderReadOK, E::None, false, true, true, std::nullopt, false},
    MachineCase{"BusyStateKeepsTheOperation", S::CardInReader, E::None, S::ReadingHeader, E::None, false, true, true, std::nullopt, false},
    MachineCase{"RemovalIsNotified", S::PrivateCardCleaned, E::None, S::NoCardInReader, E::None, false, true, true, std::nullopt, false},
    MachineCase{"NoDeviceSuspends", S::InitializingConnection, E::None, S::NotKnown, E::NoDevicePresent, false, true, true, std::nullopt, true},
    MachineCase{"NoDriverSuspends", S::InitializingConnection, E::None, S::NotKnown, E::NoPCSCDriver, false, true, true, std::nullopt, true},
    MachineCase{"BusyStateWithNoDriverSuspends", S::NotKnown, E::NoPCSCDriver, S::Writing, E::NoPCSCDriver, false, true, true, std::nullopt, true},
    MachineCase{"StaleSendErrorPolls", S::CleaningUp, E::SendFailed, S::PrivateCardCleaned, E::SendFailed, false, true, true, O::Poll, false},
    MachineCase{"HeaderReadWithBadResponsePolls", S::ReadingHeader, E::BadResponse, S::HeaderReadOK, E::BadResponse, false, true, true, O::Poll, false},
    MachineCase{"SendFailedPolls", S::ReadingExercises, E::None, S::ReadFailed, E::SendFailed, false, true, true, O::Poll, false}),
    [](const auto& info) { return info.param.name; });
// clang-format on

// --- the observers ---

struct Calls {
  // Updates and destructions in the order they happen, in one list, so a single comparison proves
  // both who was reached and in which order.
  std::vector<std::string> names;
};

// Keeps a reference to the log and writes to it from its destructor too, so a Calls object has to
// live longer than the observers that use it.
class NamedObserver : public CardOperationObserver {
public:
  NamedObserver(Calls& calls, std::string name, bool throws = false)
      : calls_(calls), name_(std::move(name)), throws_(throws) {}
  ~NamedObserver() override { calls_.names.push_back("~" + name_); }
  void Update(CardOperationControl*) override {
    calls_.names.push_back(name_);
    // The name is logged before the throw, so the log still shows that this observer was reached.
    if (throws_) {
      throw std::runtime_error("no database");
    }
  }

private:
  Calls& calls_;
  std::string name_;
  bool throws_;
};

// The control owns what is added to it: leaving the inner scope destroys it, and the observers are
// deleted in the order they were added.
TEST(CardOperationControl, NotifiesEveryObserverOnceAndDeletesThem) {
  Calls calls;
  {
    CardOperationControl control;
    auto* first = new NamedObserver(calls, "first");
    control.AddObserver(first);
    // Adding the same pointer again must have no effect. A second entry would notify it twice and,
    // at the end of the scope, delete it twice.
    control.AddObserver(first);
    control.AddObserver(new NamedObserver(calls, "second"));
    control.NotifyObservers();
    EXPECT_EQ(calls.names, (std::vector<std::string>{"first", "second"}));
    // Drops the notifications, so that the comparison after the scope sees the destructor entries
    // alone.
    calls.names.clear();
  }
  EXPECT_EQ(calls.names, (std::vector<std::string>{"~first", "~second"}));
}

// RemoveObserver hands ownership back. The control's destructor therefore logs "~other" but not
// "~kept", and the test has to delete the removed observer itself.
TEST(CardOperationControl, RemovedObserverIsNotToldAndBelongsToTheCaller) {
  Calls calls;
  auto* kept = new NamedObserver(calls, "kept");
  {
    CardOperationControl control;
    control.AddObserver(kept);
    control.AddObserver(new NamedObserver(calls, "other"));
    control.RemoveObserver(kept);
    control.NotifyObservers();
  }
  EXPECT_EQ(calls.names, (std::vector<std::string>{"other", "~other"}));
  // Comes after the comparison because the destructor would add "~kept" to the log.
  delete kept;
}

// An exception from one observer must not leave NotifyObservers or stop the loop. It is turned
// into an error message that carries the exception's text, and the next observer is told as usual.
TEST(CardOperationControl, ThrowingObserverIsShownAndTheOthersAreStillTold) {
  Calls calls;
  CardOperationControl control;
  control.AddObserver(new NamedObserver(calls, "throws", true));
  control.AddObserver(new NamedObserver(calls, "after"));

  control.NotifyObservers();

  EXPECT_EQ(calls.names[0], "throws");
  EXPECT_EQ(calls.names[1], "after");
  // The test environment collects messages here instead of showing them. Exactly one is expected,
  // and the size is asserted first because the next lines index into the list.
  const auto& shown = testsupport::messages().shown;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].icon, platform::MsgIcon::Error);
  EXPECT_TRUE(shown[0].text.contains("no database"));
}

// A new control starts with Poll. The loop ends with Poll as well, so going back to the default
// from another operation is covered.
TEST(CardOperationControl, OperationIsStoredAndReadBack) {
  CardOperationControl control;
  EXPECT_EQ(control.GetOperation(), O::Poll);
  for (O op : {O::WriteCard, O::ReadHeader, O::ReadExercises, O::InitConnection, O::CleanUpCard, O::Poll}) {
    control.SetOperation(op);
    EXPECT_EQ(control.GetOperation(), op);
  }
}

// --- texts ---

TEST(CardTexts, EveryStateAndErrorHasItsText) {
  EXPECT_EQ(CardStateText(S::CardInReader), "Card In Reader");
  EXPECT_EQ(CardStateText(S::InitializingConnection), "Initializing Connection...");
  EXPECT_EQ(CardErrorText(E::None), "NONE");
  EXPECT_EQ(CardErrorText(E::NoPCSCDriver), "No PS/SC driver installed");
  // Walks the numeric values from 0 up to InitializingConnection; a state given a higher value
  // would not be visited until this bound is moved.
  for (int s = 0; s <= static_cast<int>(S::InitializingConnection); ++s) {
    EXPECT_FALSE(CardStateText(static_cast<S>(s)).isEmpty()) << s;
  }
  for (int e = 0; e <= static_cast<int>(E::NoPCSCDriver); ++e) {
    // An error's text id is 10081 plus its enum value, so reordering the enum would silently give
    // errors each other's texts.
    EXPECT_EQ(CardErrorTextId(static_cast<E>(e)), 10081 + e);
    EXPECT_FALSE(CardErrorText(static_cast<E>(e)).isEmpty()) << e;
  }
}

// The ids do not follow the order of the rows, so each one is written out. Together the 17 rows
// use 10089 to 10105 once each, which shows up two states sharing a text.
TEST(CardTexts, EachStateShowsItsOwnStatusText) {
  struct StateText {
    S state;
    int id;
    const char* text;
  };
  const StateText table[] = {
      {S::CardInReader, 10089, "Card In Reader"},
      {S::NoCardInReader, 10095, "No Card in Reader"},
      {S::CardNotResponding, 10090, "Card not Responding"},
      {S::NotKnown, 10092, "Not Known"},
      {S::Writing, 10093, "Writing to Card..."},
      {S::ReadingHeader, 10094, "Reading Header Data from Card..."},
      {S::ReadingExercises, 10091, "Reading Exercises from Card..."},
      {S::WriteOK, 10096, "Data Written to Card Successfully"},
      {S::WriteFailed, 10097, "Writing to Card Failed"},
      {S::ExercisesReadOK, 10098, "Exercises Read from Card Successfully"},
      {S::ReadFailed, 10099, "Reading from Card Failed"},
      {S::HeaderReadOK, 10100, "Header Data Read Successfully"},
      {S::CleaningUp, 10101, "Cleaning up Card..."},
      {S::CleanUpFailed, 10102, "Cleaning up Card Failed"},
      {S::PublicCardCleaned, 10103, "Cleaning up Public Card Finished Successfully"},
      {S::PrivateCardCleaned, 10104, "Cleaning up Private Card Finished Successfully"},
      {S::InitializingConnection, 10105, "Initializing Connection..."},
  };
  for (const StateText& row : table) {
    // Adds the state's name to a failure in this row, since the loop alone would not tell which
    // row failed.
    SCOPED_TRACE(CardStateName(row.state));
    EXPECT_EQ(CardStateTextId(row.state), row.id);
    EXPECT_EQ(CardStateText(row.state), QString::fromLatin1(row.text));
  }
}

// Compares the wording letter for letter, so a changed text has to be changed here too. The ids
// are covered by the loop over the error values above.
TEST(CardTexts, EachErrorShowsItsOwnText) {
  struct ErrorText {
    E error;
    const char* text;
  };
  const ErrorText table[] = {
      {E::None, "NONE"},
      {E::ChecksumFailed, "CheckSum Failed"},
      {E::ConnectionNotInitialized, "Connection Not Initialized"},
      {E::BadResponse, "Bad Respond"},
      {E::SendFailed, "Sending To ComPort Failed"},
      {E::ReceiveFailed, "Reading Com Port Failed"},
      {E::NoDevicePresent, "No Device Present"},
      {E::NoPCSCDriver, "No PS/SC driver installed"},
  };
  for (const ErrorText& row : table) {
    SCOPED_TRACE(CardErrorName(row.error));
    EXPECT_EQ(CardErrorText(row.error), QString::fromLatin1(row.text));
  }
}

// Poll has no busy state, so HasBusyState answers false for it; the other five operations each map
// to a state of their own.
TEST(CardTexts, BusyStatesOfTheOperations) {
  EXPECT_FALSE(HasBusyState(O::Poll));
  EXPECT_EQ(BusyStateOf(O::WriteCard), S::Writing);
  EXPECT_EQ(BusyStateOf(O::ReadHeader), S::ReadingHeader);
  EXPECT_EQ(BusyStateOf(O::ReadExercises), S::ReadingExercises);
  EXPECT_EQ(BusyStateOf(O::InitConnection), S::InitializingConnection);
  EXPECT_EQ(BusyStateOf(O::CleanUpCard), S::CleaningUp);
}

} // namespace
