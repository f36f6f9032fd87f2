#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

#include "updater/paradoxtable.h"

// A small writer of Paradox tables for the tests of the reader: it makes the
// ".DB" and ".MB" bytes of a table from fields and rows. Only for tests; the
// system itself never writes such files.
namespace paradoxtest {

struct TableOptions {
  int keyFields = 0;
  int codePage = 1252;
  std::uint8_t version = paradox::kLongTableNameVersion;
  int blockKiB = 2;
  std::uint32_t encryption = 0;
  // Rows written behind the live records of the last block, as a deletion leaves them.
  std::vector<QVariantList> deletedRows;
  // A data block that is not on the chain of blocks, holding these rows.
  std::vector<QVariantList> freedBlockRows;
  // The sort order byte of the language driver (0x29); 76 is that of "'ascii' ANSI",
  // the driver of the Windows versions.
  std::uint8_t sortOrder = 76;
  // The file ends with the last record of the last block, as writers leave it,
  // instead of with the whole block.
  bool endAtLastRecord = false;
};

struct TableFiles {
  QByteArray db;
  QByteArray mb; // empty when the table has no memo or binary field
};

// Values: QString for alpha and memo fields, int, double, bool, QDate, QTime,
// QDateTime, QByteArray for binary fields and formatted memos; an invalid or
// null QVariant is NULL. A QByteArray given for an alpha or memo field is
// written as it is (text of another code page).
TableFiles WriteTable(const QString& tableName, const std::vector<paradox::Field>& fields,
                      const std::vector<QVariantList>& rows, const TableOptions& options = {});

// Saves the files as `folder`/`baseName`.DB and .MB.
void SaveTable(const QString& folder, const QString& baseName, const TableFiles& files);

} // namespace paradoxtest
