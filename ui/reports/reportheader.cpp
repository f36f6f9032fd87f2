/*
 * Builds the standard top and bottom bands of a report and makes the short texts printed in them.
 * The header takes two steps: BuildStandardPageHeader places the elements, and
 * FillStandardPageHeader later finds some of them by name to set the title and move the version
 * label. Both steps need the same StandardPageHeader, because it decides the application label's
 * name and whether a version label exists at all. Company data and the file version come from
 * shared settings, the captions from the numbered string table.
 */
#include "ui/reports/reportheader.h"

#include <QImage>

#include "core/config/dateformat.h"
#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/data/users.h"
#include "platform/datetime.h"
#include "platform/messagebox.h"

using platform::ElementKind;
using platform::ReportBand;
using platform::ReportElement;

QFont ReportFont(double points, bool bold, bool italic) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

// The caption is dropped together with the number, so a company without a phone leaves no lone
// "caption: " in the header.
QString CompanyPhoneText(const QString& phone) {
  return phone.isEmpty() ? QString() : LoadStr(10139) + QStringLiteral(": ") + phone;
}

QString PrintedText() { return LoadStr(10140) + QStringLiteral(": ") + DateToStr(platform::Date()); }

QString PrintedByText(const QString& loginName) { return LoadStr(10207) + QLatin1Char(' ') + loginName; }

QString VersionText(const QString& fileVersion) { return LoadStr(10208) + QLatin1Char(' ') + fileVersion; }

QString ProgramVersion() {
  // The settings hold the version once they were read; until then it comes from the version information
  // itself, so no report prints a bare "ver.".
  return FileVersion.isEmpty() ? GetVersionInfoValue(QStringLiteral("FileVersion")) : FileVersion;
}

// Page 2 of 5 gives "- ", string 10210, " 2 ", string 10211 and " 5 -"; the single blanks are
// added here, so the table strings need none of their own.
QString PageFooterText(int page, int total) {
  return QStringLiteral("- ") + LoadStr(10210) + QLatin1Char(' ') + QString::number(page) + QLatin1Char(' ') +
         LoadStr(10211) + QLatin1Char(' ') + QString::number(total) + QStringLiteral(" -");
}

// The record is filled through the reference, and its name is used only when the call answers
// true.
QString LoggedUserName() {
  User user;
  return UsersManager::Instance().GetLoggedUser(user) ? user.UserName : QString();
}

namespace {

// Positions and sizes in the bands are in millimetres, the unit in which FillStandardPageHeader
// measures text and shifts the version label.
constexpr double HeaderHeight = 34;
constexpr double LogoSize = 18;
constexpr double TextLeft = 22;
constexpr double RightBlockWidth = 70;

} // namespace

// The rows are fixed offsets from the band's top and have to stay within HeaderHeight: the lowest
// one starts at 27 and is 5 high, so it ends at 32 of 34. The right-hand block hangs on the page
// width; on a page 190 wide it starts at 120, where the title rows on the left end.
void BuildStandardPageHeader(const platform::Report& report, ReportBand& band,
                             const StandardPageHeader& how) {
  const double width = report.pageWidth();
  band.height = HeaderHeight;
  band.frame.bottom = true;
  band.add(ElementKind::Image, QStringLiteral("LogoQRImage"), QRectF(0, 0, LogoSize, LogoSize)).image =
      QImage(QStringLiteral(":/reports/report_logo.png"));
  ReportElement& application = band.addLabel(how.applicationLabel, QRectF(TextLeft, 0, 100, 7),
                                             platform::applicationTitle(), ReportFont(16, true));
  application.autoSize = true;
  band.addLabel(QStringLiteral("CompanyNameQRLabel"), QRectF(TextLeft, 8, 120, 5), Company_Name,
                ReportFont(10));
  band.addLabel(QStringLiteral("CompanyAddressQRLabel"), QRectF(TextLeft, 13, 120, 5), Company_Address,
                ReportFont(10))
      .stretch = true;
  ReportElement& phone = band.addLabel(QStringLiteral("CompanyPhoneQRLabel"),
                                       QRectF(width - RightBlockWidth, 13, RightBlockWidth, 5),
                                       CompanyPhoneText(Company_Phone), ReportFont(8, true));
  phone.alignment = Qt::AlignRight;
  band.add(ElementKind::HorizontalLine, QStringLiteral("HeaderQRShape"), QRectF(0, 19, width, 1));
  // Left empty here; FillStandardPageHeader looks the element up by this name, so the two must be
  // renamed together.
  band.addLabel(QStringLiteral("QRExpr2"), QRectF(0, 21, width - RightBlockWidth, 6), QString(),
                ReportFont(12, true));
  band.addLabel(QStringLiteral("AdditionalTitleQRLabel"), QRectF(0, 27, width - RightBlockWidth, 5),
                QString(), ReportFont(10, true));
  band.addLabel(QStringLiteral("PrintedQRLabel"), QRectF(width - RightBlockWidth, 21, RightBlockWidth, 4.5),
                PrintedText(), ReportFont(8))
      .alignment = Qt::AlignRight;
  // This line starts at 25.5, exactly where the printed date above it ends (21 + 4.5).
  if (how.printedBy) {
    band.addLabel(QStringLiteral("PrintedByQRLabel"),
                  QRectF(width - RightBlockWidth, 25.5, RightBlockWidth, 4.5),
                  PrintedByText(LoggedUserName()), ReportFont(8))
        .alignment = Qt::AlignRight;
  }
  if (how.version) {
    band.addLabel(QStringLiteral("VersionQRLabel"), QRectF(TextLeft, 2, 30, 5), VersionText(ProgramVersion()),
                  ReportFont(10, true))
        .autoSize = true;
  }
}

// The band must already hold the elements of BuildStandardPageHeader, built with the same `how`.
void FillStandardPageHeader(const platform::Report& report, ReportBand& band, const StandardPageHeader& how) {
  band.element(QStringLiteral("QRExpr2")).text = report.title;
  if (how.version) {
    // The version follows the application's name at a gap of a seventh of its own width.
    const ReportElement& name = band.element(how.applicationLabel);
    ReportElement& label = band.element(QStringLiteral("VersionQRLabel"));
    label.text = VersionText(ProgramVersion());
    const double nameWidth = platform::reference::textWidthMm(name.font, name.text);
    const double ownWidth = platform::reference::textWidthMm(label.font, label.text);
    // Only the left edge moves; the top and the size stay as built. With the name at 22 and 60
    // wide and a version text 21 wide, the label starts at 22 + 60 + 3 = 85.
    label.rect.moveLeft(name.rect.left() + nameWidth + ownWidth / 7);
  }
}

// The label spans the whole page width, so centring in it centres on the page. Its text stays
// empty until the page number is known.
void BuildStandardPageFooter(const platform::Report& report, ReportBand& band) {
  band.height = 8;
  band.frame.top = true;
  band.addLabel(QStringLiteral("FooterQRLabel"), QRectF(0, 1.5, report.pageWidth(), 5), QString(),
                ReportFont(10))
      .alignment = Qt::AlignHCenter;
}
