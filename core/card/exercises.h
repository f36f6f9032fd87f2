#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

// A line of a validation report and its kind.
enum ValidationKind : int { ValidationError = 1, ValidationWarning = 2 };

struct ValidationLine {
  QString text;
  ValidationKind kind = ValidationError;
};

using ValidationLines = QList<ValidationLine>;

// A planned or performed exercise on one machine, at most MaxSets (15) sets. Each kind
// reads and writes its own card record.
class Training_Exercise {
public:
  static constexpr int MaxSets = 15;
  static constexpr int NameFieldSize = 30;     // record bytes 1-30
  static constexpr int ProgramNameLength = 17; // characters written to a program record

  Training_Exercise() = default;
  virtual ~Training_Exercise() = default;

  // "Q" for a strength exercise, "M" for a bike exercise.
  virtual QString Kind() const = 0;
  // Fills a card record; false when this kind writes none or the record is too small.
  virtual bool WriteCardRecord(std::span<std::uint8_t> record) const;
  // Fills the exercise from a card record; false, and nothing changed, when the
  // record is not of this kind or too small.
  virtual bool ReadCardRecord(std::span<const std::uint8_t> record) = 0;
  virtual std::unique_ptr<Training_Exercise> Clone() const = 0;
  // Appends its error and warning lines; true when it added none.
  virtual bool Validate(ValidationLines& lines) const;
  // Checks one set value (set index -1: check only) and stores it when valid.
  virtual bool SetValue(int field, int setIndex, const QString& value, QString& message);
  virtual void ClearSets();

  qint16 machineID = -1;
  QString name;
  qint16 index = -1;
  qint16 numberOfSets = 0;
  std::uint8_t active = 0;

protected:
  Training_Exercise(const Training_Exercise&) = default;
  Training_Exercise& operator=(const Training_Exercise&) = default;
};

// A set count as an exercise holds it, whether read from a card or a database or about to be
// written: below 0 is none, above Training_Exercise::MaxSets is MaxSets.
int HeldSetCount(int count);

// The text of a set time kept in tenths of a minute, "mm:ss" (23 is "02:30").
QString SetTimeText(int tenthsOfMinute);

struct QelSet {
  qint16 load = 0; // kg
  qint16 repetitions = 0;
  qint16 targetHeartRate = 0; // beats per minute

  bool operator==(const QelSet&) const = default;
};

// A planned exercise on a strength machine.
class Qel_Training_Exercise : public Training_Exercise {
public:
  enum Field { LoadField = 0, RepetitionsField = 1, TargetHeartRateField = 2, LastField = 3 };

  Qel_Training_Exercise() = default;
  Qel_Training_Exercise(const Qel_Training_Exercise&) = default;
  Qel_Training_Exercise& operator=(const Qel_Training_Exercise&) = default;

  QString Kind() const override;
  bool WriteCardRecord(std::span<std::uint8_t> record) const override;
  // Does not look at the kind byte: its callers do.
  bool ReadCardRecord(std::span<const std::uint8_t> record) override;
  std::unique_ptr<Training_Exercise> Clone() const override;
  bool Validate(ValidationLines& lines) const override;
  bool SetValue(int field, int setIndex, const QString& value, QString& message) override;
  void ClearSets() override;

  qint16 timeBetweenSets = 0; // seconds
  std::array<QelSet, MaxSets> sets{};
};

struct MonarkSet {
  std::uint8_t resistance = 0;    // units of 5 W
  std::uint8_t pedallingRate = 0; // RPM
  std::uint8_t time = 0;          // units of 30 s
  std::uint8_t targetHeartRate = 0;

  bool operator==(const MonarkSet&) const = default;
};

// A planned exercise on an exercise bike; the training editor checks its values.
class Monark_Training_Exercise : public Training_Exercise {
public:
  Monark_Training_Exercise() = default;
  Monark_Training_Exercise(const Monark_Training_Exercise&) = default;
  Monark_Training_Exercise& operator=(const Monark_Training_Exercise&) = default;

  QString Kind() const override;
  bool WriteCardRecord(std::span<std::uint8_t> record) const override;
  bool ReadCardRecord(std::span<const std::uint8_t> record) override;
  std::unique_ptr<Training_Exercise> Clone() const override;
  bool Validate(ValidationLines& lines) const override;
  bool SetValue(int field, int setIndex, const QString& value, QString& message) override;
  void ClearSets() override;

  std::array<MonarkSet, MaxSets> sets{};
};

struct Qel_Performed_Exercise_Set {
  std::uint8_t load = 0; // kg
  std::uint8_t repetitions = 0;
  std::uint8_t maxHeartRate = 0;
  std::uint8_t avgHeartRate = 0;
  QString setTime; // "mm:ss"

  bool operator==(const Qel_Performed_Exercise_Set&) const = default;
};

// A strength exercise as a machine recorded it on the card.
class Qel_Performed_Exercise : public Training_Exercise {
public:
  Qel_Performed_Exercise() = default;
  Qel_Performed_Exercise(const Qel_Performed_Exercise&) = default;
  Qel_Performed_Exercise& operator=(const Qel_Performed_Exercise&) = default;

  QString Kind() const override;
  bool WriteCardRecord(std::span<std::uint8_t> record) const override;
  bool ReadCardRecord(std::span<const std::uint8_t> record) override;
  std::unique_ptr<Training_Exercise> Clone() const override;
  void ClearSets() override;

  std::array<Qel_Performed_Exercise_Set, MaxSets> sets{};
};

struct Monark_Performed_Exercise_Set {
  std::uint8_t resistance = 0; // units of 5 W
  std::uint8_t averageRPM = 0;
  std::uint8_t time = 0; // units of 30 s
  std::uint8_t maxHeartRate = 0;
  std::uint8_t avgHeartRate = 0;
  std::array<std::uint8_t, 3> reserved{}; // stay 0; stored with the set

  bool operator==(const Monark_Performed_Exercise_Set&) const = default;
};

// A bike exercise as the bike recorded it on the card.
class Monark_Performed_Exercise : public Training_Exercise {
public:
  Monark_Performed_Exercise() = default;
  Monark_Performed_Exercise(const Monark_Performed_Exercise&) = default;
  Monark_Performed_Exercise& operator=(const Monark_Performed_Exercise&) = default;

  QString Kind() const override;
  bool WriteCardRecord(std::span<std::uint8_t> record) const override;
  bool ReadCardRecord(std::span<const std::uint8_t> record) override;
  std::unique_ptr<Training_Exercise> Clone() const override;
  void ClearSets() override;

  std::array<Monark_Performed_Exercise_Set, MaxSets> sets{};
};

// The direction number of a machine, for byte 36 of a strength program record;
// none when the machine is not in the gym. By default the gym's machine map
// (MachineMap of the program settings) answers.
using MachineDirectionLookup = std::function<std::optional<int>(int machineID)>;
// Replaces the machine-map lookup; an empty lookup restores it.
void SetMachineDirectionLookup(MachineDirectionLookup lookup);
