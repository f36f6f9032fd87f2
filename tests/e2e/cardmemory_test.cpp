/*
 * Checks a virtual memory card by calling it directly, with no reader or card service involved.
 * Command bytes go into CardMemory::Answer and its replies are compared, while Read and Write look
 * at the same bytes from behind. Program records built by hand then go through PerformedRecordFor,
 * and the exercise readers from core/card decode the result, so both sides have to agree on the
 * layout. PerformProgram does this for a whole card and appends to it. That layout is 40 header
 * bytes, program records of 104 bytes, a gap of 8 bytes, then performed records of 168.
 */
#include "tools/virtual-card/cardmemory.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/card/exercises.h"
#include "core/card/performancerating.h"
#include "tools/virtual-card/machines.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using virtualcard::CardMemory;

struct AnswerCase {
  std::string name;
  Bytes command;
  Bytes expected;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the type;
// without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class VirtualCardAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(VirtualCardAnswerTest, AnswersLikeAMemoryCard) {
  CardMemory memory;
  // Commands address the card in words of four bytes, while Write and Read take byte offsets: word
  // 0x40 is byte 256. The third byte read there was not written and is expected as zero.
  memory.Write(0x40 * 4, {0xAA, 0xBB});
  EXPECT_EQ(memory.Answer(GetParam().command), GetParam().expected);
}

// An answer ends in two status bytes, with 90 00 for success, and a refusal carries no data before
// them. In ReadBeyondTheMemory word 0x0FFF is byte 16380, so eight bytes would run up to 16388.
// UpdateWithWrongLength announces two data bytes but brings one.
INSTANTIATE_TEST_SUITE_P(
    Commands, VirtualCardAnswerTest,
    ::testing::Values(
        AnswerCase{"SelectFile0200", {0x00, 0xA4, 0x02, 0x00, 0x02, 0x02, 0x00}, {0x90, 0x00}},
        AnswerCase{"SelectOtherFile", {0x00, 0xA4, 0x02, 0x00, 0x02, 0x3F, 0x00}, {0x6A, 0x82}},
        AnswerCase{"ReadAtWordAddress", {0x00, 0xB0, 0x00, 0x40, 0x03}, {0xAA, 0xBB, 0x00, 0x90, 0x00}},
        AnswerCase{"ReadBeyondTheMemory", {0x00, 0xB0, 0x0F, 0xFF, 0x08}, {0x6B, 0x00}},
        AnswerCase{"UpdateWithWrongLength", {0x00, 0xD6, 0x00, 0x00, 0x02, 0x01}, {0x67, 0x00}},
        AnswerCase{"UnknownInstruction", {0x00, 0xCA, 0x00, 0x00, 0x00}, {0x6D, 0x00}},
        AnswerCase{"OtherClass", {0x80, 0xB0, 0x00, 0x00, 0x01}, {0x6E, 0x00}},
        AnswerCase{"TooShort", {0x00, 0xB0}, {0x67, 0x00}}),
    [](const auto& info) { return info.param.name; });

TEST(VirtualCardMemory, UpdateThenReadGivesTheBytesBack) {
  CardMemory memory;
  // Word 0x0A is byte 40, the first byte after the header, which is why the direct read below uses
  // 40.
  EXPECT_EQ(memory.Answer({0x00, 0xD6, 0x00, 0x0A, 0x03, 1, 2, 3}), (Bytes{0x90, 0x00}));
  EXPECT_EQ(memory.Read(40, 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(memory.Answer({0x00, 0xB0, 0x00, 0x0A, 0x03}), (Bytes{1, 2, 3, 0x90, 0x00}));
}

TEST(VirtualCardMemory, WriteProtectedCardRefusesUpdatesAndKeepsItsBytes) {
  CardMemory memory;
  memory.Write(40, {7, 8, 9});
  memory.SetWriteProtected(true);
  // The refusal has to come before any byte is stored, as the direct read of the old values shows.
  // Reading by command still works under write protection.
  EXPECT_EQ(memory.Answer({0x00, 0xD6, 0x00, 0x0A, 0x03, 1, 2, 3}), (Bytes{0x69, 0x82}));
  EXPECT_EQ(memory.Read(40, 3), (Bytes{7, 8, 9}));
  EXPECT_EQ(memory.Answer({0x00, 0xB0, 0x00, 0x0A, 0x03}), (Bytes{7, 8, 9, 0x90, 0x00}));
}

TEST(VirtualCardMemory, MachineAppendsPerformedRecordsAfterTheProgram) {
  CardMemory memory;
  const int n = 2;
  const int written = 40 + 104 * n;
  // The used length is stored high byte first. Here it goes in as 248 (00 F8), and the two
  // appended records raise it to 592 (02 50), so the high byte has to be updated as well.
  memory.Write(36, {static_cast<std::uint8_t>(written >> 8), static_cast<std::uint8_t>(written & 0xFF)});
  memory.Write(39, {n});
  ASSERT_EQ(memory.PerformedRecordCount(), 0);

  ASSERT_TRUE(memory.AppendPerformedRecord(Bytes(168, 0x11)));
  ASSERT_TRUE(memory.AppendPerformedRecord(Bytes(168, 0x22)));

  EXPECT_EQ(memory.PerformedRecordCount(), 2);
  const Bytes header = memory.Read(36, 2);
  // The length jumps by 8 more than the records themselves, because the performed area starts 8
  // bytes after the program: at 48 + 208 = 256, with the second record at 424.
  EXPECT_EQ(header[0] * 256 + header[1], 48 + 104 * n + 168 * 2);
  EXPECT_EQ(memory.Read(48 + 104 * n, 168), Bytes(168, 0x11));
  EXPECT_EQ(memory.Read(48 + 104 * n + 168, 168), Bytes(168, 0x22));
  // A record that is not 168 bytes long is refused.
  EXPECT_FALSE(memory.AppendPerformedRecord(Bytes(100, 0)));
}

// Program records laid out byte by byte as the desk program puts them on the card.
Bytes StrengthProgramRecord(const std::string& name, int machine,
                            std::vector<std::pair<int, int>> loadsAndReps, int targetHeartRate) {
  // The name has bytes 1 to 30, so a longer one would run into the machine number at 31. Sets take
  // four bytes each from 41 on, which leaves room for at most 16.
  Bytes record(104, 0);
  record[0] = 'S';
  std::copy(name.begin(), name.end(), record.begin() + 1);
  // Byte 31 is shared: the upper six bits hold the tag 11 (0x2C >> 2) and the lower two the top
  // bits of the machine number. Machine 300 is 0x12C, giving 0x2D here and 0x2C in the next byte.
  // Numbers above 1023 would spill into the tag.
  record[31] = static_cast<std::uint8_t>((machine >> 8) | 0x2C);
  record[32] = static_cast<std::uint8_t>(machine & 0xFF);
  record[38] = 120 / 6;
  record[40] = static_cast<std::uint8_t>(loadsAndReps.size());
  for (std::size_t k = 0; k < loadsAndReps.size(); ++k) {
    // Repetitions come before the load on the card, the reverse of the order in the pair.
    record[41 + 4 * k] = static_cast<std::uint8_t>(loadsAndReps[k].second);
    record[42 + 4 * k] = static_cast<std::uint8_t>(loadsAndReps[k].first);
    record[43 + 4 * k] = static_cast<std::uint8_t>(targetHeartRate);
  }
  return record;
}

Bytes BikeProgramRecord(const std::string& name, std::vector<MonarkSet> sets) {
  // Unlike a strength set, a bike set fills all four of its bytes, so 15 sets fit; a sixteenth
  // would write past the end of the record.
  Bytes record(104, 0);
  record[0] = 'M';
  std::copy(name.begin(), name.end(), record.begin() + 1);
  record[31] = 0x18;
  record[32] = 28;
  record[33] = 'K';
  record[40] = static_cast<std::uint8_t>(sets.size());
  for (std::size_t k = 0; k < sets.size(); ++k) {
    record[41 + 4 * k] = sets[k].resistance;
    record[42 + 4 * k] = sets[k].pedallingRate;
    record[43 + 4 * k] = sets[k].time;
    record[44 + 4 * k] = sets[k].targetHeartRate;
  }
  return record;
}

// A card with a header (marker, used length as written, n) and these program records.
CardMemory CardWithProgram(const std::vector<Bytes>& program) {
  CardMemory memory;
  // The 8-byte gap is not counted while there are no performed records: three program records give
  // 40 + 312 = 352, stored as 01 60.
  const std::size_t used = 40 + 104 * program.size();
  Bytes header(40, 0);
  std::fill(header.begin() + 30, header.begin() + 36, 0x77);
  header[36] = static_cast<std::uint8_t>(used >> 8);
  header[37] = static_cast<std::uint8_t>(used & 0xFF);
  header[39] = static_cast<std::uint8_t>(program.size());
  memory.Write(0, header);
  for (std::size_t i = 0; i < program.size(); ++i)
    memory.Write(40 + 104 * i, program[i]);
  return memory;
}

// One factor for the whole workout and what each planned set should become under it. Loads and
// repetitions are scaled separately and rounded to the nearest whole number.
struct WorkoutCase {
  std::string name;
  double factor;
  std::vector<std::pair<int, int>> performed; // load, repetitions
  PerformanceRating rating;
};

void PrintTo(const WorkoutCase& c, std::ostream* os) { *os << c.name; }

class VirtualMachineTest : public ::testing::TestWithParam<WorkoutCase> {};

// What the machine appends reads back through the desk's own record reader and rates as asked.
TEST_P(VirtualMachineTest, StrengthMachinePerformsEveryPlannedSet) {
  // Machine 300 does not fit in one byte, so the test also covers the number bits that share byte
  // 31 with the tag.
  const Bytes program = StrengthProgramRecord("Leg Press", 300, {{40, 10}, {35, 12}, {50, 8}}, 120);
  const Bytes record = virtualcard::PerformedRecordFor(program, {GetParam().factor});
  ASSERT_EQ(record.size(), 168u);

  Qel_Training_Exercise planned;
  ASSERT_TRUE(planned.ReadCardRecord(program));
  Qel_Performed_Exercise performed;
  ASSERT_TRUE(performed.ReadCardRecord(record));
  EXPECT_EQ(performed.name, QStringLiteral("Leg Press"));
  EXPECT_EQ(performed.machineID, 300);
  EXPECT_EQ(record[31] >> 2, 11) << "the strength tag";
  ASSERT_EQ(performed.numberOfSets, 3);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(performed.sets[k].load, GetParam().performed[k].first);
    EXPECT_EQ(performed.sets[k].repetitions, GetParam().performed[k].second);
    EXPECT_EQ(performed.sets[k].avgHeartRate, 120);
    EXPECT_GT(performed.sets[k].maxHeartRate, performed.sets[k].avgHeartRate);
    EXPECT_EQ(performed.sets[k].setTime, QStringLiteral("01:00"));
  }
  EXPECT_EQ(RatePerformedExercise(planned, &performed), GetParam().rating);
}

// With 1.2 the second set of 35 x 12 becomes 42 and 14.4, rounded to 14, while 8 repetitions
// become 9.6, rounded to 10. With 0.1 the load of 35 gives 3.5, rounded up to 4, and 8 repetitions
// give 0.8, rounded to 1.
INSTANTIATE_TEST_SUITE_P(
    Factors, VirtualMachineTest,
    ::testing::Values(WorkoutCase{"AsPlanned", 1.0, {{40, 10}, {35, 12}, {50, 8}}, Fullperformed},
                      WorkoutCase{"Over", 1.2, {{48, 12}, {42, 14}, {60, 10}}, Overperformed},
                      WorkoutCase{"Under", 0.8, {{32, 8}, {28, 10}, {40, 6}}, Underperformed},
                      WorkoutCase{"FarUnderStaysAboveZero", 0.1, {{4, 1}, {4, 1}, {5, 1}}, Underperformed}),
    [](const auto& info) { return info.param.name; });

TEST(VirtualMachine, BikeRidesEveryPlannedSet) {
  // The factor applies to resistance and pedalling rate: 20 and 60 become 30 and 90 at 1.5. The
  // second set has a target heart rate of 0 to show that none is made up for it.
  const Bytes program = BikeProgramRecord("Bike", {{20, 60, 4, 130}, {30, 70, 2, 0}});
  const Bytes record = virtualcard::PerformedRecordFor(program, {1.5});
  ASSERT_EQ(record.size(), 168u);
  Monark_Performed_Exercise performed;
  ASSERT_TRUE(performed.ReadCardRecord(record));
  EXPECT_EQ(performed.name, QStringLiteral("Bike"));
  EXPECT_EQ(performed.machineID, 28);
  ASSERT_EQ(performed.numberOfSets, 2);
  EXPECT_EQ(performed.sets[0].resistance, 30);
  EXPECT_EQ(performed.sets[0].averageRPM, 90);
  EXPECT_EQ(performed.sets[0].time, 4) << "the time is ridden as planned";
  EXPECT_EQ(performed.sets[0].avgHeartRate, 130);
  EXPECT_GT(performed.sets[0].maxHeartRate, 130);
  EXPECT_EQ(performed.sets[1].resistance, 45);
  EXPECT_EQ(performed.sets[1].avgHeartRate, 0) << "no target, no heart rate";
  EXPECT_EQ(performed.sets[1].maxHeartRate, 0);
  // The two readers must not accept each other's records, since both kinds lie mixed in the
  // performed area.
  Qel_Performed_Exercise strength;
  EXPECT_FALSE(strength.ReadCardRecord(record));
}

TEST(VirtualMachine, NoRecordForAnExerciseWithoutSetsOrOfNoKnownKind) {
  EXPECT_TRUE(virtualcard::PerformedRecordFor(StrengthProgramRecord("Idle", 3, {}, 120), {}).empty());
  Bytes unknown = StrengthProgramRecord("Rowing", 3, {{10, 10}}, 120);
  unknown[0] = 'R';
  EXPECT_TRUE(virtualcard::PerformedRecordFor(unknown, {}).empty());
  // This record starts with the strength letter and has a nonzero set count, but it is shorter
  // than 104 bytes.
  EXPECT_TRUE(virtualcard::PerformedRecordFor(Bytes(50, 'S'), {}).empty());
}

TEST(VirtualMachine, WorkoutFactorsAsTyped) {
  const struct {
    const char* text;
    bool accepted;
    double factor;
  } cases[] = {{"1", true, 1.0},   {"1.2", true, 1.2}, {"0.8", true, 0.8}, {"", false, 0},
               {"fast", false, 0}, {"1.2x", false, 0}, {"0", false, 0},    {"-1", false, 0},
               {"9", false, 0},    {"nan", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The start value lies outside the accepted factors, so a refused text that still wrote a
    // result would show up.
    double factor = -7;
    EXPECT_EQ(virtualcard::ParseWorkoutFactor(c.text, factor), c.accepted);
    EXPECT_DOUBLE_EQ(factor, c.accepted ? c.factor : -7) << "a refused text leaves the factor";
  }
}

TEST(VirtualMachine, RoundAppendsOneRecordPerExerciseAfterTheProgram) {
  CardMemory memory = CardWithProgram({StrengthProgramRecord("Leg Press", 3, {{40, 10}}, 120),
                                       StrengthProgramRecord("Idle", 4, {}, 0),
                                       BikeProgramRecord("Bike", {{20, 60, 4, 130}})});
  const Bytes program = memory.Read(40, 3 * 104);
  EXPECT_EQ(memory.ProgramRecordCount(), 3);

  const auto first = memory.PerformProgram({});
  // The exercise without sets is skipped and leaves no empty slot, so three program records give
  // two performed ones.
  EXPECT_EQ(first.appended, 2);
  EXPECT_TRUE(first.refusal.empty());
  const auto second = memory.PerformProgram({1.2});
  EXPECT_EQ(second.appended, 2);

  EXPECT_EQ(memory.PerformedRecordCount(), 4);
  const Bytes used = memory.Read(36, 2);
  EXPECT_EQ(used[0] * 256 + used[1], 48 + 3 * 104 + 4 * 168);
  EXPECT_EQ(memory.Read(40, 3 * 104), program) << "the program stays";
  Qel_Performed_Exercise legPress;
  // Rounds are stored one after the other: leg press and bike of the first, then of the second.
  // Index 2 is therefore the leg press at factor 1.2, with load 40 x 1.2 = 48, and index 1 is the
  // first bike ride.
  ASSERT_TRUE(legPress.ReadCardRecord(memory.Read(48 + 3 * 104 + 2 * 168, 168)));
  EXPECT_EQ(legPress.sets[0].load, 48);
  Monark_Performed_Exercise bike;
  EXPECT_TRUE(bike.ReadCardRecord(memory.Read(48 + 3 * 104 + 168, 168)));
}

TEST(VirtualMachine, RoundRefusedLeavesTheCardAsItWas) {
  CardMemory blank;
  const std::string refusal = blank.RoundRefusal({});
  EXPECT_FALSE(refusal.empty());
  const auto noHeader = blank.PerformProgram({});
  EXPECT_EQ(noHeader.refusal, refusal) << "the refusal is told before the round";
  EXPECT_EQ(noHeader.appended, 0);
  EXPECT_FALSE(noHeader.refusal.empty());
  EXPECT_EQ(blank.Read(0, 40), Bytes(40, 0));

  CardMemory idle = CardWithProgram({StrengthProgramRecord("Idle", 4, {}, 0)});
  // Having nothing to perform appends nothing, and the card's record count stays at zero.
  EXPECT_EQ(idle.PerformProgram({}).appended, 0);
  EXPECT_EQ(idle.PerformedRecordCount(), 0);

  // Two exercises a round: the 48 records of the performed area fill after 24 rounds, and the
  // 25th appends neither of its two.
  CardMemory busy = CardWithProgram({StrengthProgramRecord("Leg Press", 3, {{40, 10}}, 120),
                                     StrengthProgramRecord("Chest Press", 7, {{30, 10}}, 120)});
  for (int round = 0; round < 24; ++round) {
    // The last pass starts with 46 records and needs exactly the two places left, so a room check
    // that is one too strict fails here.
    ASSERT_TRUE(busy.RoundRefusal({}).empty()) << round;
    ASSERT_EQ(busy.PerformProgram({}).appended, 2) << round;
  }
  // Comparing the whole memory also catches a refused round that changes the header or writes part
  // of a record.
  const Bytes full = busy.Read(0, CardMemory::Size);
  const auto refused = busy.PerformProgram({});
  EXPECT_EQ(refused.appended, 0);
  EXPECT_NE(refused.refusal.find("no room"), std::string::npos) << refused.refusal;
  EXPECT_EQ(busy.RoundRefusal({}), refused.refusal);
  EXPECT_EQ(busy.Read(0, CardMemory::Size), full);
}

} // namespace
