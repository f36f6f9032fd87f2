/*
 * Prints a person's visits as a table, one detail row per visit. The constructor copies the visits
 * into rows_, sets out the title, column header and detail bands, and installs two callbacks. The
 * beforePrint callback rewinds next_, and each needData call then writes one visit into the detail
 * labels, until it returns false at the end. Labels are looked up by name, so the names given in
 * the constructor and in QuickRepNeedData must stay the same.
 */
#include "ui/history/personhistory_qrt.h"

#include "core/config/dateformat.h"
#include "core/config/strtable.h"
#include "platform/bgrcolor.h"

namespace {

// The detail labels start at 0.5 and are 4.5 high, so they end exactly at this height.
constexpr double RowHeight = 5;

} // namespace

QString LoggedOutText(platform::TDateTime logout) {
  if (logout == 0)
    return QStringLiteral("---- ") + LoadStr(10206) + QStringLiteral(" ---");
  return DateTimeToStr(logout);
}

QColor AlternatingRowColour(int row) {
  return row % 2 == 0 ? QColor(Qt::white) : platform::fromBgr(14737632);
}

TPersonHistoryQuickReport::TPersonHistoryQuickReport(const PersonHistory& history,
                                                     const QELDB::PersonInfo& person,
                                                     const QELDB::GroupInfo& group,
                                                     const QString& currentProgramName)
    : TPersonBasedQuickReport(history.Card, person, group, currentProgramName) {
  for (const VisitData& visit : history.Visits)
    rows_.push_back({visit.VisitID, visit.Login, visit.Logout});
  title = LoadStr(10214) + person.LastName + QLatin1Char(' ') + person.FirstName;

  platform::ReportBand& titleBand = this->titleBand();
  // The heading starts 1 below the person block and is 7 high, which leaves 1 free under it.
  titleBand.height = PersonBlockHeight + 9;
  titleBand.addLabel(QStringLiteral("ListOfVisitsQRLabel"), QRectF(0, PersonBlockHeight + 1, 80, 7),
                     QStringLiteral("List of Visits"), ReportFont(14, true));

  // Both time columns share what remains after 18 on the left and 1 on the right: a width of 190
  // gives 85.5 each, the second starting at 103.5 and ending at 189.
  const double width = columnWidth();
  platform::ReportBand& header = columnHeaderBand();
  header.height = 5.5;
  header.color = QColor(0xC0, 0xC0, 0xC0);
  header.addLabel(QStringLiteral("VisitIDHeader"), QRectF(1, 0.5, 16, 4.5), QStringLiteral("Visit ID"),
                  ReportFont(8, true));
  header.addLabel(QStringLiteral("LoggedInHeader"), QRectF(18, 0.5, (width - 19) / 2, 4.5),
                  QStringLiteral("Logged In"), ReportFont(8, true));
  header.addLabel(QStringLiteral("LoggedOutHeader"),
                  QRectF(18 + (width - 19) / 2, 0.5, (width - 19) / 2, 4.5), QStringLiteral("Logged Out"),
                  ReportFont(8, true));
  platform::ReportBand& detail = detailBand();
  detail.height = RowHeight;
  // Same x positions and widths as the header labels, so the columns line up; the text stays empty
  // until a row is filled in.
  detail.addLabel(QStringLiteral("VisitIDQRLabel"), QRectF(1, 0.5, 16, 4.5), QString(), ReportFont(8));
  detail.addLabel(QStringLiteral("LoggedInQRLabel"), QRectF(18, 0.5, (width - 19) / 2, 4.5), QString(),
                  ReportFont(8));
  detail.addLabel(QStringLiteral("LoggedOutQRLabel"),
                  QRectF(18 + (width - 19) / 2, 0.5, (width - 19) / 2, 4.5), QString(), ReportFont(8));
  // Without the rewind a second run of the same report would start at the end of rows_ and print
  // no visits.
  beforePrint = [this] { next_ = 0; };
  needData = [this] { return QuickRepNeedData(); };
}

bool TPersonHistoryQuickReport::QuickRepNeedData() {
  platform::ReportBand& detail = detailBand();
  // Uses next_ before it is advanced, so the first row is row 0 and white.
  detail.color = AlternatingRowColour(static_cast<int>(next_));
  if (next_ >= rows_.size())
    return false;
  const Row& row = rows_[next_++];
  detail.element(QStringLiteral("VisitIDQRLabel")).text = QString::number(row.VisitID);
  detail.element(QStringLiteral("LoggedInQRLabel")).text = DateTimeToStr(row.Login);
  detail.element(QStringLiteral("LoggedOutQRLabel")).text = LoggedOutText(row.Logout);
  return true;
}
