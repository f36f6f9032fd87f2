#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <stdexcept>
#include <vector>

// A small read-only reader of the Paradox table files (".DB" with the memos and
// binary fields of its ".MB" file) in which installations of versions 2.01 and
// 2.3 kept their data. It reads whole files into memory, checks every offset
// and length against them before it uses it, and never opens a file for writing.
namespace paradox {

// Field type codes of the field descriptors.
enum FieldType : std::uint8_t {
  Alpha = 0x01,
  Date = 0x02,
  Short = 0x03,
  Long = 0x04,
  Money = 0x05,
  Number = 0x06,
  Logical = 0x09,
  Memo = 0x0C,
  Blob = 0x0D,
  FormattedMemo = 0x0E,
  Ole = 0x0F,
  Graphic = 0x10,
  Time = 0x14,
  Timestamp = 0x15,
  AutoIncrement = 0x16,
  Bcd = 0x17,
  Bytes = 0x18,
};

// Layout constants shared by the reader and anything that makes such files.
inline constexpr int kHeaderFixedSize = 0x58;    // the part of the header older versions have
inline constexpr int kHeaderExtendedSize = 0x78; // with the part of version 4 and later
inline constexpr int kBlockHeaderSize = 6;
inline constexpr int kBlobDescriptorSize = 10;
inline constexpr int kMemoBlockSize = 4096;
inline constexpr std::uint8_t kFirstExtendedVersion = 5;  // file version code of Paradox 4
inline constexpr std::uint8_t kLongTableNameVersion = 12; // Paradox 7 keeps 261 bytes for the name
inline constexpr int kShortTableNameSize = 79;
inline constexpr int kLongTableNameSize = 261;
// What tables of Paradox 4 and later hold at 0x25, where version 3 kept the
// encryption code; theirs is at 0x5C.
inline constexpr std::uint32_t kEncryptionMovedMark = 0xFF00FF00u;

// A table that cannot be read: damaged, cut short, encrypted or of a kind this
// reader does not know. The message names the table.
class TableError : public std::runtime_error {
public:
  explicit TableError(const QString& message);
  QString message() const { return QString::fromUtf8(what()); }
};

struct Field {
  QString name;
  std::uint8_t type = 0;
  int size = 0; // bytes in the record
};

// The SQL type a field becomes in the copy of the old database.
QString sqlTypeOf(const Field& field);

class Table {
public:
  // Reads `path` and, when the table has memo or binary fields, the ".MB" file
  // beside it (found without regard to the letter case of its extension).
  static Table open(const QString& path);
  // Reads a table from its bytes; `name` names it in messages.
  static Table parse(const QString& name, const QByteArray& db, const QByteArray& mb);

  const QString& name() const { return name_; }
  const std::vector<Field>& fields() const { return fields_; }
  int keyFieldCount() const { return keyFields_; }
  int codePage() const { return codePage_; }

  // Every live record, in the order of the data blocks; one value per field:
  // an invalid QVariant of the field's type for NULL, else QString (alpha, memo),
  // int (short, long, autoincrement), double (number, money), bool (logical),
  // QDate, QTime, QDateTime (timestamp, no time zone) or QByteArray (binary fields).
  // Deleted records are not read. TableError when the data is damaged.
  std::vector<QVariantList> records() const;

private:
  QVariant value(const Field& field, const char* data) const;
  QByteArray blobData(const Field& field, std::uint32_t offset, std::uint32_t length) const;
  QString text(const QByteArray& bytes) const;
  [[noreturn]] void fail(const QString& why) const;

  QString name_;
  QByteArray db_;
  QByteArray mb_;
  std::vector<Field> fields_;
  int keyFields_ = 0;
  int codePage_ = 1252;
  int recordSize_ = 0;
  int headerSize_ = 0;
  int blockSize_ = 0;
  int firstBlock_ = 0;
  std::uint32_t recordCount_ = 0;
};

} // namespace paradox
