// Feeds program and performed records to every exercise reader, the way the
// visit code decodes a card, and checks that a decoded record writes back
// to a record that decodes the same.
#include "core/card/cardimage.h"
#include "core/card/exercises.h"
#include "core/config/machinesingym.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

namespace {

void require(bool condition) {
  if (!condition)
    std::abort();
}

template <class Exercise> void checkRead(const Exercise& read) {
  require(read.numberOfSets >= 0 && read.numberOfSets <= Training_Exercise::MaxSets);
  require(read.name.size() <= Training_Exercise::NameFieldSize);
  require(read.machineID >= 0 && read.machineID <= 1023);
  require(read.active == 1);
}

template <class Exercise, std::size_t Size> void roundTrip(std::span<const std::uint8_t, Size> record) {
  Exercise read;
  if (!read.ReadCardRecord(record))
    return;
  checkRead(read);
  std::uint8_t written[Size];
  require(read.WriteCardRecord(std::span<std::uint8_t>(written, Size)));
  Exercise again;
  require(again.ReadCardRecord(std::span<const std::uint8_t>(written, Size)));
  require(again.numberOfSets == read.numberOfSets);
  if constexpr (std::is_same_v<Exercise, Qel_Performed_Exercise>) {
    // The written time byte is fixed; the values the machine recorded stay.
    for (int k = 0; k < read.numberOfSets; ++k) {
      require(again.sets[k].load == read.sets[k].load);
      require(again.sets[k].repetitions == read.sets[k].repetitions);
      require(again.sets[k].maxHeartRate == read.sets[k].maxHeartRate);
      require(again.sets[k].avgHeartRate == read.sets[k].avgHeartRate);
    }
  } else {
    require(again.sets == read.sets);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  // The first byte picks the area; the rest is the card memory of that area.
  const bool performedArea = data[0] & 1;
  ++data;
  --size;

  if (!performedArea) {
    static Card card;
    card.Clear();
    const std::size_t bytes = std::min(size, ProgramAreaSize);
    std::memcpy(card.programArea.data(), data, bytes);
    const int records = static_cast<int>(bytes / CardProgramRecordSize);
    for (int i = 0; i < records; ++i) {
      const ConstCardProgramRecord record = std::as_const(card).ProgramRecord(i);
      roundTrip<Qel_Training_Exercise>(record);
      roundTrip<Monark_Training_Exercise>(record);
    }
    return 0;
  }

  static Card card;
  card.Clear();
  const std::size_t bytes = std::min(size, PerformedAreaSize);
  std::memcpy(card.performedArea.data(), data, bytes);
  const int records = static_cast<int>(bytes / CardPerformedRecordSize);
  for (int j = 0; j < records; ++j) {
    const ConstCardPerformedRecord record = std::as_const(card).PerformedRecord(j);
    roundTrip<Qel_Performed_Exercise>(record);
    roundTrip<Monark_Performed_Exercise>(record);
  }
  return 0;
}
