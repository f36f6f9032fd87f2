/*
 * Keeps an INI file in memory as sections of lines, and writes it back with the untouched lines
 * byte for byte as they were. load() splits and decodes the file; the read methods look names up
 * without regard to case; the write methods change the lines and end in changed(), which in
 * Immediate mode saves at once through updateFile() and serialize(). In Immediate mode each public
 * read or write first calls refreshIfChanged(), which may replace all sections, so pointers into
 * them are taken only after it. In the other mode changes wait in memory until updateFile() is
 * called.
 */
#include "platform/inifile.h"

#include <QStringDecoder>

#include "platform/cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <optional>

namespace platform {

namespace {

bool readFromFileSystem(const QString& fileName, QByteArray& bytes) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    return false;
  }
  bytes = file.readAll();
  // readAll() gives back whatever it got, so a failure part way shows only in the file's error
  // state.
  return file.error() == QFileDevice::NoError;
}

// The one reader that all IniFile objects share, made on first use.
IniFileReader& fileReader() {
  static IniFileReader reader = readFromFileSystem;
  return reader;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool hasLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// The classic integer conversion: optional sign, decimal digits or "$"/"0x" hex.
std::optional<int> parseInteger(const QString& text) {
  QString digits = text.trimmed();
  if (digits.isEmpty()) {
    return std::nullopt;
  }
  bool negative = false;
  if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
    negative = digits.startsWith(QLatin1Char('-'));
    digits.remove(0, 1);
  }
  int base = 10;
  if (digits.startsWith(QLatin1Char('$'))) {
    base = 16;
    digits.remove(0, 1);
  } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    digits.remove(0, 2);
  }
  if (digits.isEmpty()) {
    return std::nullopt;
  }
  // toULongLong would itself skip blanks and take a plus sign, so without this check "- 5" or
  // "-+5" would pass as a number.
  for (const QChar ch : digits) {
    const char16_t unit = ch.unicode();
    const bool decimal = unit >= u'0' && unit <= u'9';
    const bool hex = decimal || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
    if (!(base == 10 ? decimal : hex)) {
      return std::nullopt;
    }
  }
  bool ok = false;
  const qulonglong magnitude = digits.toULongLong(&ok, base);
  if (!ok) {
    return std::nullopt;
  }
  if (base == 16) {
    // Hexadecimal is a bit pattern: up to 32 bits, "$FFFFFFFF" is -1.
    if (magnitude > 0xFFFFFFFFull) {
      return std::nullopt;
    }
    const auto bits = static_cast<qint32>(static_cast<quint32>(magnitude));
    return negative ? -bits : bits;
  }
  // The limit is worked out in 64 bits because the negative side reaches one further:
  // "-2147483648" is accepted, while "2147483648" is above 2147483647 and gives no number.
  const qlonglong limit =
      negative ? -static_cast<qlonglong>(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
  if (magnitude > static_cast<qulonglong>(limit)) {
    return std::nullopt;
  }
  const qlonglong value = negative ? -static_cast<qlonglong>(magnitude) : static_cast<qlonglong>(magnitude);
  return static_cast<int>(value);
}

QString entryText(const QString& key, const QString& value) { return key + QLatin1Char('=') + value; }

} // namespace

// An empty reader brings back the one for the file system. Objects already loaded keep their lines
// until their next load.
void setIniFileReader(IniFileReader reader) {
  fileReader() = reader ? std::move(reader) : IniFileReader(readFromFileSystem);
}

IniFileError::IniFileError(const QString& message) : std::runtime_error(message.toStdString()) {}

IniFile::IniFile(const QString& fileName, IniEncoding encoding, SaveMode mode)
    : m_fileName(fileName), m_encoding(encoding), m_mode(mode) {
  load();
}

// Starts from nothing each time, so unsaved changes are dropped. Section 0 has no header and holds
// the lines before the first "["; it is there even for an empty or missing file, so
// m_sections.back() is valid throughout.
void IniFile::load() const {
  m_sections.clear();
  m_sections.push_back(Section{});
  m_readFailed = false;
  m_dirty = false;
  m_utf8Bom = false;
  m_ansiFallback = false;
  m_crOnly = false;
  // Holds for a file that is missing or has no LF; otherwise the first line break found below
  // decides.
  m_crlf = m_encoding == IniEncoding::Windows1252;

  // Size and time are taken before the bytes are read: a change made in between then differs from
  // them at the next refresh and is loaded, instead of passing as already seen.
  const QFileInfo info(m_fileName);
  m_existed = info.exists();
  m_loadedSize = m_existed ? info.size() : -1;
  m_loadedTime = m_existed ? info.lastModified() : QDateTime();
  if (!m_existed) {
    return;
  }
  QByteArray bytes;
  if (!fileReader()(m_fileName, bytes)) {
    // A file that exists but cannot be read looks empty here. The flag makes checkWritable()
    // refuse, so that this empty picture never replaces the real contents.
    m_readFailed = true;
    return;
  }
  if (m_encoding == IniEncoding::Utf8 && bytes.startsWith("\xEF\xBB\xBF")) {
    m_utf8Bom = true;
    bytes.remove(0, 3);
  }
  const qsizetype firstBreak = bytes.indexOf('\n');
  if (firstBreak >= 0) {
    // The first break speaks for the whole file: in "a\r\nb\n" the LF at index 2 follows a CR, so
    // every line is written back with CR LF.
    m_crlf = firstBreak > 0 && bytes.at(firstBreak - 1) == '\r';
  }
  // A file with no LF at all whose lines end with CR alone (as old Macintosh programs write
  // them); in a file with LFs a lone CR stays part of its line.
  m_crOnly = firstBreak < 0 && bytes.contains('\r');

  QList<QByteArray> lines = bytes.split(m_crOnly ? '\r' : '\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) {
    lines.removeLast(); // the break after the last line
  }
  // Each line is read on its own, so one line in another encoding leaves the others as they are.
  bool foreignLines = false;
  bool utf8Text = false;
  for (QByteArray& raw : lines) {
    if (raw.endsWith('\r')) {
      raw.chop(1);
    }
    QString line;
    if (m_encoding == IniEncoding::Utf8) {
      // A new decoder for each line keeps an error in one line from being counted against the
      // next.
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      line = utf8.decode(raw);
      if (utf8.hasError()) {
        foreignLines = true;
        line = fromCp1252(raw);
      } else if (std::any_of(raw.cbegin(), raw.cend(), [](char byte) { return byte & 0x80; })) {
        // Plain ASCII reads the same in both encodings, so only a line that decodes and has a byte
        // of 0x80 or above shows that the file is UTF-8.
        utf8Text = true;
      }
    } else {
      line = fromCp1252(raw);
    }
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
      Section section;
      section.hasHeader = true;
      section.headerText = line;
      section.headerRaw = raw;
      const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
      // In "[abc]" the bracket is at index 4, so three characters are taken from index 1. A header
      // without "]" is named by the rest of its line, and text after the "]" stays only in the
      // header's text.
      section.name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
      m_sections.push_back(std::move(section));
      continue;
    }
    Line entry{line, QString(), QString(), raw};
    // The first "=" divides, so "a=b=c" has the key "a" and the value "b=c". Comments, blank lines
    // and a line that begins with "=" keep an empty key; lookups skip them, and they are held only
    // to be written back.
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (!trimmed.startsWith(QLatin1Char(';')) && equals > 0) {
      entry.key = trimmed.left(equals).trimmed();
      entry.value = trimmed.mid(equals + 1).trimmed();
    }
    m_sections.back().lines.push_back(std::move(entry));
  }
  // A file of the Windows version, whose text is all in its code page, gets new lines in that
  // code page too; a UTF-8 file with one stray line stays UTF-8.
  m_ansiFallback = foreignLines && !utf8Text;
}

void IniFile::refreshIfChanged() const {
  // In the other mode a reload would throw away the changes that still wait in memory.
  if (m_mode != SaveMode::Immediate) {
    return;
  }
  const QFileInfo info(m_fileName);
  const bool exists = info.exists();
  if (exists != m_existed ||
      (exists && (info.size() != m_loadedSize || info.lastModified() != m_loadedTime))) {
    load();
  }
}

void IniFile::checkWritable() const {
  if (m_readFailed) {
    throw IniFileError(QStringLiteral("Unable to write to %1").arg(m_fileName));
  }
}

void IniFile::changed() {
  m_dirty = true;
  if (m_mode != SaveMode::Immediate) {
    return;
  }
  try {
    updateFile();
  } catch (const IniFileError&) {
    load(); // what was not written is not kept either
    throw;
  }
}

// The search starts at 1 because section 0 has no name of its own. When a name occurs twice, the
// first section answers.
const IniFile::Section* IniFile::findSection(const QString& name) const {
  for (std::size_t i = 1; i < m_sections.size(); ++i) {
    if (sameName(m_sections[i].name, name)) {
      return &m_sections[i];
    }
  }
  return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name) {
  return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(name));
}

const IniFile::Line* IniFile::findLine(const Section& section, const QString& key) {
  for (const Line& line : section.lines) {
    if (!line.key.isEmpty() && sameName(line.key, key)) {
      return &line;
    }
  }
  return nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
  refreshIfChanged();
  const Section* found = findSection(section);
  const Line* line = found ? findLine(*found, key) : nullptr;
  // A key that is there with nothing after its "=" gives the empty text, not the default.
  return line ? line->value : defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
  // A missing key reads as empty text, which is no number, so it ends in the default just as an
  // unreadable value does.
  return parseInteger(readString(section, key, QString())).value_or(defaultValue);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
  // Only numbers count: "2" is true and "0" is false, while a word such as "yes" gives the
  // default.
  return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  const QString sectionName = section.trimmed();
  const QString keyName = key.trimmed();
  // These names would not read back as they were written: a section "a]b" would come back as "a",
  // and a key "a=b" as the key "a".
  if (sectionName.isEmpty() || hasLineBreak(sectionName) || sectionName.contains(QLatin1Char(']'))) {
    throw IniFileError(QStringLiteral("Invalid section name \"%1\" for %2").arg(section, m_fileName));
  }
  if (keyName.isEmpty() || hasLineBreak(keyName) || keyName.contains(QLatin1Char('=')) ||
      keyName.startsWith(QLatin1Char('[')) || keyName.startsWith(QLatin1Char(';'))) {
    throw IniFileError(QStringLiteral("Invalid key name \"%1\" for %2").arg(key, m_fileName));
  }
  QString stored = value;
  // The pair is replaced first so that a Windows line break becomes one blank and not two. A value
  // has to stay on one line, or its rest would be read as a line of its own.
  stored.replace(QLatin1String("\r\n"), QLatin1String(" "));
  stored.replace(QLatin1Char('\r'), QLatin1Char(' '));
  stored.replace(QLatin1Char('\n'), QLatin1Char(' '));
  stored = stored.trimmed();

  refreshIfChanged();
  checkWritable();
  if (m_encoding == IniEncoding::Utf8 && m_ansiFallback) {
    for (const QString& text : {sectionName, keyName, stored}) {
      // A character the code page lacks does not survive the way there and back. The test stands
      // before the first change to the sections, so a refusal leaves memory and file as they were.
      if (fromCp1252(toCp1252(text)) != text) {
        throw IniFileError(QStringLiteral("The text \"%1\" cannot be stored in %2, which is written in the "
                                          "Windows code page; nothing was changed.")
                               .arg(text, m_fileName));
      }
    }
  }
  Section* target = findSection(sectionName);
  if (!target) {
    Section& last = m_sections.back();
    const bool fileHasText = m_sections.size() > 1 || !last.lines.empty();
    // Puts one blank line before the new header unless the file is empty or already ends in a
    // blank line. A last section that is only a header gets one too.
    if (fileHasText && (last.lines.empty() ? last.hasHeader : !last.lines.back().text.trimmed().isEmpty())) {
      last.lines.push_back(Line{});
    }
    Section fresh;
    fresh.name = sectionName;
    fresh.hasHeader = true;
    fresh.headerText = QLatin1Char('[') + sectionName + QLatin1Char(']');
    m_sections.push_back(std::move(fresh));
    // Taken after the push, since adding a section may move the others in memory and leave older
    // pointers and references, `last` among them, dangling.
    target = &m_sections.back();
  }
  for (Line& line : target->lines) {
    if (!line.key.isEmpty() && sameName(line.key, keyName)) {
      // Writing the value a key already has marks nothing as changed, so the file is neither
      // rewritten nor given a new time.
      if (line.value == stored) {
        return;
      }
      line.value = stored;
      line.text = entryText(line.key, stored);
      // With the raw bytes gone, serialize() encodes the new text; if they stayed, the old line
      // would be written again. The key keeps the spelling it has in the file.
      line.raw.reset();
      changed();
      return;
    }
  }
  // A new key goes after the section's last entry, so the comments and blank
  // lines that close the section stay where they are.
  std::size_t position = 0;
  // For the lines "a=1", a comment, "b=2" and a blank one, the position ends at 3, between "b=2"
  // and the blank. Without any key it stays 0, right below the header.
  for (std::size_t i = 0; i < target->lines.size(); ++i) {
    if (!target->lines[i].key.isEmpty()) {
      position = i + 1;
    }
  }
  target->lines.insert(target->lines.begin() + static_cast<std::ptrdiff_t>(position),
                       Line{entryText(keyName, stored), keyName, stored, std::nullopt});
  changed();
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
  writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::readSection(const QString& section) const {
  refreshIfChanged();
  QStringList keys;
  if (const Section* found = findSection(section)) {
    for (const Line& line : found->lines) {
      if (!line.key.isEmpty()) {
        keys.append(line.key);
      }
    }
  }
  return keys;
}

QStringList IniFile::readSectionValues(const QString& section) const {
  refreshIfChanged();
  QStringList values;
  if (const Section* found = findSection(section)) {
    for (const Line& line : found->lines) {
      if (!line.key.isEmpty()) {
        values.append(entryText(line.key, line.value));
      }
    }
  }
  return values;
}

QStringList IniFile::readSections() const {
  refreshIfChanged();
  QStringList names;
  for (std::size_t i = 1; i < m_sections.size(); ++i) {
    // Sections that share a name, in whatever case, are listed once, in the first one's spelling
    // and place.
    if (!names.contains(m_sections[i].name, Qt::CaseInsensitive)) {
      names.append(m_sections[i].name);
    }
  }
  return names;
}

void IniFile::eraseSection(const QString& section) {
  refreshIfChanged();
  checkWritable();
  bool erased = false;
  // Every section of the name goes, not just the first: a later one would otherwise answer the
  // next lookup. The index moves on only when nothing was erased, because the next section slides
  // into the freed place.
  for (std::size_t i = 1; i < m_sections.size();) {
    if (sameName(m_sections[i].name, section)) {
      m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(i));
      erased = true;
    } else {
      ++i;
    }
  }
  if (erased) {
    changed();
  }
}

void IniFile::deleteKey(const QString& section, const QString& key) {
  refreshIfChanged();
  checkWritable();
  Section* found = findSection(section);
  if (!found) {
    return;
  }
  for (auto it = found->lines.begin(); it != found->lines.end(); ++it) {
    if (!it->key.isEmpty() && sameName(it->key, key)) {
      found->lines.erase(it);
      changed();
      // The erased line's iterator is no longer valid, so the loop must not go on.
      return;
    }
  }
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
  refreshIfChanged();
  const Section* found = findSection(section);
  return found && findLine(*found, key);
}

// A section counts as existing only when it holds a key; a bare header, or one with nothing but
// comments, does not.
bool IniFile::sectionExists(const QString& section) const { return !readSection(section).isEmpty(); }

QByteArray IniFile::serialize() const {
  // Each line gets this ending, the last one too, even if the file that was read ended without a
  // break.
  const QByteArray lineEnd = m_crOnly ? QByteArray("\r") : m_crlf ? QByteArray("\r\n") : QByteArray("\n");
  const bool codePage = m_encoding == IniEncoding::Windows1252 || m_ansiFallback;
  // A line read and not changed goes back as its bytes; a changed or new one in the file's encoding.
  const auto encoded = [codePage](const std::optional<QByteArray>& raw, const QString& text) {
    return raw ? *raw : codePage ? toCp1252(text) : text.toUtf8();
  };
  QByteArray bytes = m_encoding == IniEncoding::Utf8 && m_utf8Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  for (const Section& section : m_sections) {
    if (section.hasHeader) {
      bytes += encoded(section.headerRaw, section.headerText) + lineEnd;
    }
    for (const Line& line : section.lines) {
      bytes += encoded(line.raw, line.text) + lineEnd;
    }
  }
  return bytes;
}

void IniFile::updateFile() {
  if (!m_dirty) {
    return;
  }
  checkWritable();
  QSaveFile file(m_fileName);
  // QSaveFile writes to a temporary file and puts it in place on commit, so a failure at any of
  // the three steps leaves the old file whole. m_dirty then stays set.
  if (!file.open(QIODevice::WriteOnly) || file.write(serialize()) < 0 || !file.commit()) {
    throw IniFileError(QStringLiteral("Unable to write to %1").arg(m_fileName));
  }
  m_dirty = false;
  // The new size and time are noted so that refreshIfChanged() does not take this write for
  // someone else's and load the file again.
  const QFileInfo info(m_fileName);
  m_existed = true;
  m_loadedSize = info.size();
  m_loadedTime = info.lastModified();
}

} // namespace platform
