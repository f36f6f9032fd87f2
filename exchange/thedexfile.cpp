/*
 * Turns client records between lists of "key=value" lines, plain text and INI sections, and checks
 * what comes in and goes out. For reading, ImportEncodingOf judges a file's raw bytes,
 * ReadImportMessage takes the client section from an opened INI file, and ClientNumber and
 * ParseBirthday interpret single values. For writing, MessageHeader supplies the leading sections,
 * and WriteMessage passes each line through EntryProblem before it touches the disk. ValueOf and
 * SetValue both search through IndexOfKey, so reading and changing agree on which line counts. The
 * functions share no changing state, and problems come back as text to show, empty meaning none.
 */
#include "exchange/thedexfile.h"

#include <QFile>
#include <QStringDecoder>

#include "platform/cp1252.h"
#include "platform/inifile.h"

namespace THEDEX {

namespace {

bool SameKey(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Searches from the top and stops at the first match, which is what makes the first of repeated
// keys count; -1 means no line has the key.
qsizetype IndexOfKey(const ClientList& client, const QString& key) {
  for (qsizetype i = 0; i < client.size(); ++i) {
    if (SameKey(KeyOf(client.at(i)), key)) {
      return i;
    }
  }
  return -1;
}

// Accepts ASCII digits only, not the digits of other scripts. An empty text passes, so callers
// test the length themselves.
bool AllDigits(const QString& text) {
  for (const QChar ch : text) {
    if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) {
      return false;
    }
  }
  return true;
}

bool HasLineBreak(const QString& text) { return text.contains(u'\r') || text.contains(u'\n'); }

// Converts to the code page and back: a character the page lacks does not survive the round trip,
// so the texts differ.
bool FitsCodePage(const QString& text) { return platform::fromCp1252(platform::toCp1252(text)) == text; }

} // namespace

QString KeyOf(const QString& line) {
  const qsizetype equals = line.indexOf(u'=');
  return equals < 0 ? line : line.left(equals);
}

std::optional<QString> ValueOf(const ClientList& client, const QString& key) {
  const qsizetype index = IndexOfKey(client, key);
  if (index < 0) {
    return std::nullopt;
  }
  const QString& line = client.at(index);
  const qsizetype equals = line.indexOf(u'=');
  // A line without '=' is a key that is present with an empty value, which callers can tell from a
  // missing key (nullopt).
  return equals < 0 ? QString() : line.mid(equals + 1);
}

void SetValue(ClientList& client, const QString& key, const QString& value) {
  const qsizetype index = IndexOfKey(client, key);
  if (value.isEmpty()) {
    // Only one line goes: if the key repeats, its next line becomes the one ValueOf finds.
    if (index >= 0) {
      client.removeAt(index);
    }
    return;
  }
  // The whole line is rebuilt, so the key takes the caller's spelling: setting CLastName to New
  // turns "clastname=Old" into "CLastName=New".
  const QString line = key + u'=' + value;
  if (index >= 0) {
    client[index] = line;
  } else {
    client.append(line);
  }
}

QString ClientListToText(const ClientList& client) {
  QString text;
  for (const QString& line : client) {
    text += line + QStringLiteral("\r\n");
  }
  return text;
}

ClientList ClientListFromText(const QString& text) {
  QString unified = text;
  // CR LF must be replaced before the lone CR; the other way round, each CR LF would become two
  // breaks and add a blank line.
  unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  unified.replace(u'\r', u'\n');
  ClientList lines = unified.split(u'\n');
  // Splitting an empty text gives one empty piece, which also goes here. Only one piece is
  // dropped, so "a", CR LF, CR LF keeps its blank second line.
  if (!lines.isEmpty() && lines.last().isEmpty()) {
    lines.removeLast(); // the break after the last line
  }
  return lines;
}

const QStringList& EmptyClientKeys() {
  static const QStringList keys = {
      QStringLiteral("CSenderInternalIdentification"),
      QStringLiteral("CExternalIdentification"),
      QStringLiteral("CLastName"),
      QStringLiteral("CFirstName"),
      QStringLiteral("CBirthday"),
      QStringLiteral("CSex"),
      QStringLiteral("CStreet"),
      QStringLiteral("CZip"),
      QStringLiteral("CTown"),
      QStringLiteral("CCountryCode"),
      QStringLiteral("CCountry"),
      QStringLiteral("CTelephone"),
      QStringLiteral("CFax"),
      QStringLiteral("InsuranceID"),
      QStringLiteral("InsuranceClientID"),
      QStringLiteral("InsuranceStatus"),
      QStringLiteral("ClinicDepartment"),
      QStringLiteral("ClinicRoomNumber"),
      QStringLiteral("UserDefined"),
      QStringLiteral("UserDefined1"),
      QStringLiteral("UserDefined2"),
  };
  return keys;
}

std::optional<int> ClientNumber(const ClientList& client) {
  const QString text =
      ValueOf(client, QStringLiteral("CSenderInternalIdentification")).value_or(QString()).trimmed();
  // Nine digits always fit an int; THEORG's numbers are far below that.
  if (text.isEmpty() || text.size() > 9 || !AllDigits(text)) {
    return std::nullopt;
  }
  return text.toInt();
}

Birthday ParseBirthday(const QString& text) {
  if (text.isEmpty()) {
    return {};
  }
  // The length is fixed so that the cuts below fall on day, month and year: "05031980" gives 5, 3
  // and 1980, while "5031980" is invalid. "31022020" passes here but fails as a date.
  if (text.size() != 8 || !AllDigits(text)) {
    return {Birthday::Kind::Invalid, QDate()};
  }
  const int day = text.left(2).toInt();
  const int month = text.mid(2, 2).toInt();
  const int year = text.mid(4, 4).toInt();
  const QDate date(year, month, day);
  if (year < 1 || !date.isValid()) {
    return {Birthday::Kind::Invalid, QDate()};
  }
  return {Birthday::Kind::Valid, date};
}

// Padding with zeros keeps the eight digits that ParseBirthday demands: 5 March 1980 becomes
// "05031980".
QString FormatBirthday(const QDate& date) {
  return QStringLiteral("%1%2%3")
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.year(), 4, 10, QLatin1Char('0'));
}

ImportEncoding ImportEncodingOf(const QByteArray& bytes) {
  static const QByteArray utf8Mark("\xEF\xBB\xBF");
  const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
  if (utf16) {
    return {false,
            QStringLiteral("is written in UTF-16 (it starts with a byte-order mark), but THEDEX files are "
                           "Windows-1252 text")};
  }
  ImportEncoding encoding;
  encoding.utf8 = bytes.startsWith(utf8Mark);
  // A mark at the start of a later line: two files run together, or a section pasted from another
  // file; its header would not be read as one.
  for (qsizetype at = bytes.indexOf(utf8Mark, 1); at > 0; at = bytes.indexOf(utf8Mark, at + 1)) {
    if (bytes[at - 1] == '\n' || bytes[at - 1] == '\r') {
      const QByteArray before = bytes.left(at);
      const qsizetype line = (bytes.contains('\n') ? before.count('\n') : before.count('\r')) + 1;
      return {
          false,
          QStringLiteral("holds a UTF-8 byte-order mark at the start of line %1, inside the file").arg(line)};
    }
  }
  if (encoding.utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works when its result becomes a text.
    [[maybe_unused]] const QString text = decoder.decode(bytes.sliced(utf8Mark.size()));
    if (decoder.hasError()) {
      return {false, QStringLiteral("starts with the byte-order mark of UTF-8, but its text is no UTF-8")};
    }
  }
  return encoding;
}

ImportMessage ReadImportMessage(const platform::IniFile& file) {
  ImportMessage message;
  message.MessageType = file.readString(QStringLiteral("Message"), QStringLiteral("MessageType"), QString());
  // The type decides which section is read, so it has to be read first. The comparison is exact,
  // including case; any other or missing type leads to "Client".
  message.ClientSection = message.MessageType == QLatin1String("ClientChange")
                              ? QStringLiteral("ClientNewData")
                              : QStringLiteral("Client");
  message.Client = file.readSectionValues(message.ClientSection);
  return message;
}

QString EntryProblem(const QString& key, const QString& value) {
  const QString name = key.trimmed();
  if (name.isEmpty()) {
    return QStringLiteral("an empty key");
  }
  // Line breaks are sought in the untrimmed key, because trimming would hide one at its ends; the
  // other tests use the trimmed name, so blanks before '[' or ';' do not hide them.
  if (HasLineBreak(key) || name.contains(u'=') || name.startsWith(u'[') || name.startsWith(u';')) {
    return QStringLiteral("the key \"%1\" cannot stand in a THEDEX file").arg(key.simplified());
  }
  if (HasLineBreak(value)) {
    return QStringLiteral("the value of %1 holds a line break").arg(name);
  }
  // THEDEX files are written in the Windows code page; a letter it lacks would arrive as '?' in the
  // receiving system, a changed name nobody is told about.
  if (!FitsCodePage(key) || !FitsCodePage(value)) {
    return QStringLiteral("the value of %1, \"%2\", holds characters that a THEDEX file (Windows code page "
                          "1252) cannot carry")
        .arg(name, value);
  }
  return {};
}

std::vector<Section> MessageHeader(const QString& messageType, const QString& senderVerification,
                                   const QDateTime& now, QChar timeSeparator) {
  return {
      {QStringLiteral("Thedex"),
       {QStringLiteral("ThedexVersionNumber=%1").arg(QLatin1String(kFormatVersion))}},
      {QStringLiteral("Sender"),
       {QStringLiteral("SenderIdentification=%1").arg(QLatin1String(kSenderIdentification)),
        QStringLiteral("SenderVerification=") + senderVerification,
        QStringLiteral("SenderDescription=%1").arg(QLatin1String(kSenderDescription)),
        QStringLiteral("SenderLanIdentification=%1").arg(QLatin1String(kSenderIdentification))}},
      {QStringLiteral("Message"),
       {QStringLiteral("MessageType=") + messageType, QStringLiteral("MessageCountryInformation="),
        QStringLiteral("MessageCodePageInformation=ANSI"),
        QStringLiteral("MessageDate=") + now.date().toString(QStringLiteral("ddMMyyyy")),
        QStringLiteral("MessageTime=") + now.time().toString(QStringLiteral("hh")) + timeSeparator +
            now.time().toString(QStringLiteral("mm"))}},
  };
}

QString WriteMessage(const QString& fileName, const std::vector<Section>& sections) {
  for (const Section& section : sections) {
    const QString name = section.Name.trimmed();
    // A ']' inside the name would end the section header early.
    if (name.isEmpty() || HasLineBreak(section.Name) || name.contains(u']')) {
      return QStringLiteral("the section name \"%1\" cannot stand in a THEDEX file")
          .arg(section.Name.simplified());
    }
    for (const QString& line : section.Lines) {
      // Looks the value up just as the writing loop does, so what is checked is what gets written:
      // lines "A=1" and "A=2" both yield 1.
      const QString problem =
          EntryProblem(KeyOf(line), ValueOf(section.Lines, KeyOf(line)).value_or(QString()));
      if (!problem.isEmpty()) {
        return QStringLiteral("%1 (section %2)").arg(problem, name);
      }
    }
  }
  // Reached only when every section has passed, so a refused message leaves the existing file as
  // it was.
  if (QFile::exists(fileName) && !QFile::remove(fileName)) {
    return QStringLiteral("%1 is in the way and cannot be removed").arg(fileName);
  }
  // An INI layer failure becomes a returned text like the refusals above, so callers must look at
  // the result; other exceptions pass through.
  try {
    platform::IniFile file(fileName, platform::IniEncoding::Windows1252,
                           platform::IniFile::SaveMode::OnUpdate);
    for (const Section& section : sections) {
      for (const QString& line : section.Lines) {
        const QString key = KeyOf(line);
        file.writeString(section.Name, key, ValueOf(section.Lines, key).value_or(QString()));
      }
    }
    file.updateFile();
  } catch (const platform::IniFileError& error) {
    return error.message();
  }
  return {};
}

} // namespace THEDEX
