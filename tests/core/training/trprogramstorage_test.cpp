// The program clipboard: a copy holds clones, a paste puts fresh clones and the
// header fields into another program and keeps that program's identity.
#include <gtest/gtest.h>

#include "core/training/qeltrprogram.h"
#include "core/training/trprogramstorage.h"
#include "trprogram_gym.h"

namespace {

using trgym::kPerson;

class ProgramClipboardTest : public trgym::GymFixture {
protected:
  // The clipboard outlives the single test, so it is emptied here, before the base fixture takes
  // the gym down.
  void TearDown() override {
    EmptyClipboard();
    GymFixture::TearDown();
  }

  // The clipboard is process-wide: a copy of a program without exercises empties it.
  static void EmptyClipboard() {
    // A new program takes its exercises from DefinedExercises. With that list cleared for a moment
    // the copied program has none, and copying it clears the clipboard. The list must be put back,
    // or programs created later in the same test would have no exercises either.
    const auto saved = DefinedExercises;
    DefinedExercises.clear();
    TrProgramData data;
    TrProgramStorage::Instance().Copy(QelTrProgram(kPerson, data, true, nullptr));
    DefinedExercises = saved;
  }

  // Builds a program of another member that is not saved, so the tests also show that a paste
  // works across members. The two Leg Press sets and the inactive Bike are the marks by which a
  // pasted or reloaded program is recognised.
  static std::unique_ptr<QelTrProgram> SourceProgram() {
    TrProgramData data;
    data.Name = QStringLiteral("Source");
    data.UpdateTo = platform::EncodeDate(2026, 9, 1);
    data.QelLoadUpdate = 5;
    data.Comments = QStringLiteral("from the spring course");
    // The third argument is true for a new program and false for one that is read from the
    // database by its data.
    auto program = std::make_unique<QelTrProgram>(QStringLiteral("OTHERONE"), data, true, nullptr);
    auto& legPress = static_cast<Qel_Training_Exercise&>(
        *FindExerciseByName(program->Exercises(), QStringLiteral("Leg Press")));
    legPress.numberOfSets = 2;
    legPress.sets[0] = {40, 12, 120};
    legPress.sets[1] = {45, 10, 125};
    FindExerciseByName(program->Exercises(), QStringLiteral("Bike"))->active = 0;
    return program;
  }

  // A stored program of the member, with an ID and a name of its own.
  std::unique_ptr<QelTrProgram> StoredTarget() {
    TrProgramData data;
    data.Name = QStringLiteral("Target");
    auto created = std::make_unique<QelTrProgram>(kPerson, data, true, nullptr);
    // An ASSERT would need a void function; this one returns a value, so a failed save is noted
    // and the helper goes on.
    EXPECT_TRUE(created->Save());
    // Opened again from the saved data, so the tests start with a program in state ProgramStored
    // instead of the object that did the saving.
    return std::make_unique<QelTrProgram>(kPerson, created->Data(), false, nullptr);
  }
};

TEST_P(ProgramClipboardTest, PasteIsADeepCopyKeepingNameIdAndState) {
  auto source = SourceProgram();
  auto target = StoredTarget();
  // A copy by value taken before the paste; a reference would follow the target and make the
  // comparisons below meaningless.
  const TrProgramData identity = target->Data();
  ASSERT_TRUE(TrProgramStorage::Instance().Copy(*source));
  EXPECT_EQ(TrProgramStorage::Instance().ExerciseCount(), static_cast<int>(source->Exercises().size()));

  ASSERT_TRUE(TrProgramStorage::Instance().Paste(*target));

  EXPECT_EQ(target->Data().Name, identity.Name);
  EXPECT_EQ(target->Data().ID, identity.ID);
  EXPECT_EQ(target->Data().LastUpdated, identity.LastUpdated);
  EXPECT_EQ(target->State(), ProgramStored);
  EXPECT_EQ(target->Data().UpdateTo, source->Data().UpdateTo);
  EXPECT_EQ(target->Data().QelLoadUpdate, source->Data().QelLoadUpdate);
  EXPECT_EQ(target->Data().Comments, source->Data().Comments);
  ASSERT_EQ(target->Exercises().size(), source->Exercises().size());
  for (std::size_t i = 0; i < source->Exercises().size(); ++i) {
    const Training_Exercise& copied = *target->Exercises()[i];
    const Training_Exercise& original = *source->Exercises()[i];
    SCOPED_TRACE(original.name.toStdString());
    // Different addresses prove a clone; the checks after it prove that the clone has the same
    // content.
    EXPECT_NE(&copied, &original);
    EXPECT_EQ(copied.name, original.name);
    EXPECT_EQ(copied.Kind(), original.Kind());
    EXPECT_EQ(copied.active, original.active);
    EXPECT_EQ(copied.numberOfSets, original.numberOfSets);
  }

  // Neither the source, nor the clipboard, nor a second paste reaches into the pasted exercises.
  auto& pastedLegPress = static_cast<Qel_Training_Exercise&>(
      *FindExerciseByName(target->Exercises(), QStringLiteral("Leg Press")));
  // The source is changed and destroyed, the clipboard is pasted elsewhere and then emptied. The
  // pasted set must still show load 40 and not 99. The reference stays valid because nothing is
  // pasted into the target again.
  static_cast<Qel_Training_Exercise&>(*FindExerciseByName(source->Exercises(), QStringLiteral("Leg Press")))
      .sets[0]
      .load = 99;
  source.reset();
  auto other = StoredTarget();
  TrProgramStorage::Instance().Paste(*other);
  EmptyClipboard();
  EXPECT_EQ(pastedLegPress.sets[0], (QelSet{40, 12, 120}));
  EXPECT_EQ(pastedLegPress.sets[1], (QelSet{45, 10, 125}));
}

TEST_P(ProgramClipboardTest, CopyReplacesWhatTheClipboardHeld) {
  auto first = SourceProgram();
  TrProgramStorage::Instance().Copy(*first);
  TrProgramData data;
  data.Name = QStringLiteral("Second");
  data.Comments = QStringLiteral("second");
  QelTrProgram second(kPerson, data, true, nullptr);
  // One exercise fewer than a new program has, so the size check below tells the second copy from
  // the first one.
  second.Exercises().pop_back();
  TrProgramStorage::Instance().Copy(second);

  auto target = StoredTarget();
  ASSERT_TRUE(TrProgramStorage::Instance().Paste(*target));
  EXPECT_EQ(target->Exercises().size(), second.Exercises().size());
  EXPECT_EQ(target->Data().Comments, QStringLiteral("second"));
}

// Paste reports false here, and the exercise count shows that the target was not cleared before
// the clipboard was found empty.
TEST_P(ProgramClipboardTest, PasteFromAnEmptyClipboardLeavesTheProgramAlone) {
  EmptyClipboard();
  ASSERT_TRUE(TrProgramStorage::Instance().IsEmpty());
  auto target = StoredTarget();
  const std::size_t exercises = target->Exercises().size();

  EXPECT_FALSE(TrProgramStorage::Instance().Paste(*target));
  EXPECT_EQ(target->Exercises().size(), exercises);
}

TEST_P(ProgramClipboardTest, PastedProgramSavesTheClipboardsExercises) {
  auto source = SourceProgram();
  TrProgramStorage::Instance().Copy(*source);
  auto target = StoredTarget();
  TrProgramStorage::Instance().Paste(*target);
  // Paste leaves the state at ProgramStored, as the first test shows, so the caller marks the
  // program as modified before saving it.
  target->MarkModified();

  ASSERT_TRUE(target->Save());

  // Read anew from the database, so the checks see what was stored and not what the target still
  // holds in memory.
  const QelTrProgram reloaded(kPerson, target->Data(), false, nullptr);
  const auto& legPress = static_cast<const Qel_Training_Exercise&>(
      *FindExerciseByName(reloaded.Exercises(), QStringLiteral("Leg Press")));
  EXPECT_EQ(legPress.numberOfSets, 2);
  EXPECT_EQ(legPress.sets[1], (QelSet{45, 10, 125}));
  EXPECT_EQ(FindExerciseByName(reloaded.Exercises(), QStringLiteral("Bike"))->active, 0);
  EXPECT_EQ(reloaded.Data().Comments, QStringLiteral("from the spring course"));
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(ProgramClipboardTest);

} // namespace
