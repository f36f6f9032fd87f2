#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

#include "platform/db.h"

class QTreeWidget;

// One row of the database information: caption and value.
struct DBInfoRow {
  QString Caption;
  QString Value;
};

// The rows for an alias: its name, the database key's version, where the database lies (a
// file, or server, port and database name; never a login) and the driver. An unknown alias
// gives the captions with empty values.
std::vector<DBInfoRow> DBInfoRows(const std::optional<platform::DbAlias>& alias);

// "General Database Information" on the preferred alias. An alias that "QelDBAliases.ini"
// does not describe shows "Database Not Found...Bye" and ends the program.
class TGenralDBInfoForm : public QDialog {
  Q_OBJECT
public:
  explicit TGenralDBInfoForm(QWidget* owner = nullptr);

  QTreeWidget* DBInfoListView;

private:
  void FillInfo();
};

inline constexpr int GeneralDBInfoHelpContext = 380;
