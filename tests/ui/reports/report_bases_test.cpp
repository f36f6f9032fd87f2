// The two report bases: their header, person block and footer, on the page model.
#include <gtest/gtest.h>

#include <functional>

#include "core/card/cardimage.h"
#include "core/config/dateformat.h"
#include "core/config/settings.h"
#include "platform/datetime.h"
#include "report_fixtures.h"

namespace {

using namespace reporttests;

// Checks the texts that the two report bases put in their header, person block and footer, using
// the laid-out page model instead of a printed file. Tests set the global settings first, build a
// fixture report, lay it out and look texts up by element name. Two parameterized suites carry the
// variations: one alters sample data and reads a single label, the other builds reports of known
// length and checks the footers. The last test pins the row arithmetic that the page-count cases
// rest on.
struct PersonBlockCase {
  const char* name;
  // Receives fresh samples by reference in each test, so a case states only what differs from them
  // and cannot affect another case.
  std::function<void(MemberCard&, QELDB::PersonInfo&, QELDB::GroupInfo&)> change;
  const char* element;
  QString expected;
};

// GoogleTest finds this overload by the argument's type and shows the case name in its messages
// instead of dumping the struct's raw bytes.
void PrintTo(const PersonBlockCase& c, std::ostream* os) { *os << c.name; }

class PersonBlock : public ::testing::TestWithParam<PersonBlockCase> {};

TEST_P(PersonBlock, PrintsTheValue) {
  UseTestSettings();
  MemberCard card = SampleCard();
  QELDB::PersonInfo person = SamplePerson();
  QELDB::GroupInfo group = SampleGroup();
  // The change has to come before the report is built, because the constructor is what receives
  // the card, person and group.
  GetParam().change(card, person, group);
  // Zero rows are enough: the person block is on the first page even when there is no detail data.
  SetsQuickReport report(card, person, group, 0);
  report.CountPages();
  const platform::PageModel model = report.layout();
  // Stops here when nothing was laid out, since the next line indexes the first page.
  ASSERT_FALSE(model.pages.empty());
  EXPECT_EQ(model.pages[0].textOf(GetParam().element), GetParam().expected);
}

const auto noChange = [](MemberCard&, QELDB::PersonInfo&, QELDB::GroupInfo&) {};

// Cases with noChange rest on the values in the Sample functions, so editing a sample can break
// them. For instance, CardType 1 prints "public" and 0 "private", a CardExpiries of 0 prints
// "NONE", and weights of 75500 and 75999 both print "75" because the fraction of a kilogram is
// dropped. Sex "M" prints "male", while "F" and an empty string both print "female". The case
// names become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, PersonBlock,
    ::testing::Values(
        PersonBlockCase{"name_last_then_first", noChange, "NameQRLabel", "Virtanen Matti"},
        PersonBlockCase{"public_card", noChange, "CardTypeQRLabel", "public"},
        PersonBlockCase{"no_expiry_prints_none", noChange, "ExpiriesQRLabel", "NONE"},
        PersonBlockCase{"private_card", [](MemberCard& c, auto&, auto&) { c.CardType = 0; },
                        "CardTypeQRLabel", "private"},
        PersonBlockCase{
            "expiry_date",
            [](MemberCard& c, auto&, auto&) { c.CardExpiries = platform::EncodeDate(2027, 3, 1); },
            "ExpiriesQRLabel", DateToStr(platform::EncodeDate(2027, 3, 1))},
        PersonBlockCase{"weight_75500_g_is_75_kg", noChange, "WeightQRLabel", "75"},
        PersonBlockCase{"weight_rounds_down", [](auto&, QELDB::PersonInfo& p, auto&) { p.Weight = 75999; },
                        "WeightQRLabel", "75"},
        PersonBlockCase{"height", noChange, "HeightQRLabel", "181"},
        PersonBlockCase{"sex_m_is_male", noChange, "SexQRLabel", "male"},
        PersonBlockCase{"sex_f_is_female", [](auto&, QELDB::PersonInfo& p, auto&) { p.Sex = "F"; },
                        "SexQRLabel", "female"},
        PersonBlockCase{"other_sex_is_female", [](auto&, QELDB::PersonInfo& p, auto&) { p.Sex = ""; },
                        "SexQRLabel", "female"},
        PersonBlockCase{"valid_hours_two_digits_with_division_sign", noChange, "ValidHoursQRLabel",
                        QStringLiteral("08\u00F720")},
        PersonBlockCase{"card_id_ten_digits", noChange, "CardIDQRLabel", FormatCardID(4711)},
        PersonBlockCase{"no_supervisor", noChange, "SupervisorQRLabel", "Not Selected"},
        PersonBlockCase{"supervisor_login_name",
                        [](MemberCard& c, auto&, auto&) {
                          // ID and user name differ on purpose, so the expected "coach" shows that
                          // the label prints the user name.
                          c.Supervisor.ID = "SUPERVIS";
                          c.Supervisor.UserName = "coach";
                        },
                        "SupervisorQRLabel", "coach"},
        PersonBlockCase{"contact_person_last_then_first", noChange, "ContactPersonQRLabel", "Aho Anna"},
        PersonBlockCase{"current_program", noChange, "CurrTrProgramNameQRLabel", "Spring program"},
        PersonBlockCase{"card_notes_memo", noChange, "CardCommentsQRMemo",
                        "Knee operated in 2025; no deep squats."}),
    [](const ::testing::TestParamInfo<PersonBlockCase>& info) { return std::string(info.param.name); });

// Looks at the label both in the band and on the page, then goes through all texts of the first
// page, so a bare "Phone:" caption under another element name is caught too.
TEST(BaseQuickReportHeader, NoCompanyPhoneLeavesThePhoneLabelEmpty) {
  UseTestSettings(QString());
  RowsQuickReport report(1);
  EXPECT_TRUE(report.pageHeaderBand().element("CompanyPhoneQRLabel").text.isEmpty());
  const platform::PageModel model = report.layout();
  EXPECT_TRUE(model.pages[0].textOf("CompanyPhoneQRLabel").isEmpty());
  for (const platform::PageText& text : model.pages[0].texts()) {
    EXPECT_FALSE(text.text.startsWith("Phone:")) << text.text.toStdString();
  }
}

TEST(BaseQuickReportHeader, CompanyPhoneIsNamed) {
  UseTestSettings("09 555 0100");
  RowsQuickReport report(1);
  EXPECT_EQ(report.layout().pages[0].textOf("CompanyPhoneQRLabel"), "Phone: 09 555 0100");
}

// The blank after the colon stays when there is no user name to follow it, so the comparison
// includes it.
TEST(BaseQuickReportHeader, NobodyLoggedInPrintsTheCaptionAndABlank) {
  UseTestSettings();
  RowsQuickReport report(1);
  EXPECT_EQ(report.layout().pages[0].textOf("PrintedByQRLabel"), "Printed by: ");
}

TEST(BaseQuickReportHeader, PrintsCompanyTitlesDateAndVersionAfterTheApplicationName) {
  UseTestSettings();
  RowsQuickReport report(1);
  // Copied by value because layout() returns a temporary model; a reference into its pages would
  // dangle after this statement.
  const platform::Page page = report.layout().pages.at(0);
  EXPECT_EQ(page.textOf("ApplicationNameQRLabel"), "QEL Trevola");
  EXPECT_EQ(page.textOf("CompanyNameQRLabel"), "Kuntokeskus Hiki Oy");
  EXPECT_EQ(page.textOf("CompanyAddressQRLabel"), "Urheilukatu 5, 00250 Helsinki");
  EXPECT_EQ(page.textOf("QRExpr2"), "Visits of the Group");
  EXPECT_EQ(page.textOf("AdditionalTitleQRLabel"), "Gym Attendence Report");
  EXPECT_EQ(page.textOf("PrintedQRLabel"), "Printed: " + DateToStr(platform::Date()));
  EXPECT_EQ(page.textOf("VersionQRLabel"), "ver. 2.4.0");

  const auto texts = page.texts();
  // Dereferences the search result directly, so it may only be asked for elements that are on the
  // page.
  auto find = [&](const char* element) {
    return *std::find_if(texts.begin(), texts.end(),
                         [&](const platform::PageText& t) { return t.element == element; });
  };
  const platform::PageText name = find("ApplicationNameQRLabel");
  const platform::PageText version = find("VersionQRLabel");
  // The version starts one seventh of its own text width to the right of the application name. A
  // version text 14 mm wide would therefore leave a gap of 2 mm.
  const double versionWidth = platform::reference::textWidthMm(version.font, version.text);
  EXPECT_NEAR(version.rect.left(), name.rect.right() + versionWidth / 7, 1e-6);
}

// With FileVersion empty, the label is expected to fall back to the version numbers compiled in as
// QELDB_VERSION_MAJOR, MINOR and PATCH.
TEST(BaseQuickReportHeader, PrintsTheProgramsVersionBeforeTheSettingsAreRead) {
  UseTestSettings();
  FileVersion.clear();
  RowsQuickReport report(1);
  const QString version =
      QStringLiteral("%1.%2.%3").arg(QELDB_VERSION_MAJOR).arg(QELDB_VERSION_MINOR).arg(QELDB_VERSION_PATCH);
  EXPECT_EQ(report.layout().pages.at(0).textOf("VersionQRLabel"), "ver. " + version);
  // FileVersion is a global, so it is put back for whatever runs next in this process.
  UseTestSettings();
}

// The person base shows the application name under ProgramQRLabel, where the portrait base uses
// ApplicationNameQRLabel.
TEST(PersonBasedQuickReportHeader, HasNeitherVersionNorPrintedByLine) {
  UseTestSettings();
  SetsQuickReport report(SampleCard(), SamplePerson(), SampleGroup(), 0);
  const platform::Page page = report.layout().pages.at(0);
  EXPECT_EQ(page.textOf("ProgramQRLabel"), "QEL Trevola");
  EXPECT_TRUE(page.textOf("VersionQRLabel").isEmpty());
  EXPECT_TRUE(page.textOf("PrintedByQRLabel").isEmpty());
  EXPECT_EQ(page.textOf("QRExpr2"), "Training Information for Virtanen Matti");
}

struct FooterCase {
  const char* name;
  std::function<std::unique_ptr<platform::Report>()> make;
  int pages;
};

void PrintTo(const FooterCase& c, std::ostream* os) { *os << c.name; }

class BaseFooter : public ::testing::TestWithParam<FooterCase> {};

TEST_P(BaseFooter, NumbersEveryPageWithTheCountedTotal) {
  UseTestSettings();
  std::unique_ptr<platform::Report> report = GetParam().make();
  // The counted total must match first, because the footers print it; the layout below must then
  // produce the same number of pages.
  ASSERT_EQ(report->countPages(), GetParam().pages);
  const platform::PageModel model = report->layout();
  ASSERT_EQ(static_cast<int>(model.pages.size()), GetParam().pages);
  // Page numbers in the footer start at 1 while the model's pages start at index 0, hence the n -
  // 1.
  for (int n = 1; n <= GetParam().pages; ++n) {
    EXPECT_EQ(model.pages[n - 1].textOf("FooterQRLabel"),
              QStringLiteral("- Page %1 of %2 -").arg(n).arg(GetParam().pages));
  }
}

// The case without rows still expects one page, with the footer "- Page 1 of 1 -".
INSTANTIATE_TEST_SUITE_P(
    Bases, BaseFooter,
    ::testing::Values(
        FooterCase{"portrait_three_pages",
                   [] { return std::make_unique<RowsQuickReport>(RowsQuickReport::RowsForPages(3)); }, 3},
        FooterCase{"portrait_empty", [] { return std::make_unique<RowsQuickReport>(0); }, 1},
        FooterCase{"landscape_columns_two_pages",
                   [] {
                     return std::make_unique<SetsQuickReport>(SampleCard(), SamplePerson(), SampleGroup(),
                                                              120);
                   },
                   2}),
    [](const ::testing::TestParamInfo<FooterCase>& info) { return std::string(info.param.name); });

// Tests both sides of the page break: RowsForPages(3) is 75, so 74 rows fill two pages and the
// 75th opens the third. A change to band heights or margins that shifts the break shows up here.
TEST(BaseQuickReportRows, ThreePageFixtureIsExactlyThreePages) {
  UseTestSettings();
  EXPECT_EQ(RowsQuickReport(RowsQuickReport::RowsForPages(3) - 1).CountPages(), 2);
  EXPECT_EQ(RowsQuickReport(RowsQuickReport::RowsForPages(3)).CountPages(), 3);
}

} // namespace
