/*
 * Pins the byte layout of the exercise records on the card by comparing what the exercise classes
 * write with arrays built by hand, and by reading such arrays back. Program records and performed
 * records differ in size and offsets, and strength and bike exercises differ again in how they
 * store sets and machine numbers. Small builder functions supply matching objects and byte arrays
 * to the tests, and one parameterized suite puts all four readers through the same limits and
 * refusals. The strength writer also depends on the global machine map and an optional lookup,
 * which the tests that change them put back. The last tests cover defaults, cloning, clearing and
 * the base class answers.
 */
#include "core/card/cardimage.h"
#include "core/card/exercises.h"
#include "core/config/machinesingym.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

using ProgramBytes = std::array<std::uint8_t, CardProgramRecordSize>;
using PerformedBytes = std::array<std::uint8_t, CardPerformedRecordSize>;

// Sets the listed bytes of an otherwise zero record.
template <std::size_t N>
std::array<std::uint8_t, N> recordWith(const std::map<std::size_t, std::uint8_t>& bytes) {
  // The braces zero the whole array, so bytes that a caller does not list are expected to be zero
  // on the card as well.
  std::array<std::uint8_t, N> record{};
  for (const auto& [at, value] : bytes)
    record[at] = value;
  return record;
}

// The name starts at byte 1, right after the kind byte. No terminator is written: the caller's
// record must already be zero behind the name, and the name must fit in bytes 1 to 30 so that it
// does not run into the machine bytes.
template <std::size_t N> void putName(std::array<std::uint8_t, N>& record, const char* name) {
  for (std::size_t i = 0; name[i]; ++i)
    record[1 + i] = static_cast<std::uint8_t>(name[i]);
}

// The gym's machine map for one test: the strength machine 300 (whose
// direction has more than 8 bits) and machine 12.
class MachineDirections : public ::testing::Test {
protected:
  // MachineMap is global, so it is copied before it is replaced. Machine 300 needs more than 8
  // bits for its number and its direction 0x102 does too, which shows how each of them is split or
  // cut in a record.
  void SetUp() override {
    saved_ = MachineMap;
    MachineMap.clear();
    MachineMap[300] = {300, QStringLiteral("Leg Press"), QStringLiteral("LP-1"), 0x102, 'Q'};
    MachineMap[12] = {12, QStringLiteral("Curl"), QStringLiteral("C-2"), 3, 'Q'};
  }
  // Runs even when an ASSERT ends the test early, so later tests get the map as it was.
  void TearDown() override { MachineMap = saved_; }

private:
  std::map<int, MachinesInGym::Machine> saved_;
};

// The object that legPressRecord describes in bytes; the two must be changed together. The values
// within a set differ from one another, so a swapped pair cannot go unnoticed.
Qel_Training_Exercise legPress() {
  Qel_Training_Exercise exercise;
  exercise.machineID = 300;
  exercise.name = QStringLiteral("Leg Press");
  exercise.numberOfSets = 2;
  exercise.timeBetweenSets = 45;
  exercise.sets[0] = {40, 12, 120};
  exercise.sets[1] = {45, 10, 130};
  return exercise;
}

// Machine 300 is 0x12C: its low byte 0x2C goes to byte 32 and its upper bits, 1, are joined with
// 0x2C in byte 31, giving 0x2D. Direction 0x102 keeps just its low byte, 0x02. The pause of 45
// becomes 7 by integer division. Sets start at byte 41 and take four bytes each, with the first
// two values exchanged: {40, 12, 120} is stored as 12, 40, 120 and a zero.
ProgramBytes legPressRecord() {
  ProgramBytes record = recordWith<CardProgramRecordSize>({{0, 'S'},
                                                           {31, 0x2D}, // bits 8-9 of 300, tag 11
                                                           {32, 44},   // 300 & 0xFF
                                                           {36, 0x02},
                                                           {38, 7}, // 45 s / 6
                                                           {40, 2},
                                                           {41, 12},
                                                           {42, 40},
                                                           {43, 120},
                                                           {45, 10},
                                                           {46, 45},
                                                           {47, 130}});
  putName(record, "Leg Press");
  return record;
}

TEST_F(MachineDirections, StrengthProgramRecordByteForByte) {
  ProgramBytes record;
  // Filled with a nonzero value so that a byte the writer skips stands out; the writer has to
  // clear the unused bytes itself.
  record.fill(0xEE);
  ASSERT_TRUE(legPress().WriteCardRecord(record));
  EXPECT_EQ(record, legPressRecord());
}

// An unknown machine is no reason to refuse the write: number 5 is not in the map and gets
// direction 0, while number 12 gets its 3. The second write goes over the first in the same
// buffer.
TEST_F(MachineDirections, MachineOutsideTheMapHasDirectionZero) {
  Qel_Training_Exercise exercise = legPress();
  exercise.machineID = 5;
  ProgramBytes record{};
  ASSERT_TRUE(exercise.WriteCardRecord(record));
  EXPECT_EQ(record[36], 0);
  exercise.machineID = 12;
  ASSERT_TRUE(exercise.WriteCardRecord(record));
  EXPECT_EQ(record[36], 3);
}

// While a lookup is installed the map is not consulted, not even as a fallback: machine 300 is in
// the map, but the lookup returns nullopt for it and the record gets 0. Machine 5 is missing from
// the map and still gets 9 from the lookup.
TEST_F(MachineDirections, AnInstalledLookupAnswersInsteadOfTheMachineMap) {
  SetMachineDirectionLookup([](int machineID) -> std::optional<int> {
    return machineID == 5 ? std::optional<int>(9) : std::nullopt;
  });
  Qel_Training_Exercise exercise = legPress();
  ProgramBytes record{};
  ASSERT_TRUE(exercise.WriteCardRecord(record));
  EXPECT_EQ(record[36], 0);
  exercise.machineID = 5;
  ASSERT_TRUE(exercise.WriteCardRecord(record));
  EXPECT_EQ(record[36], 9);
  // An empty function removes the lookup, after which machine 12 gets its direction from the map
  // again. The lookup outlives the exercise objects, so leaving it installed would affect later
  // tests.
  SetMachineDirectionLookup({});
  exercise.machineID = 12;
  ASSERT_TRUE(exercise.WriteCardRecord(record));
  EXPECT_EQ(record[36], 3);
}

// The reader rebuilds 300 as 1 * 256 + 44 and undoes the exchange inside each set. Byte 38 holds
// 7, yet timeBetweenSets stays 0, so reading a record and writing it again does not keep the
// pause.
TEST(ProgramRecord, StrengthRecordReadsBackWithoutTimeBetweenSets) {
  const ProgramBytes record = legPressRecord();
  Qel_Training_Exercise read;
  ASSERT_TRUE(read.ReadCardRecord(record));
  const Qel_Training_Exercise written = legPress();
  EXPECT_EQ(read.active, 1);
  EXPECT_EQ(read.name, written.name);
  EXPECT_EQ(read.machineID, 300);
  EXPECT_EQ(read.numberOfSets, 2);
  EXPECT_EQ(read.sets, written.sets);
  EXPECT_EQ(read.timeBetweenSets, 0);
  EXPECT_EQ(read.Kind(), QStringLiteral("Q"));
}

// This reader accepts any kind byte, so a caller that needs to tell the kinds apart has to look at
// byte 0 first. The other three readers refuse a foreign kind.
TEST(ProgramRecord, StrengthReaderDoesNotLookAtTheKindByte) {
  ProgramBytes record = legPressRecord();
  record[0] = 'X';
  Qel_Training_Exercise read;
  EXPECT_TRUE(read.ReadCardRecord(record));
  EXPECT_EQ(read.machineID, 300);
}

// The 23 characters are cut to 17, so byte 17 holds the last one and byte 18 is zero. Machine
// 0x0723 keeps its lowest ten bits: 3 goes beside the tag in byte 31 and 0x23 into byte 32, which
// reads back as 0x0323.
TEST(ProgramRecord, NameIsCutTo17CharactersAndMachineIDMaskedToItsBits) {
  Qel_Training_Exercise exercise;
  exercise.name = QStringLiteral("Seated Chest Press Plus");
  exercise.machineID = 0x0723; // bits above 9 must not reach the tag
  ProgramBytes record{};
  ASSERT_TRUE(exercise.WriteCardRecord(record));
  EXPECT_EQ(record[31], 0x2C | 0x03);
  EXPECT_EQ(record[32], 0x23);
  EXPECT_EQ(record[17], 's');
  EXPECT_EQ(record[18], 0);
  Qel_Training_Exercise read;
  read.ReadCardRecord(record);
  EXPECT_EQ(read.name, QStringLiteral("Seated Chest Pres"));
  EXPECT_EQ(read.machineID, 0x0323);
}

// The machine number is a parameter because the bike writer treats its low byte in a special way,
// which the tests probe with different numbers.
Monark_Training_Exercise bike(qint16 machineID) {
  Monark_Training_Exercise exercise;
  exercise.machineID = machineID;
  exercise.name = QStringLiteral("Bike");
  exercise.numberOfSets = 3;
  exercise.sets[0] = {20, 60, 10, 120};
  exercise.sets[1] = {30, 70, 6, 130};
  exercise.sets[2] = {10, 50, 4, 110};
  return exercise;
}

// Unlike a strength set, a bike set fills its four bytes in the order of the object: {20, 60, 10,
// 120} lands in bytes 41 to 44 unchanged. From machine 0x150 just the upper bits survive, as the 1
// in 0x19; byte 32 is always 28, not 0x50.
TEST(ProgramRecord, BikeRecordByteForByte) {
  ProgramBytes expected = recordWith<CardProgramRecordSize>({{0, 'M'},
                                                             {31, 0x19},
                                                             {32, 28},
                                                             {33, 'K'},
                                                             {40, 3},
                                                             {41, 20},
                                                             {42, 60},
                                                             {43, 10},
                                                             {44, 120},
                                                             {45, 30},
                                                             {46, 70},
                                                             {47, 6},
                                                             {48, 130},
                                                             {49, 10},
                                                             {50, 50},
                                                             {51, 4},
                                                             {52, 110}});
  putName(expected, "Bike");
  ProgramBytes record;
  record.fill(0xEE);
  ASSERT_TRUE(bike(0x150).WriteCardRecord(record));
  EXPECT_EQ(record, expected);
}

struct BikeMachineCase {
  const char* name;
  qint16 machineID;
  // The expected number after a write and a read: 28 plus bits 8 and 9 of machineID.
  qint16 readBack;
};

void PrintTo(const BikeMachineCase& c, std::ostream* os) { *os << c.name; }

class BikeMachineByte : public ::testing::TestWithParam<BikeMachineCase> {};

// The low byte of the number is lost in a bike program record. 200 comes back as 28, 0x150 as 256
// + 28 = 284 and 1023 as 3 * 256 + 28 = 796, so the number read cannot be used to find the
// original machine. Everything else the test compares survives the trip.
TEST_P(BikeMachineByte, ReadsBackAsTwentyEightPlusBits8To9) {
  ProgramBytes record{};
  const Monark_Training_Exercise written = bike(GetParam().machineID);
  ASSERT_TRUE(written.WriteCardRecord(record));
  Monark_Training_Exercise read;
  ASSERT_TRUE(read.ReadCardRecord(record));
  EXPECT_EQ(read.machineID, GetParam().readBack);
  EXPECT_EQ(read.name, written.name);
  EXPECT_EQ(read.numberOfSets, written.numberOfSets);
  EXPECT_EQ(read.sets, written.sets);
  EXPECT_EQ(read.active, 1);
}

INSTANTIATE_TEST_SUITE_P(Machines, BikeMachineByte,
                         ::testing::Values(BikeMachineCase{"Zero", 0, 28}, BikeMachineCase{"Low", 200, 28},
                                           BikeMachineCase{"AboveByte", 0x150, 256 + 28},
                                           BikeMachineCase{"Largest", 1023, 3 * 256 + 28}),
                         [](const auto& info) { return std::string(info.param.name); });

// In a performed record the set count sits at byte 44 and the sets start at 48, eight bytes apart.
// The 0xAA in byte 53 stands for content that the reader must ignore and the writer must not bring
// back.
PerformedBytes performedStrengthRecord() {
  PerformedBytes record = recordWith<CardPerformedRecordSize>({{0, 'S'},
                                                               {31, 0x2D},
                                                               {32, 44},
                                                               {44, 2},
                                                               {48, 12},
                                                               {49, 40},
                                                               {50, 110},
                                                               {51, 140},
                                                               {52, 23},
                                                               {53, 0xAA},
                                                               {56, 9},
                                                               {57, 45},
                                                               {58, 115},
                                                               {59, 150},
                                                               {60, 7}});
  putName(record, "Leg Press");
  return record;
}

// Bytes 12, 40, 110, 140 become {40, 12, 140, 110}: both pairs are exchanged. The time byte 23
// turns into 02:30. With a count of 2, the third set has to keep its default values.
TEST(PerformedRecord, StrengthRecordDecodes) {
  Qel_Performed_Exercise read;
  ASSERT_TRUE(read.ReadCardRecord(performedStrengthRecord()));
  EXPECT_EQ(read.active, 1);
  EXPECT_EQ(read.name, QStringLiteral("Leg Press"));
  EXPECT_EQ(read.machineID, 300);
  EXPECT_EQ(read.numberOfSets, 2);
  EXPECT_EQ(read.sets[0], (Qel_Performed_Exercise_Set{40, 12, 140, 110, QStringLiteral("02:30")}));
  EXPECT_EQ(read.sets[1], (Qel_Performed_Exercise_Set{45, 9, 150, 115, QStringLiteral("00:70")}));
  EXPECT_EQ(read.sets[2], Qel_Performed_Exercise_Set{});
}

// Read and written again, the record comes back the same apart from the bytes changed below: the
// times that were read are not written back, and the 0xAA is gone.
TEST(PerformedRecord, StrengthRecordEncodesTheMachinesLayout) {
  Qel_Performed_Exercise exercise;
  ASSERT_TRUE(exercise.ReadCardRecord(performedStrengthRecord()));
  PerformedBytes record;
  record.fill(0xEE);
  ASSERT_TRUE(exercise.WriteCardRecord(record));
  PerformedBytes expected = performedStrengthRecord();
  expected[52] = 10; // the written time byte is fixed
  expected[53] = 0;
  expected[60] = 10;
  EXPECT_EQ(record, expected);
}

// Here the machine number stands in full in bytes 31 and 32, without a tag: 0x01 and 0x50 for
// 0x150. The 'K' is at byte 41, where a bike program record has it at 33.
PerformedBytes performedBikeRecord() {
  PerformedBytes record = recordWith<CardPerformedRecordSize>({{0, 'M'},
                                                               {31, 0x01},
                                                               {32, 0x50},
                                                               {41, 'K'},
                                                               {44, 1},
                                                               {48, 25},
                                                               {49, 65},
                                                               {50, 8},
                                                               {51, 160},
                                                               {52, 140}});
  putName(record, "Bike");
  return record;
}

// Both directions keep every byte, including the low byte of the machine number that a bike
// program record loses. The values of a set are stored in the order of the object.
TEST(PerformedRecord, BikeRecordRoundTripsByteForByte) {
  Monark_Performed_Exercise read;
  ASSERT_TRUE(read.ReadCardRecord(performedBikeRecord()));
  EXPECT_EQ(read.machineID, 0x150);
  EXPECT_EQ(read.numberOfSets, 1);
  EXPECT_EQ(read.sets[0], (Monark_Performed_Exercise_Set{25, 65, 8, 160, 140, {}}));
  PerformedBytes record;
  record.fill(0xEE);
  ASSERT_TRUE(read.WriteCardRecord(record));
  EXPECT_EQ(record, performedBikeRecord());
}

// The reader does not take over bytes 53 to 55 of the first set. Whatever the card holds there,
// the reserved field stays zero.
TEST(PerformedRecord, BikeSetKeepsItsLastThreeBytesZero) {
  PerformedBytes bytes = performedBikeRecord();
  bytes[53] = bytes[54] = bytes[55] = 0x99;
  Monark_Performed_Exercise read;
  ASSERT_TRUE(read.ReadCardRecord(bytes));
  EXPECT_EQ(read.sets[0].reserved, (std::array<std::uint8_t, 3>{}));
}

// Used twice: for time bytes inside a record and for direct calls of SetTimeText.
struct SetTimeCase {
  const char* name;
  std::uint8_t byte;
  const char* text;
};

void PrintTo(const SetTimeCase& c, std::ostream* os) { *os << c.name; }

class PerformedSetTime : public ::testing::TestWithParam<SetTimeCase> {};

// The tens of the byte are minutes and its last digit is tens of seconds: 23 gives 2 and 3, so
// 02:30. Nothing is carried over, so 7 stays 00:70 instead of becoming 01:10, and 255 gives 25:50.
TEST_P(PerformedSetTime, MinutesAndTensOfSecondsAsTheyStand) {
  PerformedBytes bytes = performedStrengthRecord();
  // Byte 52 is the time byte of the first set; the rest of the record stays valid so that the read
  // succeeds.
  bytes[52] = GetParam().byte;
  Qel_Performed_Exercise read;
  ASSERT_TRUE(read.ReadCardRecord(bytes));
  EXPECT_EQ(read.sets[0].setTime, QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Bytes, PerformedSetTime,
                         ::testing::Values(SetTimeCase{"Zero", 0, "00:00"},
                                           SetTimeCase{"TwoThirty", 23, "02:30"},
                                           SetTimeCase{"SevenTens", 7, "00:70"},
                                           SetTimeCase{"Largest", 255, "25:50"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls the conversion directly, without a record around it. 100 gives 10 minutes and no seconds,
// which shows that two-digit minutes need no special case.
TEST(SetTimeText, TenthsOfAMinuteAsMinutesAndTensOfSeconds) {
  const SetTimeCase cases[] = {{"Zero", 0, "00:00"},
                               {"TwoThirty", 23, "02:30"},
                               {"TenMinutes", 100, "10:00"},
                               {"Largest", 255, "25:50"}};
  for (const SetTimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SetTimeText(c.byte), QString::fromLatin1(c.text));
  }
}

struct HeldSetCountCase {
  const char* name;
  int count;
  int held;
};

// Counts are held between 0 and 15. The input is an int, so a negative count is possible and
// becomes 0, while 255, the largest value a count byte can hold, becomes 15.
TEST(HeldSetCount, ACountIsHeldToWhatAnExerciseKeeps) {
  const HeldSetCountCase cases[] = {
      {"negative_is_none", -3, 0},
      {"none", 0, 0},
      {"one", 1, 1},
      {"largest", 15, 15},
      {"above_largest", 16, 15},
      {"largest_byte", 255, 15},
  };
  for (const HeldSetCountCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeldSetCount(c.count), c.held);
  }
}

// Every reader in one table: the kind it accepts, the set-count byte, the size
// of its record.
struct ReaderCase {
  const char* name;
  // Creates a fresh exercise for each test, because the parameter is shared and the tests depend
  // on the default values of a new object.
  std::function<std::unique_ptr<Training_Exercise>()> make;
  std::size_t recordSize;
  // 40 in a program record and 44 in a performed record.
  std::size_t setCountByte;
  std::uint8_t ownKind;
  // False for the strength program reader alone, which reads a record whatever its kind byte says.
  bool checksKind;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class RecordReaders : public ::testing::TestWithParam<ReaderCase> {
protected:
  // The smallest record that the reader under test accepts: full length, zero everywhere but in
  // the kind byte. Each test then changes just the bytes it is about.
  std::vector<std::uint8_t> ownRecord() const {
    std::vector<std::uint8_t> record(GetParam().recordSize, 0);
    record[0] = GetParam().ownKind;
    return record;
  }
};

// A count byte of 200 must not fail the read or lead past the 15 sets an exercise has room for;
// the stored count is cut as well, so later loops over numberOfSets stay inside the array.
TEST_P(RecordReaders, SetCountAbove15IsCutTo15) {
  std::vector<std::uint8_t> record = ownRecord();
  record[GetParam().setCountByte] = 200;
  auto exercise = GetParam().make();
  ASSERT_TRUE(exercise->ReadCardRecord(record));
  EXPECT_EQ(exercise->numberOfSets, 15);
}

// Bytes 1 to 40 hold 'A', but the name ends after byte 30, which gives 30 characters. In program
// records byte 40 is the set count, so it reads as 65 there and is cut to 15.
TEST_P(RecordReaders, NameIsReadOnlyFromItsFieldUpToTheFirstZero) {
  std::vector<std::uint8_t> record = ownRecord();
  for (std::size_t i = 1; i <= 40; ++i)
    record[i] = 'A';
  record[31] = 0x2C; // the machine bytes follow the name field without a zero between
  auto exercise = GetParam().make();
  ASSERT_TRUE(exercise->ReadCardRecord(record));
  EXPECT_EQ(exercise->name, QString(30, QLatin1Char('A')));
  // A zero at byte 6 leaves bytes 1 to 5 as the name, although more letters follow it.
  record[6] = 0;
  ASSERT_TRUE(exercise->ReadCardRecord(record));
  EXPECT_EQ(exercise->name, QStringLiteral("AAAAA"));
}

// A reader that checks the kind must do so before it touches any field, so the object keeps its
// defaults: empty name, inactive, machine -1. The strength program reader goes on and takes the
// name X and machine 0 from the zero bytes.
TEST_P(RecordReaders, AnotherKindIsRefusedAndChangesNothingUnlessTheCallerChecksIt) {
  std::vector<std::uint8_t> record = ownRecord();
  record[0] = GetParam().ownKind == 'S' ? 'M' : 'S';
  record[1] = 'X';
  auto exercise = GetParam().make();
  const bool read = exercise->ReadCardRecord(record);
  EXPECT_EQ(read, !GetParam().checksKind);
  EXPECT_EQ(exercise->name, read ? QStringLiteral("X") : QString());
  EXPECT_EQ(exercise->active, read ? 1 : 0);
  EXPECT_EQ(exercise->machineID, read ? 0 : -1);
}

// One missing byte is enough to refuse a record, for reading as well as for writing, and a refused
// read leaves the exercise inactive.
TEST_P(RecordReaders, TooShortARecordIsRefused) {
  std::vector<std::uint8_t> record = ownRecord();
  record.pop_back();
  auto exercise = GetParam().make();
  EXPECT_FALSE(exercise->ReadCardRecord(record));
  EXPECT_EQ(exercise->active, 0);
  std::vector<std::uint8_t> small(GetParam().recordSize - 1, 0);
  EXPECT_FALSE(exercise->WriteCardRecord(small));
}

// A new exercise class with its own record joins all the tests above by adding a row here.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RecordReaders,
    ::testing::Values(ReaderCase{"QelTraining", [] { return std::make_unique<Qel_Training_Exercise>(); },
                                 CardProgramRecordSize, 40, 'S', false},
                      ReaderCase{"MonarkTraining",
                                 [] { return std::make_unique<Monark_Training_Exercise>(); },
                                 CardProgramRecordSize, 40, 'M', true},
                      ReaderCase{"QelPerformed", [] { return std::make_unique<Qel_Performed_Exercise>(); },
                                 CardPerformedRecordSize, 44, 'S', true},
                      ReaderCase{"MonarkPerformed",
                                 [] { return std::make_unique<Monark_Performed_Exercise>(); },
                                 CardPerformedRecordSize, 44, 'M', true}),
    [](const auto& info) { return std::string(info.param.name); });

// The writer cuts the count itself, whatever numberOfSets holds. The 15th set starts at byte 41 +
// 4 * 14 = 97, and byte 101, where a 16th would begin, stays zero.
TEST(ProgramRecord, MoreThan15SetsWriteOnly15) {
  Qel_Training_Exercise exercise = legPress();
  exercise.numberOfSets = 40;
  for (auto& set : exercise.sets)
    set = {50, 10, 100};
  ProgramBytes record{};
  ASSERT_TRUE(exercise.WriteCardRecord(record));
  EXPECT_EQ(record[40], 15);
  EXPECT_EQ(record[41 + 4 * 14], 10);
  EXPECT_EQ(record[41 + 4 * 15], 0);
}

// ProgramRecord gives access to the image's own bytes, not to a copy, so the write shows up in
// programArea. Record 77 starts at 77 * 104 = 8008.
TEST(ProgramRecord, ImageRecordsAreWrittenInPlace) {
  Card card;
  ASSERT_TRUE(bike(3).WriteCardRecord(card.ProgramRecord(77)));
  EXPECT_EQ(card.programArea[77 * 104], 'M');
  Monark_Training_Exercise read;
  EXPECT_TRUE(read.ReadCardRecord(card.ProgramRecord(77)));
  EXPECT_EQ(read.numberOfSets, 3);
}

// -1 marks a machine and an index that are not set, since 0 can come from a record. Set 14 is the
// last one.
TEST(TrainingExercise, NewExerciseIsUnsetAndInactive) {
  const Qel_Training_Exercise exercise;
  EXPECT_EQ(exercise.machineID, -1);
  EXPECT_EQ(exercise.name, QString());
  EXPECT_EQ(exercise.index, -1);
  EXPECT_EQ(exercise.numberOfSets, 0);
  EXPECT_EQ(exercise.active, 0);
  EXPECT_EQ(exercise.sets[14], QelSet{});
}

// Clone is called through the base class, so the dynamic_cast proves that the copy has the derived
// type and that its sets and pause were not sliced off.
TEST(TrainingExercise, CloneCopiesEveryFieldOfTheSameClass) {
  Qel_Training_Exercise exercise = legPress();
  exercise.index = 4;
  exercise.active = 1;
  const std::unique_ptr<Training_Exercise> clone = static_cast<const Training_Exercise&>(exercise).Clone();
  const auto* copy = dynamic_cast<const Qel_Training_Exercise*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, exercise.name);
  EXPECT_EQ(copy->machineID, exercise.machineID);
  EXPECT_EQ(copy->index, 4);
  EXPECT_EQ(copy->active, 1);
  EXPECT_EQ(copy->timeBetweenSets, 45);
  EXPECT_EQ(copy->sets, exercise.sets);

  const std::unique_ptr<Training_Exercise> bikeClone = bike(9).Clone();
  ASSERT_NE(dynamic_cast<Monark_Training_Exercise*>(bikeClone.get()), nullptr);
  EXPECT_EQ(dynamic_cast<Monark_Training_Exercise*>(bikeClone.get())->sets, bike(9).sets);
}

// Clearing covers the count, the sets and, for strength, the pause, but leaves the exercise's
// identity such as its name. The performed exercises are filled from records first, so that there
// is something to clear.
TEST(TrainingExercise, ClearSetsZeroesEverySet) {
  Qel_Training_Exercise strength = legPress();
  strength.ClearSets();
  EXPECT_EQ(strength.numberOfSets, 0);
  EXPECT_EQ(strength.timeBetweenSets, 0);
  EXPECT_EQ(strength.sets, Qel_Training_Exercise().sets);
  EXPECT_EQ(strength.name, QStringLiteral("Leg Press"));

  Monark_Training_Exercise monark = bike(1);
  monark.ClearSets();
  EXPECT_EQ(monark.numberOfSets, 0);
  EXPECT_EQ(monark.sets, Monark_Training_Exercise().sets);

  Qel_Performed_Exercise performed;
  performed.ReadCardRecord(performedStrengthRecord());
  performed.ClearSets();
  EXPECT_EQ(performed.numberOfSets, 0);
  EXPECT_EQ(performed.sets, Qel_Performed_Exercise().sets);

  Monark_Performed_Exercise performedBike;
  performedBike.ReadCardRecord(performedBikeRecord());
  performedBike.ClearSets();
  EXPECT_EQ(performedBike.sets, Monark_Performed_Exercise().sets);
}

// A performed exercise cannot be edited: Validate and SetValue both return false without adding a
// line or touching the message. Callers therefore get no text to show for that refusal. Bike
// training passes Validate but turns down SetValue in the same way.
TEST(TrainingExercise, KindsAndBaseBehaviour) {
  EXPECT_EQ(Qel_Training_Exercise().Kind(), QStringLiteral("Q"));
  EXPECT_EQ(Qel_Performed_Exercise().Kind(), QStringLiteral("Q"));
  EXPECT_EQ(Monark_Training_Exercise().Kind(), QStringLiteral("M"));
  EXPECT_EQ(Monark_Performed_Exercise().Kind(), QStringLiteral("M"));

  ValidationLines lines;
  QString message = QStringLiteral("untouched");
  Qel_Performed_Exercise performed;
  EXPECT_FALSE(performed.Validate(lines));
  EXPECT_FALSE(performed.SetValue(0, 0, QStringLiteral("10"), message));
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_EQ(message, QStringLiteral("untouched"));

  Monark_Training_Exercise monark;
  EXPECT_TRUE(monark.Validate(lines));
  EXPECT_FALSE(monark.SetValue(0, 0, QStringLiteral("10"), message));
  EXPECT_TRUE(lines.isEmpty());
}

} // namespace
