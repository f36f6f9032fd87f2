#include "ui/reports/modalrunner.h"

#include <QDialog>

namespace {

ModalScript& script() {
  static ModalScript current;
  return current;
}

} // namespace

int RunModal(QDialog& dialog) {
  if (script()) {
    return script()(dialog);
  }
  return dialog.exec();
}

void SetModalScript(ModalScript newScript) { script() = std::move(newScript); }
