#pragma once

#include <QDialog>

#include <vector>

#include "core/data/users.h"

class QComboBox;
class QPushButton;

// Asks who supervises the member cards of an administrator or supervisor who is being
// removed. The first entry stands for nobody.
class TSelectSupervisorForm : public QDialog {
  Q_OBJECT
public:
  explicit TSelectSupervisorForm(QWidget* owner);

  void FillSupervisors(const std::vector<User>& supervisors);
  // -1 for the first entry (nobody) or an empty list; otherwise the index into the list
  // that FillSupervisors was given.
  int GetSelectedIndex() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void fitToContents();

  QComboBox* SupervisorComboBox = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
};
