// The status bar's texts: card state and error, the selected names and the user's mode.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/main/statustexts.h"

namespace {

// Checks three kinds of status bar text against fixed expectations: the card text made from a
// state and an error, the group and person names of a selection, and the mode text made from an
// access level and a user name. The functions under test return plain values, so a case is just
// inputs and expected text, and no window is opened. Card and selection cases are table rows run
// through parameterized tests; the missing tree and the mode texts have plain tests. A fake
// selection source takes the tree's place and can be told to throw.
struct CardTextCase {
  const char* name;
  CardState state;
  CardError error;
  const char* text;
};

class CardStatusTextTest : public ::testing::TestWithParam<CardTextCase> {};

// An error other than None replaces the state's text completely: WriteFailed with BadResponse
// gives "Bad Respond", without a trace of "Writing to Card Failed". The comparison is exact, so a
// change of case, spacing or trailing dots in a text fails here.
TEST_P(CardStatusTextTest, ShowsTheErrorElseTheState) {
  const CardTextCase& c = GetParam();
  EXPECT_EQ(CardStatusText(c.state, c.error), QString::fromLatin1(c.text));
}

// The rows with CardError::None pin the text of a state, the later ones pair a state with an
// error. ReadFailed appears in both groups: alone it gives "Reading from Card Failed", with
// ChecksumFailed it gives "CheckSum Failed". The row's name becomes part of the test's name, so it
// must be unique in the table and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Texts, CardStatusTextTest,
    ::testing::Values(
        CardTextCase{"CardInReader", CardState::CardInReader, CardError::None, "Card In Reader"},
        CardTextCase{"NoCardInReader", CardState::NoCardInReader, CardError::None, "No Card in Reader"},
        CardTextCase{"CardNotResponding", CardState::CardNotResponding, CardError::None,
                     "Card not Responding"},
        CardTextCase{"NotKnown", CardState::NotKnown, CardError::None, "Not Known"},
        CardTextCase{"Writing", CardState::Writing, CardError::None, "Writing to Card..."},
        CardTextCase{"ReadingHeader", CardState::ReadingHeader, CardError::None,
                     "Reading Header Data from Card..."},
        CardTextCase{"ReadingExercises", CardState::ReadingExercises, CardError::None,
                     "Reading Exercises from Card..."},
        CardTextCase{"WriteOK", CardState::WriteOK, CardError::None, "Data Written to Card Successfully"},
        CardTextCase{"WriteFailed", CardState::WriteFailed, CardError::None, "Writing to Card Failed"},
        CardTextCase{"ExercisesReadOK", CardState::ExercisesReadOK, CardError::None,
                     "Exercises Read from Card Successfully"},
        CardTextCase{"ReadFailed", CardState::ReadFailed, CardError::None, "Reading from Card Failed"},
        CardTextCase{"HeaderReadOK", CardState::HeaderReadOK, CardError::None,
                     "Header Data Read Successfully"},
        CardTextCase{"CleaningUp", CardState::CleaningUp, CardError::None, "Cleaning up Card..."},
        CardTextCase{"CleanUpFailed", CardState::CleanUpFailed, CardError::None, "Cleaning up Card Failed"},
        CardTextCase{"PublicCardCleaned", CardState::PublicCardCleaned, CardError::None,
                     "Cleaning up Public Card Finished Successfully"},
        CardTextCase{"PrivateCardCleaned", CardState::PrivateCardCleaned, CardError::None,
                     "Cleaning up Private Card Finished Successfully"},
        CardTextCase{"InitializingConnection", CardState::InitializingConnection, CardError::None,
                     "Initializing Connection..."},
        CardTextCase{"ChecksumFailed", CardState::ReadFailed, CardError::ChecksumFailed, "CheckSum Failed"},
        CardTextCase{"ConnectionNotInitialized", CardState::NotKnown, CardError::ConnectionNotInitialized,
                     "Connection Not Initialized"},
        CardTextCase{"BadResponse", CardState::WriteFailed, CardError::BadResponse, "Bad Respond"},
        CardTextCase{"SendFailed", CardState::CardInReader, CardError::SendFailed,
                     "Sending To ComPort Failed"},
        CardTextCase{"ReceiveFailed", CardState::CardInReader, CardError::ReceiveFailed,
                     "Reading Com Port Failed"},
        CardTextCase{"NoDevicePresent", CardState::InitializingConnection, CardError::NoDevicePresent,
                     "No Device Present"},
        CardTextCase{"NoPCSCDriver", CardState::NoCardInReader, CardError::NoPCSCDriver,
                     "No PS/SC driver installed"}),
    [](const ::testing::TestParamInfo<CardTextCase>& info) { return std::string(info.param.name); });

// A tree whose name lookups can fail.
class FakeSelection : public SelectionSource {
public:
  QString group;
  QString person;
  // The two flags are independent, so a test can let one lookup fail and still see what becomes of
  // the other name.
  bool groupThrows = false;
  bool personThrows = false;
  // The flag is read at the moment of the call, so it can be set after the object is made. The
  // exception must be caught by the code that asks for the name; one that escaped would fail the
  // test.
  QString GetSelectedGroupName() override {
    if (groupThrows) {
      throw std::runtime_error("no group node");
    }
    return group;
  }
  QString GetSelectedPersonName() override {
    if (personThrows) {
      throw std::runtime_error("no person node");
    }
    return person;
  }
};

// The names in a row are the expected results, not inputs: the test gives the fake tree the same
// two names for each row. What varies on the input side is the kind and which lookups throw.
struct SelectionCase {
  const char* name;
  int kind;
  bool groupThrows;
  bool personThrows;
  const char* group;
  const char* person;
};

class SelectionPanelTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionPanelTest, NamesOfTheSelection) {
  const SelectionCase& c = GetParam();
  FakeSelection tree;
  // Both names are filled in even for rows that expect "NONE". The fake either returns these names
  // or throws, so a "NONE" in the result must come from SelectionPanelNames itself.
  tree.group = QStringLiteral("Morning Group");
  tree.person = QStringLiteral("Anna Virtanen");
  tree.groupThrows = c.groupThrows;
  tree.personThrows = c.personThrows;
  const SelectedNames names = SelectionPanelNames(c.kind, &tree);
  EXPECT_EQ(names.Group, QString::fromUtf8(c.group));
  EXPECT_EQ(names.Person, QString::fromUtf8(c.person));
}

// In the row Nothing both lookups would succeed, yet both names are "NONE": the kind decides
// before the tree does. GroupWithoutPerson shows that a person lookup that would throw doesn't
// cost the group its name. BothLookupsFail shows that a failure ends as "NONE" in the panel and
// not as an exception.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SelectionPanelTest,
    ::testing::Values(
        SelectionCase{"Nothing", SelectionNothing, false, false, "NONE", "NONE"},
        SelectionCase{"Person", SelectionPerson, false, false, "Morning Group", "Anna Virtanen"},
        SelectionCase{"GroupWithoutPerson", SelectionGroup, false, true, "Morning Group", "NONE"},
        SelectionCase{"BothLookupsFail", SelectionPerson, true, true, "NONE", "NONE"}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// The kind is SelectionPerson on purpose, since with a tree it gives two real names. A null tree
// must therefore be noticed before a lookup is tried on it.
TEST(SelectionPanel, WithoutATreeBothNamesAreNone) {
  const SelectedNames names = SelectionPanelNames(SelectionPerson, nullptr);
  EXPECT_EQ(names.Group, QStringLiteral("NONE"));
  EXPECT_EQ(names.Person, QStringLiteral("NONE"));
}

// The panel text is the rights text, then " Mode: ", then the user name: Supervisor and "sue" give
// "Supervisor Mode: sue". The last three checks pin the rights text by itself, so the two
// functions can't drift apart unnoticed.
TEST(UserModePanel, ModeTextsByLevel) {
  EXPECT_EQ(UserModePanelText(AccessLevel::Administrator, QStringLiteral("admin")),
            QStringLiteral("Administrator Mode: admin"));
  EXPECT_EQ(UserModePanelText(AccessLevel::Supervisor, QStringLiteral("sue")),
            QStringLiteral("Supervisor Mode: sue"));
  // Here "No One Logged" is an ordinary argument passed in by the caller; UserModePanelText just
  // appends it like a real user name.
  EXPECT_EQ(UserModePanelText(AccessLevel::Client, QStringLiteral("No One Logged")),
            QStringLiteral("Client Mode: No One Logged"));
  EXPECT_EQ(AccessRightsText(AccessLevel::Administrator), QStringLiteral("Administrator"));
  EXPECT_EQ(AccessRightsText(AccessLevel::Supervisor), QStringLiteral("Supervisor"));
  EXPECT_EQ(AccessRightsText(AccessLevel::Client), QStringLiteral("Client"));
}

} // namespace
