/*
 * Builds the country name table once, on first use, from consecutive string resources and
 * translates between its two parallel lists by position.
 */
#include "core/config/countrynames.h"

#include "core/config/strtable.h"

namespace {

constexpr int kFirstCountryText = 50001;
constexpr int kLastCountryText = 50474;

QString lookUp(const QStringList& from, const QStringList& to, const QString& name) {
  // The first match wins if a name occurs twice.
  const qsizetype index = from.indexOf(name);
  return index < 0 ? QString() : to.at(index);
}

} // namespace

const DBLMapper& DBLMapper::Instance() {
  static const DBLMapper mapper;
  return mapper;
}

DBLMapper::DBLMapper() {
  // Odd ids hold stored names, the following even ids shown ones; the last pair is 50473 and
  // 50474.
  for (int id = kFirstCountryText; id < kLastCountryText; id += 2) {
    storedNames_.append(LoadStr(id));
    shownNames_.append(LoadStr(id + 1));
  }
}

QString DBLMapper::StoredToShown(const QString& stored) const {
  return lookUp(storedNames_, shownNames_, stored);
}

QString DBLMapper::ShownToStored(const QString& shown) const {
  return lookUp(shownNames_, storedNames_, shown);
}
