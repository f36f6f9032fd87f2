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
inline constexpr std::uint8_t kFirstVersion = 3;          // file version code of Paradox 3.0
inline constexpr int kSortOrderOffset = 0x29;             // the language driver's sort order
inline constexpr int kCodePageOffset = 0x6A;              // the code page, version 4 and later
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

// The SQL type a field becomes in the copy of the old database. A formatted
// memo holds the rich text of its writer, bytes that are no plain text, and is
// copied as they are.
QString sqlTypeOf(const Field& field);

// The code page that the language driver with this sort order writes in; 0
// when the sort order names no driver or drivers of different code pages.
int codePageOfSortOrder(std::uint8_t sortOrder);

class Table {
public:
  // Reads `path` and the ".MB" file beside it, found without regard to the
  // letter case of its name (tables copied from Windows keep any mix of case).
  static Table open(const QString& path);
  // Reads a table from its bytes; `name` names it in messages. An empty `mb`
  // is a missing memo file, unless `memoFileName` names the (empty) file read.
  static Table parse(const QString& name, const QByteArray& db, const QByteArray& mb,
                     const QString& memoFileName = QString());

  const QString& name() const { return name_; }
  const std::vector<Field>& fields() const { return fields_; }
  int keyFieldCount() const { return keyFields_; }
  int codePage() const { return codePage_; }

  // Every live record, in the order of the data blocks; one value per field:
  // an invalid QVariant of the field's type for NULL, else QString (alpha, memo),
  // int (short, long, autoincrement), double (number, money), bool (logical),
  // QDate, QTime, QDateTime (timestamp, no time zone) or QByteArray (binary
  // fields and formatted memos). Deleted records are not read. The records are
  // those that the header counts and the blocks hold: writers leave the last
  // block only as far as its records reach. TableError when the data is
  // damaged or a record lies outside the file.
  std::vector<QVariantList> records() const;

private:
  QVariant value(const Field& field, const char* data) const;
  QByteArray blobData(const Field& field, std::uint32_t offset, std::uint32_t length) const;
  QString text(const QByteArray& bytes) const;
  [[noreturn]] void fail(const QString& why) const;

  QString name_;
  QByteArray db_;
  QByteArray mb_;
  QString memoFileName_; // the .MB file read, empty when there is none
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
