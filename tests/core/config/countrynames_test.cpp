/*
 * Checks the lookup between the stored and the shown country names in DBLMapper. The parameterized
 * cases send one argument through both directions and expect an empty text when it is not an exact
 * entry. The table tests then walk the two name lists, which run in parallel: the entries at one
 * index form a pair.
 */
#include <gtest/gtest.h>

#include "core/config/countrynames.h"

namespace {

// One argument serves both directions, so an entry expects its own name back twice, while a name
// off by case or by a trailing blank expects two empty texts.
struct LookupCase {
  const char* name;
  QString argument;
  QString storedToShown; // expected StoredToShown(argument)
  QString shownToStored; // expected ShownToStored(argument)
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class CountryLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(CountryLookup, MapsExactNamesBothWays) {
  const DBLMapper& mapper = DBLMapper::Instance();
  // QString treats a null and an empty text as equal, so these checks do not tell the two apart.
  EXPECT_EQ(mapper.StoredToShown(GetParam().argument), GetParam().storedToShown);
  EXPECT_EQ(mapper.ShownToStored(GetParam().argument), GetParam().shownToStored);
}

// The case names become part of the test names, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, CountryLookup,
    ::testing::Values(LookupCase{"finland", QStringLiteral("Finland"), QStringLiteral("Finland"),
                                 QStringLiteral("Finland")},
                      LookupCase{"first_entry", QStringLiteral("Afghanistan"), QStringLiteral("Afghanistan"),
                                 QStringLiteral("Afghanistan")},
                      LookupCase{"last_entry", QStringLiteral("Zimbabwe"), QStringLiteral("Zimbabwe"),
                                 QStringLiteral("Zimbabwe")},
                      LookupCase{"name_with_quote", QStringLiteral("Cote D'Ivoire"),
                                 QStringLiteral("Cote D'Ivoire"), QStringLiteral("Cote D'Ivoire")},
                      LookupCase{"name_as_the_table_spells_it",
                                 QStringLiteral("BritishIndian Ocean Territory"),
                                 QStringLiteral("BritishIndian Ocean Territory"),
                                 QStringLiteral("BritishIndian Ocean Territory")},
                      LookupCase{"lower_case", QStringLiteral("finland"), QString(), QString()},
                      LookupCase{"trailing_blank", QStringLiteral("Finland "), QString(), QString()},
                      LookupCase{"unknown_country", QStringLiteral("Atlantis"), QString(), QString()},
                      LookupCase{"empty", QString(), QString(), QString()}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(CountryTable, Holds237PairsFromAfghanistanToZimbabwe) {
  const DBLMapper& mapper = DBLMapper::Instance();
  // Both sizes are asserted first, since the calls to first and last below need a list that is not
  // empty.
  ASSERT_EQ(mapper.ShownNames().size(), 237);
  ASSERT_EQ(mapper.StoredNames().size(), 237);
  EXPECT_EQ(mapper.StoredNames().first(), QStringLiteral("Afghanistan"));
  EXPECT_EQ(mapper.StoredNames().last(), QStringLiteral("Zimbabwe"));
  // No entry is empty, so an empty answer from a lookup can only mean that the name was not found.
  EXPECT_FALSE(mapper.StoredNames().contains(QString()));
}

TEST(CountryTable, EveryStoredNameMapsToItsShownNameAndBack) {
  const DBLMapper& mapper = DBLMapper::Instance();
  // Going both ways also catches ambiguous entries: if one stored name stood beside two different
  // shown names, the lookup could return only one of them and the other index would fail.
  for (qsizetype i = 0; i < mapper.StoredNames().size(); ++i) {
    const QString& stored = mapper.StoredNames().at(i);
    const QString& shown = mapper.ShownNames().at(i);
    EXPECT_EQ(mapper.StoredToShown(stored), shown) << stored.toStdString();
    EXPECT_EQ(mapper.ShownToStored(shown), stored) << shown.toStdString();
  }
}

} // namespace
