/*
 * Converts four kinds of exercise, strength (Qel) and bike (Monark), each as program and as
 * performed exercise, to and from their fixed-layout card records. Writing goes through
 * writeRecordHead, which clears the record and sets kind, name and machine, before the method adds
 * its own bytes and sets; reading takes the same positions back. HeldSetCount bounds the set loops
 * on both sides. Strength programs can also be edited and checked, with SetValue holding the
 * limits that Validate applies. The only shared state is the machine direction lookup, guarded by
 * its own mutex.
 */
#include "core/card/exercises.h"

#include "core/card/cardimage.h"
#include "core/card/cardtext.h"
#include "core/config/machinesingym.h"
#include "core/config/strtable.h"

#include <algorithm>
#include <mutex>

namespace {

// The first byte of a record. For strength it differs from what Kind() returns: 'S' on the card,
// "Q" in the program.
constexpr std::uint8_t StrengthKindByte = 'S';
constexpr std::uint8_t BikeKindByte = 'M';
constexpr std::uint8_t StrengthRecordTag = 11;
constexpr std::uint8_t BikeProgramRecordTag = 6;
constexpr std::uint8_t BikeProgramMachineByte = 28;
constexpr std::uint8_t BikeMarkerByte = 'K';
constexpr std::uint8_t PerformedStrengthTimeByte = 10;

// Program record layout.
constexpr std::size_t ProgramSetCountByte = 40;
// Sets of four bytes from byte 41 on: a 104-byte record has room for 15, so MaxSets must not go
// beyond that.
constexpr std::size_t ProgramSetsStart = 41;
constexpr std::size_t ProgramSetStride = 4;
constexpr std::size_t DirectionByte = 36;
constexpr std::size_t TimeBetweenSetsByte = 38;

// Performed record layout.
constexpr std::size_t PerformedSetCountByte = 44;
// Eight bytes per set, of which five are used; (168 - 48) / 8 again gives room for 15 sets.
constexpr std::size_t PerformedSetsStart = 48;
constexpr std::size_t PerformedSetStride = 8;
constexpr std::size_t PerformedMarkerByte = 41;

constexpr std::size_t NameStart = 1;
constexpr std::size_t MachineHighByte = 31;
constexpr std::size_t MachineLowByte = 32;

struct ValueLimits {
  int minimum;
  int maximum;
};

// Guards directionLookup, which may be replaced while another thread writes a record.
std::mutex directionLookupMutex;
MachineDirectionLookup directionLookup;

std::optional<int> machineMapDirection(int machineID) {
  const auto machine = MachineMap.find(machineID);
  return machine == MachineMap.end() ? std::nullopt : std::optional<int>(machine->second.Direction);
}

// The direction's low 8 bits; 0 when the machine is not in the gym.
std::uint8_t machineDirection(int machineID) {
  MachineDirectionLookup lookup;
  {
    std::lock_guard<std::mutex> lock(directionLookupMutex);
    // Copied under the lock but called outside it, so a slow lookup blocks nobody and one that
    // calls SetMachineDirectionLookup does not deadlock.
    lookup = directionLookup;
  }
  // An installed lookup replaces MachineMap altogether: when it knows no direction, the map is not
  // asked as well.
  const std::optional<int> direction = lookup ? lookup(machineID) : machineMapDirection(machineID);
  return direction ? static_cast<std::uint8_t>(*direction & 0xFF) : 0;
}

// Bits 8-9 of the machine ID in bits 0-1, the tag in bits 2-7.
std::uint8_t machineHighByte(qint16 machineID, std::uint8_t tag) {
  // Machine 600 is 0x258: with tag 11 the byte is 2 | 44 = 46, and the low byte 88 is stored
  // separately. Higher bits are cut off, so only IDs 0..1023 survive.
  return static_cast<std::uint8_t>(((machineID >> 8) & 0x03) | (tag << 2));
}

// The mask drops the tag: bytes 46 and 88 give 2 * 256 + 88 = 600.
qint16 machineIDOf(std::span<const std::uint8_t> record) {
  return static_cast<qint16>((record[MachineHighByte] & 0x03) * 256 + record[MachineLowByte]);
}

qint16 setCountOf(std::span<const std::uint8_t> record, std::size_t countByte) {
  // The byte comes from the card and may be up to 255; unclamped it would send the read loops past
  // the sets array.
  return static_cast<qint16>(HeldSetCount(record[countByte]));
}

QString nameOf(std::span<const std::uint8_t> record) {
  return ReadCardText(record.subspan(NameStart, Training_Exercise::NameFieldSize));
}

void writeName(std::span<std::uint8_t> record, const QString& name, int maxChars) {
  WriteCardText(record.subspan(NameStart, Training_Exercise::NameFieldSize), name, maxChars);
}

// The common head of a performed or program record: kind, name, machine.
void writeRecordHead(std::span<std::uint8_t> record, std::uint8_t kind, const QString& name, int nameChars,
                     std::uint8_t highByte, std::uint8_t lowByte) {
  // Has to come first: it zeroes the bytes and sets that the caller does not write, so nothing of
  // an earlier record stays behind. For the same reason callers add their own bytes only after
  // this call.
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  record[0] = kind;
  writeName(record, name, nameChars);
  record[MachineHighByte] = highByte;
  record[MachineLowByte] = lowByte;
}

QString validationHead(ValidationKind kind, const QString& name) {
  const QString kindWord = LoadStr(kind == ValidationWarning ? 10226 : 10173);
  return QStringLiteral("[") + kindWord + QStringLiteral("] ") + LoadStr(10124) + QStringLiteral(": '") +
         name + QStringLiteral("' ");
}

} // namespace

// Use this for any count that bounds an index into sets; numberOfSets itself is not limited when
// it is assigned directly.
int HeldSetCount(int count) { return std::clamp(count, 0, Training_Exercise::MaxSets); }

QString SetTimeText(int tenthsOfMinute) {
  return QStringLiteral("%1:%2")
      .arg(tenthsOfMinute / 10, 2, 10, QLatin1Char('0'))
      .arg((tenthsOfMinute % 10) * 10, 2, 10, QLatin1Char('0'));
}

// An empty lookup switches back to MachineMap.
void SetMachineDirectionLookup(MachineDirectionLookup lookup) {
  std::lock_guard<std::mutex> lock(directionLookupMutex);
  directionLookup = std::move(lookup);
}

// --- Training_Exercise ---

bool Training_Exercise::WriteCardRecord(std::span<std::uint8_t>) const { return false; }

// The base class answers the optional operations with a refusal; a kind that supports one
// overrides it.
bool Training_Exercise::Validate(ValidationLines&) const { return false; }

bool Training_Exercise::SetValue(int, int, const QString&, QString&) { return false; }

// Resets only the count. The set arrays belong to the derived classes, whose overrides call this
// and then empty their own.
void Training_Exercise::ClearSets() { numberOfSets = 0; }

// --- Qel_Training_Exercise ---

QString Qel_Training_Exercise::Kind() const { return QStringLiteral("Q"); }

bool Qel_Training_Exercise::WriteCardRecord(std::span<std::uint8_t> record) const {
  // Tested before anything is written, so a span that is too short stays untouched.
  if (record.size() < CardProgramRecordSize)
    return false;
  // Cuts a longer span down to one record; otherwise the zero fill in writeRecordHead would wipe
  // the records behind it.
  record = record.first(CardProgramRecordSize);
  writeRecordHead(record, StrengthKindByte, name, ProgramNameLength,
                  machineHighByte(machineID, StrengthRecordTag), static_cast<std::uint8_t>(machineID & 0xFF));
  record[DirectionByte] = machineDirection(machineID);
  // Stored in units of six, with the remainder lost: 90 and 95 both become 15.
  record[TimeBetweenSetsByte] = static_cast<std::uint8_t>(timeBetweenSets / 6);
  const int count = HeldSetCount(numberOfSets);
  record[ProgramSetCountByte] = static_cast<std::uint8_t>(count);
  for (int k = 0; k < count; ++k) {
    const std::size_t at = ProgramSetsStart + ProgramSetStride * k;
    // The casts keep the low eight bits. Values that passed SetValue fit, since its highest limit
    // is 220.
    record[at] = static_cast<std::uint8_t>(sets[k].repetitions);
    record[at + 1] = static_cast<std::uint8_t>(sets[k].load);
    record[at + 2] = static_cast<std::uint8_t>(sets[k].targetHeartRate);
  }
  return true;
}

bool Qel_Training_Exercise::ReadCardRecord(std::span<const std::uint8_t> record) {
  if (record.size() < CardProgramRecordSize)
    return false;
  active = 1;
  name = nameOf(record);
  machineID = machineIDOf(record);
  numberOfSets = setCountOf(record, ProgramSetCountByte);
  // Entries past numberOfSets keep what they held before, so code that reads sets has to stop at
  // the count.
  for (int k = 0; k < numberOfSets; ++k) {
    const std::size_t at = ProgramSetsStart + ProgramSetStride * k;
    sets[k].repetitions = record[at];
    sets[k].load = record[at + 1];
    sets[k].targetHeartRate = record[at + 2];
  }
  return true;
}

// Copies through the concrete type, so the sets come along although the caller holds only a base
// pointer; the caller owns the copy.
std::unique_ptr<Training_Exercise> Qel_Training_Exercise::Clone() const {
  return std::make_unique<Qel_Training_Exercise>(*this);
}

// Appends to the caller's list and returns true only when it added nothing, so a mere warning also
// gives false. Lines already in the list do not count.
bool Qel_Training_Exercise::Validate(ValidationLines& lines) const {
  const qsizetype linesBefore = lines.size();
  const QString errorHead = validationHead(ValidationError, name);
  const QString warningHead = validationHead(ValidationWarning, name);
  auto quoted = [](const QString& text) { return QStringLiteral(" <'") + text + QStringLiteral("'>"); };

  if (numberOfSets == 0)
    lines.append({errorHead + quoted(LoadStr(10229)), ValidationError});
  if (timeBetweenSets == 0)
    lines.append({errorHead + quoted(LoadStr(10230)), ValidationError});

  // A scratch object, because SetValue is not const. Set index -1 makes it check without storing,
  // so the limits and messages exist only in SetValue.
  Qel_Training_Exercise checker;
  const int count = HeldSetCount(numberOfSets);
  for (int s = 0; s < count; ++s) {
    const QString setText = LoadStr(10227) + QStringLiteral(": ") + QString::number(s + 1);
    const std::array<std::pair<Field, qint16>, 3> values{{{LoadField, sets[s].load},
                                                          {RepetitionsField, sets[s].repetitions},
                                                          {TargetHeartRateField, sets[s].targetHeartRate}}};
    for (const auto& [field, value] : values) {
      QString message;
      if (checker.SetValue(field, -1, QString::number(value), message))
        continue;
      // A target heart rate of 0 fails the lower limit of 10 but is only a warning; 5 fails the
      // same limit and is an error.
      if (field == TargetHeartRateField && value == 0)
        lines.append({warningHead + setText + quoted(LoadStr(10228)), ValidationWarning});
      else
        lines.append({errorHead + setText + quoted(message), ValidationError});
    }
  }
  return lines.size() == linesBefore;
}

// Checks field, set index, number and range in that order, and stores only when all of them pass;
// a refused value leaves the exercise unchanged.
bool Qel_Training_Exercise::SetValue(int field, int setIndex, const QString& value, QString& message) {
  if (field < LoadField || field > LastField) {
    message = QStringLiteral("Error: Field index not valid!");
    return false;
  }
  // -1 asks for the check alone. The upper bound is the array size, not numberOfSets, so a set can
  // be filled before it is counted.
  if (setIndex < -1 || setIndex >= MaxSets) {
    message = QStringLiteral("Error: Set index out of reach!");
    return false;
  }
  bool isInteger = false;
  // Spaces around the number are accepted, but "12.5" or an empty text is refused.
  const int number = value.trimmed().toInt(&isInteger);
  if (!isInteger) {
    message = LoadStr(10231);
    return false;
  }

  auto outside = [number](ValueLimits limits) { return number < limits.minimum || number > limits.maximum; };
  switch (field) {
  case LoadField:
    if (outside({1, 100})) {
      message = LoadStr(10232) + QStringLiteral(" (1,100)");
      return false;
    }
    break;
  case RepetitionsField:
    if (outside({1, 120})) {
      message = LoadStr(10233);
      return false;
    }
    break;
  case TargetHeartRateField:
    if (outside({10, 220})) {
      message = LoadStr(10234);
      return false;
    }
    break;
  // Stores nothing and leaves message as the caller passed it.
  default:
    return false;
  }

  if (setIndex != -1) {
    QelSet& set = sets[setIndex];
    // The switch has let only the three known fields through, so the last branch can only be the
    // target heart rate.
    qint16& target =
        field == LoadField ? set.load : (field == RepetitionsField ? set.repetitions : set.targetHeartRate);
    target = static_cast<qint16>(number);
  }
  return true;
}

void Qel_Training_Exercise::ClearSets() {
  Training_Exercise::ClearSets();
  sets.fill(QelSet{});
  // Validate reports a zero time as an error, so it has to be set again before the exercise can
  // pass.
  timeBetweenSets = 0;
}

// --- Monark_Training_Exercise ---

QString Monark_Training_Exercise::Kind() const { return QStringLiteral("M"); }

bool Monark_Training_Exercise::WriteCardRecord(std::span<std::uint8_t> record) const {
  if (record.size() < CardProgramRecordSize)
    return false;
  record = record.first(CardProgramRecordSize);
  // The bikes expect the fixed machine byte 28 whatever the machine's low bits.
  writeRecordHead(record, BikeKindByte, name, ProgramNameLength,
                  machineHighByte(machineID, BikeProgramRecordTag), BikeProgramMachineByte);
  // Marks a bike record; performed bike records carry the same letter at byte 41 instead.
  record[33] = BikeMarkerByte;
  const int count = HeldSetCount(numberOfSets);
  // With the fixed machine byte, only bits 8-9 of the machine ID reach this record: 600 reads back
  // as 2 * 256 + 28 = 540.
  record[ProgramSetCountByte] = static_cast<std::uint8_t>(count);
  for (int k = 0; k < count; ++k) {
    const std::size_t at = ProgramSetsStart + ProgramSetStride * k;
    record[at] = sets[k].resistance;
    record[at + 1] = sets[k].pedallingRate;
    record[at + 2] = sets[k].time;
    record[at + 3] = sets[k].targetHeartRate;
  }
  return true;
}

bool Monark_Training_Exercise::ReadCardRecord(std::span<const std::uint8_t> record) {
  // The size is tested first, so record[0] is never read from an empty span. A record of another
  // kind is refused before any member changes.
  if (record.size() < CardProgramRecordSize || record[0] != BikeKindByte)
    return false;
  active = 1;
  name = nameOf(record);
  machineID = machineIDOf(record);
  numberOfSets = setCountOf(record, ProgramSetCountByte);
  for (int k = 0; k < numberOfSets; ++k) {
    const std::size_t at = ProgramSetsStart + ProgramSetStride * k;
    // Filled by position, so the members of MonarkSet must stay in the order in which
    // WriteCardRecord lays out the bytes.
    sets[k] = {record[at], record[at + 1], record[at + 2], record[at + 3]};
  }
  return true;
}

std::unique_ptr<Training_Exercise> Monark_Training_Exercise::Clone() const {
  return std::make_unique<Monark_Training_Exercise>(*this);
}

// Bike programs pass without a check, whatever their sets hold.
bool Monark_Training_Exercise::Validate(ValidationLines&) const { return true; }

bool Monark_Training_Exercise::SetValue(int, int, const QString&, QString&) { return false; }

void Monark_Training_Exercise::ClearSets() {
  Training_Exercise::ClearSets();
  sets.fill(MonarkSet{});
}

// --- Qel_Performed_Exercise ---

QString Qel_Performed_Exercise::Kind() const { return QStringLiteral("Q"); }

bool Qel_Performed_Exercise::WriteCardRecord(std::span<std::uint8_t> record) const {
  if (record.size() < CardPerformedRecordSize)
    return false;
  record = record.first(CardPerformedRecordSize);
  // One character less than the field, so at least one zero byte ends the name.
  writeRecordHead(record, StrengthKindByte, name, NameFieldSize - 1,
                  machineHighByte(machineID, StrengthRecordTag), static_cast<std::uint8_t>(machineID & 0xFF));
  // Zero here, where a performed bike record has its marker letter.
  record[PerformedMarkerByte] = 0;
  const int count = HeldSetCount(numberOfSets);
  record[PerformedSetCountByte] = static_cast<std::uint8_t>(count);
  for (int k = 0; k < count; ++k) {
    const std::size_t at = PerformedSetsStart + PerformedSetStride * k;
    record[at] = sets[k].repetitions;
    record[at + 1] = sets[k].load;
    record[at + 2] = sets[k].avgHeartRate;
    record[at + 3] = sets[k].maxHeartRate;
    // A fixed byte; the set's setTime text is not written. Read back, 10 becomes "01:00".
    record[at + 4] = PerformedStrengthTimeByte;
  }
  return true;
}

bool Qel_Performed_Exercise::ReadCardRecord(std::span<const std::uint8_t> record) {
  if (record.size() < CardPerformedRecordSize || record[0] != StrengthKindByte)
    return false;
  active = 1;
  name = nameOf(record);
  machineID = machineIDOf(record);
  numberOfSets = setCountOf(record, PerformedSetCountByte);
  for (int k = 0; k < numberOfSets; ++k) {
    const std::size_t at = PerformedSetsStart + PerformedSetStride * k;
    Qel_Performed_Exercise_Set& set = sets[k];
    set.repetitions = record[at];
    set.load = record[at + 1];
    // Average before maximum; performed bike sets have the maximum at offset 3 and the average at
    // offset 4.
    set.avgHeartRate = record[at + 2];
    set.maxHeartRate = record[at + 3];
    set.setTime = SetTimeText(record[at + 4]);
  }
  return true;
}

std::unique_ptr<Training_Exercise> Qel_Performed_Exercise::Clone() const {
  return std::make_unique<Qel_Performed_Exercise>(*this);
}

void Qel_Performed_Exercise::ClearSets() {
  Training_Exercise::ClearSets();
  sets.fill(Qel_Performed_Exercise_Set{});
}

// --- Monark_Performed_Exercise ---

QString Monark_Performed_Exercise::Kind() const { return QStringLiteral("M"); }

bool Monark_Performed_Exercise::WriteCardRecord(std::span<std::uint8_t> record) const {
  if (record.size() < CardPerformedRecordSize)
    return false;
  record = record.first(CardPerformedRecordSize);
  // No tag here and the real low byte, unlike the bike program record: machine 600 is stored as 2
  // and 88 and reads back as 600.
  writeRecordHead(record, BikeKindByte, name, NameFieldSize - 1, machineHighByte(machineID, 0),
                  static_cast<std::uint8_t>(machineID & 0xFF));
  record[PerformedMarkerByte] = BikeMarkerByte;
  const int count = HeldSetCount(numberOfSets);
  record[PerformedSetCountByte] = static_cast<std::uint8_t>(count);
  for (int k = 0; k < count; ++k) {
    const std::size_t at = PerformedSetsStart + PerformedSetStride * k;
    record[at] = sets[k].resistance;
    record[at + 1] = sets[k].averageRPM;
    record[at + 2] = sets[k].time;
    record[at + 3] = sets[k].maxHeartRate;
    record[at + 4] = sets[k].avgHeartRate;
  }
  return true;
}

bool Monark_Performed_Exercise::ReadCardRecord(std::span<const std::uint8_t> record) {
  if (record.size() < CardPerformedRecordSize || record[0] != BikeKindByte)
    return false;
  active = 1;
  name = nameOf(record);
  machineID = machineIDOf(record);
  numberOfSets = setCountOf(record, PerformedSetCountByte);
  for (int k = 0; k < numberOfSets; ++k) {
    const std::size_t at = PerformedSetsStart + PerformedSetStride * k;
    // Filled by position as well; the last member has no byte in the record and gets its empty
    // value.
    sets[k] = {record[at], record[at + 1], record[at + 2], record[at + 3], record[at + 4], {}};
  }
  return true;
}

std::unique_ptr<Training_Exercise> Monark_Performed_Exercise::Clone() const {
  return std::make_unique<Monark_Performed_Exercise>(*this);
}

void Monark_Performed_Exercise::ClearSets() {
  Training_Exercise::ClearSets();
  sets.fill(Monark_Performed_Exercise_Set{});
}
