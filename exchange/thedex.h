#pragma once

#include <cstdint>

// The kinds of a THEDEX message and the failure codes of the exchange.
namespace THEDEX {

// The kind of a message; the same bits form the setting AutomaticExportOptions.
enum TH_ExportOption : std::uint8_t {
  ClientCreate = 1, // automatic export after a person was added
  ClientDelete = 2, // requested by nobody: removing a person exports nothing
  ClientChange = 4, // automatic export after a person was edited
  ClientInfo = 8,   // the manual export
};

// The values of THEDEX_ExchangeCtrl::LastError.
enum TH_ErrorCode : int {
  TH_NoError = 0,
  TH_BadExchangePath = 1,   // the exchange folder is missing, or its import folder cannot be made
  TH_NoTableList = 2,       // no open database, or its table list cannot be read
  TH_NoPersonTables = 3,    // the database has no Groups or no Persons
  TH_CreateTableFailed = 4, // TH_Data (with its index) could not be made
  TH_ImportGroupFailed = 5, // the import group could not be found or made
  TH_NoClientNumber = 6,    // an import file without message type or numeric client number
  TH_ExportFileFailed = 7,  // the export file could not be written
  TH_ExportDisabled = 8,    // an automatic export that the settings do not enable (reported as success)
  TH_NoTheorgFolder = 9,    // the export folder is missing
  TH_OpenTableFailed = 10,  // TH_Data exists but cannot be read
  TH_BadClientData = 11,    // an import file whose client data cannot be stored (a birth date that is none,
                            // a value longer than its column, text in another encoding than the file's)
  TH_ImportFileKept = 12,   // an imported file that could not be removed from the import folder
  TH_StoreFailed = 13,      // the database refused to store an import file's client (nothing of it stored)
};

} // namespace THEDEX
