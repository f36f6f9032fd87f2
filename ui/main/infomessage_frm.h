#pragma once

#include <QDialog>

class QLabel;

// A small window with the information icon and one line that its caller sets, shown while
// long work runs.
class TInfoMessageForm : public QDialog {
  Q_OBJECT
public:
  explicit TInfoMessageForm(QWidget* owner = nullptr);

  QLabel* Image;
  QLabel* Label;
};
