#pragma once

#include <QMdiSubWindow>
#include <QMetaObject>

class QMenu;

// The base of every MDI child of the main window. The child declares, as a mask of
// MDIActionTag bits, which of the main window's shared actions it supports: while it is the
// active child they are enabled, and the main window runs them through ExecuteMDIAction.
// The child follows its own active state (never window-activation events, which every
// message box causes) and frees itself when closed.
class TBaseMDIForm : public QMdiSubWindow {
  Q_OBJECT
public:
  TBaseMDIForm(QWidget* owner, int mask);
  ~TBaseMDIForm() override;

  // Switches one bit of the mask; the main window hears of it only while this child is active
  // (an inactive child's bits are not the main window's to change).
  void SetActionEnabled(int bit, bool on);
  // The menu whose items feed the main window's Insert Exercise drop-down (wParam 0).
  void SetInsertExerciseMenu(int wParam, QMenu* item);
  void ClearInsertExerciseMenu(int wParam);

  // Runs the shared action of `bit`; called by the main window while this child is active.
  virtual void ExecuteMDIAction(int bit) = 0;

  int ActionMask() const { return ActionMask_; }
  // Whether the child is active as far as the main window knows: its destruction then
  // disables its mask.
  bool IsActiveChild() const { return armed_; }

protected:
  // The child's own reactions to its activation, after the main window has been told.
  virtual void Activated() {}
  virtual void Deactivated() {}

private:
  void ActivateHandler();
  void DeactivateHandler();

  int ActionMask_;
  bool armed_ = false;
  QMetaObject::Connection stateConnection_;
};
