#pragma once

#include "ui/main/basemdi_frm.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "Present Qel Equipment - Guide": the machines present in the gym with the selected one's
// picture and description. Supports none of the shared actions; any number may be open.
class TActiveMachinesForm : public TBaseMDIForm {
  Q_OBJECT
public:
  explicit TActiveMachinesForm(QWidget* mainWindow = nullptr);

  void ExecuteMDIAction(int bit) override;
  // The machine ID of the selected row, or -1.
  int SelectedMachineID() const;
  bool PictureShown() const;

  QTreeWidget* ActiveMachinesListView;
  QLabel* SelectedMachineImage;
  QPlainTextEdit* DescriptionMemo;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ActiveMachinesListViewSelectItem();

  QStackedWidget* pictureStack_;
  bool firstShow_ = true;
};

inline constexpr int ActiveMachinesHelpContext = 370;
