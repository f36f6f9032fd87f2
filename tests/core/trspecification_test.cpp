// A member's programs: the default program of a member without any, the
// current program, captions, adding, renaming, deleting, saving and walking
// the programs by name; on both engines.
#include <gtest/gtest.h>

#include "core/member.h"
#include "core/qeltrprogram.h"
#include "core/trprogram.h"
#include "trprogram_gym.h"

#include <vector>

namespace {

using trgym::kPerson;

class TrSpecificationTest : public trgym::GymFixture {
protected:
  void SetUp() override {
    GymFixture::SetUp();
    // The base fixture may have skipped the test, and then no member is created.
    if (IsSkipped())
      return;
    member_ = std::make_unique<Member>(kPerson, true);
  }
  void TearDown() override {
    // The member goes before the base fixture is taken down. The specifications built on it are
    // local to the tests and are gone by then.
    member_.reset();
    GymFixture::TearDown();
  }

  // A specification whose programs of these names are stored (with the gym's exercises).
  std::unique_ptr<TrSpecification> WithStoredPrograms(const QStringList& names) {
    {
      // The member has no programs yet, so this specification also starts with an unsaved default
      // program. SaveProgram stores just the named ones, and the default disappears with the
      // block, so the specification returned below holds exactly the given names. They must differ
      // from the default name, which AddProgram refuses as taken.
      TrSpecification creator(*member_);
      for (const QString& name : names) {
        creator.AddProgram(name);
        EXPECT_TRUE(creator.SaveProgram(name));
      }
    }
    return std::make_unique<TrSpecification>(*member_);
  }

  std::unique_ptr<Member> member_;
};

struct DefaultProgramCase {
  const char* name;
  QString settingName;
  // The update date needs both this switch and the update switch. Without this one the configured
  // comments are ignored too, and the program gets "0" as its comments.
  bool useDefaultValues;
  bool update;
  QString comments;
  // what the new program gets
  QString programName;
  // Days added to the date of creation. The value 30 matches TrainingProgram_UpdateIn in the test;
  // -1 expects an UpdateTo of 0.
  int updateInDays; // -1: no next-update date
  QString programComments;
};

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

// One member serves all the cases because the default program is not saved: each new specification
// again finds no stored programs, which the row counts at the end of the loop confirm. LastUpdated
// is the plain date, without the 8:30 of the clock. With an update in 30 days, 10 March leads to 9
// April 2026.
TEST_P(TrSpecificationTest, PersonWithoutProgramsGetsTheDefaultProgramUnsaved) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 3, 10), QTime(8, 30)));
  for (const DefaultProgramCase& c : kDefaultCases) {
    SCOPED_TRACE(c.name);
    TrainingProgram_Name = c.settingName;
    TrainingProgram_UseDefaultValues = c.useDefaultValues;
    TrainingProgram_Update = c.update;
    TrainingProgram_UpdateIn = 30;
    TrainingProgram_Comments = c.comments;

    TrSpecification specification(*member_);

    ASSERT_EQ(specification.GetProgramCount(), 1);
    EXPECT_EQ(specification.CurrentProgramName(), c.programName);
    const QelTrProgram* program = specification.CurrentProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->State(), ProgramNew);
    EXPECT_EQ(program->Data().ID, 0);
    EXPECT_EQ(program->Data().LastUpdated, platform::EncodeDate(2026, 3, 10));
    EXPECT_EQ(program->Data().UpdateTo,
              c.updateInDays < 0 ? 0 : platform::EncodeDate(2026, 3, 10) + c.updateInDays);
    EXPECT_EQ(program->Data().QelLoadUpdate, 0);
    EXPECT_EQ(program->Data().Comments, c.programComments);
    // The default program starts with one exercise for each exercise the gym has defined.
    EXPECT_EQ(program->Exercises().size(), DefinedExercises.size());
    QString caption;
    ASSERT_TRUE(specification.GetProgramCaption(program, caption));
    EXPECT_EQ(caption, c.programName + QStringLiteral(" (n)"));
    EXPECT_EQ(rows("TrProgs"), 0);
    EXPECT_EQ(rows("CurTrPrs"), 0);
  }
}

// Beta is stored first, so getting Alpha shows that the name decides and not the order of saving.
// The choice of Beta is written by SetCurrentProgram itself, because a second specification finds
// it without any further save.
TEST_P(TrSpecificationTest, CurrentProgramIsTheStoredOneElseTheFirstByName) {
  auto specification = WithStoredPrograms({QStringLiteral("Beta"), QStringLiteral("Alpha")});
  EXPECT_EQ(specification->CurrentProgramName(), QStringLiteral("Alpha"));

  ASSERT_TRUE(specification->SetCurrentProgram(QStringLiteral("Beta")));
  EXPECT_EQ(specification->CurrentProgramName(), QStringLiteral("Beta"));

  const TrSpecification reloaded(*member_);
  EXPECT_EQ(reloaded.GetProgramCount(), 2);
  EXPECT_EQ(reloaded.CurrentProgramName(), QStringLiteral("Beta"));
}

TEST_P(TrSpecificationTest, CaptionMarksModifiedAndNewPrograms) {
  auto specification = WithStoredPrograms({QStringLiteral("Stored"), QStringLiteral("Changed")});
  specification->AddProgram(QStringLiteral("Added"));
  EXPECT_TRUE(specification->GetProgram(QStringLiteral("Changed"))->MarkModified());
  // Being new outranks being modified: the call reports false and the caption keeps its "(n)".
  EXPECT_FALSE(specification->GetProgram(QStringLiteral("Added"))->MarkModified()); // a new program stays new

  const struct {
    const char* name;
    QString caption;
  } cases[] = {{"Stored", QStringLiteral("Stored")},
               {"Changed", QStringLiteral("Changed (ch)")},
               {"Added", QStringLiteral("Added (n)")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString caption;
    ASSERT_TRUE(
        specification->GetProgramCaption(specification->GetProgram(QString::fromLatin1(c.name)), caption));
    EXPECT_EQ(caption, c.caption);
  }
  // Filled beforehand to show that a failed call does not touch the text it was given.
  QString untouched = QStringLiteral("as before");
  EXPECT_FALSE(specification->GetProgramCaption(nullptr, untouched));
  EXPECT_EQ(untouched, QStringLiteral("as before"));
}

// The caption is worked out from the state at the time of the call, so it has to be asked for
// again after a change. Saving takes the mark away.
TEST_P(TrSpecificationTest, CurrentProgramCaptionFollowsItsState) {
  auto specification = WithStoredPrograms({QStringLiteral("Strength")});
  QString caption;
  specification->GetProgramCaption(specification->CurrentProgram(), caption);
  EXPECT_EQ(caption, QStringLiteral("Strength"));

  specification->CurrentProgram()->MarkModified();
  specification->GetProgramCaption(specification->CurrentProgram(), caption);
  EXPECT_EQ(caption, QStringLiteral("Strength (ch)"));

  ASSERT_TRUE(specification->SaveProgram(QStringLiteral("Strength")));
  specification->GetProgramCaption(specification->CurrentProgram(), caption);
  EXPECT_EQ(caption, QStringLiteral("Strength"));
}

struct RenameCase {
  const char* name;
  QString from;
  QString to;
  bool renamed;
};

// Each case starts from a fresh specification with the unsaved programs Alpha and Beta. A rename
// is refused when the source is missing or the new name is taken, its own name included.
TEST_P(TrSpecificationTest, RenameMovesAProgramOnlyToAFreeName) {
  const RenameCase cases[] = {
      {"ToItsOwnName", QStringLiteral("Alpha"), QStringLiteral("Alpha"), false},
      {"ToAnotherProgramsName", QStringLiteral("Alpha"), QStringLiteral("Beta"), false},
      {"OfAMissingProgram", QStringLiteral("Gamma"), QStringLiteral("Delta"), false},
      {"ToAFreeName", QStringLiteral("Alpha"), QStringLiteral("Omega"), true},
      {"ToTheSameNameInOtherCase", QStringLiteral("Beta"), QStringLiteral("BETA"), true},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.name);
    TrSpecification specification(*member_);
    // Gives the default program a known name, whatever the setting holds.
    specification.RenameProgram(specification.CurrentProgramName(), QStringLiteral("Alpha"));
    specification.AddProgram(QStringLiteral("Beta"));
    // Fetched before the rename, so the check below can tell whether the same object is found
    // under the new name. For Gamma it is null.
    QelTrProgram* program = specification.GetProgram(c.from);
    // The fallback for a missing program is not compared with anything; it just gives the constant
    // a value.
    const TrProgramState state = program ? program->State() : ProgramNew;

    EXPECT_EQ(specification.RenameProgram(c.from, c.to), c.renamed);

    EXPECT_EQ(specification.GetProgramCount(), 2);
    if (c.renamed) {
      // This also covers Beta to BETA: names are case-sensitive, so the old spelling must no
      // longer find the program.
      EXPECT_EQ(specification.GetProgram(c.from), nullptr);
      EXPECT_EQ(specification.GetProgram(c.to), program);
      EXPECT_EQ(program->Data().Name, c.to);
      // A rename alone does not change the state, so a stored program is not marked as modified by
      // it.
      EXPECT_EQ(program->State(), state);
    } else if (program != nullptr) {
      EXPECT_EQ(specification.GetProgram(c.from), program);
      EXPECT_EQ(program->Data().Name, c.from);
    }
  }
  EXPECT_EQ(rows("TrProgs"), 0);
}

// Until the save the database keeps the old name. The save then changes the existing row, as the
// count of one shows, instead of adding a second program.
TEST_P(TrSpecificationTest, RenamedNameIsStoredWithTheNextSave) {
  auto specification = WithStoredPrograms({QStringLiteral("Old")});
  ASSERT_TRUE(specification->RenameProgram(QStringLiteral("Old"), QStringLiteral("New")));
  EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM TrProgs")).toString(), QStringLiteral("Old"));
  ASSERT_TRUE(specification->SaveProgram(QStringLiteral("New")));
  EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM TrProgs")).toString(), QStringLiteral("New"));
  EXPECT_EQ(rows("TrProgs"), 1);
}

TEST_P(TrSpecificationTest, AddRefusesATakenName) {
  TrSpecification specification(*member_);
  // The default program already holds this name, since the member has no stored programs.
  EXPECT_EQ(specification.AddProgram(TrainingProgram_Name), nullptr);
  QelTrProgram* added = specification.AddProgram(QStringLiteral("Second"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(specification.GetProgram(QStringLiteral("Second")), added);
  EXPECT_EQ(specification.GetProgramCount(), 2);
}

// A program without a row can be deleted as well: "Unsaved" exists in memory alone and its
// deletion still reports true. A missing name reports false and changes nothing.
TEST_P(TrSpecificationTest, DeleteRemovesTheProgramHereAndInTheDatabase) {
  auto specification = WithStoredPrograms({QStringLiteral("Keep"), QStringLiteral("Drop")});
  specification->AddProgram(QStringLiteral("Unsaved"));

  EXPECT_FALSE(specification->DeleteProgram(QStringLiteral("Missing")));
  EXPECT_TRUE(specification->DeleteProgram(QStringLiteral("Drop")));
  EXPECT_TRUE(specification->DeleteProgram(QStringLiteral("Unsaved")));

  EXPECT_EQ(specification->GetProgramCount(), 1);
  EXPECT_EQ(specification->GetProgram(QStringLiteral("Drop")), nullptr);
  EXPECT_EQ(rows("TrProgs"), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM TrProgs")).toString(), QStringLiteral("Keep"));
}

TEST_P(TrSpecificationTest, RefusedDeleteKeepsTheProgram) {
  auto specification = WithStoredPrograms({QStringLiteral("Keep"), QStringLiteral("Stuck")});
  // From here on the database rejects deletions from TrProgs, after both programs have been stored
  // normally.
  Refuse(QStringLiteral("DELETE"), QStringLiteral("TrProgs"));

  // The failure comes back as false instead of an exception, and the program stays in the list, so
  // memory and database still agree.
  EXPECT_FALSE(specification->DeleteProgram(QStringLiteral("Stuck")));

  EXPECT_NE(specification->GetProgram(QStringLiteral("Stuck")), nullptr);
  EXPECT_EQ(specification->GetProgramCount(), 2);
  EXPECT_EQ(rows("TrProgs"), 2);
}

// Upper-case letters sort before lower-case ones, so Zulu comes before alpha. The names are added
// in a different order from the walk where beta is concerned: it exists first and comes last.
TEST_P(TrSpecificationTest, WalksProgramsByCaseSensitiveName) {
  TrSpecification specification(*member_);
  specification.RenameProgram(specification.CurrentProgramName(), QStringLiteral("beta"));
  for (const char* name : {"Alpha", "Zulu", "alpha"})
    specification.AddProgram(QString::fromLatin1(name));

  QStringList walked;
  // The position of the walk is kept inside the specification, not in this pointer. That is why
  // the current program may be deleted on the way and NextProgram still finds alpha.
  for (QelTrProgram* program = specification.FirstProgram(); program; program = specification.NextProgram()) {
    // The name is copied before the deletion, after which the pointer is not used again until
    // NextProgram replaces it.
    walked << program->Data().Name;
    if (program->Data().Name == QLatin1String("Zulu"))
      specification.DeleteProgram(QStringLiteral("Zulu")); // the walk goes on after it
  }

  EXPECT_EQ(walked, (QStringList{"Alpha", "Zulu", "alpha", "beta"}));
  // Asking once more after the end gives null again and does not start over.
  EXPECT_EQ(specification.NextProgram(), nullptr);
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(TrSpecificationTest);

} // namespace
