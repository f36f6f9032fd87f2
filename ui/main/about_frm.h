#pragma once

#include <QDialog>

class QLabel;

// "About": the product name and the program's version.
class TAboutBox : public QDialog {
  Q_OBJECT
public:
  explicit TAboutBox(QWidget* owner = nullptr);
  ~TAboutBox() override;

  QLabel* Version;

protected:
  void showEvent(QShowEvent* event) override;
};

extern TAboutBox* AboutBox;
