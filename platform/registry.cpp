#include "platform/registry.h"

#include "platform/cp1252.h"
#include "platform/filelock.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace platform {

namespace {

const QString kRegistryFileName = QStringLiteral("registry.reg");

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Comment lines are kept with the value or key line they stand before, so a
// rewrite writes them back where they were. Lines are kept as the bytes read,
// so a rewrite gives back every line it does not change byte for byte, also
// one whose bytes are no UTF-8 (an export of a Windows tool in its code page).
using RawLines = QList<QByteArray>;

struct StoredValue {
  QString name;
  RegistryValue value;
  RawLines comments;
  QByteArray raw; // the line(s) as read; empty once the value is written
};

struct StoredKey {
  QString path; // without leading '\'
  std::vector<StoredValue> values;
  RawLines comments;         // before the key line
  RawLines trailingComments; // after the last value, at the end of the file
  QByteArray raw;            // the key line as read
};

// The first line of the two export formats; kept and written back as read.
bool isFormatHeader(const QString& line) {
  return line == QLatin1String("REGEDIT4") ||
         line.startsWith(QLatin1String("Windows Registry Editor Version "));
}

// "a\\b" -> "a\b"; empty components are dropped; nullopt for a path the file cannot hold.
std::optional<QString> normalizedPath(const QString& path) {
  if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) {
    return std::nullopt;
  }
  return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

bool isSameOrBelow(const QString& path, const QString& key) {
  return sameName(path, key) || (path.size() > key.size() && path.at(key.size()) == QLatin1Char('\\') &&
                                 sameName(path.left(key.size()), key));
}

QString quoted(const QString& text) {
  QString out = QStringLiteral("\"");
  for (const QChar ch : text) {
    if (ch == QLatin1Char('\\') || ch == QLatin1Char('"')) {
      out += QLatin1Char('\\');
      out += ch;
    } else if (ch == QLatin1Char('\n')) {
      out += QLatin1String("\\n");
    } else if (ch == QLatin1Char('\r')) {
      out += QLatin1String("\\r");
    } else {
      out += ch;
    }
  }
  return out + QLatin1Char('"');
}

// Reads a quoted text at `pos` (on the opening quote); moves `pos` past the closing one.
std::optional<QString> unquote(QStringView line, qsizetype& pos) {
  if (pos >= line.size() || line.at(pos) != QLatin1Char('"')) {
    return std::nullopt;
  }
  QString text;
  for (++pos; pos < line.size(); ++pos) {
    const QChar ch = line.at(pos);
    if (ch == QLatin1Char('"')) {
      ++pos;
      return text;
    }
    if (ch == QLatin1Char('\\') && pos + 1 < line.size()) {
      const QChar next = line.at(++pos);
      text += next == QLatin1Char('n') ? QChar(u'\n') : next == QLatin1Char('r') ? QChar(u'\r') : next;
    } else {
      text += ch;
    }
  }
  return std::nullopt;
}

int hexDigit(QChar ch) {
  const char16_t c = ch.unicode();
  if (c >= u'0' && c <= u'9') {
    return c - u'0';
  }
  if (c >= u'a' && c <= u'f') {
    return c - u'a' + 10;
  }
  if (c >= u'A' && c <= u'F') {
    return c - u'A' + 10;
  }
  return -1;
}

// "01, 2,ff" -> bytes; one or two digits per byte, blanks around them. Parsed in
// place: a value of megabytes is no list of megabytes of small texts.
std::optional<QByteArray> parseHexList(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size() / 3 + 1);
  qsizetype pos = 0;
  const auto skipBlanks = [&] {
    while (pos < text.size() && text.at(pos).isSpace()) {
      ++pos;
    }
  };
  skipBlanks();
  if (pos == text.size()) {
    return bytes;
  }
  for (;;) {
    skipBlanks();
    int byte = 0;
    int digits = 0;
    for (int digit = 0; pos < text.size() && (digit = hexDigit(text.at(pos))) >= 0; ++pos) {
      if (++digits > 2) {
        return std::nullopt;
      }
      byte = byte * 16 + digit;
    }
    if (digits == 0) {
      return std::nullopt;
    }
    bytes.append(static_cast<char>(byte));
    skipBlanks();
    if (pos == text.size()) {
      return bytes;
    }
    if (text.at(pos) != QLatin1Char(',')) {
      return std::nullopt;
    }
    ++pos;
  }
}

QString hexList(const QByteArray& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  QString text;
  text.reserve(bytes.size() * 3);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    if (!text.isEmpty()) {
      text += QLatin1Char(',');
    }
    text += QLatin1Char(kDigits[value >> 4]);
    text += QLatin1Char(kDigits[value & 0x0F]);
  }
  return text;
}

std::optional<RegistryValue> parseData(QStringView data) {
  RegistryValue value;
  if (data.startsWith(QLatin1Char('"'))) {
    qsizetype pos = 0;
    const auto text = unquote(data, pos);
    if (!text || !data.mid(pos).trimmed().isEmpty()) {
      return std::nullopt;
    }
    value.type = RegDataType::String;
    value.text = *text;
    return value;
  }
  if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
    const QStringView digits = data.mid(6).trimmed();
    bool ok = false;
    const uint number = digits.toUInt(&ok, 16);
    if (!ok || digits.size() > 8) {
      return std::nullopt;
    }
    value.type = RegDataType::Integer;
    value.integer = static_cast<qint32>(number);
    return value;
  }
  if (data.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
    const auto bytes = parseHexList(data.mid(4));
    if (!bytes) {
      return std::nullopt;
    }
    value.type = RegDataType::Binary;
    value.bytes = *bytes;
    return value;
  }
  if (data.startsWith(QLatin1String("hex("), Qt::CaseInsensitive)) {
    const qsizetype close = data.indexOf(QLatin1String("):"));
    bool ok = false;
    const int type = close > 4 ? data.mid(4, close - 4).toInt(&ok, 16) : 0;
    const auto bytes = ok ? parseHexList(data.mid(close + 2)) : std::nullopt;
    if (!bytes) {
      return std::nullopt;
    }
    value.type = RegDataType::Other;
    value.otherType = type;
    value.bytes = *bytes;
    return value;
  }
  return std::nullopt;
}

QString dataText(const RegistryValue& value) {
  switch (value.type) {
  case RegDataType::String:
    return quoted(value.text);
  case RegDataType::Integer:
    return QStringLiteral("dword:%1").arg(static_cast<quint32>(value.integer), 8, 16, QLatin1Char('0'));
  case RegDataType::Binary:
    return QStringLiteral("hex:") + hexList(value.bytes);
  case RegDataType::Other:
    return QStringLiteral("hex(%1):").arg(value.otherType, 0, 16) + hexList(value.bytes);
  case RegDataType::None:
    break;
  }
  return QString();
}

// A line's text: UTF-8, or, when its bytes are no UTF-8, the Windows code page
// (as regedit's REGEDIT4 exports are written), which loses no byte.
QString lineText(QByteArrayView bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  return utf8.hasError() ? fromCp1252(bytes.toByteArray()) : text;
}

// The whole file of one scope.
class RegistryFile {
public:
  explicit RegistryFile(const QString& fileName) : m_fileName(fileName) { load(); }

  bool writable() const { return m_problem.isEmpty() && m_rewritable; }
  // Why the file was not read whole (empty when it was).
  const QString& problem() const { return m_problem; }
  // Whether what could not be read may have been a value of the key at `path` (or the key
  // itself): a reader then does not take a value missing from it as a missing value.
  bool mayHide(const QString& path) const {
    return m_damagedEverywhere || m_damagedKeys.contains(path, Qt::CaseInsensitive);
  }
  bool mayHideKeys() const { return m_damagedEverywhere; }
  // Why a write is refused, for its message.
  QString refusal() const {
    return !m_problem.isEmpty() ? m_problem
                                : QStringLiteral("The registry file %1 is UTF-16 text, which is read but "
                                                 "not rewritten; save it as UTF-8 to change it.")
                                      .arg(m_fileName);
  }
  std::vector<StoredKey>& keys() { return m_keys; }

  StoredKey* find(const QString& path) {
    for (StoredKey& key : m_keys) {
      if (sameName(key.path, path)) {
        return &key;
      }
    }
    return nullptr;
  }

  bool exists(const QString& path) const {
    for (const StoredKey& key : m_keys) {
      if (isSameOrBelow(key.path, path)) {
        return true;
      }
    }
    return false;
  }

  StoredValue* findValue(const QString& path, const QString& name) {
    StoredKey* key = find(path);
    if (!key) {
      return nullptr;
    }
    for (StoredValue& value : key->values) {
      if (sameName(value.name, name)) {
        return &value;
      }
    }
    return nullptr;
  }

  bool save() const {
    if (!writable()) {
      return false;
    }
    const QFileInfo info(m_fileName);
    if (!QDir().mkpath(info.absolutePath())) {
      return false;
    }
    QByteArray bytes = m_bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    const QByteArray lineEnd = m_crlf ? QByteArray("\r\n") : QByteArray("\n");
    const auto addLines = [&bytes](const RawLines& lines) {
      for (const QByteArray& line : lines) {
        bytes += line + '\n';
      }
    };
    addLines(m_preamble);
    const qsizetype start = bytes.size();
    for (const StoredKey& key : m_keys) {
      if (bytes.size() > start || !m_preamble.isEmpty()) {
        bytes += lineEnd;
      }
      addLines(key.comments);
      bytes += key.raw.isEmpty() ? (QStringLiteral("[\\") + key.path + QStringLiteral("]")).toUtf8() + lineEnd
                                 : key.raw + '\n';
      for (const StoredValue& value : key.values) {
        addLines(value.comments);
        if (!value.raw.isEmpty()) {
          bytes += value.raw + '\n';
        } else {
          bytes += ((value.name.isEmpty() ? QStringLiteral("@") : quoted(value.name)) + QLatin1Char('=') +
                    dataText(value.value))
                       .toUtf8() +
                   lineEnd;
        }
      }
      addLines(key.trailingComments);
    }
    QSaveFile file(m_fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) >= 0 && file.commit();
  }

private:
  // A line that cannot be read: it hides values of `key` only, or of any key when it cannot be
  // placed (no key given).
  void damaged(qsizetype lineIndex, const StoredKey* key) {
    if (key != nullptr) {
      m_damagedKeys.append(key->path);
    } else {
      m_damagedEverywhere = true;
    }
    if (m_problem.isEmpty()) {
      m_problem = QStringLiteral("The registry file %1 cannot be read at line %2; it is not changed, and a "
                                 "value missing from it is not taken as missing.")
                      .arg(m_fileName)
                      .arg(lineIndex + 1);
    }
  }

  // The file's lines as bytes; a UTF-16 file (as regedit writes "Version 5.00" exports) is read
  // through UTF-8 and never rewritten.
  QList<QByteArray> readLines(QByteArray bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
      m_rewritable = false;
      QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
      const QString text = utf16.decode(QByteArrayView(bytes).sliced(2));
      if (utf16.hasError()) {
        damaged(0, nullptr);
      }
      bytes = text.toUtf8();
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
      m_bom = true; // read past; a rewrite writes plain UTF-8 as it always did
      bytes.remove(0, 3);
    }
    // A line keeps its '\r', so a rewrite gives it back with the line end it had.
    const QList<QByteArray> lines = bytes.split('\n');
    m_crlf = !lines.isEmpty() && lines.first().endsWith('\r');
    return lines;
  }

  void load() {
    QFile file(m_fileName);
    if (!file.exists()) {
      return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
      m_problem =
          QStringLiteral("The registry file %1 cannot be read: %2").arg(m_fileName, file.errorString());
      m_damagedEverywhere = true;
      return;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
      m_problem =
          QStringLiteral("The registry file %1 cannot be read: %2").arg(m_fileName, file.errorString());
      m_damagedEverywhere = true;
      return;
    }
    const QList<QByteArray> lines = readLines(content);
    StoredKey* current = nullptr;
    RawLines comments; // waiting for the line they stand before
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const qsizetype first = i;
      QByteArray raw = lines[i];
      QString line = lineText(raw).trimmed();
      if (line.startsWith(QLatin1Char(';'))) {
        comments.append(raw); // even one that ends with '\\': a comment continues nothing
        continue;
      }
      while (line.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
        line.chop(1); // a hex list continued on the next line
        raw += '\n' + lines[++i];
        line += lineText(lines[i]).trimmed();
      }
      if (line.endsWith(QLatin1Char('\\'))) {
        damaged(first, current); // a continued list whose end is cut off
        continue;
      }
      if (line.isEmpty()) {
        continue;
      }
      if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
        const auto path = normalizedPath(line.mid(1, line.size() - 2));
        if (!path) {
          damaged(first,
                  nullptr); // the key cannot be read; neither can its values, nor is the file rewritten
          current = nullptr;
          continue;
        }
        current = find(*path);
        if (!current) {
          m_keys.push_back(StoredKey{*path, {}, {}, {}, raw});
          current = &m_keys.back();
        }
        current->comments += comments;
        comments.clear();
        continue;
      }
      if (!current) {
        if (m_keys.empty() && m_preamble.isEmpty() && comments.isEmpty() && isFormatHeader(line)) {
          m_preamble.append(raw);
        } else {
          damaged(first, nullptr); // a line that belongs to no key is never dropped by a rewrite
        }
        continue;
      }
      std::optional<QString> name;
      qsizetype pos = 0;
      if (line.startsWith(QLatin1Char('@'))) {
        name = QString();
        pos = 1;
      } else {
        name = unquote(line, pos);
      }
      while (pos < line.size() && line.at(pos).isSpace()) {
        ++pos;
      }
      const auto value = name && pos < line.size() && line.at(pos) == QLatin1Char('=')
                             ? parseData(QStringView(line).mid(pos + 1).trimmed())
                             : std::nullopt;
      if (!value) {
        damaged(first, current); // readable values stay readable; the file is never rewritten
        continue;
      }
      StoredValue* existing = nullptr;
      for (StoredValue& stored : current->values) {
        if (sameName(stored.name, *name)) {
          existing = &stored;
        }
      }
      if (existing) {
        existing->value = *value;
        existing->raw = raw;
        existing->comments += comments;
      } else {
        current->values.push_back(StoredValue{*name, *value, comments, raw});
      }
      comments.clear();
    }
    if (!comments.isEmpty()) {
      if (m_keys.empty()) {
        m_preamble += comments;
      } else {
        m_keys.back().trailingComments += comments;
      }
    }
  }

  QString m_fileName;
  RawLines m_preamble; // the format header and comments before the first key
  std::vector<StoredKey> m_keys;
  QString m_problem;
  QStringList m_damagedKeys;
  bool m_damagedEverywhere = false;
  bool m_rewritable = true;
  bool m_bom = false;
  bool m_crlf = false; // the line end of new lines: the first line's
};

// The file's lock, failing as the registry fails.
class RegistryLock {
public:
  explicit RegistryLock(const QString& fileName) try : lock_(fileName) {
  } catch (const FileLockError& error) {
    throw RegistryError(error.message());
  }

private:
  FileLock lock_;
};

RegistryError dataTypeError(const QString& name) {
  return RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
}
RegistryError getDataError(const QString& name) {
  return RegistryError(QStringLiteral("Failed to get data for '%1'").arg(name));
}
RegistryError setDataError(const QString& name) {
  return RegistryError(QStringLiteral("Failed to set data for '%1'").arg(name));
}

} // namespace

RegistryError::RegistryError(const QString& message) : std::runtime_error(message.toStdString()) {}

Registry::Registry(RegistryScope scope) : m_fileName(fileName(scope)) {}

QString Registry::fileName(RegistryScope scope) {
  const QString dir = scope == RegistryScope::Machine ? Paths::machineDir() : Paths::userDir();
  return dir + QLatin1Char('/') + kRegistryFileName;
}

std::optional<QString> Registry::resolve(const QString& key) const {
  const auto path = normalizedPath(key);
  if (!path) {
    return std::nullopt;
  }
  if (key.startsWith(QLatin1Char('\\')) || !m_open || m_path.isEmpty()) {
    return path;
  }
  return path->isEmpty() ? m_path : m_path + QLatin1Char('\\') + *path;
}

bool Registry::openKey(const QString& key, bool canCreate) {
  const auto path = resolve(key);
  if (!path || path->isEmpty()) {
    return false;
  }
  std::optional<FileLock> lock;
  if (canCreate) {
    try {
      lock.emplace(m_fileName);
    } catch (const FileLockError&) {
      return false;
    }
  }
  RegistryFile file(m_fileName);
  if (!file.writable()) {
    return false;
  }
  if (!file.exists(*path)) {
    if (!canCreate) {
      return false;
    }
    file.keys().push_back(StoredKey{*path, {}, {}, {}, {}});
    if (!file.save()) {
      return false;
    }
  } else {
    // Opening for writing needs a file that can be replaced.
    const QFileInfo info(m_fileName);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isWritable() || (info.exists() && !info.isWritable())) {
      return false;
    }
  }
  m_path = *path;
  m_open = true;
  m_readOnly = false;
  return true;
}

bool Registry::openKeyReadOnly(const QString& key) {
  const auto path = resolve(key);
  if (!path || path->isEmpty()) {
    return false;
  }
  const RegistryFile file(m_fileName);
  if (!file.exists(*path)) {
    if (file.mayHideKeys()) {
      throw RegistryError(file.problem());
    }
    return false;
  }
  m_path = *path;
  m_open = true;
  m_readOnly = true;
  return true;
}

void Registry::closeKey() {
  m_open = false;
  m_readOnly = true;
  m_path.clear();
}

QString Registry::currentPath() const { return m_open ? QLatin1Char('\\') + m_path : QString(); }

bool Registry::keyExists(const QString& key) const {
  const auto path = resolve(key);
  return path && !path->isEmpty() && RegistryFile(m_fileName).exists(*path);
}

bool Registry::deleteKey(const QString& key) {
  const auto path = resolve(key);
  if (!path || path->isEmpty()) {
    return false;
  }
  const RegistryLock lock(m_fileName);
  RegistryFile file(m_fileName);
  auto& keys = file.keys();
  const auto removed =
      std::erase_if(keys, [&](const StoredKey& stored) { return isSameOrBelow(stored.path, *path); });
  return removed > 0 && file.save();
}

QStringList Registry::keyNames() const {
  QStringList names;
  if (!m_open) {
    return names;
  }
  RegistryFile file(m_fileName);
  for (const StoredKey& key : file.keys()) {
    if (isSameOrBelow(key.path, m_path) && key.path.size() > m_path.size()) {
      const QString child = key.path.mid(m_path.size() + 1).section(QLatin1Char('\\'), 0, 0);
      if (!names.contains(child, Qt::CaseInsensitive)) {
        names.append(child);
      }
    }
  }
  return names;
}

QStringList Registry::valueNames() const {
  QStringList names;
  if (!m_open) {
    return names;
  }
  RegistryFile file(m_fileName);
  if (const StoredKey* key = file.find(m_path)) {
    for (const StoredValue& value : key->values) {
      names.append(value.name);
    }
  }
  return names;
}

std::optional<RegistryValue> Registry::value(const QString& name) const {
  if (!m_open) {
    return std::nullopt;
  }
  RegistryFile file(m_fileName);
  const StoredValue* stored = file.findValue(m_path, name);
  if (!stored && file.mayHide(m_path)) {
    throw RegistryError(file.problem());
  }
  return stored ? std::optional<RegistryValue>(stored->value) : std::nullopt;
}

bool Registry::valueExists(const QString& name) const { return value(name).has_value(); }

RegDataType Registry::dataType(const QString& name) const {
  const auto stored = value(name);
  return stored ? stored->type : RegDataType::None;
}

QString Registry::readString(const QString& name) const {
  const auto stored = value(name);
  if (!stored) {
    return QString();
  }
  if (stored->type != RegDataType::String) {
    throw dataTypeError(name);
  }
  return stored->text;
}

int Registry::readInteger(const QString& name) const {
  const auto stored = value(name);
  if (!stored) {
    throw getDataError(name);
  }
  if (stored->type != RegDataType::Integer) {
    throw dataTypeError(name);
  }
  return stored->integer;
}

bool Registry::readBool(const QString& name) const { return readInteger(name) != 0; }

QByteArray Registry::readBinaryData(const QString& name) const {
  const auto stored = value(name);
  if (!stored) {
    throw getDataError(name);
  }
  if (stored->type != RegDataType::Binary) {
    throw dataTypeError(name);
  }
  return stored->bytes;
}

void Registry::write(const QString& name, const RegistryValue& value) {
  if (!m_open || m_readOnly) {
    throw setDataError(name);
  }
  const RegistryLock lock(m_fileName);
  RegistryFile file(m_fileName);
  if (!file.writable()) {
    throw RegistryError(file.refusal());
  }
  if (StoredValue* stored = file.findValue(m_path, name)) {
    stored->value = value;
    stored->raw.clear();
  } else {
    StoredKey* key = file.find(m_path);
    if (!key) {
      file.keys().push_back(StoredKey{m_path, {}, {}, {}, {}});
      key = &file.keys().back();
    }
    key->values.push_back(StoredValue{name, value, {}, {}});
  }
  if (!file.save()) {
    throw setDataError(name);
  }
}

void Registry::writeString(const QString& name, const QString& value) {
  RegistryValue stored;
  stored.type = RegDataType::String;
  stored.text = value;
  write(name, stored);
}

void Registry::writeInteger(const QString& name, int value) {
  RegistryValue stored;
  stored.type = RegDataType::Integer;
  stored.integer = value;
  write(name, stored);
}

void Registry::writeBool(const QString& name, bool value) { writeInteger(name, value ? 1 : 0); }

void Registry::writeBinaryData(const QString& name, const QByteArray& value) {
  RegistryValue stored;
  stored.type = RegDataType::Binary;
  stored.bytes = value;
  write(name, stored);
}

bool Registry::deleteValue(const QString& name) {
  if (!m_open || m_readOnly) {
    return false;
  }
  const RegistryLock lock(m_fileName);
  RegistryFile file(m_fileName);
  StoredKey* key = file.find(m_path);
  if (!key) {
    return false;
  }
  const auto removed =
      std::erase_if(key->values, [&](const StoredValue& value) { return sameName(value.name, name); });
  return removed > 0 && file.save();
}

} // namespace platform
