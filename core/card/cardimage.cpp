/*
 * Keeps the image of one member card and turns its header fields into the 40 bytes on the card and
 * back. For writing, FillHeader sets the fields from a member and EncodeHeader packs them; for
 * reading, DecodeHeader unpacks the bytes and CountPerformedRecords then works out how many
 * performed records follow. The record accessors hand out views into the two areas, not copies.
 * The header methods take CardMutex themselves, even on a private copy; the record and text
 * accessors take no lock, so a caller using them on CardImage must hold it.
 */
#include "core/card/cardimage.h"

#include "core/card/cardtext.h"
#include "platform/datetime.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Stands before CardImage so that it is destroyed after it: ~Card still takes this lock at exit.
constinit Mutex CardMutex;
constinit Card CardImage;
constinit QString CardReaderName;

namespace {

constexpr int MaxAge = 127;
constexpr std::uint8_t MaleBit = 0x80;
constexpr float MaxByteValue = 255.0f;

struct SplitValue {
  std::uint8_t whole;
  std::uint8_t hundredths; // 0..100: 99.5 hundredths and more round up to 100
};

// Whole part and hundredths of a single-precision value, rounded half up in
// single precision as the machines expect; values outside 0..255 saturate.
SplitValue splitHundredths(float value) {
  if (!(value > 0.0f)) // also NaN
    return {0, 0};
  // The bound is 256, not 255, so 255.5 still splits into 255 and 50. From 256 on the whole part
  // would not fit a byte.
  if (value >= MaxByteValue + 1.0f)
    return {255, 0};
  const float whole = std::trunc(value);
  const float e = (value - whole) * 100.0f;
  const float down = std::floor(e);
  // 70.125 gives e = 12.5; 12 + 0.5 is not above it, so the result is 13. A result of 100 is not
  // carried into the whole part.
  const float hundredths = (down + 0.5f > e) ? down : std::ceil(e);
  return {static_cast<std::uint8_t>(whole), static_cast<std::uint8_t>(hundredths)};
}

// Also takes 100 hundredths: 70 and 100 give 71.0, so a value rounded up by splitHundredths reads
// back correctly.
float joinHundredths(std::uint8_t whole, std::uint8_t hundredths) {
  return static_cast<float>(whole + hundredths * 0.01);
}

std::uint8_t saturatedByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

} // namespace

// Through Clear, destroying any Card, local copies included, waits for CardMutex; a thread that
// already holds it gets through because the lock is re-entrant.
Card::~Card() { Clear(); }

void Card::Clear() {
  MutexLock lock(CardMutex);
  cardType = ClearedCard;
  cardID.fill(0);
  headerFlagBit0 = 1;
  headerFlagBit1 = 2;
  usedLength = 0;
  reservedWord = 0;
  welcomeName.fill(0);
  age = 0;
  sex = 0;
  height = 0;
  weight = 0;
  secondValue = 0;
  maxHeartRate = 0;
  formatMarker.fill(0);
  programArea.fill(0);
  performedArea.fill(0);
  programRecordCount = 0;
  performedRecordCount = 0;
}

// Not a pure read: usedLength is overwritten. With n = 3 it becomes 352, below the 360 where
// performed records start, so a header written this way announces no performed records.
CardHeader Card::EncodeHeader() {
  MutexLock lock(CardMutex);
  CardHeader header{};
  header[0] = cardType;
  std::copy_n(welcomeName.begin(), WelcomeNameLength, header.begin() + 1);
  // Two ID digits share one byte as a number: '4' and '2' become 42. cardID must hold ten digit
  // characters here.
  for (int k = 0; k < 5; ++k) {
    const auto high = static_cast<std::uint8_t>(cardID[2 * k] - '0');
    const auto low = static_cast<std::uint8_t>(cardID[2 * k + 1] - '0');
    header[16 + k] = static_cast<std::uint8_t>(10 * high + low);
  }
  // The reserved word goes low byte first, the used length further down high byte first.
  header[21] = static_cast<std::uint8_t>(reservedWord & 0xFF);
  header[22] = static_cast<std::uint8_t>(reservedWord >> 8);
  // Age has the low seven bits and sex the top one: a male of 45 gives 0x2D | 0x80 = 0xAD. An age
  // above 127 would spill into the sex bit.
  header[23] = static_cast<std::uint8_t>(age | sex);
  header[24] = height;
  const SplitValue splitWeight = splitHundredths(weight);
  header[25] = splitWeight.whole;
  header[26] = splitWeight.hundredths;
  const SplitValue splitSecond = splitHundredths(secondValue);
  header[27] = splitSecond.whole;
  header[28] = splitSecond.hundredths;
  header[29] = maxHeartRate;
  std::copy(formatMarker.begin(), formatMarker.end(), header.begin() + 30);
  usedLength = static_cast<std::uint16_t>(ProgramRecordsAddress + CardProgramRecordSize * programRecordCount);
  header[36] = static_cast<std::uint8_t>(usedLength >> 8);
  header[37] = static_cast<std::uint8_t>(usedLength & 0xFF);
  header[38] = static_cast<std::uint8_t>(headerFlagBit1 | headerFlagBit0);
  header[39] = programRecordCount;
  return header;
}

bool Card::DecodeHeader(const CardHeader& header) {
  MutexLock lock(CardMutex);
  cardType = header[0];
  // The two flags stay at their bit positions (1 and 2), so EncodeHeader can simply OR them
  // together again.
  headerFlagBit0 = header[38] & 1;
  headerFlagBit1 = header[38] & 2;
  usedLength = static_cast<std::uint16_t>(header[36] * 256 + header[37]);
  reservedWord = header[21];
  // performedRecordCount still holds its old value after this; CountPerformedRecords has to
  // follow.
  programRecordCount = header[39];
  std::copy_n(header.begin() + 1, WelcomeNameLength, welcomeName.begin());
  welcomeName[WelcomeNameLength] = 0;
  for (int k = 0; k < 5; ++k) {
    const std::uint8_t b = header[16 + k];
    cardID[2 * k] = static_cast<char>('0' + b / 10);
    cardID[2 * k + 1] = static_cast<char>('0' + b % 10);
  }
  cardID[CardIDDigits] = 0;
  age = header[23] & 0x7F;
  sex = header[23] & MaleBit;
  height = header[24];
  weight = joinHundredths(header[25], header[26]);
  secondValue = joinHundredths(header[27], header[28]);
  maxHeartRate = header[29];
  std::copy_n(header.begin() + 30, formatMarker.size(), formatMarker.begin());

  // A card announcing more program records than the image holds is refused;
  // no later step may read records beyond the area.
  if (programRecordCount > MaxProgramRecords) {
    programRecordCount = 0;
    return false;
  }
  return HasFormatMarker();
}

std::uint8_t Card::PerformedRecordCount(std::uint8_t programRecords, std::uint16_t usedLength) {
  const int firstPerformed = CardProgramRecordSize * programRecords + PerformedRecordsAddress;
  // Must come before the division: n = 2 and a used length of 40 would give -216 / 168 = -1, which
  // as a byte is 255 records.
  if (usedLength < firstPerformed)
    return 0;
  // An incomplete last record is dropped: n = 2 and a used length of 600 give (600 - 256) / 168 =
  // 2.
  const int count = (usedLength - firstPerformed) / static_cast<int>(CardPerformedRecordSize);
  return static_cast<std::uint8_t>(std::min(count, MaxPerformedRecords));
}

void Card::CountPerformedRecords() {
  MutexLock lock(CardMutex);
  performedRecordCount = PerformedRecordCount(programRecordCount, usedLength);
}

bool Card::FillHeader(const CardHeaderSource& member) {
  if (member.cardType != PrivateCard && member.cardType != PublicCard)
    return false;
  // No upper check is needed, since the largest 32-bit int has ten digits and fits CardIDDigits.
  if (member.cardID < 0)
    return false;

  const QDate birthDate = member.birthDate.isValid() ? member.birthDate : platform::dateTimeEpoch();
  // A birth date in the future counts as age 0. The upper limit keeps the age clear of MaleBit.
  const int years = std::clamp(platform::WholeYearsBetween(birthDate, platform::Clock::today()), 0, MaxAge);
  const QByteArray digits = FormatCardID(member.cardID).toLatin1();

  MutexLock lock(CardMutex);
  cardType = member.cardType;
  std::copy_n(digits.constData(), CardIDDigits, cardID.begin());
  cardID[CardIDDigits] = 0;
  headerFlagBit0 = 0;
  headerFlagBit1 = 0;
  // Stays 0 until EncodeHeader derives it from the program record count.
  usedLength = 0;
  reservedWord = 0;
  performedRecordCount = 0;
  // Only 15 of the 16 bytes are offered, which keeps the last one free for the terminating zero.
  WriteCardText(std::span<char>(welcomeName).first(WelcomeNameLength), member.welcomeName,
                static_cast<int>(WelcomeNameLength));
  welcomeName[WelcomeNameLength] = 0;
  age = static_cast<std::uint8_t>(years);
  sex = member.sex == QLatin1String("M") ? MaleBit : 0;
  height = saturatedByte(member.heightCm);
  // Below 256 kg the weight is split like any other (255.99 kg is 255 and 99); only a heavier one is
  // held at the largest value its header bytes hold.
  const auto kilograms = static_cast<float>(member.weightGrams * 0.001);
  weight = kilograms >= MaxByteValue + 1.0f ? MaxByteValue : std::max(kilograms, 0.0f);
  secondValue = 0;
  // Cannot wrap: with years in 0..127 the result lies in 93..220.
  maxHeartRate = static_cast<std::uint8_t>(220 - years);
  formatMarker = CardFormatMarker;
  return true;
}

// Writing through the returned view changes the image, and the view is valid only as long as this
// Card. The index is checked against the area, not against programRecordCount, so records can be
// filled before the count is raised.
CardProgramRecord Card::ProgramRecord(int i) {
  if (i < 0 || i >= MaxProgramRecords)
    throw std::out_of_range("program record index");
  return CardProgramRecord(programArea.data() + CardProgramRecordSize * i, CardProgramRecordSize);
}

ConstCardProgramRecord Card::ProgramRecord(int i) const {
  if (i < 0 || i >= MaxProgramRecords)
    throw std::out_of_range("program record index");
  return ConstCardProgramRecord(programArea.data() + CardProgramRecordSize * i, CardProgramRecordSize);
}

CardPerformedRecord Card::PerformedRecord(int j) {
  if (j < 0 || j >= MaxPerformedRecords)
    throw std::out_of_range("performed record index");
  return CardPerformedRecord(performedArea.data() + CardPerformedRecordSize * j, CardPerformedRecordSize);
}

ConstCardPerformedRecord Card::PerformedRecord(int j) const {
  if (j < 0 || j >= MaxPerformedRecords)
    throw std::out_of_range("performed record index");
  return ConstCardPerformedRecord(performedArea.data() + CardPerformedRecordSize * j,
                                  CardPerformedRecordSize);
}

// Stops at the first zero, so a cleared image gives an empty text.
QString Card::CardIDText() const {
  return QString::fromLatin1(cardID.data(), static_cast<qsizetype>(qstrnlen(cardID.data(), CardIDDigits)));
}

QString Card::WelcomeNameText() const {
  return ReadCardText(std::span<const char>(welcomeName).first(WelcomeNameLength));
}

Card CopyOfCardImage() {
  MutexLock lock(CardMutex);
  // The copy is complete before the lock is released at the end of the scope.
  return CardImage;
}

QString FormatCardID(int cardID) {
  // Ten zeros in front, then the last ten characters: 42 becomes 0000000042. A negative number
  // would keep its minus sign inside the text, which is why FillHeader refuses one first.
  const QString text = QStringLiteral("0000000000") + QString::number(cardID);
  return text.right(static_cast<qsizetype>(CardIDDigits));
}
