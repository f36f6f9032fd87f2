// Feeds table files to the Paradox reader: the first four bytes (little endian)
// give how many of the following bytes are the ".DB" file, the rest is its ".MB"
// file. Any input either reads or fails with a TableError; nothing else.
#include "updater/paradoxtable.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4)
    return 0;
  std::size_t dbSize = std::size_t(data[0]) | (std::size_t(data[1]) << 8) | (std::size_t(data[2]) << 16) |
                       (std::size_t(data[3]) << 24);
  data += 4;
  size -= 4;
  if (dbSize > size)
    dbSize = size;
  const QByteArray db(reinterpret_cast<const char*>(data), qsizetype(dbSize));
  const QByteArray mb(reinterpret_cast<const char*>(data + dbSize), qsizetype(size - dbSize));
  try {
    const paradox::Table table = paradox::Table::parse(QStringLiteral("Fuzz.DB"), db, mb);
    const std::vector<QVariantList> records = table.records();
    for (const QVariantList& record : records) {
      if (record.size() != qsizetype(table.fields().size()))
        std::abort();
    }
  } catch (const paradox::TableError& error) {
    if (!error.message().contains(QStringLiteral("Fuzz.DB")))
      std::abort();
  }
  return 0;
}
