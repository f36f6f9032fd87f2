/*
 * Exchanges client data with THEORG through files in two folders and links each client number to a
 * person through the table TH_Data. An import scans the folder first, then takes the files in
 * order: each is checked completely, shown, stored in one transaction and only then deleted. An
 * export merges the person into the record last received, writes it under a temporary name and
 * renames it into place. Most failures leave a code and a text in lastError_ and lastErrorText_.
 * Both directions first make sure that the tables are ready, which is retried until it succeeds
 * once.
 */
#include "exchange/thedex_exchange_ctrl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "core/config/dateformat.h"
#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/data/basedmform.h"
#include "core/data/qeldberror.h"
#include "core/data/schema.h"
#include "platform/datetime.h"
#include "platform/db.h"
#include "platform/inifile.h"
#include "platform/messagebox.h"

using namespace THEDEX;

namespace {

const QString kTable = QStringLiteral("TH_Data");

// How often a free export name is drawn before the export gives up: with 26^4
// names only a folder that THEORG never empties comes near it.
constexpr int kNameAttempts = 1000;

QString Subfolder(const QString& name) {
  // An empty base path must stay empty: joined with a name it would become a relative path and
  // point into the working directory.
  return THEDEX_Path.isEmpty() ? QString() : QDir(THEDEX_Path).filePath(name);
}

// Moves `from` to `to` unless `to` exists, in one step: a reader of the folder
// sees either no file or the whole one. False with errno EEXIST when `to` is taken.
bool RenameNoReplace(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // These two codes mean that the kernel or the file system lacks the exclusive rename. Any other
  // error, EEXIST included, is final, and errno is left as it is for the caller's retry loop.
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  // A file system without that rename: a hard link is just as exclusive.
  if (::link(source.constData(), target.constData()) != 0) {
    return false;
  }
  ::unlink(source.constData());
  return true;
}

// Makes what was written to `path` (a file, or a folder's renames) last across a power failure.
bool SyncToDisk(const QString& path, int flags) {
  // The caller passes O_DIRECTORY for a folder and 0 for a file. Read access is enough here, as
  // fsync works on the file and not on what this descriptor wrote.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | flags);
  if (fd < 0) {
    return false;
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

} // namespace

void THEDEX::ShowClientDataBox(const QStringList& lines) {
  platform::ShowMessage(lines.join(u'\n'), platform::MsgIcon::None, platform::MbOk, platform::MbOk);
}

void ImportListener::ShowClientData(const QStringList& lines) { ShowClientDataBox(lines); }

THEDEX_ExchangeCtrl::THEDEX_ExchangeCtrl(TBaseDMForm& dm, ImportListener* listener)
    : dm_(dm), listener_(listener), messageTypes_{{ClientCreate, QStringLiteral("ClientCreate")},
                                                  {ClientDelete, QStringLiteral("ClientDelete")},
                                                  {ClientChange, QStringLiteral("ClientChange")},
                                                  {ClientInfo, QStringLiteral("ClientInfo")}} {
  // A failure here does not stop the construction. It is kept as the last error, and Ready tries
  // again before an import or export.
  InitTables();
}

THEDEX_ExchangeCtrl::~THEDEX_ExchangeCtrl() = default;

QString THEDEX_ExchangeCtrl::ImportFolder() { return Subfolder(QStringLiteral("QEL")); }

QString THEDEX_ExchangeCtrl::ExportFolder() { return Subfolder(QStringLiteral("THEORG")); }

void THEDEX_ExchangeCtrl::Fail(int code, const QString& text) {
  lastError_ = code;
  lastErrorText_ = text;
}

// --- Set-up -----------------------------------------------------------------

int THEDEX_ExchangeCtrl::InitTables() {
  // Cleared first, so every early return leaves the object not ready.
  tablesReady_ = false;
  const QSqlDatabase db = dm_.QELDatabase();
  if (!db.isValid() || !db.isOpen()) {
    Fail(TH_NoTableList, QStringLiteral("No database is connected."));
    return 0;
  }
  try {
    platform::ensureConnected(db);
    if (!platform::findTable(db, QStringLiteral("Groups")) ||
        !platform::findTable(db, QStringLiteral("Persons"))) {
      Fail(TH_NoPersonTables);
      return 0;
    }
    // The table is made only in a database that already has Groups and Persons, so a foreign or
    // empty database gets no TH_Data.
    if (!platform::findTable(db, kTable) && !CreateTHDataTable()) {
      Fail(TH_CreateTableFailed, lastErrorText_);
      return 0;
    }
  } catch (const platform::DbError& error) {
    Fail(TH_NoTableList, error.message());
    return 0;
  }
  try {
    // The condition is never true, so no row is read, but the statement fails if the table or one
    // of its three columns is missing. It has its own try block to report an unreadable table
    // apart from an unreadable table list.
    platform::DbQuery(db).run(
        QStringLiteral("SELECT QEL_ID, TH_ID, LAST_CLIENT_DATA FROM TH_Data WHERE 1 = 0"));
  } catch (const platform::DbError& error) {
    Fail(TH_OpenTableFailed, error.message());
    return 0;
  }
  tablesReady_ = true;
  return 1;
}

bool THEDEX_ExchangeCtrl::CreateTHDataTable() {
  // Table and index in one transaction: either both exist afterwards or neither.
  try {
    const QSqlDatabase db = dm_.QELDatabase();
    platform::Transaction transaction(db);
    platform::DbQuery query(db);
    // Only QEL_ID is unique. TH_ID merely has an index, so several persons may carry one client
    // number, and the import has to choose among them.
    query.run(QStringLiteral("CREATE TABLE IF NOT EXISTS TH_Data (QEL_ID VARCHAR(8) NOT NULL, TH_ID INTEGER, "
                             "LAST_CLIENT_DATA TEXT, PRIMARY KEY (QEL_ID))"));
    query.run(QStringLiteral("CREATE INDEX IF NOT EXISTS TH_ID_INDEX ON TH_Data (TH_ID)"));
    transaction.commit();
    return true;
  } catch (const platform::DbError& error) {
    lastErrorText_ = error.message();
    return false;
  }
}

// Once the tables were found ready they are not tested again; until then each call repeats the
// whole set-up.
bool THEDEX_ExchangeCtrl::Ready() { return tablesReady_ || InitTables() == 1; }

bool THEDEX_ExchangeCtrl::CheckExchangeFolders() {
  const QFileInfo base(THEDEX_Path);
  if (THEDEX_Path.isEmpty() || !base.isDir()) {
    Fail(TH_BadExchangePath);
    return false;
  }
  if (!QFileInfo(ExportFolder()).isDir()) {
    Fail(TH_NoTheorgFolder);
    return false;
  }
  // The import folder is created when it is missing, and mkpath also succeeds when it is there.
  // The export folder is never created: its absence was reported above.
  if (!QDir().mkpath(ImportFolder())) {
    Fail(TH_BadExchangePath);
    return false;
  }
  return true;
}

// --- Import -----------------------------------------------------------------

bool THEDEX_ExchangeCtrl::ScanImportFiles() {
  if (!CheckExchangeFolders()) {
    return false;
  }
  importFileList_.clear();
  // By name, so that two messages about one client are taken in the order THEORG numbered them.
  const QDir folder(ImportFolder());
  // The list holds bare names, and ImportFiles joins them to the folder again. It is a snapshot: a
  // file that arrives later waits for the next scan.
  importFileList_ =
      folder.entryList({QStringLiteral("*.tdx")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
  return true;
}

bool THEDEX_ExchangeCtrl::ImportFiles() {
  if (!Ready()) {
    return false;
  }
  const std::optional<QString> group = FindOrCreateImportGroup(THEDEX_ImportNewPersonGroup);
  if (!group) {
    Fail(TH_ImportGroupFailed);
    return false;
  }
  importGroupID_ = *group;
  // The first file that fails ends the run, so no later message about the same client overtakes
  // it. Files already imported are gone from the folder, and a repeated run over the same list
  // passes over them.
  for (const QString& name : importFileList_) {
    if (!ImportFile(QDir(ImportFolder()).filePath(name))) {
      return false;
    }
  }
  return true;
}

std::optional<QString> THEDEX_ExchangeCtrl::FindOrCreateImportGroup(const QString& name) {
  try {
    std::optional<QString> found = AsQELDBError([&]() -> std::optional<QString> {
      platform::DbQuery query(dm_.QELDatabase());
      query.prepare(QStringLiteral("SELECT ID, Name FROM Groups WHERE Name = :Name ORDER BY Created, ID"))
          .bind(QStringLiteral("Name"), name)
          .exec();
      // With a collation that ignores case, "Import" also finds "IMPORT", so the rows are compared
      // again here. Among exact matches the oldest group wins, as the query sorts by creation.
      while (query.next()) {
        // The engines' collations differ; the name must match letter for letter.
        if (query.text(QStringLiteral("Name")) == name) {
          return query.text(QStringLiteral("ID"));
        }
      }
      return std::nullopt;
    });
    if (found) {
      return found;
    }
    QELDB::GroupInfo group;
    group.ID = dm_.NewID(0);
    group.Name = name;
    group.AdditionalInfo = LoadStr(10215);
    dm_.InsertGroup(group);
    // The listener hears of the group only after the insert succeeded, and not at all when an
    // existing group was found.
    if (listener_) {
      listener_->ImportGroupCreated(group);
    }
    return group.ID;
  } catch (const QELDBError& error) {
    // The database's own message is shown at once, because the caller records only the code
    // TH_ImportGroupFailed.
    platform::ShowMessage(error.Message, platform::MsgIcon::None, platform::MbOk, platform::MbOk);
    return std::nullopt;
  }
}

bool THEDEX_ExchangeCtrl::ImportFile(const QString& fileName) {
  const QString shownName = QFileInfo(fileName).fileName();
  if (!QFileInfo::exists(fileName)) {
    return true; // taken away since the scan: nothing left to import
  }
  if (!QFileInfo(fileName).isReadable()) {
    Fail(TH_NoClientNumber, QStringLiteral("%1 cannot be read.").arg(shownName));
    return false;
  }
  QFile raw(fileName);
  if (!raw.open(QIODevice::ReadOnly)) {
    Fail(TH_NoClientNumber, QStringLiteral("%1 cannot be read.").arg(shownName));
    return false;
  }
  // The encoding is judged from the raw bytes before the file is parsed, since IniFile has to be
  // told which one to use.
  const ImportEncoding encoding = ImportEncodingOf(raw.readAll());
  raw.close();
  if (!encoding.problem.isEmpty()) {
    // Read in the code page, such a file would be stored garbled or refused for a missing header.
    Fail(TH_BadClientData, QStringLiteral("%1 %2; it is not imported and stays in the import folder.")
                               .arg(shownName, encoding.problem));
    return false;
  }
  const platform::IniFile file(
      fileName, encoding.utf8 ? platform::IniEncoding::Utf8 : platform::IniEncoding::Windows1252,
      platform::IniFile::SaveMode::OnUpdate);
  const ImportMessage message = ReadImportMessage(file);
  if (message.MessageType.isEmpty()) {
    Fail(TH_NoClientNumber, QStringLiteral("%1 has no message type.").arg(shownName));
    return false;
  }
  // The client number is the key to TH_Data. Without it the import could not tell a known client
  // from a new one.
  const std::optional<int> clientNumber = ClientNumber(message.Client);
  if (!clientNumber) {
    Fail(TH_NoClientNumber,
         QStringLiteral("%1 has no numeric client number (CSenderInternalIdentification).").arg(shownName));
    return false;
  }
  // A lone CR inside a value would split the stored record into other lines than THEORG sent.
  for (const QString& line : message.Client) {
    if (line.contains(u'\r')) {
      Fail(TH_BadClientData, QStringLiteral("%1: the client line \"%2\" holds a line break.")
                                 .arg(shownName, KeyOf(line).simplified()));
      return false;
    }
  }
  const QString birthday = ValueOf(message.Client, QStringLiteral("CBirthday")).value_or(QString());
  // Only an invalid date refuses the file. A missing one is read as an empty text, and any date
  // that is not valid is later stored as 0.
  if (ParseBirthday(birthday).kind == Birthday::Kind::Invalid) {
    Fail(TH_BadClientData, QStringLiteral("%1: the birth date \"%2\" is no date of the form ddmmyyyy.")
                               .arg(shownName, birthday));
    return false;
  }

  // A value longer than its column would be cut by one engine and refused by the other: the file
  // stays as it is, and the message names it and the key, as for a bad birth date.
  for (const PersonTextField& field : PersonTextFields()) {
    const QString value = ValueOf(message.Client, QLatin1String(field.key)).value_or(QString());
    const int width = Schema::TextColumnWidth(QStringLiteral("Persons"), QLatin1String(field.column));
    // A width of 0 or less switches the check off for that column. With a width of 40, a value of
    // 40 characters passes and one of 41 is refused.
    if (width > 0 && value.size() > width) {
      Fail(TH_BadClientData,
           QStringLiteral("%1: the value of %2 has %3 characters; the person's %4 holds at most %5.")
               .arg(shownName, QLatin1String(field.key))
               .arg(value.size())
               .arg(QLatin1String(field.shownName))
               .arg(width));
      return false;
    }
  }

  // The data is shown after all checks but before anything is stored, so it appears even when the
  // database then refuses it.
  if (listener_) {
    listener_->ShowClientData(message.Client);
  } else {
    ShowClientDataBox(message.Client);
  }

  // Filled inside the transaction but used only after the commit. It stays empty when no person
  // was stored, and the listener is then not called.
  std::optional<ImportedPerson> imported;
  const QSqlDatabase db = dm_.QELDatabase();
  const auto store = [&] {
    // The row of TH_Data and the person are stored together or not at all.
    platform::Transaction transaction(db);
    platform::DbQuery query(db);
    query.prepare(QStringLiteral("SELECT QEL_ID FROM TH_Data WHERE TH_ID = :TH_ID ORDER BY QEL_ID"))
        .bind(QStringLiteral("TH_ID"), *clientNumber)
        .exec();
    // If several rows carry the number, the one with the lowest QEL_ID is taken, so repeated
    // messages reach the same person.
    const std::optional<QString> knownID =
        query.next() ? std::optional<QString>(query.text(QStringLiteral("QEL_ID"))) : std::nullopt;
    // The same query object runs further statements below, so its open result is released first.
    query.finish();
    const QString clientText = ClientListToText(message.Client);

    if (knownID) {
      // The received record is kept for every kind of message, as a later export builds on it.
      query.prepare(QStringLiteral("UPDATE TH_Data SET LAST_CLIENT_DATA = :Data WHERE QEL_ID = :QEL_ID"))
          .bind(QStringLiteral("Data"), clientText)
          .bind(QStringLiteral("QEL_ID"), *knownID)
          .exec();
      query.prepare(QStringLiteral("SELECT ID FROM Persons WHERE ID = :ID"))
          .bind(QStringLiteral("ID"), *knownID)
          .exec();
      const bool personExists = query.next();
      query.finish();
      QELDB::PersonInfo person;
      if (personExists) {
        // The person is read in full first, so fields that the message does not carry, such as the
        // group, weight and height, survive the update. A ClientDelete message for an existing
        // person takes this path too: the person is updated, not removed.
        dm_.ReadPersonInfo(*knownID, person);
        ClientDataToPerson(message.Client, person);
        dm_.UpdatePerson(person);
        imported = ImportedPerson{person.ID, person.GroupID, person.FirstName, person.LastName, false};
      } else if (message.MessageType != QLatin1String("ClientDelete")) {
        // The person was removed since the client last came: the client comes back as a new
        // person under the ID its row keeps, so one stale row never blocks the files behind it.
        person.ID = *knownID;
        person.GroupID = importGroupID_;
        person.Weight = 70000;
        person.Height = 170;
        ClientDataToPerson(message.Client, person);
        dm_.InsertPerson(person);
        imported = ImportedPerson{person.ID, person.GroupID, person.FirstName, person.LastName, true};
      }
    } else if (message.MessageType != QLatin1String("ClientDelete")) {
      QELDB::PersonInfo person;
      person.ID = dm_.NewID(1);
      person.GroupID = importGroupID_;
      // Starting values for a new person. ClientDataToPerson does not touch weight and height, so
      // they stay until someone edits them.
      person.Weight = 70000;
      person.Height = 170;
      // Row and person get the same new ID, which is the only link between them.
      query
          .prepare(QStringLiteral("INSERT INTO TH_Data (QEL_ID, TH_ID, LAST_CLIENT_DATA) VALUES (:QEL_ID, "
                                  ":TH_ID, :Data)"))
          .bind(QStringLiteral("QEL_ID"), person.ID)
          .bind(QStringLiteral("TH_ID"), *clientNumber)
          .bind(QStringLiteral("Data"), clientText)
          .exec();
      ClientDataToPerson(message.Client, person);
      dm_.InsertPerson(person);
      imported = ImportedPerson{person.ID, person.GroupID, person.FirstName, person.LastName, true};
    }
    // An exception before this point leaves the lambda without a commit, and the file stays in the
    // folder.
    transaction.commit();
  };
  try {
    AsQELDBError(store);
  } catch (const QELDBError& error) {
    // Nothing of the file was stored; it stays in the folder, and the message says which it is.
    Fail(TH_StoreFailed, QStringLiteral("%1: %2").arg(shownName, error.Message));
    return false;
  }

  // Only what is committed leaves the import folder.
  const bool removed = QFile::remove(fileName);
  // Told even when the file could not be removed, because the person is in the database by now. If
  // that file is read again, its client number is known and the person is updated, not added
  // twice.
  if (imported && listener_) {
    listener_->PersonImported(*imported);
  }
  if (!removed) {
    Fail(TH_ImportFileKept,
         QStringLiteral("%1 was imported but cannot be removed from the import folder.").arg(shownName));
    return false;
  }
  return true;
}

const std::vector<THEDEX_ExchangeCtrl::PersonTextField>& THEDEX_ExchangeCtrl::PersonTextFields() {
  // Each entry gives the key in the file, the column whose width is checked and the name used in
  // messages. ClientDataToPerson fills the same six texts by hand, so a text field added there
  // needs an entry here to be checked for length.
  static const std::vector<PersonTextField> fields = {
      {"CFirstName", "FirstName", "first name"},
      {"CLastName", "LastName", "last name"},
      {"CStreet", "StreetAddress", "street address"},
      {"CZip", "PostCode", "post code"},
      {"CTown", "Town", "town"},
      {"CTelephone", "Phone", "phone"},
  };
  return fields;
}

void THEDEX_ExchangeCtrl::ClientDataToPerson(const ClientList& client, QELDB::PersonInfo& person) {
  // A missing key gives an empty text, so a message that leaves out a field clears it in the
  // person.
  const auto text = [&](const char* key) { return ValueOf(client, QLatin1String(key)).value_or(QString()); };
  person.FirstName = text("CFirstName");
  person.LastName = text("CLastName");
  person.StreetAddress = text("CStreet");
  person.PostCode = text("CZip");
  person.Town = text("CTown");
  person.Phone = text("CTelephone");
  // Only "W" gives "F"; any other or missing value gives "M". PersonToClientData maps "F" back to
  // "W".
  person.Sex = text("CSex") == QLatin1String("W") ? QStringLiteral("F") : QStringLiteral("M");
  // The import checked the date before it stored anything: here it is valid or unknown.
  const Birthday birthday = ParseBirthday(text("CBirthday"));
  person.DateOfBirth = birthday.kind == Birthday::Kind::Valid ? platform::toTDateTime(birthday.date) : 0;
}

// --- Export -----------------------------------------------------------------

bool THEDEX_ExchangeCtrl::ExportPerson(const QELDB::PersonInfo* person, TH_ExportOption kind) {
  if (person == nullptr) {
    return false;
  }
  // WriteMessageFile looks the name up with at(), which throws for a kind that is not in the map,
  // so such a kind is turned away here.
  if (messageTypes_.count(kind) == 0) {
    Fail(TH_ExportFileFailed, QStringLiteral("No message kind %1.").arg(int(kind)));
    return false;
  }
  // The setting is a bit mask: 5 enables ClientCreate (1) and ClientChange (4). The manual export,
  // ClientInfo, ignores it.
  if (kind != ClientInfo && (THEDEX_AutomaticExportOptions & kind) == 0) {
    // The code is set although the call succeeds, so a caller can tell a skipped export from a
    // written one.
    Fail(TH_ExportDisabled);
    return true;
  }
  if (!Ready() || !CheckExchangeFolders()) {
    return false;
  }
  // Export only reads this record and does not write the new one back. An exception from the query
  // is not caught here and reaches the caller.
  std::optional<QString> stored = AsQELDBError([&]() -> std::optional<QString> {
    platform::DbQuery query(dm_.QELDatabase());
    query.prepare(QStringLiteral("SELECT LAST_CLIENT_DATA FROM TH_Data WHERE QEL_ID = :QEL_ID"))
        .bind(QStringLiteral("QEL_ID"), person->ID)
        .exec();
    if (!query.next()) {
      return std::nullopt;
    }
    return query.text(QStringLiteral("LAST_CLIENT_DATA"));
  });
  ClientList oldRecord;
  ClientList newRecord;
  if (stored) {
    oldRecord = ClientListFromText(*stored);
    // The new record starts as a copy of the old one, so values that THEORG sent and a person has
    // no field for go back to it unchanged.
    newRecord = oldRecord;
  } else {
    FillEmptyClientData(newRecord);
  }
  PersonToClientData(*person, newRecord);
  if (!WriteMessageFile(oldRecord, newRecord, kind)) {
    // Only the code is set: WriteMessageFile has already stored the text, which a call of Fail
    // without a text would not keep.
    lastError_ = TH_ExportFileFailed;
    return false;
  }
  return true;
}

void THEDEX_ExchangeCtrl::FillEmptyClientData(ClientList& client) {
  for (const QString& key : EmptyClientKeys()) {
    // Each key gets a line without a value, such as "CZip=", so a first export carries the full
    // set of keys.
    client.append(key + u'=');
  }
}

void THEDEX_ExchangeCtrl::PersonToClientData(const QELDB::PersonInfo& person, ClientList& client) {
  // The person's own ID travels as the external identification; the client number that THEORG
  // assigned is left as the record has it.
  SetValue(client, QStringLiteral("CExternalIdentification"), person.ID);
  SetValue(client, QStringLiteral("CFirstName"), person.FirstName);
  SetValue(client, QStringLiteral("CLastName"), person.LastName);
  SetValue(client, QStringLiteral("CStreet"), person.StreetAddress);
  SetValue(client, QStringLiteral("CZip"), person.PostCode);
  SetValue(client, QStringLiteral("CTown"), person.Town);
  SetValue(client, QStringLiteral("CTelephone"), person.Phone);
  SetValue(client, QStringLiteral("CSex"),
           person.Sex == QLatin1String("F") ? QStringLiteral("W") : QStringLiteral("M"));
  // An unknown birth date is left out: a date of 1899 would reach THEORG as the client's.
  const QDate birthday = person.DateOfBirth == 0 ? QDate() : platform::toQDate(person.DateOfBirth);
  SetValue(client, QStringLiteral("CBirthday"), birthday.isValid() ? FormatBirthday(birthday) : QString());
}

bool THEDEX_ExchangeCtrl::WriteMessageFile(const ClientList& oldRecord, const ClientList& newRecord,
                                           TH_ExportOption kind) {
  // A change message needs the data from before the change. Without a stored record the client is
  // announced as new, under that message name and with a single section.
  if (kind == ClientChange && oldRecord.isEmpty()) {
    kind = ClientCreate;
  }
  std::vector<Section> sections = MessageHeader(messageTypes_.at(kind), THEDEX_SenderVerification,
                                                platform::Clock::now(), TimeSeparator());
  if (kind == ClientChange) {
    // For a change the old data goes under "Client" and the edited data under "ClientNewData"; the
    // other kinds put the current data under "Client".
    sections.push_back({QStringLiteral("Client"), oldRecord});
    sections.push_back({QStringLiteral("ClientNewData"), newRecord});
  } else {
    sections.push_back({QStringLiteral("Client"), newRecord});
  }

  // The whole file is written and synced under a name THEORG does not collect,
  // then renamed to its final name without replacing a file that is there.
  const QString folder = ExportFolder();
  QString name = MakeExportFileName(folder);
  // QEL_ABCD.tdx is first written as .QEL_ABCD.tdx.part in the same folder, which keeps the later
  // rename within one file system. This name stays the same even if the final name is drawn again.
  const QString partial = QDir(folder).filePath(u'.' + name + QStringLiteral(".part"));
  QString problem = WriteMessage(partial, sections);
  // The contents must be on disk before the rename, or a power failure could leave the final name
  // on an incomplete file.
  if (problem.isEmpty() && !SyncToDisk(partial, 0)) {
    problem = QStringLiteral("%1 cannot be synced to disk.").arg(partial);
  }
  if (!problem.isEmpty()) {
    QFile::remove(partial);
    lastErrorText_ = problem;
    return false;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (RenameNoReplace(partial, QDir(folder).filePath(name))) {
      // Syncing the file did not cover its directory entry, so the folder is synced as well to
      // make the new name last.
      SyncToDisk(folder, O_DIRECTORY);
      return true;
    }
    // Only a taken name is worth another draw. Any other error would meet the next name as well,
    // so the loop ends.
    if (errno != EEXIST) {
      break;
    }
    name = MakeExportFileName(folder);
  }
  lastErrorText_ = QStringLiteral("The export file cannot be placed in %1.").arg(folder);
  QFile::remove(partial);
  return false;
}

QString THEDEX_ExchangeCtrl::MakeExportFileName(const QString& folder) {
  const QDir dir(folder);
  for (;;) {
    QString name = QStringLiteral("QEL_");
    for (int i = 0; i < 4; ++i) {
      // A draw from 0 to 25 is added to 'A', which gives names such as QEL_KXQA.tdx.
      name += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    }
    name += QStringLiteral(".tdx");
    // This test only avoids names that are visibly taken. Another process can still create the
    // file before the rename, which is why RenameNoReplace has the last word.
    if (!dir.exists(name)) {
      return name;
    }
  }
}
