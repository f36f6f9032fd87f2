#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

// What a member card is: 0 private (keeps its program after a visit), 1 public
// (wiped after the visit); 2 marks a cleared image that holds no card.
enum CardType : std::uint8_t { PrivateCard = 0, PublicCard = 1, ClearedCard = 2 };

inline constexpr std::size_t CardHeaderSize = 40;
inline constexpr std::size_t CardProgramRecordSize = 104;
inline constexpr std::size_t CardPerformedRecordSize = 168;
inline constexpr std::size_t ProgramAreaSize = 8192;
inline constexpr std::size_t PerformedAreaSize = 8192;
inline constexpr int MaxProgramRecords = ProgramAreaSize / CardProgramRecordSize;       // 78
inline constexpr int MaxPerformedRecords = PerformedAreaSize / CardPerformedRecordSize; // 48
inline constexpr std::size_t CardIDDigits = 10;
inline constexpr std::size_t WelcomeNameLength = 15;

// Card addresses of the areas (the reader moves them in 4-byte words).
inline constexpr int ProgramRecordsAddress = 40;   // + 104 * i
inline constexpr int PerformedRecordsAddress = 48; // + 104 * n + 168 * j

inline constexpr std::array<std::uint8_t, 6> CardFormatMarker{0x77, 0x77, 0x77, 0x77, 0x77, 0x77};

using CardHeader = std::array<std::uint8_t, CardHeaderSize>;
using CardProgramRecord = std::span<std::uint8_t, CardProgramRecordSize>;
using ConstCardProgramRecord = std::span<const std::uint8_t, CardProgramRecordSize>;
using CardPerformedRecord = std::span<std::uint8_t, CardPerformedRecordSize>;
using ConstCardPerformedRecord = std::span<const std::uint8_t, CardPerformedRecordSize>;

// The re-entrant lock of the card image: the thread that holds it may take it
// again, each take matched by one release.
class Mutex {
public:
  constexpr Mutex() = default;
  virtual ~Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool try_lock() { return mutex_.try_lock(); }

private:
  std::recursive_mutex mutex_;
};

// Holds a Mutex for its scope, so every path (failures included) releases it.
using MutexLock = std::lock_guard<Mutex>;

// What the header fill takes from a member: the member card and the person.
struct CardHeaderSource {
  std::uint8_t cardType = PrivateCard;
  int cardID = 0;
  QString welcomeName;
  QDate birthDate; // an invalid date counts as the date-time epoch (no birth date)
  QString sex;     // "M" is male, anything else is not
  int heightCm = 0;
  int weightGrams = 0;
};

// The in-memory image of one member card: the decoded 40-byte header and the
// two record areas.
class Card {
public:
  constexpr Card() = default;
  ~Card();
  Card(const Card&) = default;
  Card& operator=(const Card&) = default;

  // Type 2, both header flag bits set, everything else zero.
  void Clear();

  // Sets the used length to 40 + 104 * n and encodes the header.
  CardHeader EncodeHeader();
  // Decodes every field (also of an invalid header); true when the format
  // marker is valid and the program records announced fit the image.
  bool DecodeHeader(const CardHeader& header);

  // m from n and the used length u: 0 below 104 * n + 48, else
  // (u - 104 * n - 48) / 168, never more than the image holds.
  static std::uint8_t PerformedRecordCount(std::uint8_t programRecords, std::uint16_t usedLength);
  // Sets the image's performed-record count from its header.
  void CountPerformedRecords();

  // Fills the header fields from a member (n is left alone). False, and the
  // image untouched, when the card type or the card ID cannot be on a card.
  // Age (0..127), height and weight stop at what their header bytes hold
  // instead of wrapping: a wrapped age of 130 would read back as a male of 2,
  // a wrapped height of 300 cm as 44 cm.
  bool FillHeader(const CardHeaderSource& member);

  // Record i / j of its area; throws std::out_of_range beyond the area.
  CardProgramRecord ProgramRecord(int i);
  ConstCardProgramRecord ProgramRecord(int i) const;
  CardPerformedRecord PerformedRecord(int j);
  ConstCardPerformedRecord PerformedRecord(int j) const;

  bool HasFormatMarker() const { return formatMarker == CardFormatMarker; }
  QString CardIDText() const;      // the 10 ID characters
  QString WelcomeNameText() const; // up to the first zero

  std::uint8_t cardType = 0;
  std::array<char, CardIDDigits + 1> cardID{};
  std::uint8_t headerFlagBit0 = 0; // 0 or 1
  std::uint16_t usedLength = 0;
  std::uint16_t reservedWord = 0;
  std::uint8_t headerFlagBit1 = 0; // 0 or 2
  std::array<char, WelcomeNameLength + 1> welcomeName{};
  std::uint8_t age = 0;
  std::uint8_t sex = 0; // 0x80 male
  std::uint8_t height = 0;
  float weight = 0;
  float secondValue = 0;
  std::uint8_t maxHeartRate = 0;
  std::array<std::uint8_t, 6> formatMarker{};
  std::uint8_t programRecordCount = 0;   // n
  std::uint8_t performedRecordCount = 0; // m
  std::array<std::uint8_t, ProgramAreaSize> programArea{};
  std::array<std::uint8_t, PerformedAreaSize> performedArea{};
};

// The card number as exactly 10 decimal digits with leading zeros.
QString FormatCardID(int cardID);

// The one card image, its lock and the name of the reader in use (empty when
// none); all three exist before any code runs and live until exit.
// CardImage and CardReaderName are read and written under CardMutex. The reader
// thread holds it only to copy the image in or out, never while it talks to the
// card, so a hold on the GUI thread is never long and never waits long.
extern constinit Mutex CardMutex;
extern constinit Card CardImage;
extern constinit QString CardReaderName;

// A copy of CardImage, taken under CardMutex.
Card CopyOfCardImage();
