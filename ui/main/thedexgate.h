#pragma once

#include "exchange/thedex_exchange_ctrl.h"
#include "ui/main/exchangegate.h"

class TBaseDMForm;

// The THEDEX exchange behind the exchange gate of the tree and the database browser: one
// THEDEX_ExchangeCtrl per user action. What an import stores reaches the tree of groups and
// persons file by file, once the file is committed.
class ThedexExchangeGate : public ExchangeController, private THEDEX::ImportListener {
public:
  explicit ThedexExchangeGate(TBaseDMForm& dm);

  bool ScanImportFiles() override { return ctrl_.ScanImportFiles(); }
  int ImportFileCount() const override { return static_cast<int>(ctrl_.ImportFileList().size()); }
  // A failure that has more to say than its code (the file and what is wrong with it) is shown
  // before the caller's own message.
  bool ImportFiles() override;
  bool ExportPerson(const QELDB::PersonInfo& person, int option) override;
  int LastError() const override { return ctrl_.LastError(); }
  QString LastErrorText() const override { return ctrl_.LastErrorText(); }

  const THEDEX_ExchangeCtrl& Controller() const { return ctrl_; }

private:
  void ImportGroupCreated(const QELDB::GroupInfo& group) override;
  void PersonImported(const THEDEX::ImportedPerson& person) override;

  THEDEX_ExchangeCtrl ctrl_;
};

// Makes the gate hand out THEDEX controllers on the program's data module.
void InstallThedexExchange();
