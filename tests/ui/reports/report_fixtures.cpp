/*
 * Supplies the fixed settings, sample records and two small reports that the report tests share.
 * Each report sets up its bands in the constructor and installs two callbacks: beforePrint rewinds
 * the row counter, and needData fills the detail band for the next row or returns false at the
 * end. Tests compare against the literal texts and numbers here, so changing one means changing
 * the expectations too.
 */
#include "report_fixtures.h"

#include "core/config/settings.h"
#include "platform/datetime.h"
#include "platform/messagebox.h"

namespace reporttests {

// Overwrites all of these globals on each call, which also undoes what an earlier test changed. An
// empty companyPhone stands for a company without a phone.
void UseTestSettings(const QString& companyPhone) {
  Company_Name = QStringLiteral("Kuntokeskus Hiki Oy");
  Company_Address = QStringLiteral("Urheilukatu 5, 00250 Helsinki");
  Company_Phone = companyPhone;
  FileVersion = QStringLiteral("2.4.0");
  platform::setApplicationTitle(QStringLiteral("QEL Trevola"));
}

namespace {

// In millimetres. Used for the detail band and in RowsForPages, so the two stay in step.
constexpr double RowHeight = 6;

} // namespace

RowsQuickReport::RowsQuickReport(int rows) : rows_(rows) {
  title = QStringLiteral("Visits of the Group");
  AdditionalTitleQRLabel().text = QStringLiteral("Gym Attendence Report");
  // The heights of this band and of the column header, 10 and 6, are repeated as plain numbers in
  // RowsForPages and must be changed there as well.
  titleBand().height = 10;
  titleBand().addLabel(QStringLiteral("DataQRLabel"), QRectF(0, 2, 60, 6), QStringLiteral("Data"),
                       ReportFont(12, true));
  columnHeaderBand().height = 6;
  columnHeaderBand().color = QColor(0xC0, 0xC0, 0xC0);
  columnHeaderBand().addLabel(QStringLiteral("DayHeader"), QRectF(1, 0.5, 60, 5), QStringLiteral("Day"),
                              ReportFont(8, true));
  detailBand().height = RowHeight;
  detailBand().addLabel(QStringLiteral("DayQRLabel"), QRectF(1, 0.5, 60, 5), QString(), ReportFont(8));
  // Rewinding here lets one report be counted and then laid out with the same rows. The callbacks
  // capture this, so the report must stay at its address.
  beforePrint = [this] { next_ = 0; };
  needData = [this] {
    if (next_ == rows_) {
      return false;
    }
    // Picks the colour before the next line advances next_: index 0 is white and prints "Day 1",
    // index 1 is grey and prints "Day 2".
    detailBand().color = next_ % 2 == 0 ? QColor(Qt::white) : QColor(0xE0, 0xE0, 0xE0);
    detailBand().element(QStringLiteral("DayQRLabel")).text = QStringLiteral("Day %1").arg(++next_);
    return true;
  };
}

RowsQuickReport::~RowsQuickReport() {
  // Calling an empty std::function throws, so the callback runs only when a test has set one.
  if (onDestroyed) {
    onDestroyed();
  }
}

int RowsQuickReport::RowsForPages(int pages) {
  // Page: 297 - 20 margins - 34 header - 8 footer = 235 mm; the first page
  // also holds the 10 mm title band; every page a 6 mm column header.
  const int firstPage = int((235 - 10 - 6) / RowHeight);
  const int otherPages = int((235 - 6) / RowHeight);
  // Gives the smallest row count that reaches the wanted number of pages, for two pages or more.
  // The first page takes int(219 / 6) = 36 rows and later ones int(229 / 6) = 38, so three pages
  // need 36 + 38 + 1 = 75: two full pages and one row on the third.
  return firstPage + (pages - 2) * otherPages + 1;
}

SetsQuickReport::SetsQuickReport(const MemberCard& card, const QELDB::PersonInfo& person,
                                 const QELDB::GroupInfo& group, int rows)
    : TPersonBasedQuickReport(card, person, group, QStringLiteral("Spring program")), rows_(rows) {
  title = QStringLiteral("Training Information for ") + person.LastName + QLatin1Char(' ') + person.FirstName;
  AdditionalTitleQRLabel().text = QStringLiteral("Training Program 'Spring program' (QEL Exercises)");
  columnHeaderBand().height = 6;
  columnHeaderBand().frame.bottom = true;
  columnHeaderBand().addLabel(QStringLiteral("ExerciseHeader"), QRectF(1, 0.5, 50, 5),
                              QStringLiteral("Exercise"), ReportFont(8, true));
  columnHeaderBand().addLabel(QStringLiteral("SetHeader"), QRectF(55, 0.5, 10, 5), QStringLiteral("Set"),
                              ReportFont(8, true));
  detailBand().height = 5;
  detailBand().addLabel(QStringLiteral("ExerciseQRLabel"), QRectF(1, 0.5, 50, 4.5), QString(), ReportFont(8));
  detailBand().addLabel(QStringLiteral("SetQRLabel"), QRectF(55, 0.5, 10, 4.5), QString(), ReportFont(8));
  beforePrint = [this] { next_ = 0; };
  needData = [this] {
    if (next_ == rows_) {
      return false;
    }
    // Three rows make one exercise: next_ 0, 1, 2 are sets 1 to 3 of "Chest press 1", and next_ 3
    // is set 1 of "Chest press 2".
    const int set = next_ % 3 + 1;
    platform::ReportBand& band = detailBand();
    band.color = set == 1 ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::white);
    band.frame.top = set == 1;
    // The same band element serves each row, so sets 2 and 3 must clear the text or the exercise
    // name of set 1 would be repeated.
    band.element(QStringLiteral("ExerciseQRLabel")).text =
        set == 1 ? QStringLiteral("Chest press %1").arg(next_ / 3 + 1) : QString();
    band.element(QStringLiteral("SetQRLabel")).text = QString::number(set);
    ++next_;
    return true;
  };
}

// Supervisor is left unset and CardExpiries is 0, which the person block tests expect to print as
// "Not Selected" and "NONE".
MemberCard SampleCard() {
  MemberCard card;
  card.PersonID = QStringLiteral("AAAAAAAA");
  card.CardID = 4711;
  card.CardType = 1;
  card.StartHour = 8;
  card.EndHour = 20;
  card.CardExpiries = 0;
  card.Comments = QStringLiteral("Knee operated in 2025; no deep squats.");
  return card;
}

QELDB::PersonInfo SamplePerson() {
  QELDB::PersonInfo person;
  person.ID = QStringLiteral("AAAAAAAA");
  person.FirstName = QStringLiteral("Matti");
  person.LastName = QStringLiteral("Virtanen");
  person.Phone = QStringLiteral("040 123 4567");
  person.DateOfBirth = platform::EncodeDate(1980, 5, 17);
  // In grams, with a half kilogram so that the report's rounding down to 75 is visible.
  person.Weight = 75500;
  person.Height = 181;
  person.Sex = QStringLiteral("M");
  person.AdditionalInfo = QStringLiteral("Trains for a half marathon.");
  return person;
}

QELDB::GroupInfo SampleGroup() {
  QELDB::GroupInfo group;
  group.ID = QStringLiteral("GRPAAAAA");
  group.Name = QStringLiteral("Morning group");
  group.ContactFirstName = QStringLiteral("Anna");
  group.ContactLastName = QStringLiteral("Aho");
  group.ContactPhone = QStringLiteral("050 765 4321");
  return group;
}

} // namespace reporttests
