#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

#include "core/data/qeldb.h"
#include "exchange/thedex.h"
#include "exchange/thedexfile.h"

class TBaseDMForm;

namespace THEDEX {

// A person that an import stored, for whoever shows the groups and persons.
struct ImportedPerson {
  QString PersonID;
  QString GroupID;
  QString FirstName;
  QString LastName;
  bool IsNew = false; // created by this import (else an existing person was updated)
};

// Shows a client record as plain text, one line each, in a message box with
// one OK button; returns when it is closed.
void ShowClientDataBox(const QStringList& lines);

// What the import tells its caller. Every call comes on the GUI thread, inside
// ImportFiles.
class ImportListener {
public:
  virtual ~ImportListener() = default;
  // The import group did not exist and has been made (with `group`'s data).
  virtual void ImportGroupCreated(const QELDB::GroupInfo& group) = 0;
  // A client record about to be stored, one "key=value" line each; returns
  // once the user has seen it. The default shows the lines as plain text in a
  // message box with one OK button.
  virtual void ShowClientData(const QStringList& lines);
  // A file's person, after its data are committed and the file is removed.
  virtual void PersonImported(const ImportedPerson& person) = 0;
};

} // namespace THEDEX

// The exchange of person records with THEORG through THEDEX files. One
// controller per user action: made, used for one or two operations, deleted.
// Failures are a code in LastError() and a false result; a database failure
// while storing an imported file comes as QELDBError (the file's work is then
// rolled back and the file stays).
class THEDEX_ExchangeCtrl {
public:
  // Runs the set-up once (it may create TH_Data); a failed set-up is retried
  // by each operation. `listener` (not owned) hears about the import's work.
  explicit THEDEX_ExchangeCtrl(TBaseDMForm& dm, THEDEX::ImportListener* listener = nullptr);
  ~THEDEX_ExchangeCtrl();
  THEDEX_ExchangeCtrl(const THEDEX_ExchangeCtrl&) = delete;
  THEDEX_ExchangeCtrl& operator=(const THEDEX_ExchangeCtrl&) = delete;

  // Checks the folders and lists the import folder's "*.tdx" files (by name).
  bool ScanImportFiles();
  // Imports the listed files in list order, each in one transaction, and
  // removes each once it is stored; stops at the first that fails.
  bool ImportFiles();
  // Writes one message about the person into the export folder. True when
  // written, or when `kind` is an automatic export the settings do not enable.
  bool ExportPerson(const QELDB::PersonInfo* person, THEDEX::TH_ExportOption kind);

  int LastError() const { return lastError_; }
  // What went wrong, in words, for the failures that have more to say than
  // their code (a file's bad data, a file that could not be written).
  const QString& LastErrorText() const { return lastErrorText_; }
  const QStringList& ImportFileList() const { return importFileList_; }
  bool TablesReady() const { return tablesReady_; }

  // The folders below the exchange folder (setting THEDEX Path).
  static QString ImportFolder();
  static QString ExportFolder();

private:
  int InitTables();
  bool CreateTHDataTable();
  bool CheckExchangeFolders();
  bool Ready();
  void Fail(int code, const QString& text = {});

  std::optional<QString> FindOrCreateImportGroup(const QString& name);
  bool ImportFile(const QString& fileName);
  static void ClientDataToPerson(const THEDEX::ClientList& client, QELDB::PersonInfo& person);
  // The client keys that ClientDataToPerson puts into text columns of Persons.
  struct PersonTextField {
    const char* key;
    const char* column;
    const char* shownName;
  };
  static const std::vector<PersonTextField>& PersonTextFields();

  static void FillEmptyClientData(THEDEX::ClientList& client);
  static void PersonToClientData(const QELDB::PersonInfo& person, THEDEX::ClientList& client);
  bool WriteMessageFile(const THEDEX::ClientList& oldRecord, const THEDEX::ClientList& newRecord,
                        THEDEX::TH_ExportOption kind);
  static QString MakeExportFileName(const QString& folder);

  TBaseDMForm& dm_;
  THEDEX::ImportListener* listener_;
  int lastError_ = THEDEX::TH_NoError;
  QString lastErrorText_;
  QStringList importFileList_;
  const std::map<THEDEX::TH_ExportOption, QString> messageTypes_;
  QString importGroupID_;
  bool tablesReady_ = false;
};
