#include "updater/paradoxtable.h"

#include "platform/cp1252.h"
#include "updater/dospages.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTime>

#include <cmath>
#include <cstring>
#include <set>

namespace paradox {

namespace {

// Tables of a gym are small; anything larger is no table of this system.
constexpr qint64 kMaxFileSize = qint64(1) << 30;
constexpr int kMaxFields = 255;
constexpr qint64 kMillisecondsPerDay = 86400000;

std::uint16_t le16(const char* p) { return std::uint16_t(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8)); }
std::uint32_t le32(const char* p) { return std::uint32_t(le16(p)) | (std::uint32_t(le16(p + 2)) << 16); }

std::uint64_t be(const char* p, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) {
    value = (value << 8) | std::uint8_t(p[i]);
  }
  return value;
}

bool allZero(const char* p, int size) {
  for (int i = 0; i < size; ++i) {
    if (p[i] != 0) {
      return false;
    }
  }
  return true;
}

// Numbers are stored high byte first with the sign bit flipped, so that they
// sort as bytes; a field of zero bytes is NULL.
qint64 storedInteger(const char* p, int size) {
  const int bits = size * 8;
  const std::uint64_t flipped = be(p, size) ^ (std::uint64_t(1) << (bits - 1));
  // Sign-extend the field's width.
  const std::uint64_t sign = std::uint64_t(1) << (bits - 1);
  return qint64((flipped ^ sign) - sign);
}

double storedDouble(const char* p) {
  std::uint64_t bits = be(p, 8);
  if (bits & (std::uint64_t(1) << 63)) {
    bits &= ~(std::uint64_t(1) << 63);
  } else {
    bits = ~bits;
  }
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

QByteArray readFile(const QString& path, const QString& table) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw TableError(QStringLiteral("The table %1 cannot be read: %2").arg(table, file.errorString()));
  }
  if (file.size() > kMaxFileSize) {
    throw TableError(QStringLiteral("The table %1 is too large to be a table of this system.").arg(table));
  }
  return file.readAll();
}

bool isBlobType(std::uint8_t type) {
  return type == Memo || type == FormattedMemo || type == Blob || type == Ole || type == Graphic;
}

int fixedSizeOf(std::uint8_t type) {
  switch (type) {
  case Date:
  case Long:
  case Time:
  case AutoIncrement:
    return 4;
  case Short:
    return 2;
  case Money:
  case Number:
  case Timestamp:
    return 8;
  case Logical:
    return 1;
  default:
    return 0;
  }
}

QString typeName(std::uint8_t type) { return QStringLiteral("0x%1").arg(type, 2, 16, QLatin1Char('0')); }

// The language drivers that Paradox tables carry, by the sort order byte they
// write, with the code page of their text.
struct LanguageDriver {
  std::uint8_t sortOrder;
  int codePage;
};
constexpr LanguageDriver kLanguageDrivers[] = {
    {76, 1252},  // 'ascii' ANSI
    {76, 1255},  // Paradox ANSI HEBREW, the same sort order byte
    {60, 1252},  // 'Spanish' ANSI
    {64, 1252},  // 'WEurope' ANSI
    {20, 1252},  // Borland DAN Latin-1
    {24, 1252},  // Borland DEU Latin-1
    {47, 1252},  // Borland ENG Latin-1
    {55, 1252},  // Borland ENU Latin-1
    {39, 1252},  // Borland ESP Latin-1 and FRA Latin-1
    {30, 1252},  // Borland FIN Latin-1
    {19, 1252},  // Borland FRC Latin-1
    {43, 1252},  // Borland ISL Latin-1
    {44, 1252},  // Borland ITA Latin-1 and NOR Latin-1
    {41, 1252},  // Borland NLD Latin-1
    {51, 1252},  // Borland PTG Latin-1
    {56, 1252},  // Borland SVE Latin-1
    {0, 850},    // Paradox 'ascii'
    {192, 866},  // Paradox Cyrr 866
    {13, 852},   // Paradox Czech 852
    {226, 867},  // Paradox Czech 867
    {22, 437},   // Paradox ESP 437
    {74, 737},   // Paradox Greek GR437
    {125, 862},  // Paradox 'hebrew'
    {177, 852},  // Paradox Hun 852 DC
    {183, 437},  // Paradox 'intl'
    {84, 850},   // Paradox 'intl' 850
    {208, 861},  // Paradox ISL 861
    {130, 865},  // Paradox 'nordan'
    {230, 865},  // Paradox 'nordan40'
    {143, 852},  // Paradox Polish 852
    {252, 852},  // Paradox Slovene 852
    {240, 437},  // Paradox 'swedfin'
    {166, 437},  // Paradox Thai 437
    {198, 857},  // Paradox 'turk'
    {143, 1251}, // Pdox ANSI Cyrillic, the sort order byte of Polish 852
    {220, 1250}, // Pdox ANSI Czech
    {14, 1253},  // Pdox ANSI Greek
    {225, 1250}, // Pdox ANSI Hun. DC
    {98, 1252},  // Pdox ANSI Intl
    {17, 1252},  // Pdox ANSI Intl850
    {78, 1252},  // Pdox ANSI Nordan4
    {94, 1250},  // Pdox ANSI Polish
    {111, 1250}, // Pdox ANSI Slovene
    {93, 1252},  // Pdox ANSI Spanish
    {105, 1252}, // Pdox ANSI Swedfin
    {117, 1252}, // Pdox ANSI Thai
    {213, 1254}, // Pdox ANSI Turkish
};

bool isWindowsCodePage(int codePage) { return codePage >= 1250 && codePage <= 1258; }

} // namespace

int codePageOfSortOrder(std::uint8_t sortOrder) {
  int found = 0;
  for (const LanguageDriver& driver : kLanguageDrivers) {
    if (driver.sortOrder != sortOrder) {
      continue;
    }
    if (found != 0 && found != driver.codePage) {
      return 0; // two drivers of different code pages write this byte: it tells none
    }
    found = driver.codePage;
  }
  return found;
}

TableError::TableError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString sqlTypeOf(const Field& field) {
  switch (field.type) {
  case Alpha:
    return QStringLiteral("VARCHAR(%1)").arg(field.size);
  case Date:
    return QStringLiteral("DATE");
  case Short:
    return QStringLiteral("SMALLINT");
  case Long:
  case AutoIncrement:
    return QStringLiteral("INTEGER");
  case Money:
  case Number:
    return QStringLiteral("DOUBLE PRECISION");
  case Logical:
    return QStringLiteral("BOOLEAN");
  case Time:
    return QStringLiteral("TIME");
  case Timestamp:
    return QStringLiteral("TIMESTAMP");
  case Memo:
    return QStringLiteral("TEXT");
  default:
    return QStringLiteral("BLOB");
  }
}

void Table::fail(const QString& why) const {
  throw TableError(QStringLiteral("The table %1 is damaged: %2").arg(name_, why));
}

Table Table::open(const QString& path) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  const QByteArray db = readFile(path, name);
  QByteArray mb;
  QString memoFileName;
  const QDir folder = info.dir();
  for (const QFileInfo& candidate : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (candidate.completeBaseName().compare(info.completeBaseName(), Qt::CaseInsensitive) == 0 &&
        candidate.suffix().compare(QLatin1String("mb"), Qt::CaseInsensitive) == 0) {
      memoFileName = candidate.fileName();
      mb = readFile(candidate.absoluteFilePath(), memoFileName);
      break;
    }
  }
  return parse(name, db, mb, memoFileName);
}

Table Table::parse(const QString& name, const QByteArray& db, const QByteArray& mb,
                   const QString& memoFileName) {
  Table table;
  table.name_ = name;
  table.db_ = db;
  table.mb_ = mb;
  table.memoFileName_ = memoFileName;
  const char* d = db.constData();
  if (db.size() < kHeaderFixedSize) {
    table.fail(QStringLiteral("the file is shorter than a table header."));
  }
  table.recordSize_ = le16(d + 0x00);
  table.headerSize_ = le16(d + 0x02);
  const std::uint8_t fileType = std::uint8_t(d[0x04]);
  const int maxTableSize = std::uint8_t(d[0x05]);
  table.recordCount_ = le32(d + 0x06);
  table.firstBlock_ = le16(d + 0x0E);
  const int fieldCount = le16(d + 0x21);
  table.keyFields_ = le16(d + 0x23);
  const std::uint32_t encryption = le32(d + 0x25);
  const std::uint8_t version = std::uint8_t(d[0x39]);
  if (fileType != 0 && fileType != 2) {
    throw TableError(
        QStringLiteral("The file %1 is no Paradox data table (file type %2).").arg(name).arg(fileType));
  }
  // Versions 3.0 and 3.5 are 3 and 4, Paradox 4 writes 5 to 9, Paradox 5 10 and 11, Paradox 7 12.
  if (version < kFirstVersion || version > kLongTableNameVersion) {
    table.fail(QStringLiteral("its file version byte %1 names no version of the format.").arg(version));
  }
  const bool extended = version >= kFirstExtendedVersion;
  if (!extended && encryption == kEncryptionMovedMark) {
    table.fail(QStringLiteral("its file version byte %1 names Paradox 3, but the header is one of "
                              "Paradox 4 or later.")
                   .arg(version));
  }
  const int fieldInfo = extended ? kHeaderExtendedSize : kHeaderFixedSize;
  if (db.size() < fieldInfo || table.headerSize_ > db.size() || table.headerSize_ < fieldInfo) {
    table.fail(QStringLiteral("the header is cut short."));
  }
  // Tables of Paradox 4 and later mark the old place of the encryption code with
  // kEncryptionMovedMark and keep the code itself in the extended header.
  const bool moved = extended && encryption == kEncryptionMovedMark;
  const bool encrypted = moved ? le32(d + 0x5C) != 0 : encryption != 0 || (extended && le32(d + 0x5C) != 0);
  if (encrypted) {
    throw TableError(QStringLiteral("The table %1 is encrypted (protected by a password); it cannot be read. "
                                    "Remove the password with the old program first.")
                         .arg(name));
  }
  if (extended) {
    table.codePage_ = le16(d + kCodePageOffset);
    if (table.codePage_ == 0) {
      // Writers that leave the code page out still name their language driver.
      const std::uint8_t sortOrder = std::uint8_t(d[kSortOrderOffset]);
      table.codePage_ = codePageOfSortOrder(sortOrder);
      if (table.codePage_ == 0) {
        throw TableError(QStringLiteral("The table %1 does not say in which code page its text is written "
                                        "(no code page, language driver sort order %2); its letters "
                                        "cannot be read without a guess.")
                             .arg(name)
                             .arg(sortOrder));
      }
    }
  }
  if (maxTableSize < 1 || maxTableSize > 32) {
    table.fail(QStringLiteral("the block size %1 is not valid.").arg(maxTableSize));
  }
  table.blockSize_ = maxTableSize * 1024;
  if (fieldCount < 1 || fieldCount > kMaxFields || table.keyFields_ > fieldCount) {
    table.fail(QStringLiteral("the header gives %1 fields with %2 key fields.")
                   .arg(fieldCount)
                   .arg(table.keyFields_));
  }
  if (table.codePage_ != 1252 && !isDosCodePage(table.codePage_)) {
    const QStringDecoder decoder(QStringLiteral("windows-%1").arg(table.codePage_).toLatin1().constData());
    if (!isWindowsCodePage(table.codePage_) || !decoder.isValid()) {
      throw TableError(
          QStringLiteral("The table %1 is written in the code page %2, which cannot be read here.")
              .arg(name)
              .arg(table.codePage_));
    }
  }

  // Field descriptors, then the table name and the field names.
  qint64 at = fieldInfo;
  const auto need = [&](qint64 bytes) {
    if (at + bytes > table.headerSize_) {
      table.fail(QStringLiteral("the field descriptors run past the header."));
    }
  };
  need(qint64(fieldCount) * 2);
  int recordSize = 0;
  for (int i = 0; i < fieldCount; ++i) {
    Field field;
    field.type = std::uint8_t(d[at]);
    field.size = std::uint8_t(d[at + 1]);
    at += 2;
    const int fixed = fixedSizeOf(field.type);
    const bool known = fixed > 0 || field.type == Alpha || field.type == Bytes || isBlobType(field.type);
    if (!known) {
      throw TableError(
          QStringLiteral("The table %1 has a field of the type %2, which this system never used.")
              .arg(name, typeName(field.type)));
    }
    if ((fixed > 0 && field.size != fixed) || field.size < 1 ||
        (isBlobType(field.type) && field.size < kBlobDescriptorSize)) {
      table.fail(QStringLiteral("field %1 has the size %2 for its type %3.")
                     .arg(i + 1)
                     .arg(field.size)
                     .arg(typeName(field.type)));
    }
    recordSize += field.size;
    table.fields_.push_back(field);
  }
  if (recordSize != table.recordSize_ || recordSize > table.blockSize_ - kBlockHeaderSize) {
    table.fail(QStringLiteral("the record size %1 does not match its fields (%2 bytes).")
                   .arg(table.recordSize_)
                   .arg(recordSize));
  }
  need(4 + qint64(fieldCount) * 4); // the name pointers of the engine's memory
  at += 4 + qint64(fieldCount) * 4;
  const int nameSize = version >= kLongTableNameVersion ? kLongTableNameSize : kShortTableNameSize;
  need(nameSize);
  at += nameSize;
  for (Field& field : table.fields_) {
    const qint64 end = db.indexOf('\0', at);
    if (end < 0 || end >= table.headerSize_) {
      table.fail(QStringLiteral("the field names run past the header."));
    }
    field.name = table.text(db.mid(at, end - at));
    if (field.name.isEmpty()) {
      table.fail(QStringLiteral("a field has no name."));
    }
    at = end + 1;
  }
  return table;
}

QString Table::text(const QByteArray& bytes) const {
  if (codePage_ == 1252) {
    return platform::fromCp1252(bytes);
  }
  if (isDosCodePage(codePage_)) {
    int undefined = 0;
    if (const std::optional<QString> decoded = decodeDos(codePage_, bytes, &undefined)) {
      return *decoded;
    }
    fail(QStringLiteral("its text holds the byte 0x%1, which the code page %2 does not define.")
             .arg(undefined, 2, 16, QLatin1Char('0'))
             .arg(codePage_));
  }
  QStringDecoder decoder(QStringLiteral("windows-%1").arg(codePage_).toLatin1().constData());
  return decoder.decode(bytes);
}

std::vector<QVariantList> Table::records() const {
  std::vector<QVariantList> rows;
  std::set<int> seen;
  const qint64 fileSize = db_.size();
  for (int block = firstBlock_; block != 0;) {
    // Writers end the file where the last block's records end, not where the block would.
    const qint64 blockStart = headerSize_ + qint64(block - 1) * blockSize_;
    if (block < 1 || blockStart + kBlockHeaderSize > fileSize) {
      fail(QStringLiteral("data block %1 lies outside the file (cut short?).").arg(block));
    }
    if (!seen.insert(block).second) {
      fail(QStringLiteral("the data blocks form a loop at block %1.").arg(block));
    }
    const char* start = db_.constData() + blockStart;
    const int next = le16(start);
    const int addDataSize = std::int16_t(le16(start + 4));
    // The last record's offset; a block whose records were all deleted holds minus one record.
    if (addDataSize % recordSize_ != 0 || addDataSize < -recordSize_ ||
        addDataSize + recordSize_ > blockSize_ - kBlockHeaderSize) {
      fail(QStringLiteral("data block %1 gives %2 bytes of records.").arg(block).arg(addDataSize));
    }
    const int count = addDataSize / recordSize_ + 1;
    const qint64 inFile = (fileSize - blockStart - kBlockHeaderSize) / recordSize_;
    if (count > inFile) {
      fail(QStringLiteral("record %1 of data block %2 lies outside the file (cut short?).")
               .arg(inFile + 1)
               .arg(block));
    }
    for (int r = 0; r < count; ++r) {
      const char* record = start + kBlockHeaderSize + qint64(r) * recordSize_;
      QVariantList row;
      for (const Field& field : fields_) {
        row << value(field, record);
        record += field.size;
      }
      rows.push_back(row);
    }
    block = next;
  }
  if (rows.size() != recordCount_) {
    fail(QStringLiteral("the header counts %1 records, the data blocks hold %2.")
             .arg(recordCount_)
             .arg(rows.size()));
  }
  return rows;
}

QVariant Table::value(const Field& field, const char* data) const {
  const bool null = allZero(data, field.size);
  switch (field.type) {
  case Alpha: {
    if (null) {
      return QVariant(QMetaType::fromType<QString>());
    }
    const int length = int(qstrnlen(data, field.size));
    return text(QByteArray(data, length));
  }
  case Short:
    return null ? QVariant(QMetaType::fromType<int>()) : QVariant(int(storedInteger(data, 2)));
  case Long:
  case AutoIncrement:
    return null ? QVariant(QMetaType::fromType<int>()) : QVariant(int(storedInteger(data, 4)));
  case Number:
  case Money:
    return null ? QVariant(QMetaType::fromType<double>()) : QVariant(storedDouble(data));
  case Logical:
    return null ? QVariant(QMetaType::fromType<bool>()) : QVariant((std::uint8_t(data[0]) & 0x7F) != 0);
  case Date: {
    if (null) {
      return QVariant(QMetaType::fromType<QDate>());
    }
    // Day 1 is 1 January of the year 1.
    const qint64 day = storedInteger(data, 4);
    const QDate date = QDate(1, 1, 1).addDays(day - 1);
    if (day < 1 || !date.isValid()) {
      fail(QStringLiteral("field %1 holds the day number %2.").arg(field.name).arg(day));
    }
    return date;
  }
  case Time: {
    if (null) {
      return QVariant(QMetaType::fromType<QTime>());
    }
    const qint64 ms = storedInteger(data, 4);
    if (ms < 0 || ms >= kMillisecondsPerDay) {
      fail(QStringLiteral("field %1 holds the time %2 ms.").arg(field.name).arg(ms));
    }
    return QTime::fromMSecsSinceStartOfDay(int(ms));
  }
  case Timestamp: {
    if (null) {
      return QVariant(QMetaType::fromType<QDateTime>());
    }
    // Milliseconds counted in the days of the date fields.
    const double ms = storedDouble(data);
    if (!std::isfinite(ms) || ms < kMillisecondsPerDay || ms > 3.2e17) {
      fail(QStringLiteral("field %1 holds the time stamp %2.").arg(field.name).arg(ms));
    }
    const qint64 whole = qint64(std::llround(ms));
    const QDate date = QDate(1, 1, 1).addDays(whole / kMillisecondsPerDay - 1);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(whole % kMillisecondsPerDay));
    if (!date.isValid()) {
      fail(QStringLiteral("field %1 holds the time stamp %2.").arg(field.name).arg(ms));
    }
    return QDateTime(date, time);
  }
  case Bytes:
    return null ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(QByteArray(data, field.size));
  default:
    break;
  }
  // Memo and binary fields: the leader, then where the whole value lies in the
  // .MB file and its length. A value short enough for the leader is held there
  // whole, with no place in the .MB file (offset 0), whatever its kind; the
  // leader of a longer memo holds the start of its text. A formatted memo is
  // kept as its bytes: its writer's rich text is no text of a code page.
  const bool isMemo = field.type == Memo || field.type == FormattedMemo;
  const bool isText = field.type == Memo;
  const QMetaType nullType = isText ? QMetaType::fromType<QString>() : QMetaType::fromType<QByteArray>();
  if (null) {
    return QVariant(nullType);
  }
  const int leader = field.size - kBlobDescriptorSize;
  const char* descriptor = data + leader;
  const std::uint32_t offset = le32(descriptor);
  const std::uint32_t length = le32(descriptor + 4);
  const bool fitsLeader = length <= std::uint32_t(leader);
  QByteArray bytes;
  if (length == 0) {
    bytes = QByteArray();
  } else if (fitsLeader && (offset == 0 || isMemo)) {
    bytes = QByteArray(data, int(length));
  } else if (offset == 0) {
    fail(QStringLiteral("field %1 gives %2 bytes in its leader of %3 bytes.")
             .arg(field.name)
             .arg(length)
             .arg(leader));
  } else {
    bytes = blobData(field, offset, length);
  }
  if (isText) {
    return text(bytes);
  }
  return bytes;
}

QByteArray Table::blobData(const Field& field, std::uint32_t offset, std::uint32_t length) const {
  const auto damaged = [&](const QString& why) {
    throw TableError(QStringLiteral("The memo file of the table %1 is damaged (field %2): %3")
                         .arg(name_, field.name, why));
  };
  if (mb_.isEmpty()) {
    if (memoFileName_.isEmpty()) {
      throw TableError(
          QStringLiteral("The table %1 keeps memos in a .MB file, which is missing.").arg(name_));
    }
    throw TableError(
        QStringLiteral("The table %1 keeps memos in the file %2, which is empty.").arg(name_, memoFileName_));
  }
  const std::uint32_t index = offset & 0xFF;
  const qint64 block = offset & 0xFFFFFF00u;
  if (block < kMemoBlockSize || block + kMemoBlockSize > mb_.size()) {
    damaged(QStringLiteral("block at %1 lies outside the file.").arg(block));
  }
  const char* b = mb_.constData() + block;
  if (index == 0xFF) {
    // A block of its own: type 2, its size in 4 KiB chunks, the length, then the data.
    constexpr int kDataOffset = 9;
    const int chunks = le16(b + 1);
    const std::uint32_t stored = le32(b + 3);
    if (std::uint8_t(b[0]) != 2 || chunks < 1 || block + qint64(chunks) * kMemoBlockSize > mb_.size() ||
        stored != length || qint64(length) + kDataOffset > qint64(chunks) * kMemoBlockSize) {
      damaged(QStringLiteral("the block at %1 does not hold %2 bytes.").arg(block).arg(length));
    }
    return QByteArray(b + kDataOffset, int(length));
  }
  // A block shared by small values: type 3 and a table of 64 entries.
  constexpr int kIndexOffset = 12, kEntrySize = 5, kEntries = 64;
  if (std::uint8_t(b[0]) != 3 || index >= kEntries) {
    damaged(QStringLiteral("entry %1 of the block at %2 does not exist.").arg(index).arg(block));
  }
  const char* entry = b + kIndexOffset + index * kEntrySize;
  const int start = std::uint8_t(entry[0]) * 16;
  const int paragraphs = std::uint8_t(entry[1]);
  if (start < kIndexOffset + kEntries * kEntrySize || paragraphs < 1 || qint64(length) > paragraphs * 16 ||
      start + qint64(length) > kMemoBlockSize) {
    damaged(QStringLiteral("entry %1 of the block at %2 does not hold %3 bytes.")
                .arg(index)
                .arg(block)
                .arg(length));
  }
  return QByteArray(b + start, int(length));
}

} // namespace paradox
