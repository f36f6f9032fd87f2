#include "ui/reports/personbased_qrt.h"

#include "core/card/cardimage.h"
#include "core/config/dateformat.h"
#include "core/config/strtable.h"

using platform::ElementKind;
using platform::ReportBand;
using platform::ReportElement;

namespace {

platform::ReportPageSetup personPage() {
  platform::ReportPageSetup setup;
  setup.pageSize = QPageSize(QPageSize::A4);
  setup.orientation = QPageLayout::Landscape;
  setup.margins = QMarginsF(10, 10, 10, 10);
  setup.columns = 3;
  setup.columnSpace = 3;
  return setup;
}

constexpr double RowHeight = 5;
constexpr double FirstRow = 8;

// One "caption : value" line of the block; the value label gets the name.
void addField(ReportBand& band, double left, int row, double captionWidth, double valueWidth,
              const QString& caption, const QString& name, bool italic = false) {
  const double top = FirstRow + row * RowHeight;
  band.addLabel(QString(), QRectF(left, top, captionWidth, RowHeight), caption,
                ReportFont(10, false, italic));
  band.addLabel(QString(), QRectF(left + captionWidth, top, 3, RowHeight), QStringLiteral(":"),
                ReportFont(10, false, italic));
  band.addLabel(name, QRectF(left + captionWidth + 3, top, valueWidth, RowHeight), QString(),
                ReportFont(10, true, italic));
}

} // namespace

QString SexText(const QString& sex) { return sex == QLatin1String("M") ? LoadStr(10134) : LoadStr(10135); }

QString WeightText(int grams) { return QString::number(grams / 1000); }

QString CardTypeText(const MemberCard& card) { return card.CardType == 1 ? LoadStr(10137) : LoadStr(10136); }

QString ExpiriesText(const MemberCard& card) {
  return card.CardExpiries == 0 ? LoadStr(10081) : DateToStr(card.CardExpiries);
}

QString ValidHoursText(const MemberCard& card) {
  return QStringLiteral("%1").arg(card.StartHour, 2, 10, QLatin1Char('0')) + QChar(0x00F7) +
         QStringLiteral("%1").arg(card.EndHour, 2, 10, QLatin1Char('0'));
}

QString SupervisorText(const MemberCard& card) {
  return card.Supervisor.ID.isEmpty() ? LoadStr(10138) : card.Supervisor.UserName;
}

StandardPageHeader TPersonBasedQuickReport::headerKind() {
  StandardPageHeader how;
  how.applicationLabel = QStringLiteral("ProgramQRLabel");
  how.version = false;
  how.printedBy = false;
  return how;
}

TPersonBasedQuickReport::TPersonBasedQuickReport(const MemberCard& card, const QELDB::PersonInfo& person,
                                                 const QELDB::GroupInfo& group,
                                                 const QString& currentProgramName)
    : platform::Report(personPage()) {
  title = QStringLiteral("Person Training Specification Report");
  BuildStandardPageHeader(*this, pageHeaderBand(), headerKind());
  pageHeaderBand().beforePrint = [this](ReportBand& band) { return PageHeaderBand1BeforePrint(band); };
  BuildStandardPageFooter(*this, pageFooterBand());
  pageFooterBand().beforePrint = [this](ReportBand& band) { return PageFooterBand1BeforePrint(band); };
  buildPersonBlock();
  fillPerson(card, person, group, currentProgramName);
}

void TPersonBasedQuickReport::buildPersonBlock() {
  ReportBand& band = titleBand();
  band.height = PersonBlockHeight;
  band.addLabel(QString(), QRectF(0, 0, 80, 7), QStringLiteral("Person Information"), ReportFont(12, true));
  addField(band, 0, 0, 22, 60, QStringLiteral("Name ......"), QStringLiteral("NameQRLabel"));
  addField(band, 0, 1, 22, 60, QStringLiteral("Phone ....."), QStringLiteral("PhoneNumberQRLabel"));
  addField(band, 0, 2, 22, 60, QStringLiteral("Birth Date"), QStringLiteral("BirthDateQRLabel"));
  addField(band, 90, 0, 22, 25, QStringLiteral("Sex .........."), QStringLiteral("SexQRLabel"));
  addField(band, 90, 1, 22, 25, QStringLiteral("Height [cm]"), QStringLiteral("HeightQRLabel"));
  addField(band, 90, 2, 22, 25, QStringLiteral("Weight [kg]"), QStringLiteral("WeightQRLabel"));
  addField(band, 143, 0, 22, 30, QStringLiteral("Card ID ...."), QStringLiteral("CardIDQRLabel"));
  addField(band, 143, 1, 22, 30, QStringLiteral("Card Type"), QStringLiteral("CardTypeQRLabel"));
  addField(band, 143, 2, 22, 30, QStringLiteral("Expiries ...."), QStringLiteral("ExpiriesQRLabel"));
  addField(band, 143, 3, 22, 30, QStringLiteral("Valid Hours"), QStringLiteral("ValidHoursQRLabel"));
  band.add(ElementKind::VerticalLine, QStringLiteral("GroupQRShape"), QRectF(199, 1, 2, 28));
  addField(band, 204, -1, 29, 40, QStringLiteral("Group Name ..."), QStringLiteral("GroupNameQRLabel"), true);
  addField(band, 204, 0, 29, 40, QStringLiteral("Contact Person"), QStringLiteral("ContactPersonQRLabel"),
           true);
  addField(band, 204, 1, 29, 40, QStringLiteral("Phone ............"), QStringLiteral("ContactPhoneQRLabel"),
           true);
  band.addLabel(QString(), QRectF(204, FirstRow + 2 * RowHeight, 70, RowHeight),
                QStringLiteral("Current Training Program"), ReportFont(10, true, true));
  addField(band, 204, 3, 29, 40, QStringLiteral("Name ............."),
           QStringLiteral("CurrTrProgramNameQRLabel"), true);
  addField(band, 204, 4, 29, 40, QStringLiteral("Supervisor ......"), QStringLiteral("SupervisorQRLabel"),
           true);

  constexpr double memoTop = 36;
  band.addLabel(QString(), QRectF(0, memoTop - 5, 60, RowHeight), QStringLiteral("Additional Info:"),
                ReportFont(10));
  ReportElement& info =
      band.add(ElementKind::Memo, QStringLiteral("AdditionalInfoQRMemo"), QRectF(0, memoTop, 135, 15));
  info.font = ReportFont(9);
  info.frame = platform::ReportFrame{true, true, true, true, 0, Qt::black};
  band.addLabel(QString(), QRectF(142, memoTop - 5, 60, RowHeight), QStringLiteral("Card Notes:"),
                ReportFont(10));
  ReportElement& notes =
      band.add(ElementKind::Memo, QStringLiteral("CardCommentsQRMemo"), QRectF(142, memoTop, 135, 15));
  notes.font = ReportFont(9);
  notes.frame = info.frame;
  band.add(ElementKind::HorizontalLine, QStringLiteral("PersonBlockQRShape"),
           QRectF(0, PersonBlockHeight - 3, pageWidth(), 1));
}

void TPersonBasedQuickReport::fillPerson(const MemberCard& card, const QELDB::PersonInfo& person,
                                         const QELDB::GroupInfo& group, const QString& currentProgramName) {
  ReportBand& band = titleBand();
  auto set = [&band](const char* name, const QString& text) {
    band.element(QString::fromLatin1(name)).text = text;
  };
  set("NameQRLabel", person.LastName + QLatin1Char(' ') + person.FirstName);
  set("PhoneNumberQRLabel", person.Phone);
  set("BirthDateQRLabel", DateToStr(person.DateOfBirth));
  set("SexQRLabel", SexText(person.Sex));
  set("HeightQRLabel", QString::number(person.Height));
  set("WeightQRLabel", WeightText(person.Weight));
  set("AdditionalInfoQRMemo", person.AdditionalInfo);
  set("CardIDQRLabel", FormatCardID(card.CardID));
  set("ExpiriesQRLabel", ExpiriesText(card));
  set("CardTypeQRLabel", CardTypeText(card));
  set("ValidHoursQRLabel", ValidHoursText(card));
  set("CardCommentsQRMemo", card.Comments);
  set("GroupNameQRLabel", group.Name);
  set("ContactPersonQRLabel", group.ContactLastName + QLatin1Char(' ') + group.ContactFirstName);
  set("ContactPhoneQRLabel", group.ContactPhone);
  set("CurrTrProgramNameQRLabel", currentProgramName);
  set("SupervisorQRLabel", SupervisorText(card));
  AdditionalTitleQRLabel().text.clear();
}

platform::ReportElement& TPersonBasedQuickReport::AdditionalTitleQRLabel() {
  return pageHeaderBand().element(QStringLiteral("AdditionalTitleQRLabel"));
}

bool TPersonBasedQuickReport::PageHeaderBand1BeforePrint(ReportBand& band) {
  FillStandardPageHeader(*this, band, headerKind());
  return true;
}

bool TPersonBasedQuickReport::PageFooterBand1BeforePrint(ReportBand& band) {
  band.element(QStringLiteral("FooterQRLabel")).text = PageFooterText(pageNumber(), pageTotal());
  return true;
}
