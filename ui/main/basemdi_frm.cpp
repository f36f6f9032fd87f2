#include "ui/main/basemdi_frm.h"

#include "ui/main/privatemessages.h"
#include "ui/main/programicon.h"

namespace {

void sendMDIActions(int bits, int operation) {
  if (MDIMessageSink* sink = MainFormSink()) {
    sink->OnMDIActions(bits, operation);
  }
}

} // namespace

TBaseMDIForm::TBaseMDIForm(QWidget* owner, int mask) : QMdiSubWindow(owner), ActionMask_(mask) {
  setAttribute(Qt::WA_DeleteOnClose);
  // Without an icon the sub-window shows the toolkit's logo in its title bar.
  setWindowIcon(ProgramIcon());
  stateConnection_ = connect(this, &QMdiSubWindow::windowStateChanged, this,
                             [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
                               const bool was = oldState.testFlag(Qt::WindowActive);
                               const bool is = newState.testFlag(Qt::WindowActive);
                               if (is && !was) {
                                 ActivateHandler();
                               } else if (was && !is) {
                                 DeactivateHandler();
                               }
                             });
}

TBaseMDIForm::~TBaseMDIForm() {
  // The sub-window's own destructor may still report a state change; this part of the object is
  // gone by then, so it must not hear of it.
  disconnect(stateConnection_);
  if (armed_) {
    armed_ = false;
    sendMDIActions(ActionMask_, 0);
  }
}

void TBaseMDIForm::ActivateHandler() {
  sendMDIActions(ActionMask_, 1);
  armed_ = true;
  Activated();
}

void TBaseMDIForm::DeactivateHandler() {
  sendMDIActions(ActionMask_, 0);
  armed_ = false;
  Deactivated();
}

void TBaseMDIForm::SetActionEnabled(int bit, bool on) {
  if (on) {
    ActionMask_ |= bit;
  } else {
    ActionMask_ &= ~bit;
  }
  if (armed_) {
    sendMDIActions(bit, on ? 3 : 2);
  }
}

void TBaseMDIForm::SetInsertExerciseMenu(int wParam, QMenu* item) {
  if (MDIMessageSink* sink = MainFormSink()) {
    sink->OnSetInsertExerciseMenu(wParam, item);
  }
}

void TBaseMDIForm::ClearInsertExerciseMenu(int wParam) {
  if (MDIMessageSink* sink = MainFormSink()) {
    sink->OnClearInsertExerciseMenu(wParam);
  }
}
