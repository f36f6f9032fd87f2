#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/data/qeldb.h"

// The THEORG exchange as the tree and the database browser reach it: one controller per user
// action, made through the factory that the exchange installs. Without an installed exchange
// CreateExchangeController gives nullptr and the callers tell the user so.
class ExchangeController {
public:
  // THEDEX message kinds (also the bits of the automatic export setting).
  enum ExportOption : int { ClientCreate = 1, ClientDelete = 2, ClientChange = 4, ClientInfo = 8 };
  // The last error meaning the exchange folder is not valid.
  static constexpr int InvalidExchangePath = 1;

  virtual ~ExchangeController() = default;
  // Lists the files waiting for import; false when the folders cannot be read.
  virtual bool ScanImportFiles() = 0;
  // The number of files the last scan listed.
  virtual int ImportFileCount() const = 0;
  virtual bool ImportFiles() = 0;
  virtual bool ExportPerson(const QELDB::PersonInfo& person, int option) = 0;
  virtual int LastError() const = 0;
  // What the last failure has to say beyond its code (the file, the value that cannot be written).
  virtual QString LastErrorText() const { return {}; }
};

using ExchangeControllerFactory = std::function<std::unique_ptr<ExchangeController>()>;

// Installs the factory (an empty one removes it).
void SetExchangeControllerFactory(ExchangeControllerFactory factory);
// A new controller, or nullptr when no exchange is installed.
std::unique_ptr<ExchangeController> CreateExchangeController();
// The message shown when the exchange is not installed.
QString ExchangeUnavailableText();
