#include "platform/registry.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

namespace {

const QString kRegistryFileName = QStringLiteral("registry.reg");

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct StoredValue {
  QString name;
  RegistryValue value;
};

struct StoredKey {
  QString path; // without leading '\'
  std::vector<StoredValue> values;
};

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
std::optional<QString> unquote(const QString& line, qsizetype& pos) {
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

std::optional<QByteArray> parseHexList(const QString& text) {
  QByteArray bytes;
  const QString compact = text.trimmed();
  if (compact.isEmpty()) {
    return bytes;
  }
  for (const QString& part : compact.split(QLatin1Char(','))) {
    bool ok = false;
    const QString digits = part.trimmed();
    const uint byte = digits.toUInt(&ok, 16);
    if (!ok || digits.size() > 2 || byte > 0xFF) {
      return std::nullopt;
    }
    bytes.append(static_cast<char>(byte));
  }
  return bytes;
}

QString hexList(const QByteArray& bytes) {
  QStringList parts;
  for (const char byte : bytes) {
    parts.append(QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')));
  }
  return parts.join(QLatin1Char(','));
}

std::optional<RegistryValue> parseData(const QString& data) {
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
    const QString digits = data.mid(6).trimmed();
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

// The whole file of one scope.
class RegistryFile {
public:
  explicit RegistryFile(const QString& fileName) : m_fileName(fileName) { load(); }

  bool writable() const { return m_intact; }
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
    if (!m_intact) {
      return false;
    }
    const QFileInfo info(m_fileName);
    if (!QDir().mkpath(info.absolutePath())) {
      return false;
    }
    QString text;
    for (const StoredKey& key : m_keys) {
      if (!text.isEmpty()) {
        text += QLatin1Char('\n');
      }
      text += QStringLiteral("[\\") + key.path + QStringLiteral("]\n");
      for (const StoredValue& value : key.values) {
        text += (value.name.isEmpty() ? QStringLiteral("@") : quoted(value.name)) + QLatin1Char('=') +
                dataText(value.value) + QLatin1Char('\n');
      }
    }
    QSaveFile file(m_fileName);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
  }

private:
  void load() {
    QFile file(m_fileName);
    if (!file.exists()) {
      return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
      m_intact = false;
      return;
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    StoredKey* current = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      QString line = lines[i].trimmed();
      while (line.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
        line.chop(1); // a hex list continued on the next line
        line += lines[++i].trimmed();
      }
      if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) {
        continue;
      }
      if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
        const auto path = normalizedPath(line.mid(1, line.size() - 2));
        if (!path) {
          m_intact = false; // the key cannot be read; neither can its values, nor is the file rewritten
          current = nullptr;
          continue;
        }
        current = find(*path);
        if (!current) {
          m_keys.push_back(StoredKey{*path, {}});
          current = &m_keys.back();
        }
        continue;
      }
      if (!current) {
        continue; // a header such as "REGEDIT4" before the first key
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
                             ? parseData(line.mid(pos + 1).trimmed())
                             : std::nullopt;
      if (!value) {
        m_intact = false; // readable values stay readable; the file is never rewritten
        continue;
      }
      bool replaced = false;
      for (StoredValue& existing : current->values) {
        if (sameName(existing.name, *name)) {
          existing.value = *value;
          replaced = true;
        }
      }
      if (!replaced) {
        current->values.push_back(StoredValue{*name, *value});
      }
    }
  }

  QString m_fileName;
  std::vector<StoredKey> m_keys;
  bool m_intact = true;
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
  RegistryFile file(m_fileName);
  if (!file.writable()) {
    return false;
  }
  if (!file.exists(*path)) {
    if (!canCreate) {
      return false;
    }
    file.keys().push_back(StoredKey{*path, {}});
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
  if (!path || path->isEmpty() || !RegistryFile(m_fileName).exists(*path)) {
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
  RegistryFile file(m_fileName);
  if (StoredValue* stored = file.findValue(m_path, name)) {
    stored->value = value;
  } else {
    StoredKey* key = file.find(m_path);
    if (!key) {
      file.keys().push_back(StoredKey{m_path, {}});
      key = &file.keys().back();
    }
    key->values.push_back(StoredValue{name, value});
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
