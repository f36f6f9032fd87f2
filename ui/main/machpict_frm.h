#pragma once

#include <QWidget>

class QLabel;

// A small frameless pop-up with a machine's picture and name, shown while the mouse button is held
// on an exercise or a machine button and hidden again on release. Lives with its owner.
class TMachPictForm : public QWidget {
  Q_OBJECT
public:
  explicit TMachPictForm(QWidget* owner = nullptr);

  // Loads the machine's picture and name; false, and the label as it was, when the machine or its
  // picture cannot be had (the caller then keeps the pop-up hidden).
  bool ShowMachine(int machineID);

  QLabel* MachImage;
  QLabel* NameLabel;
};
