#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "ui/reports/base_qrt.h"

// What the find-person report prints, copied from the find window when the report is made, so
// the report never reads the window again (the window may be closed while a preview is open).
struct FindPersonReportData {
  // "Search Settings"
  QString FirstName;
  QString LastName;
  QString GroupName;
  bool CaseSensitive = false;
  QString SearchOptionText; // the chosen search option's caption
  // "Search Criterion"
  bool SupervisedPersons = false;
  bool VisitsSinceLastLogin = false;
  bool CardExpires = false;
  int CardExpiresInDays = 0;
  bool ProgramToBeUpdated = false;
  QString TrProgramOptionText; // the chosen training-program option's caption
  // The result list: its shown columns from the first after the icon column, in display order,
  // and each row's texts in those columns.
  struct Column {
    QString Caption;
    int Width = 0; // in screen pixels, as the list shows it
  };
  std::vector<Column> Columns;
  std::vector<QStringList> Rows;
  // "Printed by:" - the login name of the last search's user.
  QString PrintedBy;
};

// The find window's result list on paper: the search settings on the first page, then the list's
// columns that fit across the page, rows on alternating backgrounds, "- Page n of N -".
class TFindPersonQuickReport : public TBaseQuickReport {
public:
  explicit TFindPersonQuickReport(FindPersonReportData data);

  // Puts one header and one detail label per column that fits; the others are not printed.
  void BuildColumns();
  // How many of the data's columns are printed.
  int PrintedColumnCount() const { return printedColumns_; }

  const FindPersonReportData& Data() const { return data_; }

  // The card condition's line: "Persons with Card Expired in <days> Days", " XXX " without it.
  static QString CardExpiresText(bool checked, int days);

  static constexpr double PixelsPerMm = 96.0 / 25.4;
  static constexpr int FirstColumnLeft = 20; // pixels

private:
  void buildTitle();
  bool NextRow();

  FindPersonReportData data_;
  int printedColumns_ = 0;
  int row_ = 0;
};

// Counts, then previews (in the program's preview window under `owner`) or prints the report.
void ShowFindPersonReport(QWidget* owner, FindPersonReportData data, bool preview);
