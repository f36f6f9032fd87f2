/*
 * Runs the card reader's state machine through one shared CardControl. SetOperation stores what to
 * do and wakes the connection thread; each result comes back through OnConnectionState, which
 * compares it with the last state, tells the observers and sets the next operation. The choice
 * itself is made in DecideOnConnectionState, which works on its arguments alone. Registered
 * observers are owned by the control until they are removed.
 */
#include "core/card/cardcontrol.h"

#include "core/card/cardimage.h"
#include "core/card/readerthread.h"
#include "core/config/strtable.h"
#include "platform/messagebox.h"
#include "platform/pcsc.h"

#include <QObject>

#include <algorithm>
#include <exception>

namespace {

std::unique_ptr<CardControl>& TheInstance() {
  static std::unique_ptr<CardControl> instance;
  return instance;
}

// "Card Read/Write Error!" with what went wrong.
void ShowObserverFailure(const QString& detail) {
  platform::ShowError(LoadStr(10010) + QStringLiteral("\n\n") + detail);
}

using ObserverList = std::vector<std::unique_ptr<CardOperationObserver>>;

ObserverList::iterator FindObserver(ObserverList& observers, const CardOperationObserver* observer) {
  return std::find_if(observers.begin(), observers.end(),
                      [observer](const auto& o) { return o.get() == observer; });
}

} // namespace

// --- CardOperationControl ---

void CardOperationControl::NotifyObservers() {
  // Both flags describe one round of notification, so they are cleared before the first observer
  // runs.
  lastNotificationFailed_ = false;
  leaveCard_ = false;
  // A copy: an observer may register or unregister observers while being told.
  std::vector<CardOperationObserver*> observers;
  observers.reserve(observers_.size());
  for (const auto& observer : observers_) {
    observers.push_back(observer.get());
  }
  for (CardOperationObserver* observer : observers) {
    // An observer removed earlier in this round may already be deleted, so its pointer is only
    // compared against the live list, never followed. One added during the round is first told at
    // the next.
    const bool stillRegistered = FindObserver(observers_, observer) != observers_.end();
    if (!stillRegistered) {
      continue;
    }
    // A failure is shown and remembered but does not stop the loop, so the remaining observers are
    // still told. OnConnectionState reads the flag afterwards.
    try {
      observer->Update(this);
    } catch (const std::exception& failure) {
      lastNotificationFailed_ = true;
      ShowObserverFailure(QString::fromLocal8Bit(failure.what()));
    } catch (...) {
      lastNotificationFailed_ = true;
      ShowObserverFailure(QStringLiteral("Unknown failure."));
    }
  }
}

CardOperationControl::~CardOperationControl() = default;

void CardOperationControl::AddObserver(CardOperationObserver* observer) {
  if (observer == nullptr) {
    return;
  }
  // The list takes ownership, so a second entry for the same pointer would delete the observer
  // twice.
  if (FindObserver(observers_, observer) == observers_.end()) {
    observers_.emplace_back(observer);
  }
}

std::vector<CardOperationObserver*> CardOperationControl::Observers() const {
  std::vector<CardOperationObserver*> observers;
  observers.reserve(observers_.size());
  for (const auto& observer : observers_) {
    observers.push_back(observer.get());
  }
  return observers;
}

void CardOperationControl::RemoveObserver(CardOperationObserver* observer) {
  const auto found = FindObserver(observers_, observer);
  if (found != observers_.end()) {
    // Releasing first hands the observer back to the caller, who must delete it; erasing alone
    // would destroy it here.
    found->release();
    observers_.erase(found);
  }
}

CardOperation CardOperationControl::GetOperation() {
  std::lock_guard lock(operationMutex_);
  return operation_;
}

void CardOperationControl::SetOperation(CardOperation operation) {
  std::lock_guard lock(operationMutex_);
  operation_ = operation;
}

std::shared_ptr<const Card> CardOperationControl::ReportedCard() const {
  return std::make_shared<const Card>(CopyOfCardImage());
}

// --- the state machine ---

CardStateDecision DecideOnConnectionState(CardState storedState, CardError storedError, CardState state,
                                          CardError error, bool ctrlHeld) {
  CardStateDecision decision;
  // A repeated report returns the untouched decision, so polling the same state does not notify
  // again.
  if (state == storedState && error == storedError) {
    return decision;
  }
  decision.store = true;
  // A newly inserted card has its header read before observers hear of it. With Ctrl held the
  // arrival is announced instead, and without an error no operation follows.
  if (state == CardState::CardInReader && storedState == CardState::NoCardInReader && !ctrlHeld) {
    decision.request = CardOperation::ReadHeader;
    return decision;
  }
  decision.notify = true;
  switch (error) {
  case CardError::None:
    switch (state) {
    case CardState::WriteOK:
    case CardState::WriteFailed:
    case CardState::ReadFailed:
    case CardState::CleanUpFailed:
    case CardState::PublicCardCleaned:
    case CardState::PrivateCardCleaned:
    case CardState::InitializingConnection:
      decision.request = CardOperation::Poll;
      break;
    // Reading leads to clean-up, and the cleaned state then leads back to polling.
    case CardState::ExercisesReadOK:
      decision.request = CardOperation::CleanUpCard;
      break;
    default:
      break;
    }
    break;
  case CardError::NoDevicePresent:
  case CardError::NoPCSCDriver:
    // Without a reader or driver there is nothing to poll. The thread sleeps until ResumeThread or
    // a new operation wakes it.
    decision.suspend = true;
    break;
  default:
    decision.request = CardOperation::Poll;
    break;
  }
  return decision;
}

// --- CardControl ---

CardControl* CardControl::Instance() { return Create(CardControlOptions{}); }

// The options count only for the call that creates the instance; later calls return the existing
// one and ignore them. Special options must therefore be passed before the first Instance(), or
// after Destroy().
CardControl* CardControl::Create(CardControlOptions options) {
  auto& instance = TheInstance();
  if (!instance) {
    instance.reset(new CardControl(std::move(options)));
  }
  return instance.get();
}

bool CardControl::Exists() { return TheInstance() != nullptr; }

void CardControl::Destroy() { TheInstance().reset(); }

// The thread receives references to this object and to the GUI context, so the context is created
// first. The Ctrl test falls back to one that answers false, because calling an empty
// std::function throws. The first operation is set last, when there is a thread to wake.
CardControl::CardControl(CardControlOptions options)
    : isCtrlHeld_(options.isCtrlHeld ? std::move(options.isCtrlHeld)
                                     : std::function<bool()>([] { return false; })),
      guiContext_(std::make_unique<QObject>()) {
  std::shared_ptr<platform::PcscApi> pcsc = options.pcsc ? options.pcsc : platform::makeSystemPcsc();
  thread_ = std::make_unique<ConnectionControlThread>(
      *this, *guiContext_, std::move(pcsc), options.statusWait, std::move(options.onOperationStart));
  thread_->start(QThread::LowestPriority);
  SetOperation(CardOperation::InitConnection);
}

CardControl::~CardControl() {
  // The thread uses this object and the GUI context, so it has to finish before either goes. The
  // wait has no time limit and blocks until the thread returns.
  thread_->RequestTermination();
  thread_->wait();
  // Reports still queued for the GUI thread go with their context, unhandled.
  guiContext_.reset();
  thread_.reset();
}

void CardControl::SetOperation(CardOperation operation) {
  // Stored before the wake-up, so the resumed thread finds the new operation.
  CardOperationControl::SetOperation(operation);
  ResumeThread();
}

void CardControl::ResumeThread() {
  if (thread_) {
    thread_->Resume();
  }
}

bool CardControl::IsThreadSuspended() const { return thread_ && thread_->IsSuspended(); }

std::shared_ptr<const Card> CardControl::ReportedCard() const {
  // Until a report has brought a card, the current card image is copied instead.
  return reportedCard_ ? reportedCard_ : CardOperationControl::ReportedCard();
}

void CardControl::OnConnectionState(CardState state, CardError error, std::shared_ptr<const Card> card) {
  if (state == state_ && error == error_) {
    return;
  }
  const bool arrival = state == CardState::CardInReader && state_ == CardState::NoCardInReader;
  const bool ctrlHeld = arrival && isCtrlHeld_();
  // Decided before the members change, since it needs the previous state. They are then updated
  // before the notification, so observers asking for the state get the new one.
  const CardStateDecision decision = DecideOnConnectionState(state_, error_, state, error, ctrlHeld);
  state_ = state;
  error_ = error;
  if (card) {
    reportedCard_ = std::move(card);
  }
  if (decision.notify) {
    NotifyObservers();
  }
  if (decision.notify && LastNotificationFailed()) {
    // Whatever the failed observer meant to do next is not done: the card stays as it is.
    SetOperation(CardOperation::Poll);
  } else if (decision.request) {
    // Comes after the notification and so replaces an operation an observer has set. With no
    // request, the observer's choice stands.
    SetOperation(*decision.request);
  }
  // Must come last: SetOperation, called here or by an observer, wakes the thread and would undo
  // the suspension.
  if (decision.suspend) {
    thread_->Suspend();
  }
}
