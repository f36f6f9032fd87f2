// Feeds THEDEX files as THEORG might leave them (any bytes) to the INI reader
// and the import's reading of a message: message type, client lines, client
// number, birth date and the stored form of the client record.
#include "exchange/thedexfile.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
  if (!condition)
    std::abort();
}

QByteArray g_input;

// The reader needs a file that exists; its bytes come from the fuzzer.
const QString& inputFile() {
  static const QString path = [] {
    const QString name = QDir::temp().filePath(QStringLiteral("fuzz_thedex_reader.tdx"));
    QFile file(name);
    require(file.open(QIODevice::WriteOnly));
    platform::setIniFileReader([](const QString&, QByteArray& bytes) {
      bytes = g_input;
      return true;
    });
    return name;
  }();
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_input = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // As the import chooses: a file it refuses for its encoding is read no further.
  const THEDEX::ImportEncoding encoding = THEDEX::ImportEncodingOf(g_input);
  if (!encoding.problem.isEmpty()) {
    require(!encoding.utf8);
    return 0;
  }
  const platform::IniFile file(
      inputFile(), encoding.utf8 ? platform::IniEncoding::Utf8 : platform::IniEncoding::Windows1252,
      platform::IniFile::SaveMode::OnUpdate);
  const THEDEX::ImportMessage message = THEDEX::ReadImportMessage(file);
  require(message.ClientSection == QLatin1String("Client") ||
          message.ClientSection == QLatin1String("ClientNewData"));

  bool hasCarriageReturn = false;
  for (const QString& line : message.Client) {
    require(!line.contains(u'\n'));
    require(line.contains(u'='));
    require(!THEDEX::KeyOf(line).isEmpty());
    hasCarriageReturn = hasCarriageReturn || line.contains(u'\r');
  }
  // The stored record reads back as the lines it was made of (the import refuses a line with a CR).
  if (!hasCarriageReturn) {
    require(THEDEX::ClientListFromText(THEDEX::ClientListToText(message.Client)) == message.Client);
  }

  if (const std::optional<int> number = THEDEX::ClientNumber(message.Client)) {
    require(*number >= 0);
  }
  const QString birthdayText =
      THEDEX::ValueOf(message.Client, QStringLiteral("CBirthday")).value_or(QString());
  const THEDEX::Birthday birthday = THEDEX::ParseBirthday(birthdayText);
  if (birthday.kind == THEDEX::Birthday::Kind::Valid) {
    require(birthday.date.isValid());
    require(THEDEX::FormatBirthday(birthday.date) == birthdayText);
  }

  // The overlay keeps one line for a key it sets and none for a key it clears.
  THEDEX::ClientList overlaid = message.Client;
  THEDEX::SetValue(overlaid, QStringLiteral("CLastName"), QStringLiteral("Roe"));
  require(THEDEX::ValueOf(overlaid, QStringLiteral("CLastName")) == QStringLiteral("Roe"));
  THEDEX::SetValue(overlaid, QStringLiteral("CStreet"), QString());
  require(overlaid.size() <= message.Client.size() + 1);
  return 0;
}
