/*
 * Shows in a small floating box what is happening to the card. CardAnimation receives the updates
 * of a card operation, turns state and error into a clip and hands it to the form, where ShowClip
 * picks the matching method and Present starts the clip with its text. Present first resets all
 * four clips, as they lie on top of each other in the same place. The reading and writing clips
 * loop until replaced; the check and error clips run once, and their Stopped signal leads to
 * AfterSingleClip, which closes the box.
 */
#include "ui/training/cardanim_frm.h"

#include <QLabel>

#include "core/config/strtable.h"
#include "ui/main/window_helpers.h"
#include "ui/training/animate.h"

namespace {

// All clips get the same rectangle and start hidden, so only the one that Present shows is seen.
// The parent widget owns the clip.
TAnimate* MakeClip(QWidget* parent, const char* name, const QString& file, int repetitions, int stopFrame) {
  auto* clip = new TAnimate(file, repetitions, stopFrame, parent);
  clip->setObjectName(QString::fromLatin1(name));
  clip->setGeometry(5, 4, 92, 82);
  clip->hide();
  return clip;
}

} // namespace

TCardAnimationForm::TCardAnimationForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      BackPanel(new QWidget(this)) {
  setObjectName(QStringLiteral("CardAnimationForm"));
  // The box appears without taking the keyboard focus from the window the user is working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(329, 87);
  BackPanel->setObjectName(QStringLiteral("BackPanel"));
  BackPanel->setGeometry(0, 0, 329, 87);
  BackPanel->setAutoFillBackground(true);
  QPalette silver = BackPanel->palette();
  silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  silver.setColor(QPalette::WindowText, Qt::black);
  BackPanel->setPalette(silver);

  CardInfoLabel = new QLabel(QStringLiteral("This is the info of the operation..."), BackPanel);
  CardInfoLabel->setObjectName(QStringLiteral("CardInfoLabel"));
  QFont bold(QStringLiteral("Tahoma"));
  bold.setBold(true);
  CardInfoLabel->setFont(bold);
  CardInfoLabel->setGeometry(103, 30, 220, 28);

  // 0 repetitions loops the clip, 1 plays it once. The stop frames are the last ones of the clips
  // (26 of 27, 21 of 22, 10 of 11), so a finished tick rests fully drawn.
  WriteCardAnimate = MakeClip(BackPanel, "WriteCardAnimate", QStringLiteral("The_reader_write.avi"), 0, 26);
  CheckAnimate = MakeClip(BackPanel, "CheckAnimate", QStringLiteral("check_ok_grey.avi"), 1, 10);
  ReadCardAnimate = MakeClip(BackPanel, "ReadCardAnimate", QStringLiteral("The_reader_read.avi"), 0, 21);
  ErrorAnimate = MakeClip(BackPanel, "ErrorAnimate", QStringLiteral("error_blink.avi"), 1, 10);
  connect(CheckAnimate, &TAnimate::Stopped, this, &TCardAnimationForm::CheckAnimateStop);
  connect(ErrorAnimate, &TAnimate::Stopped, this, &TCardAnimationForm::ErrorAnimateStop);
}

// A box already on screen is not centred again, so it keeps its place from one state to the next.
// The clips are ended with Stop, which emits no Stopped; a signal here would reach AfterSingleClip
// and hide the box that is just being prepared.
void TCardAnimationForm::ShowForm() {
  if (!isVisible()) {
    show();
    CentreOnScreen(*this);
  }
  for (TAnimate* clip : {WriteCardAnimate, CheckAnimate, ReadCardAnimate, ErrorAnimate}) {
    clip->Stop();
    clip->hide();
  }
}

// ShowForm has to come first because it hides every clip, the wanted one included. Presenting the
// clip already on show restarts it from its first frame.
void TCardAnimationForm::Present(TAnimate* clip, int textID) {
  ShowForm();
  CardInfoLabel->setText(LoadStr(textID));
  clip->show();
  clip->Play();
}

void TCardAnimationForm::ShowWriting() { Present(WriteCardAnimate, 10005); }
void TCardAnimationForm::ShowWriteOK() { Present(CheckAnimate, 10006); }
void TCardAnimationForm::ShowReadingHeader() { Present(ReadCardAnimate, 10007); }
void TCardAnimationForm::ShowReadingExercises() { Present(ReadCardAnimate, 10008); }
void TCardAnimationForm::ShowReadOK() { Present(CheckAnimate, 10009); }
void TCardAnimationForm::ShowError() { Present(ErrorAnimate, 10010); }

void TCardAnimationForm::ShowClip(CardClip clip) {
  switch (clip) {
  case CardClip::Writing:
    ShowWriting();
    break;
  case CardClip::WriteOK:
    ShowWriteOK();
    break;
  case CardClip::ReadingHeader:
    ShowReadingHeader();
    break;
  case CardClip::ReadingExercises:
    ShowReadingExercises();
    break;
  case CardClip::ReadOK:
    ShowReadOK();
    break;
  case CardClip::Error:
    ShowError();
    break;
  // Nothing is reset, so a clip already on show goes on playing.
  case CardClip::None:
    break;
  }
}

void TCardAnimationForm::AfterSingleClip(TAnimate* finished) {
  for (TAnimate* clip : {WriteCardAnimate, CheckAnimate, ReadCardAnimate, ErrorAnimate}) {
    if (clip != finished) {
      clip->Stop();
      clip->hide();
    }
  }
  // Another clip may have replaced this one meanwhile: the box then stays.
  if (!finished->isHidden())
    hide();
  // Hidden only after the test above, which asks whether this clip was still the one on show.
  finished->hide();
}

void TCardAnimationForm::CheckAnimateStop() { AfterSingleClip(CheckAnimate); }
void TCardAnimationForm::ErrorAnimateStop() { AfterSingleClip(ErrorAnimate); }

TAnimate* TCardAnimationForm::VisibleClip() const {
  for (TAnimate* clip : {WriteCardAnimate, CheckAnimate, ReadCardAnimate, ErrorAnimate}) {
    // isHidden looks at the clip's own flag, so a clip counts as on show even while the box around
    // it is not on screen.
    if (!clip->isHidden())
      return clip;
  }
  return nullptr;
}

CardAnimation::CardAnimation() : form_(std::make_unique<TCardAnimationForm>()) {}

CardAnimation::~CardAnimation() = default;

void CardAnimation::Update(CardOperationControl* control) {
  // Only a CardControl carries the state and error needed here; another kind of control, or a null
  // pointer, leaves the box as it is.
  auto* card = dynamic_cast<CardControl*>(control);
  if (card != nullptr)
    form_->ShowClip(CardAnimationClip(card->GetState(), card->GetError()));
}
