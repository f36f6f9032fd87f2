#include "ui/reports/findperson_qrt.h"

#include <QColor>

#include "core/config/strtable.h"
#include "ui/reports/qelreportpreview_frm.h"
#include "ui/reports/reportprint.h"

using platform::ElementKind;
using platform::ReportBand;
using platform::ReportElement;

namespace {

constexpr double kLineHeight = 4.6;
constexpr double kDetailHeight = 4.4;
constexpr double kHeaderHeight = 5.5;
constexpr double kValueLeft = 90; // the values of the search settings, right of their captions
const QColor kOddRow(224, 224, 224);

QString yesNo(bool value) { return LoadStr(value ? 10205 : 10206); }

double mm(int pixels) { return pixels / TFindPersonQuickReport::PixelsPerMm; }

} // namespace

QString TFindPersonQuickReport::CardExpiresText(bool checked, int days) {
  const QString middle =
      checked ? QLatin1Char(' ') + QString::number(days) + QLatin1Char(' ') : QStringLiteral(" XXX ");
  return QStringLiteral("Persons with Card Expired in") + middle + QStringLiteral("Days");
}

TFindPersonQuickReport::TFindPersonQuickReport(FindPersonReportData data) : data_(std::move(data)) {
  title = QStringLiteral("Find Person");
  AdditionalTitleQRLabel().text.clear();
  pageHeaderBand().element(QStringLiteral("PrintedByQRLabel")).text = PrintedByText(data_.PrintedBy);
  buildTitle();
  BuildColumns();
  beforePrint = [this] { row_ = 0; };
  needData = [this] { return NextRow(); };
}

void TFindPersonQuickReport::buildTitle() {
  ReportBand& band = titleBand();
  const QFont heading = ReportFont(11, true);
  const QFont caption = ReportFont(9, true);
  const QFont value = ReportFont(9);
  double y = 1;
  const auto line = [&](const QString& name, const QString& label, const QString& text) {
    band.addLabel(name + QStringLiteral("Caption"), QRectF(4, y, kValueLeft - 6, kLineHeight), label,
                  caption);
    band.addLabel(name, QRectF(kValueLeft, y, pageWidth() - kValueLeft, kLineHeight), text, value);
    y += kLineHeight;
  };
  band.addLabel(QStringLiteral("SearchSettingsQRLabel"), QRectF(0, y, 80, 6),
                QStringLiteral("Search Settings"), heading);
  y += 6;
  line(QStringLiteral("FirstNameQRLabel"), QStringLiteral("First Name:"), data_.FirstName);
  line(QStringLiteral("LastNameQRLabel"), QStringLiteral("Last Name:"), data_.LastName);
  line(QStringLiteral("GroupNameQRLabel"), QStringLiteral("Group Name:"), data_.GroupName);
  band.addLabel(QStringLiteral("CaseQRLabel"), QRectF(4, y, 80, kLineHeight),
                LoadStr(data_.CaseSensitive ? 10203 : 10204), value);
  band.addLabel(QStringLiteral("SearchOptionQRLabel"),
                QRectF(kValueLeft, y, pageWidth() - kValueLeft, kLineHeight), data_.SearchOptionText, value);
  y += kLineHeight + 1;
  band.addLabel(QStringLiteral("SearchCriterionQRLabel"), QRectF(0, y, 80, 6),
                QStringLiteral("Search Criterion"), heading);
  y += 6;
  line(QStringLiteral("SupervisedQRLabel"), QStringLiteral("Show Only Supervised Persons"),
       yesNo(data_.SupervisedPersons));
  line(QStringLiteral("VisitsQRLabel"), QStringLiteral("Persons with Visits Since My Last Login"),
       yesNo(data_.VisitsSinceLastLogin));
  line(QStringLiteral("CardExpiresQRLabel"), CardExpiresText(data_.CardExpires, data_.CardExpiresInDays),
       yesNo(data_.CardExpires));
  line(QStringLiteral("TrToUpdateQRLabel"), QStringLiteral("Persons with Tr. Program to be Updated"),
       yesNo(data_.ProgramToBeUpdated));
  band.addLabel(QStringLiteral("TrProgramQRLabel"), QRectF(4, y, pageWidth() - 4, kLineHeight),
                data_.TrProgramOptionText, value);
  y += kLineHeight + 1;
  band.addLabel(QStringLiteral("SearchResultsQRLabel"), QRectF(0, y, 80, 6), QStringLiteral("Search Results"),
                heading);
  y += 7;
  band.height = y;
}

void TFindPersonQuickReport::BuildColumns() {
  ReportBand& header = columnHeaderBand();
  ReportBand& detail = detailBand();
  header.elements().clear();
  detail.elements().clear();
  header.height = kHeaderHeight;
  detail.height = kDetailHeight;
  printedColumns_ = 0;
  const double bandWidth = pageWidth();
  int x = FirstColumnLeft;
  for (const FindPersonReportData::Column& column : data_.Columns) {
    if (mm(x + column.Width) > bandWidth) {
      break; // this column and every later one stay off the page
    }
    const QString n = QString::number(printedColumns_);
    ReportElement& label = header.addLabel(QStringLiteral("HeaderQRLabel") + n,
                                           QRectF(mm(x), 0, mm(column.Width), kHeaderHeight),
                                           QLatin1Char(' ') + column.Caption, ReportFont(9, true));
    label.frame = {true, true, true, true};
    ReportElement& cell = detail.addLabel(
        QStringLiteral("DetailQRLabel") + n,
        QRectF(mm(x) + mm(3), 0.3, mm(column.Width) - mm(3), kDetailHeight - 0.6), QString(), ReportFont(8));
    cell.stretch = true;
    x += column.Width;
    ++printedColumns_;
  }
}

bool TFindPersonQuickReport::NextRow() {
  if (row_ >= static_cast<int>(data_.Rows.size())) {
    return false;
  }
  ReportBand& detail = detailBand();
  detail.color = row_ % 2 == 1 ? kOddRow : QColor(Qt::white);
  const QStringList& texts = data_.Rows[row_];
  for (int i = 0; i < printedColumns_; ++i) {
    detail.element(QStringLiteral("DetailQRLabel") + QString::number(i)).text = texts.value(i);
  }
  ++row_;
  return true;
}

void ShowFindPersonReport(QWidget* owner, FindPersonReportData data, bool preview) {
  auto report = std::make_unique<TFindPersonQuickReport>(std::move(data));
  report->CountPages();
  if (preview) {
    TFQelReportPreviewForm::ShowPreview(owner, std::move(report));
  } else {
    PrintOnSharedPrinter(*report);
  }
}
