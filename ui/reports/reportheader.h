#pragma once

#include <QFont>
#include <QString>

#include "platform/report.h"

// The standard page header and footer of the program's reports: the logo, the
// application's name, the company block, the report title with its additional
// title, and the printed date (and user); the footer "- Page n of N -".
// The report bases and the find-person report build their bands with it.

// The report font in a size: Arial, as the report forms were designed.
QFont ReportFont(double points, bool bold = false, bool italic = false);

// "Phone: <phone>", or empty when the company has no phone.
QString CompanyPhoneText(const QString& phone);
// "Printed: <today's date>".
QString PrintedText();
// "Printed by: <login name>"; the blank stays when the name is empty.
QString PrintedByText(const QString& loginName);
// "ver. <file version>".
QString VersionText(const QString& fileVersion);
// The program's file version, as the report header shows it after "ver.".
QString ProgramVersion();
// "- Page <n> of <total> -".
QString PageFooterText(int page, int total);
// The login name of the logged-in user, empty when nobody is logged in.
QString LoggedUserName();

struct StandardPageHeader {
  QString applicationLabel = QStringLiteral("ApplicationNameQRLabel"); // its element name
  bool version = true;
  bool printedBy = true;
};

// Puts the header's elements on an empty band as wide as the report's page,
// with the texts of the settings, the logged-in user and the date now.
void BuildStandardPageHeader(const platform::Report& report, platform::ReportBand& band,
                             const StandardPageHeader& how);
// For the header's print handler: the report title into `QRExpr2`, and the
// version placed after the application's name.
void FillStandardPageHeader(const platform::Report& report, platform::ReportBand& band,
                            const StandardPageHeader& how);

// The page footer: a line at its top and `FooterQRLabel`, centred; its print
// handler fills it with PageFooterText.
void BuildStandardPageFooter(const platform::Report& report, platform::ReportBand& band);
