/*
 * Reacts to the states a CardControl reports: picks the animation clip, logs visits and stores
 * performed exercises. Both observers fetch the state and error in Update and pass them to Handle,
 * which holds the rules. After a header read CardLog logs the member in or out and chooses the
 * next operation. When that is ReadExercises, a later ExercisesReadOK lets ExercisesCPStore store
 * the visit and hand it to the results window.
 */
#include "core/training/cardobservers.h"

#include "core/card/cardimage.h"
#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "platform/messagebox.h"

CardClip CardAnimationClip(CardState state, CardError error) {
  // An error outranks the state: even WriteOK shows the Error clip when one is set. Only NotKnown
  // stays without a clip.
  if (error != CardError::None)
    return state == CardState::NotKnown ? CardClip::None : CardClip::Error;
  switch (state) {
  case CardState::Writing:
    return CardClip::Writing;
  case CardState::ReadingHeader:
    return CardClip::ReadingHeader;
  case CardState::ReadingExercises:
    return CardClip::ReadingExercises;
  case CardState::WriteOK:
    return CardClip::WriteOK;
  case CardState::WriteFailed:
  case CardState::ReadFailed:
  case CardState::CleanUpFailed:
    return CardClip::Error;
  case CardState::HeaderReadOK:
  case CardState::ExercisesReadOK:
    return CardClip::ReadOK;
  default:
    return CardClip::None;
  }
}

namespace {

// The state the observers read: the one CardControl stored before telling them.
bool StoredPair(CardOperationControl* control, CardState& state, CardError& error) {
  // For null or another kind of control the cast gives null, and the observers then ignore the
  // call.
  auto* card = dynamic_cast<CardControl*>(control);
  if (card == nullptr)
    return false;
  state = card->GetState();
  error = card->GetError();
  return true;
}

} // namespace

// --- CardLog ---

CardLog::CardLog(std::unique_ptr<Visits> visits) : visits_(std::move(visits)) {}

CardLog::~CardLog() {
  visits_.reset();
  view_.reset();
}

void CardLog::SetVisitsView(std::unique_ptr<ActiveVisitsView> view) { view_ = std::move(view); }

void CardLog::Refresh() {
  if (view_)
    view_->RefreshList();
}

void CardLog::Update(CardOperationControl* control) {
  CardState state{};
  CardError error{};
  if (StoredPair(control, state, error))
    Handle(state, error, *control);
}

void CardLog::Handle(CardState state, CardError error, CardOperationControl& control) {
  if (error != CardError::None)
    return;
  if (state == CardState::WriteOK) {
    if (!Login_PromptAfterWriting)
      return;
    platform::MessageRequest question;
    question.caption = LoadStr(10154);
    question.text = LoadStr(10153);
    question.icon = platform::MsgIcon::Question;
    question.buttons = platform::MbYes | platform::MbNo;
    question.defaultButton = platform::MbYes;
    if (platform::messageBoxes().show(question) != platform::MbYes)
      return;
    // A member who is already in stays in: the card was only written.
    if (visits_->LoginCard(*control.ReportedCard(), LoginMode::LoginOnly))
      Refresh();
    return;
  }
  if (state != CardState::HeaderReadOK)
    return;
  // Unlike the LoginOnly call above, this one may also log the member out. When it fails, the
  // warning is shown and polling resumes, with the list not refreshed.
  if (!visits_->LoginCard(*control.ReportedCard())) {
    platform::MessageRequest warning;
    warning.caption = LoadStr(10012);
    warning.text = LoadStr(10011);
    warning.icon = platform::MsgIcon::Warning;
    platform::messageBoxes().show(warning);
    control.SetOperation(CardOperation::Poll);
    return;
  }
  Refresh();
  // Has to come after LoginCard, whose outcome it reads. When there is a current visit, performed
  // records are read from the card first; a card without them goes straight to clean-up.
  if (!CurrentVisit())
    control.SetOperation(CardOperation::Poll); // just logged in: the card goes training as it is
  else if (CardHadPerformedRecords())
    control.SetOperation(CardOperation::ReadExercises);
  else
    control.SetOperation(CardOperation::CleanUpCard);
}

// --- ExercisesCPStore ---

ExercisesCPStore::ExercisesCPStore(OpenVisitWindow openWindow) : openWindow_(std::move(openWindow)) {}

void ExercisesCPStore::Update(CardOperationControl* control) {
  CardState state{};
  CardError error{};
  if (StoredPair(control, state, error))
    Handle(state, error, *control);
}

void ExercisesCPStore::Handle(CardState state, CardError error, CardOperationControl& control) {
  if (state == CardState::ExercisesReadOK && error == CardError::None)
    StoreVisitExercises(control);
}

// An invalid visit is dropped without a message. A valid one goes to the window whether or not it
// was stored.
void ExercisesCPStore::StoreVisitExercises(CardOperationControl& control) {
  auto visit = std::make_unique<PersonVisit>();
  visit->LoadFromCard(*control.ReportedCard());
  if (!visit->IsValid())
    return;
  if (!visit->IsStored()) {
    // The card keeps its performed records until they are in the database.
    control.LeaveCardAsItIs();
    platform::ShowError(
        visit->StoreError() +
        QStringLiteral("\n\nThe exercises stay on the card: present the card again to store them."));
  }
  // Ownership passes to the window here, so visit must not be used afterwards. Without a window
  // callback the visit is freed on return.
  if (openWindow_)
    openWindow_(std::move(visit));
}
