/*
 * Writes THEDEX files byte by byte and gives the exchange tests a scratch folder and short queries
 * on the database. SetUp restores the settings and then points the global THEDEX_Path at the
 * scratch folder; the folder getters build their paths from it at each call, so they follow a
 * changed path at once. Results are read back from the folders, or from the database through
 * scalar and dm().
 */
#include "exchange_support.h"

#include <QDir>
#include <QFile>

#include "core/config/settings.h"
#include "support/test_env.h"

namespace exchangetest {

QByteArray RawFile(const std::vector<RawSection>& sections, const QByteArray& lineEnd) {
  // The line end also follows the last line: a section "Client" with "A=1" gives
  // "[Client]\r\nA=1\r\n".
  QByteArray bytes;
  for (const RawSection& section : sections) {
    bytes += "[" + section.header + "]" + lineEnd;
    for (const QByteArray& line : section.lines) {
      bytes += line + lineEnd;
    }
  }
  return bytes;
}

QByteArray ClientMessage(const QByteArray& messageType, const std::vector<QByteArray>& clientLines,
                         const QByteArray& clientSection) {
  return RawFile({
      {"Thedex", {"ThedexVersionNumber=1.6"}},
      {"Sender",
       {"SenderIdentification=THEORG", "SenderVerification=1234", "SenderDescription=THEORG",
        "SenderLanIdentification=THEORG"}},
      {"Message",
       {"MessageType=" + messageType, "MessageCountryInformation=", "MessageCodePageInformation=ANSI",
        "MessageDate=01122026", "MessageTime=10:15"}},
      {clientSection, clientLines},
  });
}

void ExchangeFixture::SetUp() {
  DbFixture::SetUp();
  // A skip inside the base SetUp returns only from that function, so the rest has to be left out
  // here.
  if (IsSkipped()) {
    return;
  }
  Settings::RestoreDefaults();
  THEDEX_Path = QDir(testsupport::folders().scratch).filePath(QStringLiteral("exchange"));
  ASSERT_TRUE(QDir().mkpath(exportFolder()));
}

QString ExchangeFixture::exchangeFolder() const { return THEDEX_Path; }
QString ExchangeFixture::importFolder() const { return QDir(THEDEX_Path).filePath(QStringLiteral("QEL")); }
QString ExchangeFixture::exportFolder() const { return QDir(THEDEX_Path).filePath(QStringLiteral("THEORG")); }

void ExchangeFixture::putImportFile(const QString& name, const QByteArray& bytes) {
  // A failed ASSERT leaves only this function; the calling test runs on with the failure recorded.
  ASSERT_TRUE(QDir().mkpath(importFolder()));
  QFile file(QDir(importFolder()).filePath(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList ExchangeFixture::importFiles() const {
  // Sorted by name, so tests can compare with a fixed list.
  return QDir(importFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList ExchangeFixture::exportFiles() const {
  return QDir(exportFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray ExchangeFixture::readFile(const QString& path) const {
  QFile file(path);
  // ASSERT needs a void function, hence EXPECT.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

int ExchangeFixture::count(const QString& table, const QString& where, const QVariantMap& params) {
  return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), params).toInt();
}

QString ExchangeFixture::storedClientData(int clientNumber) {
  return scalar(QStringLiteral("SELECT LAST_CLIENT_DATA FROM TH_Data WHERE TH_ID = :N"),
                {{"N", clientNumber}})
      .toString();
}

QELDB::PersonInfo ExchangeFixture::readPerson(const QString& id) {
  QELDB::PersonInfo person;
  dm().ReadPersonInfo(id, person);
  return person;
}

QString ExchangeFixture::groupIdNamed(const QString& name) {
  return scalar(QStringLiteral("SELECT ID FROM Groups WHERE Name = :N"), {{"N", name}}).toString();
}

} // namespace exchangetest
