/*
 * Shows where the preferred database lies in a two-column list without a header. The constructor
 * builds the list and then calls FillInfo, which reads the alias and puts the rows from DBInfoRows
 * into it. DBInfoRows touches no widget, so its texts can be had without opening the dialog.
 */
#include "ui/main/generaldbinfo_frm.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/config/registryprefs.h"
#include "core/config/strtable.h"
#include "platform/messagebox.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/gridlines.h"

std::vector<DBInfoRow> DBInfoRows(const std::optional<platform::DbAlias>& alias) {
  QString location;
  QString type;
  if (alias) {
    // SQLite shows only the folder: a path of /data/club.db gives /data, and an empty path stays
    // empty.
    if (alias->engine == platform::DbEngine::SQLite) {
      // The database's folder, as the location of a desktop database has always been shown.
      location = alias->path.isEmpty() ? QString() : QFileInfo(alias->path).absolutePath();
      type = QLatin1String(platform::kSQLiteDriverName);
    } else {
      // A server database on host db1, port 5432, named club reads db1:5432/club.
      location = QStringLiteral("%1:%2/%3").arg(alias->host).arg(alias->port).arg(alias->database);
      type = QLatin1String(platform::kPostgreSQLDriverName);
    }
  }
  // The row order is the display order. The version row does not depend on the alias, so it is
  // filled even when none was found.
  return {{LoadStr(10018), alias ? alias->name : QString()},
          {LoadStr(10019), QStringLiteral("QelDB v.") + QStringLiteral("2.0")},
          {LoadStr(10020), location},
          {LoadStr(10021), type}};
}

TGenralDBInfoForm::TGenralDBInfoForm(QWidget* owner) : QDialog(owner), DBInfoListView(new QTreeWidget(this)) {
  setObjectName(QStringLiteral("GenralDBInfoForm"));
  setWindowTitle(QStringLiteral("General Database Information"));
  setProperty("helpContext", GeneralDBInfoHelpContext);
  DBInfoListView->setObjectName(QStringLiteral("DBInfoListView"));
  DBInfoListView->setColumnCount(2);
  DBInfoListView->setHeaderHidden(true);
  DBInfoListView->setRootIsDecorated(false);
  DBInfoListView->setColumnWidth(0, 150);
  DBInfoListView->setColumnWidth(1, 220);
  ShowGridLines(*DBInfoListView);
  DBInfoListView->setAccessibleName(QStringLiteral("Database information"));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DBInfoListView);
  layout->addWidget(ok, 0, Qt::AlignRight);
  resize(520, 170);
  // Must come last, as it adds items to the list set up above.
  FillInfo();
}

void TGenralDBInfoForm::FillInfo() {
  std::optional<platform::DbAlias> alias;
  // A failed read is treated like an unknown alias, so both end in the same message and no
  // exception leaves the constructor from here.
  try {
    alias = platform::readAlias(g_PreferredAlias);
  } catch (...) {
    alias.reset();
  }
  if (!alias) {
    platform::ShowMessage(LoadStr(10017), platform::MsgIcon::None, platform::MbOk, platform::MbOk);
    RequestTermination();
  }
  for (const DBInfoRow& row : DBInfoRows(alias)) {
    new QTreeWidgetItem(DBInfoListView, {row.Caption, row.Value});
  }
}
