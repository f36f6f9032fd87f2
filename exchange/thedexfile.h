#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace platform {
class IniFile;
}

// The THEDEX file format: INI text in Windows-1252 with CR LF line ends, written
// and read through the project's INI layer.
namespace THEDEX {

// A client record: "key=value" lines in the order they came or are written.
// A key is the text before the first '='; keys compare without regard to case,
// and where a key repeats its first line counts.
using ClientList = QStringList;

inline constexpr const char* kFormatVersion = "1.6";
inline constexpr const char* kSenderIdentification = "QEL";
inline constexpr const char* kSenderDescription = "Qel Trevola";

// The key of a line (the text before its first '='; the whole line without one).
QString KeyOf(const QString& line);
// The value of the first line with `key`; nothing when no line has it.
std::optional<QString> ValueOf(const ClientList& client, const QString& key);
// The overlay of one key: the first line of that key becomes key=value in its
// place, or key=value is appended when there is none; an empty value removes
// that first line instead and appends nothing.
void SetValue(ClientList& client, const QString& key, const QString& value);

// The stored form of a client record: every line ended by CR LF.
QString ClientListToText(const ClientList& client);
// One line per text line (CR LF, LF or CR); an empty text gives no line.
ClientList ClientListFromText(const QString& text);

// The keys of a client record started from scratch, in their order.
const QStringList& EmptyClientKeys();

// The client number: CSenderInternalIdentification as a decimal number of at
// most 9 digits (blanks around it allowed); nothing when missing or not one.
std::optional<int> ClientNumber(const ClientList& client);

// A birth date as THEDEX writes it: "ddmmyyyy".
struct Birthday {
  enum class Kind { Unknown, Valid, Invalid };
  Kind kind = Kind::Unknown;
  QDate date; // Valid only
};
// An empty or missing CBirthday is unknown; exactly 8 digits naming a real
// day of a year from 1 to 9999 are valid; anything else is invalid.
Birthday ParseBirthday(const QString& text);
QString FormatBirthday(const QDate& date); // "ddmmyyyy"

// How the bytes of an import file are read. THEDEX files are Windows-1252
// text; one that starts with the UTF-8 byte-order mark was saved as UTF-8 (by
// an editor) and is read as UTF-8, which loses none of its letters, where the
// code page would garble them. `problem` says why a file cannot be read
// without a guess (a UTF-16 file, a mark before text that is no UTF-8, a mark
// inside the file); it is empty when the file can be read.
struct ImportEncoding {
  bool utf8 = false;
  QString problem;
};
ImportEncoding ImportEncodingOf(const QByteArray& bytes);

// What the import reads from a file. Reading never fails: what is missing
// reads as empty.
struct ImportMessage {
  QString MessageType;   // key MessageType of section "Message"
  QString ClientSection; // "ClientNewData" for "ClientChange", else "Client"
  ClientList Client;     // the lines of that section, in file order
};
ImportMessage ReadImportMessage(const platform::IniFile& file);

// One section of a message to write.
struct Section {
  QString Name;
  ClientList Lines;
};

// Why a key or value cannot be written without changing the file's structure
// (a line break anywhere; a key that is empty, holds '=' or starts with '[' or
// ';'); empty when it can.
QString EntryProblem(const QString& key, const QString& value);

// The sections "Thedex", "Sender" and "Message" of a message of `messageType`
// written at `now`, its time's hours and minutes apart by the regional `timeSeparator`.
std::vector<Section> MessageHeader(const QString& messageType, const QString& senderVerification,
                                   const QDateTime& now, QChar timeSeparator = QLatin1Char(':'));

// Writes the sections into a new file `fileName` (replacing one that is there),
// each line's key with the value of the key's first line, in order. Everything
// is checked before anything is written. Returns why the file was not written,
// or the empty text.
QString WriteMessage(const QString& fileName, const std::vector<Section>& sections);

} // namespace THEDEX
