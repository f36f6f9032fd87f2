#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

// A settings file that could not be written (or was not readable, so writing
// it would have dropped what it holds).
class IniFileError : public std::runtime_error {
public:
  explicit IniFileError(const QString& message);
  QString message() const { return QString::fromUtf8(what()); }
};

// Reads a whole existing file; false when it could not be read. Tests put in one
// that fails, since file modes do not stop every account from reading.
using IniFileReader = std::function<bool(const QString& fileName, QByteArray& bytes)>;
// Replaces how every IniFile reads its file; an empty reader restores the file system's.
void setIniFileReader(IniFileReader reader);

enum class IniEncoding {
  Utf8,        // the program's own files ("plintor.ini", "QelDBAliases.ini"). Each line is read on
               // its own: a line whose bytes are not UTF-8 is read in Windows-1252 and kept as its
               // bytes. A file whose lines beyond ASCII are all such (one of an earlier Windows
               // version) gets its new lines in Windows-1252 too, and a value that code page cannot hold is
               // refused with IniFileError, never stored changed.
  Windows1252, // files exchanged with Windows programs (THEDEX)
};

// An INI file with the classic Windows semantics:
// - section and key names are found without regard to letter case; a section
//   name may hold any character but ']' (e.g. "R/W Device", "Training Program");
// - a line "key=value" is an entry: the key runs to the first '=', the value is
//   the rest as plain text (no escaping, '=' allowed); blanks around both are
//   trimmed; lines starting with ';' are comments; the first of two equal
//   sections or keys is the one read and written;
// - CRLF and LF line ends are both read, and CR alone in a file without LF; a
//   rewrite keeps the file's line end
//   (a new file gets CRLF in Windows-1252 and LF in UTF-8), the order of
//   sections and keys, comments, blank lines and every untouched line as is.
//
// Saving follows one rule chosen at construction:
// - SaveMode::Immediate (default, as the Windows INI calls behave): every write,
//   eraseSection and deleteKey that changes something goes to the file at once;
//   before each call the object re-reads the file when it changed on disk, so
//   several objects on one file see each other's writes.
// - SaveMode::OnUpdate: the file is read once; changes stay in memory until
//   updateFile(); the destructor does not save.
// The file is always replaced atomically (written beside, then renamed), so a
// crash leaves either the old or the new file, never half of one. A missing
// file reads as empty. Writing throws IniFileError when the file cannot be
// written, or when it exists but could not be read.
class IniFile {
public:
  enum class SaveMode { Immediate, OnUpdate };

  explicit IniFile(const QString& fileName, IniEncoding encoding = IniEncoding::Utf8,
                   SaveMode mode = SaveMode::Immediate);

  QString fileName() const { return m_fileName; }

  // The value as written, or `defaultValue` when the key is missing (an empty
  // value is returned empty).
  QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
  // Decimal with optional sign, or hexadecimal after "$" or "0x"; a missing,
  // empty, malformed or out-of-range value gives `defaultValue`.
  int readInteger(const QString& section, const QString& key, int defaultValue) const;
  // Stored as an integer: 0 is false, any other number true.
  bool readBool(const QString& section, const QString& key, bool defaultValue) const;

  // Line breaks in a value are stored as blanks (a value is one line). A section
  // or key name that the format cannot hold (empty, with a line break, a key
  // with '=' or starting with '[' or ';', a section with ']') throws IniFileError.
  void writeString(const QString& section, const QString& key, const QString& value);
  void writeInteger(const QString& section, const QString& key, int value);
  void writeBool(const QString& section, const QString& key, bool value); // "1" or "0"

  QStringList readSection(const QString& section) const;       // key names, in file order
  QStringList readSectionValues(const QString& section) const; // "key=value" lines
  QStringList readSections() const;                            // section names, in file order

  void eraseSection(const QString& section); // the header and every line up to the next section
  void deleteKey(const QString& section, const QString& key);
  bool valueExists(const QString& section, const QString& key) const;
  // As the classic semantics define it: the section holds at least one key.
  bool sectionExists(const QString& section) const;

  // Writes the file when it differs from what was last read or written.
  void updateFile();

private:
  struct Line {
    QString text; // as read; rebuilt when the entry changes
    QString key;  // empty when the line is no entry
    QString value;
    std::optional<QByteArray> raw; // the bytes read, written back while the line is unchanged
  };
  struct Section {
    QString name; // empty for the lines before the first header
    bool hasHeader = false;
    QString headerText; // as read
    std::optional<QByteArray> headerRaw;
    std::vector<Line> lines;
  };

  void load() const;
  void refreshIfChanged() const;
  void changed();
  void checkWritable() const;
  const Section* findSection(const QString& name) const;
  Section* findSection(const QString& name);
  static const Line* findLine(const Section& section, const QString& key);
  QByteArray serialize() const;

  QString m_fileName;
  IniEncoding m_encoding;
  SaveMode m_mode;

  // The parsed file; mutable because reads refresh it from disk in Immediate mode.
  mutable std::vector<Section> m_sections;
  mutable bool m_crlf = false;
  mutable bool m_crOnly = false; // lines end with CR alone
  mutable bool m_utf8Bom = false;
  // A UTF-8 file whose text is in Windows-1252 (one written by the Windows version): new lines
  // are written in that code page as well.
  mutable bool m_ansiFallback = false;
  mutable bool m_readFailed = false;
  mutable bool m_dirty = false;
  mutable bool m_existed = false;
  mutable qint64 m_loadedSize = -1;
  mutable QDateTime m_loadedTime;
};

} // namespace platform
