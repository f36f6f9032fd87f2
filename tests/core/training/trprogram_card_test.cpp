// Writing a training program into the card image: the active exercises that
// have sets, in list order, byte for byte; and the refusal of more exercises
// than a card holds.
#include <gtest/gtest.h>

#include "core/card/cardimage.h"
#include "core/training/qeltrprogram.h"
#include "trprogram_gym.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

using RecordBytes = std::array<std::uint8_t, CardProgramRecordSize>;

// The record starts zero-filled and the map is applied after the name, so each byte that neither
// sets is expected to be 0 on the card. The name starts at byte 1 because byte 0 holds the kind
// letter, which callers pass through the map.
RecordBytes Record(const char* name, const std::map<std::size_t, std::uint8_t>& bytes) {
  RecordBytes record{};
  for (std::size_t i = 0; name[i] != 0; ++i)
    record[1 + i] = static_cast<std::uint8_t>(name[i]);
  for (const auto& [at, value] : bytes)
    record[at] = value;
  return record;
}

// Copies the record out under CardMutex, so an assertion compares a private copy after the lock
// has gone.
RecordBytes ImageRecord(int i) {
  MutexLock lock(CardMutex);
  const ConstCardProgramRecord record = std::as_const(CardImage).ProgramRecord(i);
  RecordBytes bytes{};
  std::ranges::copy(record, bytes.begin());
  return bytes;
}

// An image still holding what an earlier card left in it.
void FillImageWithLeftovers() {
  MutexLock lock(CardMutex);
  CardImage.Clear();
  // 0xEE differs from the zeros that Record expects, so a byte the writer fails to clear shows up
  // as a mismatch.
  CardImage.programArea.fill(0xEE);
  CardImage.programRecordCount = 9;
}

class ProgramCardImageTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The gym has to be in place before NewProgram runs, because a new program takes its exercises
    // from the defined exercises and the machine map.
    trgym::InstallGym();
    FillImageWithLeftovers();
  }
  void TearDown() override {
    trgym::RemoveGym();
    MutexLock lock(CardMutex);
    CardImage.Clear();
  }

  static QelTrProgram NewProgram() {
    TrProgramData data;
    data.Name = QStringLiteral("Card");
    // The true marks the program as new: it begins with the four exercises of the gym, all active
    // and with 0 sets. Each test then fills in just what it needs.
    return QelTrProgram(trgym::kPerson, data, true, nullptr);
  }
};

TEST_F(ProgramCardImageTest, WritesActiveExercisesWithSetsInListOrder) {
  QelTrProgram program = NewProgram();
  // The cast holds because machine 3 is of kind 'Q' in the gym, which gives a
  // Qel_Training_Exercise. The lookup must succeed, since its result is dereferenced without a
  // check.
  auto& legPress = static_cast<Qel_Training_Exercise&>(
      *FindExerciseByName(program.Exercises(), QStringLiteral("Leg Press")));
  legPress.numberOfSets = 2;
  legPress.timeBetweenSets = 45;
  legPress.sets[0] = {40, 12, 120};
  legPress.sets[1] = {45, 10, 125};
  // Chest Press stays active with 0 sets: it is skipped.
  auto& bike = static_cast<Monark_Training_Exercise&>(
      *FindExerciseByName(program.Exercises(), QStringLiteral("Bike")));
  bike.numberOfSets = 1;
  bike.sets[0] = {20, 60, 10, 130};
  auto& latPull = static_cast<Qel_Training_Exercise&>(
      *FindExerciseByName(program.Exercises(), QStringLiteral("Lat Pull")));
  latPull.numberOfSets = 3;
  latPull.active = 0; // inactive exercises keep their sets but stay off the card
  // The active flags have changed, so the list is sorted again before writing. Leg Press (0),
  // Chest Press (1) and Bike (2) come first, then the inactive Lat Pull.
  program.SortExercises();

  ASSERT_TRUE(program.WriteCardExercises());

  // Byte 31 carries the tag above the two high bits of the machine number: 11 * 4 + 0 = 44 = 0x2C,
  // with the low eight bits, 3, in byte 32. The rest time is divided as an integer, so 45 / 6
  // gives 7. Sets are four bytes apart from byte 41, and the first two values of a set are
  // swapped: {40, 12, 120} becomes 12, 40, 120.
  const RecordBytes legPressRecord = Record("Leg Press", {{0, 'S'},
                                                          {31, 0x2C}, // machine 3: bits 8-9 zero, tag 11
                                                          {32, 3},
                                                          {36, 2}, // the machine's direction
                                                          {38, 7}, // 45 s / 6
                                                          {40, 2},
                                                          {41, 12},
                                                          {42, 40},
                                                          {43, 120},
                                                          {45, 10},
                                                          {46, 45},
                                                          {47, 125}});
  // The tag is shifted as for strength, 6 * 4 = 24 = 0x18, but a bike set fills all four of its
  // bytes in the order of its initializer.
  const RecordBytes bikeRecord = Record("Bike", {{0, 'M'},
                                                 {31, 0x18}, // tag 6
                                                 {32, 28},
                                                 {33, 'K'},
                                                 {40, 1},
                                                 {41, 20},
                                                 {42, 60},
                                                 {43, 10},
                                                 {44, 130}});
  // Two of the four exercises qualify, and the new count replaces the leftover 9.
  EXPECT_EQ(CardImage.programRecordCount, 2);
  EXPECT_EQ(ImageRecord(0), legPressRecord);
  EXPECT_EQ(ImageRecord(1), bikeRecord);
}

struct CapacityCase {
  const char* name;
  // Counts only the exercises the test adds; those of the gym have no sets and take no record.
  int exercisesWithSets;
  bool written;
};

void PrintTo(const CapacityCase& c, std::ostream* os) { *os << c.name; }

class ProgramCardCapacityTest : public ProgramCardImageTest,
                                public ::testing::WithParamInterface<CapacityCase> {};

TEST_P(ProgramCardCapacityTest, WritesAsManyRecordsAsTheCardHolds) {
  const CapacityCase& c = GetParam();
  QelTrProgram program = NewProgram();
  for (int i = 0; i < c.exercisesWithSets; ++i) {
    auto exercise = std::make_unique<Qel_Training_Exercise>();
    exercise->name = QStringLiteral("Extra %1").arg(i);
    exercise->machineID = 3;
    // Starts at 10 to stay clear of the gym's own indexes 0 to 3.
    exercise->index = static_cast<qint16>(10 + i);
    exercise->active = 1;
    exercise->numberOfSets = 1;
    exercise->sets[0] = {10, 10, 100};
    program.Exercises().push_back(std::move(exercise));
  }
  // Copies the whole image inside a lambda so that the lock is released before the program writes.
  const Card before = [] {
    MutexLock lock(CardMutex);
    return CardImage;
  }();

  EXPECT_EQ(program.WriteCardExercises(), c.written);

  MutexLock lock(CardMutex);
  if (c.written) {
    // With no sets anywhere the write still succeeds and sets the count to 0 in place of the
    // leftover 9.
    EXPECT_EQ(CardImage.programRecordCount, c.exercisesWithSets);
    EXPECT_TRUE(testsupport::messages().shown.empty());
  } else {
    // A refusal is all or nothing: neither the count nor any byte of the area may change, even
    // though the first MaxProgramRecords exercises would have fitted.
    EXPECT_EQ(CardImage.programRecordCount, before.programRecordCount);
    EXPECT_EQ(CardImage.programArea, before.programArea);
    ASSERT_EQ(testsupport::messages().shown.size(), 1u);
    EXPECT_EQ(testsupport::messages().shown[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(testsupport::messages().shown[0].text.contains(QString::number(MaxProgramRecords)));
  }
}

// Tests both sides of the limit, plus the empty program. The names become part of the test names,
// so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Capacity, ProgramCardCapacityTest,
                         ::testing::Values(CapacityCase{"Empty", 0, true},
                                           CapacityCase{"ExactlyWhatACardHolds", MaxProgramRecords, true},
                                           CapacityCase{"OneMoreThanACardHolds", MaxProgramRecords + 1,
                                                        false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
