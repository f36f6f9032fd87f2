/*
 * Turns rows of QVariants into the bytes of a Paradox table and its memo file in memory, and then
 * saves them. WriteTable first works out the record size, which fixes how many records a block
 * holds and so the block counts in the header. Each row then goes through encode, field by field,
 * into a fixed-size record. Memo values too long for their field go on into the one MemoFile the
 * rows share, so its bytes are taken last, after the live, deleted and freed rows.
 */
#include "paradox_writer.h"

#include "platform/cp1252.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTime>

#include <cstring>
#include <stdexcept>

namespace paradoxtest {

namespace {

using namespace paradox;

// Low byte first: 0x1234 becomes 34 12. The array must already reach at + 1, as nothing here grows
// it.
void putLe16(QByteArray& out, int at, std::uint16_t v) {
  out[at] = char(v & 0xFF);
  out[at + 1] = char(v >> 8);
}
void putLe32(QByteArray& out, int at, std::uint32_t v) {
  putLe16(out, at, std::uint16_t(v & 0xFFFF));
  putLe16(out, at + 2, std::uint16_t(v >> 16));
}
// High byte first, filled from the end: 0x80000001 in 4 bytes becomes 80 00 00 01. Field values
// use this order, while headers and memo descriptors are little-endian.
void putBe(char* out, std::uint64_t v, int size) {
  for (int i = size - 1; i >= 0; --i) {
    out[i] = char(v & 0xFF);
    v >>= 8;
  }
}

std::uint64_t doubleBits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits & (std::uint64_t(1) << 63)) ? ~bits : bits | (std::uint64_t(1) << 63);
}

// 1 January of year 1 is day 1, not day 0.
qint64 dayNumber(const QDate& date) { return QDate(1, 1, 1).daysTo(date) + 1; }

bool isNull(const QVariant& value) { return !value.isValid() || value.isNull(); }

// The memo file being built: a header block, then blocks of its own for long
// values and shared blocks for short ones.
class MemoFile {
public:
  // The header block takes up offset 0, so add never returns 0, which encode uses for a value held
  // whole in its leader.
  MemoFile() : bytes_(kMemoBlockSize, '\0') {}

  // Where the value lies, as the record's descriptor gives it.
  std::uint32_t add(const QByteArray& value) {
    if (value.size() <= 1024) {
      return addSmall(value);
    }
    // The 9 header bytes count towards the size before it is rounded up to whole blocks.
    const int chunks = (9 + int(value.size()) + kMemoBlockSize - 1) / kMemoBlockSize;
    const int at = int(bytes_.size());
    bytes_.append(QByteArray(chunks * kMemoBlockSize, '\0'));
    bytes_[at] = 2;
    putLe16(bytes_, at + 1, std::uint16_t(chunks));
    putLe32(bytes_, at + 3, std::uint32_t(value.size()));
    putLe16(bytes_, at + 7, 1);
    std::memcpy(bytes_.data() + at + 9, value.constData(), value.size());
    // The low byte of the offset carries the entry number, so the block size must be a multiple of
    // 256. 0xFF cannot be mistaken for a shared entry, as those stop at 63.
    return std::uint32_t(at) | 0xFF;
  }

  const QByteArray& bytes() const { return bytes_; }

private:
  std::uint32_t addSmall(const QByteArray& value) {
    // Space is given in paragraphs of 16 bytes, rounded up: 40 bytes take 3, and the entry also
    // keeps 40 % 16 = 8. A multiple of 16 leaves 0 there.
    const int paragraphs = std::max<int>(1, int((value.size() + 15) / 16));
    // A long value added in between does not close the shared block: shared_ is an offset, so it
    // stays valid while bytes_ grows.
    if (shared_ < 0 || entries_ == 64 || free_ + paragraphs * 16 > kMemoBlockSize) {
      shared_ = int(bytes_.size());
      bytes_.append(QByteArray(kMemoBlockSize, '\0'));
      bytes_[shared_] = 3;
      putLe16(bytes_, shared_ + 1, 1);
      entries_ = 0;
      // 12 header bytes and 320 of table make 332; 336 is the next multiple of 16, needed because
      // an entry stores free_ / 16.
      free_ = 336; // behind the table of 64 five-byte entries
    }
    const int entry = shared_ + 12 + entries_ * 5;
    bytes_[entry] = char(free_ / 16);
    bytes_[entry + 1] = char(paragraphs);
    putLe16(bytes_, entry + 2, 1);
    bytes_[entry + 4] = char(value.size() % 16);
    std::memcpy(bytes_.data() + shared_ + free_, value.constData(), value.size());
    free_ += paragraphs * 16;
    return std::uint32_t(shared_) | std::uint32_t(entries_++);
  }

  QByteArray bytes_;
  int shared_ = -1;
  int entries_ = 0;
  int free_ = 0;
};

void encode(const Field& field, const QVariant& value, char* out, MemoFile& memo, bool& usesMemo) {
  // Clearing first makes NULL all zero bytes and pads short text with zeros.
  std::memset(out, 0, field.size);
  if (isNull(value)) {
    return;
  }
  switch (field.type) {
  case Alpha: {
    const QByteArray bytes = value.metaType().id() == QMetaType::QByteArray
                                 ? value.toByteArray()
                                 : platform::toCp1252(value.toString());
    std::memcpy(out, bytes.constData(), std::min<qsizetype>(bytes.size(), field.size));
    return;
  }
  case Short:
    // Flipping the sign bit sorts negative numbers below positive ones: -1 becomes 7F FF, 0
    // becomes 80 00. The width written is fixed, so the field's size must match it, here and for
    // the 4- and 8-byte types below.
    putBe(out, std::uint16_t(value.toInt()) ^ 0x8000u, 2);
    return;
  case Long:
  case AutoIncrement:
    putBe(out, std::uint32_t(value.toInt()) ^ 0x80000000u, 4);
    return;
  case Number:
  case Money:
    putBe(out, doubleBits(value.toDouble()), 8);
    return;
  case Logical:
    // False is 0x80 and not 0, which would read as NULL.
    out[0] = char(value.toBool() ? 0x81 : 0x80);
    return;
  case Date:
    putBe(out, std::uint32_t(dayNumber(value.toDate())) ^ 0x80000000u, 4);
    return;
  case Time:
    putBe(out, std::uint32_t(value.toTime().msecsSinceStartOfDay()) ^ 0x80000000u, 4);
    return;
  case Timestamp: {
    const QDateTime stamp = value.toDateTime();
    // One second past midnight on 1 January of year 1 gives 86400000 + 1000 = 86401000.
    const double ms = double(dayNumber(stamp.date())) * 86400000.0 + stamp.time().msecsSinceStartOfDay();
    putBe(out, doubleBits(ms), 8);
    return;
  }
  case Bytes: {
    const QByteArray bytes = value.toByteArray();
    std::memcpy(out, bytes.constData(), std::min<qsizetype>(bytes.size(), field.size));
    return;
  }
  default:
    break;
  }
  const bool asText = field.type == Memo && value.metaType().id() != QMetaType::QByteArray;
  const QByteArray bytes = asText ? platform::toCp1252(value.toString()) : value.toByteArray();
  // As the common writers do it: a value that fits the leader is held there whole
  // and gets no place in the memo file (offset 0), whatever the field's kind; a
  // longer one goes to the memo file, and the leader holds its start.
  const int leader = field.size - kBlobDescriptorSize;
  std::memcpy(out, bytes.constData(), std::min<qsizetype>(bytes.size(), leader));
  std::uint32_t offset = 0;
  if (bytes.size() > leader) {
    offset = memo.add(bytes);
    usesMemo = true;
  }
  QByteArray descriptor(kBlobDescriptorSize, '\0');
  putLe32(descriptor, 0, offset);
  putLe32(descriptor, 4, std::uint32_t(bytes.size()));
  putLe16(descriptor, 8, 1);
  std::memcpy(out + leader, descriptor.constData(), kBlobDescriptorSize);
}

} // namespace

TableFiles WriteTable(const QString& tableName, const std::vector<paradox::Field>& fields,
                      const std::vector<QVariantList>& rows, const TableOptions& options) {
  int recordSize = 0;
  for (const Field& field : fields) {
    recordSize += field.size;
  }
  const int blockSize = options.blockKiB * 1024;
  // The record must have at least one byte and fit into a block, because the block count below
  // divides by this result.
  const int perBlock = (blockSize - kBlockHeaderSize) / recordSize;
  MemoFile memo;
  bool usesMemo = false;
  for (const Field& field : fields) {
    // Such a field alone gives the table its memo file, even when no value outgrows its leader.
    usesMemo = usesMemo || field.type == Memo || field.type == FormattedMemo || field.type == Blob ||
               field.type == Ole || field.type == Graphic;
  }
  const auto record = [&](const QVariantList& row) {
    QByteArray bytes(recordSize, '\0');
    int at = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // A row shorter than the field list gets NULL for the rest. Encoding may add to the memo
      // file, so each row is encoded just once.
      encode(fields[i], i < std::size_t(row.size()) ? row[int(i)] : QVariant(), bytes.data() + at, memo,
             usesMemo);
      at += fields[i].size;
    }
    return bytes;
  };

  // Header.
  const bool extended = options.version >= kFirstExtendedVersion;
  QByteArray names;
  names += QByteArray(4 + 4 * int(fields.size()), '\0');
  QByteArray title = platform::toCp1252(tableName);
  title.resize(options.version >= kLongTableNameVersion ? kLongTableNameSize : kShortTableNameSize, '\0');
  names += title;
  for (const Field& field : fields) {
    names += platform::toCp1252(field.name) + '\0';
  }
  const int fieldInfo = extended ? kHeaderExtendedSize : kHeaderFixedSize;
  const int needed = fieldInfo + 2 * int(fields.size()) + int(names.size());
  // Rounded up to a multiple of 2048: 2049 needed bytes give a header of 4096.
  const int headerSize = (needed + 0x7FF) / 0x800 * 0x800;
  QByteArray db(headerSize, '\0');
  const int blockCount = rows.empty() ? 0 : int((rows.size() + perBlock - 1) / perBlock);
  putLe16(db, 0x00, std::uint16_t(recordSize));
  putLe16(db, 0x02, std::uint16_t(headerSize));
  db[0x04] = char(options.keyFields > 0 ? 0 : 2);
  db[0x05] = char(options.blockKiB);
  putLe32(db, 0x06, std::uint32_t(rows.size()));
  putLe16(db, 0x0A, std::uint16_t(blockCount + 1));
  // The freed block counts as part of the file but not of the chain: with 3 chained blocks and a
  // freed one, this is 4 and the last block at 0x10 stays 3.
  putLe16(db, 0x0C, std::uint16_t(blockCount + (options.freedBlockRows.empty() ? 0 : 1)));
  putLe16(db, 0x0E, std::uint16_t(blockCount > 0 ? 1 : 0));
  putLe16(db, 0x10, std::uint16_t(blockCount));
  putLe16(db, 0x21, std::uint16_t(fields.size()));
  putLe16(db, 0x23, std::uint16_t(options.keyFields));
  db[kSortOrderOffset] = char(options.sortOrder);
  // Paradox 4 and later moved the encryption code to the extended header and
  // mark its old place; version 3 keeps it at 0x25.
  putLe32(db, 0x25, extended ? kEncryptionMovedMark : options.encryption);
  db[0x39] = char(options.version);
  if (extended) {
    putLe32(db, 0x5C, options.encryption);
    putLe16(db, kCodePageOffset, std::uint16_t(options.codePage));
  }
  int at = fieldInfo;
  for (const Field& field : fields) {
    db[at++] = char(field.type);
    db[at++] = char(field.size);
  }
  std::memcpy(db.data() + at, names.constData(), names.size());

  // Data blocks, chained 1 to n.
  for (int block = 0; block < blockCount; ++block) {
    QByteArray data(blockSize, '\0');
    const int first = block * perBlock;
    const int count = std::min<int>(perBlock, int(rows.size()) - first);
    // Block numbers start at 1, so the index plus 2 is the next block and the index itself the
    // previous one; 0 ends the chain either way.
    putLe16(data, 0, std::uint16_t(block + 1 < blockCount ? block + 2 : 0));
    putLe16(data, 2, std::uint16_t(block));
    // The distance from the first record to the last, not a count: 3 records of 20 bytes give 40,
    // and a single record gives 0.
    putLe16(data, 4, std::uint16_t(std::int16_t((count - 1) * recordSize)));
    for (int r = 0; r < count; ++r) {
      const QByteArray bytes = record(rows[std::size_t(first + r)]);
      std::memcpy(data.data() + kBlockHeaderSize + r * recordSize, bytes.constData(), recordSize);
    }
    if (block + 1 == blockCount && options.endAtLastRecord) {
      if (!options.deletedRows.empty() || !options.freedBlockRows.empty()) {
        throw std::logic_error("a file that ends at its last record keeps no rows behind it");
      }
      data.truncate(kBlockHeaderSize + count * recordSize);
    }
    if (block + 1 == blockCount && !options.endAtLastRecord) {
      // Deleted rows fill the slots behind the live ones, but neither the block's size field nor
      // the header's row count includes them. They need at least one live row, since without one
      // there is no last block.
      int slot = count;
      for (const QVariantList& row : options.deletedRows) {
        if (slot >= perBlock) {
          throw std::logic_error("no room behind the last block's records");
        }
        const QByteArray bytes = record(row);
        std::memcpy(data.data() + kBlockHeaderSize + slot++ * recordSize, bytes.constData(), recordSize);
      }
    }
    db += data;
  }
  if (!options.freedBlockRows.empty()) {
    // Both links stay 0 and no chained block points here, so this block is reached only by its
    // place in the file. Its rows must fit one block.
    QByteArray data(blockSize, '\0');
    putLe16(data, 4, std::uint16_t(std::int16_t((int(options.freedBlockRows.size()) - 1) * recordSize)));
    int slot = 0;
    for (const QVariantList& row : options.freedBlockRows) {
      const QByteArray bytes = record(row);
      std::memcpy(data.data() + kBlockHeaderSize + slot++ * recordSize, bytes.constData(), recordSize);
    }
    db += data;
  }
  TableFiles files;
  files.db = db;
  if (usesMemo) {
    files.mb = memo.bytes();
  }
  return files;
}

void SaveTable(const QString& folder, const QString& baseName, const TableFiles& files) {
  // The result is not checked here; a folder that could not be made shows up when the file fails
  // to open.
  QDir().mkpath(folder);
  const auto save = [&](const QString& suffix, const QByteArray& bytes) {
    QFile file(QDir(folder).filePath(baseName + suffix));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
      throw std::runtime_error("cannot write a test table");
    }
  };
  save(QStringLiteral(".DB"), files.db);
  if (!files.mb.isEmpty()) {
    save(QStringLiteral(".MB"), files.mb);
  }
}

} // namespace paradoxtest
