#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTime>

#include "paradox_writer.h"
#include "platform/jpeg.h"
#include "support/test_env.h"
#include "updater/dospages.h"
#include "updater/paradoxtable.h"

namespace {

using paradox::Field;
using paradox::Table;
using paradox::TableError;
using paradoxtest::TableOptions;
using paradoxtest::WriteTable;

QByteArray smallJpeg() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

QByteArray shippedJpeg() {
  QFile file(QStringLiteral(QELDB_SOURCE_DIR "/data/machines/leg_press.jpg"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// Every field type the old databases use.
const std::vector<Field>& everyType() {
  static const std::vector<Field> fields = {
      {"Name", paradox::Alpha, 20},      {"Count", paradox::Short, 2},
      {"Big", paradox::Long, 4},         {"Ratio", paradox::Number, 8},
      {"Fee", paradox::Money, 8},        {"Active", paradox::Logical, 1},
      {"Born", paradox::Date, 4},        {"Starts", paradox::Time, 4},
      {"Seen", paradox::Timestamp, 8},   {"Serial", paradox::AutoIncrement, 4},
      {"Notes", paradox::Memo, 30},      {"Data", paradox::Blob, 10},
      {"Picture", paradox::Graphic, 10},
  };
  return fields;
}

TEST(ParadoxReader, EveryFieldTypeReadsBackAsWritten) {
  const QString longMemo = QString::fromUtf8("Größere Notiz: ") + QString(300, u'ä');
  const QByteArray photo = shippedJpeg();
  const QByteArray little = smallJpeg();
  const std::vector<QVariantList> rows = {
      {QString::fromUtf8("Jürgen Müßig €"), 42, 123456789, 2.5, 19.99, true, QDate(2003, 5, 6),
       QTime(18, 30, 15), QDateTime(QDate(2004, 2, 29), QTime(23, 59, 58, 500)), 1,
       QStringLiteral("short note"), little, photo},
      {QStringLiteral("minus"), -7, -100000, -0.125, -3.0, false, QDate(1, 1, 1), QTime(0, 0),
       QDateTime(QDate(1999, 12, 31), QTime(0, 0)), 2, longMemo, QByteArray("\x00\x01\x02", 3), QVariant()},
      {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
       QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
  };
  const auto files = WriteTable("Every", everyType(), rows, TableOptions{.keyFields = 1});
  const Table table = Table::parse("Every.DB", files.db, files.mb);
  ASSERT_EQ(table.fields().size(), everyType().size());
  EXPECT_EQ(table.fields()[10].name, "Notes");
  EXPECT_EQ(table.keyFieldCount(), 1);
  const std::vector<QVariantList> read = table.records();
  ASSERT_EQ(read.size(), 3u);
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    for (int f = 0; f < int(everyType().size()); ++f) {
      SCOPED_TRACE(everyType()[std::size_t(f)].name.toStdString());
      if (!rows[std::size_t(r)][f].isValid()) {
        EXPECT_TRUE(read[std::size_t(r)][f].isNull());
      } else {
        EXPECT_EQ(read[std::size_t(r)][f], rows[std::size_t(r)][f]);
      }
    }
  }
  // NULL, as the format marks it (a field of zero bytes), is never a value: an
  // open visit's logout stays open, a missing number is no 0.
  for (const QVariant& value : read[2]) {
    EXPECT_TRUE(value.isNull());
  }
  EXPECT_FALSE(platform::decodeJpeg(read[0][12].toByteArray()).isNull());
}

TEST(ParadoxReader, DeletedRecordsAreNotRead) {
  const std::vector<Field> fields = {{"ID", paradox::Short, 2}, {"Name", paradox::Alpha, 10}};
  TableOptions options;
  options.deletedRows = {{9, QStringLiteral("deleted")}};
  options.freedBlockRows = {{8, QStringLiteral("freed")}};
  const auto files =
      WriteTable("Gone", fields, {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}}, options);
  const auto rows = Table::parse("Gone.DB", files.db, files.mb).records();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1].toString(), "one");
  EXPECT_EQ(rows[1][1].toString(), "two");
}

TEST(ParadoxReader, ManyBlocksAreReadInTheirOrder) {
  const std::vector<Field> fields = {{"ID", paradox::Long, 4}, {"Name", paradox::Alpha, 100}};
  std::vector<QVariantList> rows;
  for (int i = 0; i < 100; ++i) {
    rows.push_back({i, QStringLiteral("row %1").arg(i)});
  }
  const auto files = WriteTable("Many", fields, rows, TableOptions{.version = 4, .blockKiB = 1});
  const auto read = Table::parse("Many.DB", files.db, files.mb).records();
  ASSERT_EQ(read.size(), rows.size());
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(read[std::size_t(i)][0].toInt(), i);
  }
}

TEST(ParadoxReader, AnEncryptedTableIsRefusedByName) {
  const auto files =
      WriteTable("Secret", {{"ID", paradox::Short, 2}}, {{1}}, TableOptions{.encryption = 0x1234});
  try {
    Table::parse("Secret.DB", files.db, files.mb);
    FAIL() << "an encrypted table was read";
  } catch (const TableError& error) {
    EXPECT_TRUE(error.message().contains("Secret.DB"));
    EXPECT_TRUE(error.message().contains("encrypted"));
  }
}

std::uint32_t le32At(const QByteArray& bytes, int at) {
  return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

void putLe32At(QByteArray& bytes, int at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = char((value >> (8 * i)) & 0xFF);
  }
}

// Where the encryption code stands depends on the file version: Paradox 3 keeps it at 0x25; Paradox
// 4 and later put 0xFF00FF00 there in every table and the code at 0x5C.
TEST(ParadoxReader, TheEncryptionCodeIsReadWhereTheTablesVersionKeepsIt) {
  struct EncryptionCase {
    const char* name;
    std::uint8_t version;
    std::uint32_t at25, at5C;
    bool encrypted;
  };
  const EncryptionCase cases[] = {
      {"paradox_3_plain", 3, 0, 0, false},
      {"paradox_3_encrypted", 3, 0x1234, 0, true},
      {"paradox_4_plain", 5, 0xFF00FF00u, 0, false},
      {"paradox_5_plain", 10, 0xFF00FF00u, 0, false},
      {"paradox_7_plain", 12, 0xFF00FF00u, 0, false},
      {"paradox_7_encrypted", 12, 0xFF00FF00u, 0x8A5C3B01u, true},
      {"paradox_7_code_at_both_places", 12, 0x1234, 0x1234, true},
      {"paradox_7_code_at_the_old_place_only", 12, 0x1234, 0, true},
  };
  for (const EncryptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto files = WriteTable("Plain", {{"ID", paradox::Short, 2}, {"Name", paradox::Alpha, 8}},
                            {{7, QStringLiteral("seven")}}, TableOptions{.version = c.version});
    putLe32At(files.db, 0x25, c.at25);
    if (c.version >= paradox::kFirstExtendedVersion) {
      putLe32At(files.db, 0x5C, c.at5C);
    }
    if (c.encrypted) {
      try {
        Table::parse("Plain.DB", files.db, files.mb);
        ADD_FAILURE() << "an encrypted table was read";
      } catch (const TableError& error) {
        EXPECT_TRUE(error.message().contains("Plain.DB"));
        EXPECT_TRUE(error.message().contains("encrypted"));
      }
    } else {
      const auto rows = Table::parse("Plain.DB", files.db, files.mb).records();
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0][1].toString(), "seven");
    }
  }
}

// The writer writes the header as the common writers do, not as the reader would accept anything.
TEST(ParadoxReader, TheTestWriterMarksTheOldEncryptionPlaceAsCommonWritersDo) {
  const auto seven = WriteTable("T", {{"ID", paradox::Short, 2}}, {{1}}, TableOptions{.version = 12});
  EXPECT_EQ(le32At(seven.db, 0x25), 0xFF00FF00u);
  EXPECT_EQ(le32At(seven.db, 0x5C), 0u);
  const auto three = WriteTable("T", {{"ID", paradox::Short, 2}}, {{1}}, TableOptions{.version = 3});
  EXPECT_EQ(le32At(three.db, 0x25), 0u);
}

// A value short enough for the leader is held there whole, with offset 0 and no block in the .MB
// file, for every kind of BLOB; a longer one lies in the .MB file.
TEST(ParadoxReader, ShortValuesOfEveryBlobKindAreReadFromTheLeader) {
  constexpr int kLeader = 16;
  const std::vector<Field> fields = {
      {"Memo", paradox::Memo, kLeader + 10},
      {"Binary", paradox::Blob, kLeader + 10},
      {"Formatted", paradox::FormattedMemo, kLeader + 10},
      {"Ole", paradox::Ole, kLeader + 10},
      {"Graphic", paradox::Graphic, kLeader + 10},
  };
  const QByteArray shortBytes("\x01\x00\xFFset", 6);
  const QByteArray fullLeader(kLeader, '\x7F');
  const QByteArray longBytes(kLeader + 1, '\x02');
  const std::vector<QVariantList> rows = {
      {QStringLiteral("short"), shortBytes, QByteArray("fmt"), shortBytes, shortBytes},
      {QString(kLeader, u'm'), fullLeader, QByteArray(kLeader, 'f'), fullLeader, fullLeader},
      {QString(kLeader + 1, u'M'), longBytes, QByteArray(kLeader + 1, 'F'), longBytes, longBytes},
  };
  const auto files = WriteTable("Inline", fields, rows, TableOptions{.version = 12});
  // The first two records hold every value in their leaders: offset 0 in each descriptor.
  const int headerSize = std::uint8_t(files.db[2]) | (std::uint8_t(files.db[3]) << 8);
  const int recordSize = 5 * (kLeader + 10);
  for (int r = 0; r < 3; ++r) {
    for (int f = 0; f < 5; ++f) {
      const int descriptor =
          headerSize + paradox::kBlockHeaderSize + r * recordSize + f * (kLeader + 10) + kLeader;
      EXPECT_EQ(le32At(files.db, descriptor) == 0, r < 2) << "record " << r << " field " << f;
    }
  }
  const auto read = Table::parse("Inline.DB", files.db, files.mb).records();
  ASSERT_EQ(read.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int f = 0; f < 5; ++f) {
      SCOPED_TRACE(fields[std::size_t(f)].name.toStdString() + " of record " + std::to_string(r));
      EXPECT_EQ(read[r][f], rows[r][f]);
    }
  }
  // Inline values need no .MB file at all.
  const auto inlineOnly = WriteTable("Inline", fields, {rows[0]}, TableOptions{.version = 12});
  EXPECT_EQ(Table::parse("Inline.DB", inlineOnly.db, QByteArray()).records()[0][1].toByteArray(), shortBytes);
}

TEST(ParadoxReader, AValueLongerThanItsLeaderWithoutAPlaceInTheMemoFileIsDamage) {
  const std::vector<Field> fields = {{"ID", paradox::Short, 2}, {"Binary", paradox::Blob, 14}};
  auto files = WriteTable("Leader", fields, {{1, QByteArray("abc")}}, TableOptions{.version = 12});
  const int headerSize = std::uint8_t(files.db[2]) | (std::uint8_t(files.db[3]) << 8);
  // The descriptor says 5 bytes, the leader holds 4.
  putLe32At(files.db, headerSize + paradox::kBlockHeaderSize + 2 + 4 + 4, 5);
  try {
    Table::parse("Leader.DB", files.db, files.mb).records();
    FAIL() << "a value past its leader was read";
  } catch (const TableError& error) {
    EXPECT_TRUE(error.message().contains("Leader.DB")) << error.message().toStdString();
    EXPECT_TRUE(error.message().contains("Binary")) << error.message().toStdString();
  }
}

TEST(ParadoxReader, AnEmptyTableHasNoRecords) {
  const auto files = WriteTable("Empty", {{"ID", paradox::Short, 2}}, {});
  EXPECT_TRUE(Table::parse("Empty.DB", files.db, files.mb).records().empty());
}

// A table made byte by byte from the format's description, independent of the
// test writer: a version 3 header (field descriptors at 0x58, a 79-byte name),
// one 1 KiB block with two records.
QByteArray handMadeTable() {
  QByteArray db(0x200 + 1024, '\0');
  const auto put = [&](int at, std::initializer_list<int> bytes) {
    for (int b : bytes) {
      db[at++] = char(b);
    }
  };
  put(0x00, {0x15, 0x00});             // record size 21 = 5 + 2 + 4 + 1 + 8 + 1 ... (below)
  put(0x02, {0x00, 0x02});             // header size 0x200
  put(0x04, {0x02});                   // a data table without key
  put(0x05, {0x01});                   // 1 KiB blocks
  put(0x06, {0x02, 0x00, 0x00, 0x00}); // two records
  put(0x0E, {0x01, 0x00});             // first block 1
  put(0x21, {0x05, 0x00});             // five fields
  put(0x39, {0x03});                   // file version of Paradox 3
  // Descriptors: alpha 5, short, date, logical, number -> 5 + 2 + 4 + 1 + 8 = 20 ... plus a 1-byte alpha.
  put(0x58, {0x01, 0x05, 0x03, 0x02, 0x02, 0x04, 0x09, 0x01, 0x06, 0x08, 0x01, 0x01});
  // Six fields after all: fix the count.
  put(0x21, {0x06, 0x00});
  // 4 + 6 * 4 pointer bytes, then the 79-byte table name, then the field names.
  int at = 0x58 + 12 + 4 + 24;
  const QByteArray name("Hand");
  for (char c : name) {
    db[at++] = c;
  }
  at = 0x58 + 12 + 4 + 24 + 79;
  for (const char* field : {"Name", "N", "D", "L", "X", "S"}) {
    for (const char* c = field; *c; ++c) {
      db[at++] = *c;
    }
    db[at++] = 0;
  }
  // Block 1: no next block, no previous, last record at offset 21.
  const int block = 0x200;
  put(block, {0x00, 0x00, 0x00, 0x00, 0x15, 0x00});
  // Record 1: "Müll", 42, 6 May 2003 (day 731341), true, 1.5, "a".
  put(block + 6, {0x4D, 0xFC, 0x6C, 0x6C, 0x00, 0x80, 0x2A, 0x80, 0x0B, 0x28, 0xCD,
                  0x81, 0xBF, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x61});
  // Record 2: NULL name, -1, NULL date, false, -2.0, NULL.
  put(block + 6 + 21, {0x00, 0x00, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0x00, 0x00, 0x00, 0x00,
                       0x80, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
  return db;
}

TEST(ParadoxReader, AHandMadeTableReadsAsTheFormatDescribesIt) {
  const Table table = Table::parse("Hand.DB", handMadeTable(), {});
  ASSERT_EQ(table.fields().size(), 6u);
  EXPECT_EQ(table.fields()[0].name, "Name");
  EXPECT_EQ(table.fields()[4].type, paradox::Number);
  const auto rows = table.records();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].toString(), QString::fromUtf8("Müll"));
  EXPECT_EQ(rows[0][1].toInt(), 42);
  EXPECT_EQ(rows[0][2].toDate(), QDate(2003, 5, 6));
  EXPECT_EQ(rows[0][3].toBool(), true);
  EXPECT_EQ(rows[0][4].toDouble(), 1.5);
  EXPECT_EQ(rows[0][5].toString(), "a");
  EXPECT_TRUE(rows[1][0].isNull());
  EXPECT_EQ(rows[1][1].toInt(), -1);
  EXPECT_TRUE(rows[1][2].isNull());
  EXPECT_EQ(rows[1][3].toBool(), false);
  EXPECT_EQ(rows[1][4].toDouble(), -2.0);
  EXPECT_TRUE(rows[1][5].isNull());
}

TEST(ParadoxReader, TheWriterMakesTheHandMadeRecordsByteForByte) {
  const std::vector<Field> fields = {{"Name", paradox::Alpha, 5}, {"N", paradox::Short, 2},
                                     {"D", paradox::Date, 4},     {"L", paradox::Logical, 1},
                                     {"X", paradox::Number, 8},   {"S", paradox::Alpha, 1}};
  const auto files = WriteTable("Hand", fields,
                                {{QString::fromUtf8("Müll"), 42, QDate(2003, 5, 6), true, 1.5, "a"},
                                 {QVariant(), -1, QVariant(), false, -2.0, QVariant()}},
                                TableOptions{.version = 3, .blockKiB = 1});
  const QByteArray hand = handMadeTable();
  const int written = paradox::kBlockHeaderSize + 2 * 21;
  const int headerSize = std::uint8_t(files.db[2]) | (std::uint8_t(files.db[3]) << 8);
  EXPECT_EQ(files.db.mid(headerSize, written).toHex(), hand.mid(0x200, written).toHex());
}

// --- Damaged tables fail with a message naming them ---------------------------

struct Damage {
  const char* name;
  std::function<void(QByteArray& db, QByteArray& mb)> apply;
};

TEST(ParadoxReader, ADamagedTableFailsWithAMessageNamingIt) {
  const std::vector<Field> fields = {{"ID", paradox::Short, 2}, {"Notes", paradox::Memo, 15}};
  std::vector<QVariantList> rows;
  for (int i = 0; i < 40; ++i) {
    rows.push_back({i, QString(200, u'n')});
  }
  const auto files = WriteTable("Broken", fields, rows, TableOptions{.blockKiB = 1});
  const int headerSize = std::uint8_t(files.db[2]) | (std::uint8_t(files.db[3]) << 8);
  const Damage damages[] = {
      {"cut inside the header", [](QByteArray& db, QByteArray&) { db.truncate(0x40); }},
      {"cut after the header", [&](QByteArray& db, QByteArray&) { db.truncate(headerSize + 100); }},
      // The one block holds 40 records of 17 bytes (686 bytes with its header): the cut reaches into them.
      {"cut in the last block's records", [](QByteArray& db, QByteArray&) { db.chop(1024 - 686 + 1); }},
      {"cut in the first block's header", [&](QByteArray& db, QByteArray&) { db.truncate(headerSize + 3); }},
      {"a block chained to itself", [&](QByteArray& db, QByteArray&) { db[headerSize] = 1; }},
      {"a block past the file", [&](QByteArray& db, QByteArray&) { db[headerSize] = char(200); }},
      {"a wrong record count", [](QByteArray& db, QByteArray&) { db[6] = 3; }},
      {"a record size unlike its fields", [](QByteArray& db, QByteArray&) { db[0] = 5; }},
      {"a block size of zero", [](QByteArray& db, QByteArray&) { db[5] = 0; }},
      {"an unknown field type", [](QByteArray& db, QByteArray&) { db[0x78] = char(0x42); }},
      {"a huge field count",
       [](QByteArray& db, QByteArray&) {
         db[0x21] = char(0xFF);
         db[0x22] = char(0xFF);
       }},
      {"field names past the header",
       [&](QByteArray& db, QByteArray&) { db.replace(headerSize - 0x700, 0x700, QByteArray(0x700, 'x')); }},
      {"records beyond the block", [&](QByteArray& db, QByteArray&) { db[headerSize + 5] = char(0x7F); }},
      {"the memo file missing", [](QByteArray&, QByteArray& mb) { mb.clear(); }},
      {"the memo file cut short", [](QByteArray&, QByteArray& mb) { mb.truncate(5000); }},
      {"a memo block of the wrong type", [](QByteArray&, QByteArray& mb) { mb[4096] = 7; }},
      {"a memo entry out of place", [](QByteArray&, QByteArray& mb) { mb[4096 + 12] = 1; }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    QByteArray db = files.db, mb = files.mb;
    damage.apply(db, mb);
    try {
      const Table table = Table::parse("Broken.DB", db, mb);
      table.records();
      ADD_FAILURE() << "the damage was not found";
    } catch (const TableError& error) {
      EXPECT_TRUE(error.message().contains("Broken.DB")) << error.message().toStdString();
    }
  }
}

TEST(ParadoxReader, ATableIsOpenedFromItsFilesWithTheMemoFileInAnyCase) {
  const std::vector<Field> fields = {{"ID", paradox::Short, 2}, {"Notes", paradox::Memo, 12}};
  const auto files = WriteTable("Cased", fields, {{1, QString(50, u'x')}});
  const QString folder = testsupport::folders().scratch;
  QFile db(folder + "/Cased.db"), mb(folder + "/Cased.mb");
  ASSERT_TRUE(db.open(QIODevice::WriteOnly) && mb.open(QIODevice::WriteOnly));
  db.write(files.db);
  mb.write(files.mb);
  db.close();
  mb.close();
  const auto rows = Table::open(folder + "/Cased.db").records();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1].toString(), QString(50, u'x'));
  EXPECT_THROW(Table::open(folder + "/Missing.db"), TableError);
}

} // namespace

namespace {

TEST(ParadoxReader, ACodePageThatCannotBeReadIsRefusedByName) {
  const auto files = paradoxtest::WriteTable("Foreign", {{"Name", paradox::Alpha, 4}}, {{"abc"}},
                                             paradoxtest::TableOptions{.codePage = 9999});
  try {
    paradox::Table::parse("Foreign.DB", files.db, files.mb);
    FAIL() << "a table of an unknown code page was read";
  } catch (const paradox::TableError& error) {
    EXPECT_TRUE(error.message().contains("Foreign.DB"));
    EXPECT_TRUE(error.message().contains("9999"));
  }
}

} // namespace

namespace {

using paradoxtest::SaveTable;

int le16At(const QByteArray& bytes, int at) {
  return std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8);
}

void saveFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QString failureOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const TableError& error) {
    return error.message();
  }
  return {};
}

// --- Tables as other writers leave them ---------------------------------------------

// Writers end the file with the last block's last record, not with the whole block.
TEST(ParadoxFromOtherWriters, ALastBlockOnlyPartlyInTheFileIsReadWhole) {
  const std::vector<Field> fields = {{"ID", paradox::Long, 4}, {"Name", paradox::Alpha, 40}};
  std::vector<QVariantList> rows;
  for (int i = 0; i < 60; ++i) {
    rows.push_back({i, QStringLiteral("member %1").arg(i)});
  }
  const auto files =
      WriteTable("Partly", fields, rows, TableOptions{.version = 12, .blockKiB = 1, .endAtLastRecord = true});
  // What such a writer leaves, byte for byte: 23 records of 44 bytes fill a 1 KiB block, so the third
  // and last block holds 14 and the file stops behind them.
  const int headerSize = le16At(files.db, 2);
  constexpr int kRecord = 44, kPerBlock = (1024 - 6) / kRecord;
  const int inLast = 60 - 2 * kPerBlock;
  ASSERT_EQ(files.db.size(), headerSize + 2 * 1024 + 6 + inLast * kRecord);
  EXPECT_EQ(le16At(files.db, headerSize + 2 * 1024 + 4), (inLast - 1) * kRecord);

  const auto read = Table::parse("Partly.DB", files.db, files.mb).records();
  ASSERT_EQ(read.size(), rows.size());
  EXPECT_EQ(read.back()[1].toString(), "member 59");

  // Only a record that itself lies outside the file is damage.
  struct Cut {
    const char* name;
    int bytesLeft; // of the last block
    bool reads;
  };
  const Cut cuts[] = {
      {"the whole last record", 6 + inLast * kRecord, true},
      {"one byte of the last record missing", 6 + inLast * kRecord - 1, false},
      {"only the block header", 6, false},
      {"half the block header", 3, false},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    const QByteArray db = files.db.left(headerSize + 2 * 1024 + cut.bytesLeft);
    const QString failure = failureOf([&] { Table::parse("Partly.DB", db, {}).records(); });
    if (cut.reads) {
      EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    } else {
      EXPECT_TRUE(failure.contains("Partly.DB")) << failure.toStdString();
      EXPECT_TRUE(failure.contains("block 3")) << failure.toStdString();
      EXPECT_TRUE(failure.contains("outside the file")) << failure.toStdString();
    }
  }
}

// A Paradox 7 table put together byte by byte as a writer that leaves the code page out makes it:
// code page word 0, language driver 'intl' (sort order 183, code page 437), field names with a blank
// and '#', the file ending behind its last record.
QByteArray handMadeIntlTable() {
  QByteArray db(0x800, '\0');
  const auto put = [&](int at, std::initializer_list<int> bytes) {
    for (int b : bytes) {
      db[at++] = char(b);
    }
  };
  put(0x00, {0x0C, 0x00});             // record size 12: alpha 10 + short
  put(0x02, {0x00, 0x08});             // header size 0x800
  put(0x04, {0x02});                   // a data table without key
  put(0x05, {0x01});                   // 1 KiB blocks
  put(0x06, {0x02, 0x00, 0x00, 0x00}); // two records
  put(0x0E, {0x01, 0x00});             // first block 1
  put(0x21, {0x02, 0x00});             // two fields
  put(0x25, {0x00, 0xFF, 0x00, 0xFF}); // the mark of version 4 and later where 3 kept its password code
  put(0x29, {183});                    // sort order of the language driver 'intl'
  put(0x39, {0x0C});                   // file version of Paradox 7
  // 0x6A: the code page word, left 0.
  put(0x78, {0x01, 0x0A, 0x03, 0x02}); // alpha 10, short
  // 4 + 2 * 4 pointer bytes, the 261-byte table name, then the field names.
  int at = 0x78 + 4 + 4 + 8;
  for (const char c : QByteArray("Intl")) {
    db[at++] = c;
  }
  at = 0x78 + 4 + 4 + 8 + 261;
  for (const char* field : {"Customer #", "Area Code"}) {
    for (const char* c = field; *c; ++c) {
      db[at++] = *c;
    }
    db[at++] = 0;
  }
  // Block 1, the last one: no next or previous block, last record at 12; the file ends behind it.
  db += QByteArray("\x00\x00\x00\x00\x0C\x00", 6);
  db += QByteArray("M\x81ller\x1A\x00\x00\x00", 10) + QByteArray("\x80\x07", 2); // "Müller\x1A", 7
  db += QByteArray("\x9A\x62\x65r\x00\x00\x00\x00\x00\x00", 10) + QByteArray("\x7F\xFF", 2); // "Über", -1
  return db;
}

TEST(ParadoxFromOtherWriters, AHandMadeTableWithoutCodePageReadsInItsLanguageDriversCodePage) {
  const Table table = Table::parse("Intl.DB", handMadeIntlTable(), {});
  EXPECT_EQ(table.codePage(), 437);
  ASSERT_EQ(table.fields().size(), 2u);
  EXPECT_EQ(table.fields()[0].name, "Customer #");
  EXPECT_EQ(table.fields()[1].name, "Area Code");
  const auto rows = table.records();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].toString(), QString::fromUtf8("Müller") + QChar(0x1A));
  EXPECT_EQ(rows[0][1].toInt(), 7);
  EXPECT_EQ(rows[1][0].toString(), QString::fromUtf8("Über"));
  EXPECT_EQ(rows[1][1].toInt(), -1);
}

TEST(ParadoxFromOtherWriters, ACodePageWordOfZeroIsTakenFromTheLanguageDriver) {
  struct Driver {
    const char* name;
    std::uint8_t sortOrder;
    QByteArray bytes;
    const char* expected; // UTF-8; null when the table is refused
  };
  const Driver drivers[] = {
      {"Paradox 'intl' (437)", 183,
       "Gr\x94\xE1"
       "e",
       "Größe"},
      {"Paradox 'intl' 850", 84,
       "\x9D"
       "l",
       "Øl"},
      {"Paradox 'nordan' (865)", 130,
       "\x9B"
       "l",
       "øl"},
      {"Paradox Cyrr 866", 192, "\x8C\xA8\xE0", "Мир"},
      {"Paradox Polish 852 and Pdox ANSI Cyrillic share sort order 143", 143, "x", nullptr},
      {"Pdox ANSI Intl (1252)", 98, "caf\xE9", "café"},
      {"Pdox ANSI Czech (1250)", 220,
       "\x8A"
       "koda",
       "Škoda"},
      {"'ascii' ANSI and Paradox ANSI HEBREW share sort order 76", 76, "x", nullptr},
      {"no driver writes sort order 250", 250, "x", nullptr},
  };
  for (const Driver& driver : drivers) {
    SCOPED_TRACE(driver.name);
    const auto files = WriteTable("Driver", {{"Name", paradox::Alpha, 10}}, {{driver.bytes}},
                                  TableOptions{.codePage = 0, .sortOrder = driver.sortOrder});
    // As such a writer leaves the header: no code page, the driver's sort order.
    ASSERT_EQ(le16At(files.db, paradox::kCodePageOffset), 0);
    ASSERT_EQ(std::uint8_t(files.db[paradox::kSortOrderOffset]), driver.sortOrder);
    if (driver.expected) {
      const auto rows = Table::parse("Driver.DB", files.db, files.mb).records();
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0][0].toString(), QString::fromUtf8(driver.expected));
    } else {
      const QString failure = failureOf([&] { Table::parse("Driver.DB", files.db, files.mb); });
      EXPECT_TRUE(failure.contains("Driver.DB")) << failure.toStdString();
      EXPECT_TRUE(failure.contains("code page")) << failure.toStdString();
      EXPECT_TRUE(failure.contains(QString::number(driver.sortOrder))) << failure.toStdString();
    }
  }
}

// The DOS code pages decode every byte as their published tables define it: the control bytes are
// ASCII's (no converter's swap of 0x1A, 0x1C and 0x7F), and the letters of the upper half are the code
// page's own.
TEST(ParadoxFromOtherWriters, DosCodePagesDecodeEveryByteAsTheCodePageDefinesIt) {
  struct Byte {
    int codePage;
    int byte;
    char16_t expected; // 0: the code page defines no character there
  };
  const Byte bytes[] = {
      {850, 0x1A, 0x001A}, {850, 0x1C, 0x001C}, {850, 0x7F, 0x007F}, {437, 0x1A, 0x001A},
      {866, 0x1C, 0x001C}, {850, 0x81, 0x00FC}, {850, 0xD5, 0x0131}, {437, 0xE6, 0x00B5},
      {865, 0xE6, 0x00B5}, {852, 0xAA, 0x00AC}, {852, 0xA5, 0x0105}, {866, 0xA0, 0x0430},
      {737, 0x80, 0x0391}, {862, 0x80, 0x05D0}, {857, 0xD5, 0},      {857, 0xA7, 0x011F},
  };
  for (const Byte& b : bytes) {
    SCOPED_TRACE(
        QStringLiteral("byte 0x%1 of code page %2").arg(b.byte, 0, 16).arg(b.codePage).toStdString());
    int undefined = -1;
    const std::optional<QString> text =
        paradox::decodeDos(b.codePage, QByteArray(1, char(b.byte)), &undefined);
    if (b.expected == 0) {
      EXPECT_FALSE(text.has_value());
      EXPECT_EQ(undefined, b.byte);
    } else {
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(*text, QString(QChar(b.expected)));
    }
  }
  // Every control byte stays itself.
  QByteArray controls;
  QString expected;
  for (int c = 0; c < 0x20; ++c) {
    controls += char(c);
    expected += QChar(char16_t(c));
  }
  for (const int codePage : {437, 737, 850, 852, 857, 860, 861, 862, 863, 865, 866}) {
    EXPECT_EQ(paradox::decodeDos(codePage, controls), expected) << codePage;
  }
  EXPECT_FALSE(paradox::decodeDos(1252, "x").has_value());
}

TEST(ParadoxFromOtherWriters, AMemoOfCodePage850KeepsItsControlBytes) {
  const std::vector<Field> fields = {{"ID", paradox::Short, 2}, {"Notes", paradox::Memo, 14}};
  const QByteArray memo = QByteArray("Zeile\x1A"
                                     "M\x81"
                                     "de\x1C\x7F",
                                     12) +
                          QByteArray(40, 'z');
  const auto files = WriteTable("Dos", fields, {{1, memo}}, TableOptions{.codePage = 850});
  const auto rows = Table::parse("Dos.DB", files.db, files.mb).records();
  ASSERT_EQ(rows.size(), 1u);
  const QString expected = QStringLiteral("Zeile") + QChar(0x1A) + QString::fromUtf8("Müde") + QChar(0x1C) +
                           QChar(0x7F) + QString(40, u'z');
  EXPECT_EQ(rows[0][1].toString(), expected);

  // A byte the code page leaves undefined is refused, never replaced.
  const auto turkish = WriteTable("Turk", fields,
                                  {{1, QByteArray("a\xD5"
                                                  "b")}},
                                  TableOptions{.codePage = 857});
  const QString failure = failureOf([&] { Table::parse("Turk.DB", turkish.db, turkish.mb).records(); });
  EXPECT_TRUE(failure.contains("Turk.DB")) << failure.toStdString();
  EXPECT_TRUE(failure.contains("0xd5")) << failure.toStdString();
}

// A formatted memo holds its writer's rich text: bytes, NULs included, kept as they are.
TEST(ParadoxFromOtherWriters, AFormattedMemoIsReadAsItsBytes) {
  const std::vector<Field> fields = {{"ID", paradox::Short, 2}, {"Letter", paradox::FormattedMemo, 20}};
  const QByteArray shortRich("\x00\x01{\\rtf1}\x1A", 10);
  QByteArray longRich = QByteArray("{\\rtf1\\ansi ", 12) + QByteArray(3, '\0');
  for (int i = 0; i < 600; ++i) {
    longRich += char(i % 256);
  }
  const auto files = WriteTable("Letters", fields, {{1, shortRich}, {2, longRich}, {3, QVariant()}},
                                TableOptions{.keyFields = 1});
  const Table table = Table::parse("Letters.DB", files.db, files.mb);
  EXPECT_EQ(paradox::sqlTypeOf(table.fields()[1]), "BLOB");
  const auto rows = table.records();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1].metaType().id(), QMetaType::QByteArray);
  EXPECT_EQ(rows[0][1].toByteArray(), shortRich);
  EXPECT_EQ(rows[1][1].toByteArray(), longRich);
  EXPECT_TRUE(rows[2][1].isNull());
  EXPECT_EQ(rows[2][1].metaType().id(), QMetaType::QByteArray);
}

TEST(ParadoxFromOtherWriters, TheMemoFileIsFoundInAnyLetterCaseOfItsName) {
  const std::vector<Field> fields = {{"ID", paradox::Short, 2}, {"Notes", paradox::Memo, 12}};
  const auto files = WriteTable("Hercules", fields, {{1, QString(80, u'h')}});
  const QString folder = testsupport::folders().scratch + "/cases";
  QDir().mkpath(folder);
  struct Pair {
    const char* db;
    const char* mb;
  };
  for (const Pair& pair :
       {Pair{"Hercules.DB", "HERCULES.MB"}, Pair{"ATHENA.db", "athena.mb"}, Pair{"Zeus.DB", "zEuS.Mb"}}) {
    SCOPED_TRACE(pair.db);
    saveFile(folder + "/" + pair.db, files.db);
    saveFile(folder + "/" + pair.mb, files.mb);
    const auto rows = Table::open(folder + "/" + pair.db).records();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1].toString(), QString(80, u'h'));
  }

  // An empty memo file is said to be empty; a missing one missing.
  saveFile(folder + "/Empty.DB", files.db);
  saveFile(folder + "/EMPTY.MB", QByteArray());
  QString failure = failureOf([&] { Table::open(folder + "/Empty.DB").records(); });
  EXPECT_TRUE(failure.contains("Empty.DB")) << failure.toStdString();
  EXPECT_TRUE(failure.contains("EMPTY.MB")) << failure.toStdString();
  EXPECT_TRUE(failure.contains("is empty")) << failure.toStdString();
  EXPECT_FALSE(failure.contains("missing")) << failure.toStdString();
  saveFile(folder + "/Lonely.DB", files.db);
  failure = failureOf([&] { Table::open(folder + "/Lonely.DB").records(); });
  EXPECT_TRUE(failure.contains("Lonely.DB")) << failure.toStdString();
  EXPECT_TRUE(failure.contains("missing")) << failure.toStdString();
}

// A damaged file version byte is reported as what it is, not as a password.
TEST(ParadoxFromOtherWriters, ADamagedFileVersionByteIsReportedAsSuch) {
  struct Version {
    const char* name;
    std::uint8_t written; // the table's own version
    std::uint8_t damaged;
  };
  const Version versions[] = {
      {"Paradox 7 with 0", 12, 0},      {"Paradox 7 with 2", 12, 2},      {"Paradox 7 with 3", 12, 3},
      {"Paradox 7 with 4", 12, 4},      {"Paradox 7 with 13", 12, 13},    {"Paradox 7 with 0xFF", 12, 0xFF},
      {"Paradox 4 with 0x3C", 5, 0x3C}, {"Paradox 3 with 0x80", 3, 0x80},
  };
  for (const Version& v : versions) {
    SCOPED_TRACE(v.name);
    auto files =
        WriteTable("Version", {{"ID", paradox::Short, 2}}, {{1}}, TableOptions{.version = v.written});
    files.db[0x39] = char(v.damaged);
    const QString failure = failureOf([&] { Table::parse("Version.DB", files.db, files.mb).records(); });
    EXPECT_TRUE(failure.contains("Version.DB")) << failure.toStdString();
    EXPECT_TRUE(failure.contains("file version")) << failure.toStdString();
    EXPECT_FALSE(failure.contains("encrypted")) << failure.toStdString();
    EXPECT_FALSE(failure.contains("password")) << failure.toStdString();
  }
  // Every version a writer writes still reads.
  for (std::uint8_t version = paradox::kFirstVersion; version <= paradox::kLongTableNameVersion; ++version) {
    const auto files =
        WriteTable("Version", {{"ID", paradox::Short, 2}}, {{1}}, TableOptions{.version = version});
    EXPECT_EQ(Table::parse("Version.DB", files.db, files.mb).records().size(), 1u) << int(version);
  }
}

} // namespace
