#include "tools/virtual-card/cardmemory.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using virtualcard::CardMemory;

struct AnswerCase {
  std::string name;
  Bytes command;
  Bytes expected;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class VirtualCardAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(VirtualCardAnswerTest, AnswersLikeAMemoryCard) {
  CardMemory memory;
  memory.Write(0x40 * 4, {0xAA, 0xBB});
  EXPECT_EQ(memory.Answer(GetParam().command), GetParam().expected);
}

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
  EXPECT_EQ(memory.Answer({0x00, 0xD6, 0x00, 0x0A, 0x03, 1, 2, 3}), (Bytes{0x90, 0x00}));
  EXPECT_EQ(memory.Read(40, 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(memory.Answer({0x00, 0xB0, 0x00, 0x0A, 0x03}), (Bytes{1, 2, 3, 0x90, 0x00}));
}

TEST(VirtualCardMemory, WriteProtectedCardRefusesUpdatesAndKeepsItsBytes) {
  CardMemory memory;
  memory.Write(40, {7, 8, 9});
  memory.SetWriteProtected(true);
  EXPECT_EQ(memory.Answer({0x00, 0xD6, 0x00, 0x0A, 0x03, 1, 2, 3}), (Bytes{0x69, 0x82}));
  EXPECT_EQ(memory.Read(40, 3), (Bytes{7, 8, 9}));
  EXPECT_EQ(memory.Answer({0x00, 0xB0, 0x00, 0x0A, 0x03}), (Bytes{7, 8, 9, 0x90, 0x00}));
}

TEST(VirtualCardMemory, MachineAppendsPerformedRecordsAfterTheProgram) {
  CardMemory memory;
  const int n = 2;
  const int written = 40 + 104 * n;
  memory.Write(36, {static_cast<std::uint8_t>(written >> 8), static_cast<std::uint8_t>(written & 0xFF)});
  memory.Write(39, {n});
  ASSERT_EQ(memory.PerformedRecordCount(), 0);

  ASSERT_TRUE(memory.AppendPerformedRecord(Bytes(168, 0x11)));
  ASSERT_TRUE(memory.AppendPerformedRecord(Bytes(168, 0x22)));

  EXPECT_EQ(memory.PerformedRecordCount(), 2);
  const Bytes header = memory.Read(36, 2);
  EXPECT_EQ(header[0] * 256 + header[1], 48 + 104 * n + 168 * 2);
  EXPECT_EQ(memory.Read(48 + 104 * n, 168), Bytes(168, 0x11));
  EXPECT_EQ(memory.Read(48 + 104 * n + 168, 168), Bytes(168, 0x22));
  EXPECT_FALSE(memory.AppendPerformedRecord(Bytes(100, 0)));
}

} // namespace
