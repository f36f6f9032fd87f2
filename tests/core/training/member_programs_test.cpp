// A member's programs: the default program of a member without any, the
// current program, captions, adding, renaming, deleting, saving and walking
// the programs by name; on both engines.
#include <gtest/gtest.h>

#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"
#include "trprogram_gym.h"

#include <vector>

namespace {

using trgym::kPerson;

// Each test gets one Member that lives from SetUp to TearDown. The tests build as many
// TrSpecification objects on it as they need, and a second one on the same member shows what
// reached the database rather than what the first one held in memory.
class TrSpecificationTest : public trgym::GymFixture {
protected:
  void SetUp() override {
    GymFixture::SetUp();
    // A skip inside the base SetUp returns from that function alone, so this check is what keeps
    // the rest from running without a usable fixture.
    if (IsSkipped())
      return;
    member_ = std::make_unique<Member>(kPerson, true);
  }
  void TearDown() override {
    // The member goes before the base tears down the surroundings it was built in; the reverse
    // order would leave it outliving them.
    member_.reset();
    GymFixture::TearDown();
  }

  // The member's programs after programs of these names were stored (with the gym's exercises).
  std::unique_ptr<TrSpecification> WithStoredPrograms(const QStringList& names) {
    {
      // The inner scope ends the creator before the second object is built, so the returned
      // programs come from the database. The creator also starts with an unsaved default program;
      // as just the given names are saved, that one is gone after the reload. With Beta and Alpha
      // the result therefore holds two programs, not three.
      TrSpecification creator(*member_);
      for (const QString& name : names) {
        creator.AddProgram(name);
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion needs a function that
        // returns void.
        EXPECT_TRUE(creator.SaveProgram(name));
      }
    }
    return std::make_unique<TrSpecification>(*member_);
  }

  std::unique_ptr<Member> member_;
};

// The first group of fields is copied into the global program settings, the second is what the
// program built from them must show.
struct DefaultProgramCase {
  const char* name;
  QString settingName;
  bool useDefaultValues;
  bool update;
  QString comments;
  // what the new program gets
  QString programName;
  int updateInDays; // -1: no next-update date
  QString programComments;
};

// An update date needs both switches: OwnName has update set but no default values and gets no
// date. Without default values the comments setting is ignored too and the program's comment is
// the text "0".
const DefaultProgramCase kDefaultCases[] = {
    {"PlainDefaults", QStringLiteral("Basic"), false, false, QString(), QStringLiteral("Basic"), -1,
     QStringLiteral("0")},
    {"OwnName", QStringLiteral("Start"), false, true, QStringLiteral("ignored"), QStringLiteral("Start"), -1,
     QStringLiteral("0")},
    {"DefaultValuesWithUpdate", QStringLiteral("Basic"), true, true, QStringLiteral("Warm up first"),
     QStringLiteral("Basic"), 30, QStringLiteral("Warm up first")},
    {"DefaultValuesWithoutUpdate", QStringLiteral("Basic"), true, false, QStringLiteral("Warm up first"),
     QStringLiteral("Basic"), -1, QStringLiteral("Warm up first")},
};

TEST_P(TrSpecificationTest, PersonWithoutProgramsGetsTheDefaultProgramUnsaved) {
  // Both dates of a new program count from today. With the clock at 10 March 2026 and 30 days, the
  // third case expects 9 April 2026.
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 3, 10), QTime(8, 30)));
  for (const DefaultProgramCase& c : kDefaultCases) {
    SCOPED_TRACE(c.name);
    // The settings must be in place before the TrSpecification is built, since its construction
    // makes the default program from them.
    TrainingProgram_Name = c.settingName;
    TrainingProgram_UseDefaultValues = c.useDefaultValues;
    TrainingProgram_Update = c.update;
    // The interval is 30 in all cases, so a missing date is due to the switches and not to an
    // interval of zero.
    TrainingProgram_UpdateIn = 30;
    TrainingProgram_Comments = c.comments;

    TrSpecification programs(*member_);

    ASSERT_EQ(programs.GetProgramCount(), 1);
    EXPECT_EQ(programs.CurrentProgramName(), c.programName);
    const QelTrProgram* program = programs.CurrentProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->State(), ProgramNew);
    // ID 0 goes with a program that has no row yet.
    EXPECT_EQ(program->Data().ID, 0);
    EXPECT_EQ(program->Data().LastUpdated, platform::EncodeDate(2026, 3, 10));
    EXPECT_EQ(program->Data().UpdateTo,
              c.updateInDays < 0 ? 0 : platform::EncodeDate(2026, 3, 10) + c.updateInDays);
    EXPECT_EQ(program->Data().QelLoadUpdate, 0);
    EXPECT_EQ(program->Data().Comments, c.programComments);
    EXPECT_EQ(program->Exercises().size(), DefinedExercises.size());
    QString caption;
    ASSERT_TRUE(programs.GetProgramCaption(program, caption));
    EXPECT_EQ(caption, c.programName + QStringLiteral(" (n)"));
    // Building the default program writes neither a program row nor a current-program row. The
    // loop depends on it: a stored program would keep the next case from getting a default one.
    EXPECT_EQ(rows("TrProgs"), 0);
    EXPECT_EQ(rows("CurTrPrs"), 0);
  }
}

TEST_P(TrSpecificationTest, CurrentProgramIsTheStoredOneElseTheFirstByName) {
  // Beta is added before Alpha, so an answer by order of storing would be Beta and fail here.
  auto programs = WithStoredPrograms({QStringLiteral("Beta"), QStringLiteral("Alpha")});
  EXPECT_EQ(programs->CurrentProgramName(), QStringLiteral("Alpha"));

  ASSERT_TRUE(programs->SetCurrentProgram(QStringLiteral("Beta")));
  EXPECT_EQ(programs->CurrentProgramName(), QStringLiteral("Beta"));

  // No SaveProgram was called after SetCurrentProgram, so the choice itself must have been written
  // for a second object to find it.
  const TrSpecification reloaded(*member_);
  EXPECT_EQ(reloaded.GetProgramCount(), 2);
  EXPECT_EQ(reloaded.CurrentProgramName(), QStringLiteral("Beta"));
}

TEST_P(TrSpecificationTest, CaptionMarksModifiedAndNewPrograms) {
  auto programs = WithStoredPrograms({QStringLiteral("Stored"), QStringLiteral("Changed")});
  programs->AddProgram(QStringLiteral("Added"));
  // MarkModified tells whether the state changed to modified: true for a stored program, false for
  // one that is still new.
  EXPECT_TRUE(programs->GetProgram(QStringLiteral("Changed"))->MarkModified());
  EXPECT_FALSE(programs->GetProgram(QStringLiteral("Added"))->MarkModified()); // a new program stays new

  const struct {
    const char* name;
    QString caption;
  } cases[] = {{"Stored", QStringLiteral("Stored")},
               {"Changed", QStringLiteral("Changed (ch)")},
               {"Added", QStringLiteral("Added (n)")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString caption;
    ASSERT_TRUE(programs->GetProgramCaption(programs->GetProgram(QString::fromLatin1(c.name)), caption));
    EXPECT_EQ(caption, c.caption);
  }
  QString untouched = QStringLiteral("as before");
  // A null program is refused with false and the output string keeps its old text, so callers must
  // check the result before using the caption.
  EXPECT_FALSE(programs->GetProgramCaption(nullptr, untouched));
  EXPECT_EQ(untouched, QStringLiteral("as before"));
}

TEST_P(TrSpecificationTest, CurrentProgramCaptionFollowsItsState) {
  auto programs = WithStoredPrograms({QStringLiteral("Strength")});
  QString caption;
  programs->GetProgramCaption(programs->CurrentProgram(), caption);
  EXPECT_EQ(caption, QStringLiteral("Strength"));

  programs->CurrentProgram()->MarkModified();
  programs->GetProgramCaption(programs->CurrentProgram(), caption);
  EXPECT_EQ(caption, QStringLiteral("Strength (ch)"));

  // Saving returns the same in-memory program to its unmarked state; no reload is needed for the
  // caption to lose its suffix.
  ASSERT_TRUE(programs->SaveProgram(QStringLiteral("Strength")));
  programs->GetProgramCaption(programs->CurrentProgram(), caption);
  EXPECT_EQ(caption, QStringLiteral("Strength"));
}

struct RenameCase {
  const char* name;
  QString from;
  QString to;
  bool renamed;
};

TEST_P(TrSpecificationTest, RenameMovesAProgramOnlyToAFreeName) {
  // Each case starts from two programs, Alpha and Beta. A rename fails if the source is missing or
  // the target is taken, and its own name counts as taken. Names compare case-sensitively, so BETA
  // is free while Beta exists.
  const RenameCase cases[] = {
      {"ToItsOwnName", QStringLiteral("Alpha"), QStringLiteral("Alpha"), false},
      {"ToAnotherProgramsName", QStringLiteral("Alpha"), QStringLiteral("Beta"), false},
      {"OfAMissingProgram", QStringLiteral("Gamma"), QStringLiteral("Delta"), false},
      {"ToAFreeName", QStringLiteral("Alpha"), QStringLiteral("Omega"), true},
      {"ToTheSameNameInOtherCase", QStringLiteral("Beta"), QStringLiteral("BETA"), true},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.name);
    TrSpecification programs(*member_);
    // The member has nothing stored, so the object opens with the default program; renaming that
    // one gives the first of the two known names.
    programs.RenameProgram(programs.CurrentProgramName(), QStringLiteral("Alpha"));
    programs.AddProgram(QStringLiteral("Beta"));
    QelTrProgram* program = programs.GetProgram(c.from);
    // For the missing program the state is a filler, read in no branch below.
    const TrProgramState state = program ? program->State() : ProgramNew;

    EXPECT_EQ(programs.RenameProgram(c.from, c.to), c.renamed);

    EXPECT_EQ(programs.GetProgramCount(), 2);
    if (c.renamed) {
      EXPECT_EQ(programs.GetProgram(c.from), nullptr);
      // The same pointer under the new name shows that the program is moved and not copied, so
      // pointers held by callers survive a rename.
      EXPECT_EQ(programs.GetProgram(c.to), program);
      EXPECT_EQ(program->Data().Name, c.to);
      EXPECT_EQ(program->State(), state);
    } else if (program != nullptr) {
      EXPECT_EQ(programs.GetProgram(c.from), program);
      EXPECT_EQ(program->Data().Name, c.from);
    }
  }
  // Nothing was saved, so each case could start again from a member without programs.
  EXPECT_EQ(rows("TrProgs"), 0);
}

TEST_P(TrSpecificationTest, RenamedNameIsStoredWithTheNextSave) {
  auto programs = WithStoredPrograms({QStringLiteral("Old")});
  // RenameProgram changes memory alone: the row still says Old until SaveProgram is called with
  // the new name. That save updates the existing row, which is why one row remains instead of two.
  ASSERT_TRUE(programs->RenameProgram(QStringLiteral("Old"), QStringLiteral("New")));
  EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM TrProgs")).toString(), QStringLiteral("Old"));
  ASSERT_TRUE(programs->SaveProgram(QStringLiteral("New")));
  EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM TrProgs")).toString(), QStringLiteral("New"));
  EXPECT_EQ(rows("TrProgs"), 1);
}

TEST_P(TrSpecificationTest, AddRefusesATakenName) {
  TrSpecification programs(*member_);
  // The default program already carries the name in TrainingProgram_Name, so adding it again
  // returns null and leaves the count at one.
  EXPECT_EQ(programs.AddProgram(TrainingProgram_Name), nullptr);
  QelTrProgram* added = programs.AddProgram(QStringLiteral("Second"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(programs.GetProgram(QStringLiteral("Second")), added);
  EXPECT_EQ(programs.GetProgramCount(), 2);
}

TEST_P(TrSpecificationTest, DeleteRemovesTheProgramHereAndInTheDatabase) {
  auto programs = WithStoredPrograms({QStringLiteral("Keep"), QStringLiteral("Drop")});
  programs->AddProgram(QStringLiteral("Unsaved"));

  // An unknown name gives false. A stored program loses its row as well, and an unsaved one is
  // deleted with true although there is no row for it.
  EXPECT_FALSE(programs->DeleteProgram(QStringLiteral("Missing")));
  EXPECT_TRUE(programs->DeleteProgram(QStringLiteral("Drop")));
  EXPECT_TRUE(programs->DeleteProgram(QStringLiteral("Unsaved")));

  EXPECT_EQ(programs->GetProgramCount(), 1);
  EXPECT_EQ(programs->GetProgram(QStringLiteral("Drop")), nullptr);
  EXPECT_EQ(rows("TrProgs"), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM TrProgs")).toString(), QStringLiteral("Keep"));
}

TEST_P(TrSpecificationTest, RefusedDeleteKeepsTheProgram) {
  auto programs = WithStoredPrograms({QStringLiteral("Keep"), QStringLiteral("Stuck")});
  // The refusal is set up after the programs are stored. DeleteProgram must then report false and
  // keep the program in memory, so that memory and table still agree on two programs.
  Refuse(QStringLiteral("DELETE"), QStringLiteral("TrProgs"));

  EXPECT_FALSE(programs->DeleteProgram(QStringLiteral("Stuck")));

  EXPECT_NE(programs->GetProgram(QStringLiteral("Stuck")), nullptr);
  EXPECT_EQ(programs->GetProgramCount(), 2);
  EXPECT_EQ(rows("TrProgs"), 2);
}

TEST_P(TrSpecificationTest, WalksProgramsByCaseSensitiveName) {
  TrSpecification programs(*member_);
  programs.RenameProgram(programs.CurrentProgramName(), QStringLiteral("beta"));
  for (const char* name : {"Alpha", "Zulu", "alpha"})
    programs.AddProgram(QString::fromLatin1(name));

  QStringList walked;
  // FirstProgram and NextProgram share a position kept inside the TrSpecification, so one object
  // carries one walk at a time.
  for (QelTrProgram* program = programs.FirstProgram(); program; program = programs.NextProgram()) {
    walked << program->Data().Name;
    // Deleting the program the walk stands on must not lose the place: after Zulu comes alpha. The
    // loop does not touch the program pointer again after the delete.
    if (program->Data().Name == QLatin1String("Zulu"))
      programs.DeleteProgram(QStringLiteral("Zulu")); // the walk goes on after it
  }

  EXPECT_EQ(walked, (QStringList{"Alpha", "Zulu", "alpha", "beta"}));
  // Asking again after the end still gives null instead of starting over.
  EXPECT_EQ(programs.NextProgram(), nullptr);
}

struct NameOrderCase {
  const char* name;
  QStringList added;
  QStringList walked;
};

// Names are ordered by their single-byte text, byte by byte: the characters
// 0x80-0x9F of that code page (the euro sign, S and Z with caron, the typographic
// quotes) come before the accented letters although their Unicode values are larger.
TEST_P(TrSpecificationTest, OrdersNamesByTheirSingleByteText) {
  // In Windows-1252 the euro sign is 0x80 and S with caron 0x8A, before e acute at 0xE9 and a
  // grave at 0xE0, though by Unicode U+20AC follows U+00E9. Greek letters have no byte there; the
  // last case expects them after the question mark, Sigma U+03A3 before Omega U+03A9.
  const NameOrderCase cases[] = {
      {"UpperCaseBeforeLowerCase", {"b", "B", "a"}, {"B", "a", "b"}},
      {"ShorterPrefixFirst", {"Legs 2", "Legs"}, {"Legs", "Legs 2"}},
      {"EuroSignBeforeAccentedLetters",
       {QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u20ac plan")},
       {QStringLiteral("\u20ac plan"), QStringLiteral("\u00e9t\u00e9")}},
      {"CaronLetterBeforeAGrave",
       {QStringLiteral("\u00e0 la carte"), QStringLiteral("\u0160tart")},
       {QStringLiteral("\u0160tart"), QStringLiteral("\u00e0 la carte")}},
      {"CharactersOutsideTheCodePageStayApart",
       {QStringLiteral("\u03a9"), QStringLiteral("?"), QStringLiteral("\u03a3")},
       {QStringLiteral("?"), QStringLiteral("\u03a3"), QStringLiteral("\u03a9")}},
  };
  for (const NameOrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TrSpecification programs(*member_);
    // The default program is removed first, otherwise its name would turn up in the walk.
    programs.DeleteProgram(programs.CurrentProgramName());
    for (const QString& name : c.added)
      ASSERT_NE(programs.AddProgram(name), nullptr) << name.toStdString();

    QStringList walked;
    for (QelTrProgram* program = programs.FirstProgram(); program; program = programs.NextProgram())
      walked << program->Data().Name;

    EXPECT_EQ(walked, c.walked);
    // Looking each name up again shows that Omega, Sigma and the question mark are three separate
    // keys and do not collapse into one.
    for (const QString& name : c.added)
      EXPECT_EQ(programs.GetProgram(name)->Data().Name, name);
  }
}

TEST_P(TrSpecificationTest, FirstNameInByteOrderIsCurrentWhenNoneIsStored) {
  // The accented name is stored first and has the smaller Unicode value, so neither rule would
  // pick the euro name; the byte order does.
  auto programs = WithStoredPrograms({QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u20ac plan")});
  EXPECT_EQ(programs->CurrentProgramName(), QStringLiteral("\u20ac plan"));
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(TrSpecificationTest);

} // namespace
