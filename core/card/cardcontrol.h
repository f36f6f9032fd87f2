#pragma once

#include "core/card/cardoperation.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QObject;
class Card;
class ConnectionControlThread;
namespace platform {
class PcscApi;
}

class CardOperationControl;

// Told of every new (state, error) pair the reader reports; runs on the GUI
// thread while the reader thread waits.
class CardOperationObserver {
public:
  virtual void Update(CardOperationControl* control) = 0;
  virtual ~CardOperationObserver() = default;
};

// Keeps the requested card operation and the observers.
class CardOperationControl {
public:
  CardOperationControl() = default;
  CardOperationControl(const CardOperationControl&) = delete;
  CardOperationControl& operator=(const CardOperationControl&) = delete;

  // Calls every observer's Update. An observer that throws is reported in a
  // message box and does not keep the others from being told.
  virtual void NotifyObservers();
  virtual ~CardOperationControl();
  // Takes ownership; an observer already registered is not added again.
  virtual void AddObserver(CardOperationObserver* observer);
  // Unregisters `observer` and gives its ownership back to the caller.
  virtual void RemoveObserver(CardOperationObserver* observer);
  // The registered observers, in the order they are told.
  std::vector<CardOperationObserver*> Observers() const;
  virtual CardOperation GetOperation();
  virtual void SetOperation(CardOperation operation);
  // Asked by an observer while it is being told: the card is left as it is, so the control
  // requests Poll instead of the operation it would choose next (a clean-up would lose what the
  // card holds).
  void LeaveCardAsItIs() { leaveCard_ = true; }
  // The card the last report was about, as the reader left it, for the observers to read while
  // they are told: a copy that nothing else changes. A control without a reader has only the
  // shared image: a copy of CardImage taken under CardMutex.
  virtual std::shared_ptr<const Card> ReportedCard() const;

protected:
  // Whether an observer failed, or asked that the card be left alone, during the last
  // NotifyObservers.
  bool LastNotificationFailed() const { return lastNotificationFailed_ || leaveCard_; }

private:
  // Under its own lock, not CardMutex: asking for an operation or reading it never waits for a
  // hold of the card image.
  mutable std::mutex operationMutex_;
  CardOperation operation_ = CardOperation::Poll; // under operationMutex_
  std::vector<std::unique_ptr<CardOperationObserver>> observers_;
  bool lastNotificationFailed_ = false;
  bool leaveCard_ = false;
};

// What the control does with a reported pair, given the pair it stored last.
struct CardStateDecision {
  bool store = false;  // the pair becomes the stored one
  bool notify = false; // the observers are told
  std::optional<CardOperation> request;
  bool suspend = false; // the reader thread is held after its report
};

CardStateDecision DecideOnConnectionState(CardState storedState, CardError storedError, CardState state,
                                          CardError error, bool ctrlHeld);

// What the control is built with; tests put in a fake reader, a short status
// wait and their own Ctrl key. The keyboard lies above the card code: the main
// window passes its Ctrl-key check.
struct CardControlOptions {
  std::shared_ptr<platform::PcscApi> pcsc; // the system's PC/SC service when empty
  std::chrono::milliseconds statusWait{1000};
  std::function<bool()> isCtrlHeld; // never held when empty; asked on the GUI thread
  // Called on the reader thread when it takes up an operation, before its busy state is reported and
  // its card work starts (for timing).
  std::function<void(CardOperation)> onOperationStart;
};

// The process-wide card operation control: owns the reader thread, keeps the
// last reported pair and chooses the next operation from each new one.
class CardControl : public CardOperationControl {
public:
  // Creates the control on first use (with the default options) and returns it.
  static CardControl* Instance();
  // Creates the control with `options` unless one exists; returns the one in use.
  static CardControl* Create(CardControlOptions options);
  // Whether the control exists.
  static bool Exists();
  // Ends the reader thread and destroys the control with its observers; to be
  // called before the application object goes.
  static void Destroy();

  ~CardControl() override;

  CardState GetState() const { return state_; }
  CardError GetError() const { return error_; }

  // Stores the operation and resumes the reader thread when it is held.
  void SetOperation(CardOperation operation) override;
  // The card that came with the stored pair (the shared image's copy before any report came with one).
  std::shared_ptr<const Card> ReportedCard() const override;
  void ResumeThread();
  bool IsThreadSuspended() const;

  // The card state machine; runs on the GUI thread. `card` is the card as the reader left it;
  // it goes with the pair when the pair is stored.
  void OnConnectionState(CardState state, CardError error, std::shared_ptr<const Card> card = nullptr);

private:
  explicit CardControl(CardControlOptions options);

  CardState state_ = CardState::NotKnown;
  CardError error_ = CardError::None;
  std::shared_ptr<const Card> reportedCard_; // with the stored pair
  std::function<bool()> isCtrlHeld_;
  std::unique_ptr<QObject> guiContext_;
  std::unique_ptr<ConnectionControlThread> thread_;
};
