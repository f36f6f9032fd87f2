#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

// A registry operation that failed: a value of the wrong type, a value that is
// missing where one is required, a write that could not be stored.
class RegistryError : public std::runtime_error {
public:
  explicit RegistryError(const QString& message);
  QString message() const { return QString::fromUtf8(what()); }
};

// The two hives the system uses: the installation's (local machine) and the
// desktop user's (current user).
enum class RegistryScope { Machine, User };

enum class RegDataType {
  None,    // no such value
  String,  // REG_SZ
  Integer, // REG_DWORD, 32 bits
  Binary,  // REG_BINARY
  Other,   // any other type of a file written elsewhere, kept as it was read
};

struct RegistryValue {
  RegDataType type = RegDataType::None;
  QString text;       // String
  qint32 integer = 0; // Integer
  QByteArray bytes;   // Binary and Other
  int otherType = 0;  // Other: the number in "hex(n):"
};

// The registry of the original platform, kept in one file per scope
// ("registry.reg" in Paths::machineDir() or Paths::userDir()) in the registry
// export format:
//
//   [\SOFTWARE\Qel Labs\QelDB\2.0]
//   "OptionalAlias"="QELDB"
//   "SI_Units"=dword:00000001
//   "Password"=hex:01,9a,...
//
// Key paths and value names are found without regard to letter case. A key
// path starting with '\' is absolute; any other is relative to the open key.
// Every call reads the file afresh and every write replaces it atomically at
// once, so several objects (and programs) see each other's values and a crash
// never leaves half a file. Each write holds the file's lock (FileLock) from
// its read to its replace, so writers of several programs lose no change. A
// rewrite keeps the format header, every comment line and every line it does
// not change byte for byte (a line whose bytes are no UTF-8 is read in the
// Windows code page). A file with a line that cannot be read or placed (a value
// before the first key, a cut line) is still read, but never rewritten (writes
// throw RegistryError), so nothing in it is lost; reading a value that is not
// found in a key with such a line (or a key not found when the line belongs to
// no key) throws RegistryError naming the line, since it may be the one lost. A UTF-16 file (regedit's own
// export) is read but not rewritten. A comment line ending in '\' continues nothing.
class Registry {
public:
  explicit Registry(RegistryScope scope);

  static QString fileName(RegistryScope scope);

  // Opens `key` for reading and writing; a missing key is created (with its
  // file and folder) when `canCreate`, else the result is false. False also when
  // the scope's file cannot be written.
  bool openKey(const QString& key, bool canCreate);
  // Opens an existing key for reading; writes through it throw RegistryError.
  bool openKeyReadOnly(const QString& key);
  void closeKey();
  bool hasOpenKey() const { return m_open; }
  QString currentPath() const; // "\SOFTWARE\..." or empty

  bool keyExists(const QString& key) const;
  bool deleteKey(const QString& key); // with its subkeys
  QStringList keyNames() const;       // the open key's subkeys, one level
  QStringList valueNames() const;     // the open key's values, in file order

  bool valueExists(const QString& name) const;
  RegDataType dataType(const QString& name) const; // None when missing
  std::optional<RegistryValue> value(const QString& name) const;

  // A missing value reads as the empty text; a value of another type throws.
  QString readString(const QString& name) const;
  // A missing value or one of another type throws.
  int readInteger(const QString& name) const;
  bool readBool(const QString& name) const; // an integer, 0 false
  QByteArray readBinaryData(const QString& name) const;

  void writeString(const QString& name, const QString& value);
  void writeInteger(const QString& name, int value);
  void writeBool(const QString& name, bool value); // an integer 0 or 1
  void writeBinaryData(const QString& name, const QByteArray& value);
  bool deleteValue(const QString& name);

private:
  void write(const QString& name, const RegistryValue& value);
  std::optional<QString> resolve(const QString& key) const;

  QString m_fileName;
  QString m_path; // the open key, without leading '\'
  bool m_open = false;
  bool m_readOnly = true;
};

} // namespace platform
