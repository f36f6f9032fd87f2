#pragma once

#include <functional>
#include <map>

#include "core/data/users.h"
#include "ui/main/basemdi_frm.h"
#include "ui/main/findpersoncolumns.h"
#include "ui/reports/findperson_qrt.h"

// The page of Find Person in the help.
inline constexpr int FindPersonHelpContext = 170;

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

// "Find Person": searches the persons with a card and a training program by name, group and a
// few conditions, shows one row per (person, program) in a list whose columns sort, hide and come
// back, selects the chosen person in the tree, and prints or previews the list. One at a time.
class TFindPersonForm : public TBaseMDIForm {
  Q_OBJECT
public:
  explicit TFindPersonForm(QWidget* mainWindow = nullptr);
  ~TFindPersonForm() override;

  // The open one, or nullptr.
  static TFindPersonForm* Instance();

  void ExecuteMDIAction(int bit) override;

  void FindBitBtnClick();
  void ContentsListViewColumnClick(int column);
  // Selects the row's person in the tree of groups and persons.
  void ContentsListViewSelectItem(QTreeWidgetItem* item);
  void ContentsListViewColumnRightClick(const QPoint& pos);
  void ColumnsPopupMenuPopup();
  void ColumnMenuItemClick(QAction* item);
  void CardExpiresCheckBoxClick();
  void OKBitBtnClick();

  // What the filter panel says now, and the flag word and days it gives.
  FindPersonFilter Filter() const;
  int SearchFlags() const { return FindPersonFlagsOf(Filter()); }
  // The login name of the user of the last search while somebody is logged in, else "No One Logged".
  QString GetCurrentUserName() const;
  // Everything the report prints, copied now.
  FindPersonReportData ReportData() const;
  void PrintReport(bool preview);

  const FindPersonSort& Sort() const { return sort_; }
  // The Tags of the shown columns in display order (0, the icon column, first).
  std::vector<int> ShownColumnTags() const;
  QAction* ColumnMenuItem(int tag) const;

  // Who prints or previews the report (the report layer, installed by the program).
  using ReportPrinter = std::function<void(QWidget* owner, FindPersonReportData data, bool preview)>;
  static void SetReportPrinter(ReportPrinter printer);

  QLineEdit* FirstNameEdit;
  QLineEdit* LastNameEdit;
  QLineEdit* GroupEdit;
  QCheckBox* CaseSensitiveCheckBox;
  QRadioButton* BeginsWithRadio;
  QRadioButton* ContainsRadio;
  QCheckBox* SupervisedPersonsCheckBox;
  QCheckBox* WithVisitsSinceLastLoginCheckBox;
  QCheckBox* CardExpiresCheckBox;
  QSpinBox* CardExpiresInDaysCSpinEdit;
  QCheckBox* TrToUpdateCheckBox;
  QRadioButton* AllProgramsRadio;
  QRadioButton* CurrentProgramRadio;
  QPushButton* FindBitBtn;
  QPushButton* OKBitBtn;
  QTreeWidget* ContentsListView;
  QMenu* ColumnsPopupMenu;

protected:
  void showEvent(QShowEvent* event) override;

private:
  QWidget* buildFilterPanel();
  void buildList();
  // Puts the shown columns on the list with their saved looks, keeping current widths.
  void applyColumns(const std::vector<int>& tags);
  void refill();
  void sortList();

  User user_;
  bool searched_ = false;
  int lastFlags_ = 0;
  std::map<int, ColumnDefinition> columnDefinitions_; // by Tag
  std::map<int, int> columnIndexOfTag_;               // the column map, rebuilt with the columns
  FindPersonSort sort_;
  bool firstShow_ = true;
};
