#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "exchange/thedex_exchange_ctrl.h"
#include "support/db_fixture.h"

namespace exchangetest {

// A THEDEX file as THEORG writes it, made here byte by byte (not by the
// system's own writer): sections of raw "key=value" lines in Windows-1252,
// joined by `lineEnd`.
struct RawSection {
  QByteArray header; // the text between the brackets
  std::vector<QByteArray> lines;
};
QByteArray RawFile(const std::vector<RawSection>& sections, const QByteArray& lineEnd = "\r\n");

// A message of THEORG about one client: "Thedex", "Sender", "Message" with
// `messageType`, then the client lines in `clientSection` ("Client" unless said).
QByteArray ClientMessage(const QByteArray& messageType, const std::vector<QByteArray>& clientLines,
                         const QByteArray& clientSection = "Client");

// Records what the import reports.
class RecordingListener : public THEDEX::ImportListener {
public:
  void ImportGroupCreated(const QELDB::GroupInfo& group) override { groups.push_back(group); }
  void ShowClientData(const QStringList& lines) override { shown.push_back(lines); }
  void PersonImported(const THEDEX::ImportedPerson& person) override { persons.push_back(person); }

  std::vector<QELDB::GroupInfo> groups;
  std::vector<QStringList> shown;
  std::vector<THEDEX::ImportedPerson> persons;
};

// A database of the current schema and an exchange folder "exchange" with its
// export folder "THEORG" (the import folder "QEL" is left to the exchange).
class ExchangeFixture : public testsupport::DbFixture {
public:
  void SetUp() override;

  QString exchangeFolder() const;
  QString importFolder() const;
  QString exportFolder() const;

  void putImportFile(const QString& name, const QByteArray& bytes);
  QStringList importFiles() const;
  // Every file in the export folder, hidden ones included.
  QStringList exportFiles() const;
  QByteArray readFile(const QString& path) const;

  int count(const QString& table, const QString& where = QStringLiteral("1 = 1"),
            const QVariantMap& params = {});
  QString storedClientData(int clientNumber);
  QELDB::PersonInfo readPerson(const QString& id);
  QString groupIdNamed(const QString& name);
};

} // namespace exchangetest
