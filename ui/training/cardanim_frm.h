#pragma once

#include <QWidget>

#include <memory>

#include "core/card/cardcontrol.h"
#include "core/training/cardobservers.h"

class QLabel;
class TAnimate;

// The small borderless box that shows, on top of everything, what the card reader is doing. A
// reading or writing clip plays until the next state replaces it; a success or error clip plays
// once and then closes the box, unless another clip took its place meanwhile.
class TCardAnimationForm : public QWidget {
  Q_OBJECT
public:
  explicit TCardAnimationForm(QWidget* owner = nullptr);

  void ShowForm();
  void ShowWriting();
  void ShowWriteOK();
  void ShowReadingHeader();
  void ShowReadingExercises();
  void ShowReadOK();
  void ShowError();
  // Shows the clip of a reported pair (nothing for CardClip::None).
  void ShowClip(CardClip clip);

  void CheckAnimateStop();
  void ErrorAnimateStop();

  // The clip on show, or nullptr.
  TAnimate* VisibleClip() const;

  QWidget* BackPanel;
  QLabel* CardInfoLabel;
  TAnimate* WriteCardAnimate;
  TAnimate* CheckAnimate;
  TAnimate* ReadCardAnimate;
  TAnimate* ErrorAnimate;

private:
  void Present(TAnimate* clip, int textID);
  void AfterSingleClip(TAnimate* finished);
};

// The observer that drives the box from every new (state, error) pair; owns the box.
class CardAnimation : public CardOperationObserver {
public:
  CardAnimation();
  ~CardAnimation() override;
  void Update(CardOperationControl* control) override;
  TCardAnimationForm* Form() const { return form_.get(); }

private:
  std::unique_ptr<TCardAnimationForm> form_;
};
