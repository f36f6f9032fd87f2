#pragma once

#include "core/card/cardoperation.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class Card;
class CardControl;
class VanduConn;
namespace platform {
class PcscApi;
}

// The reader thread: runs the requested card operation again and again and
// reports every (state, error) pair to the control on the GUI thread, waiting
// until the report is handled. It holds no lock while it reports.
class ConnectionControlThread : public QThread {
public:
  // Created held; `guiContext` is an object of the GUI thread through which
  // the reports reach the control.
  ConnectionControlThread(CardControl& control, QObject& guiContext, std::shared_ptr<platform::PcscApi> pcsc,
                          std::chrono::milliseconds statusWait,
                          std::function<void(CardOperation)> onOperationStart = {});
  ~ConnectionControlThread() override;

  void Resume();
  // Holds the thread after its current report (or at once when idle).
  void Suspend();
  bool IsSuspended() const;
  // Ends the loop as soon as possible: a pending report is dropped unhandled,
  // a hold or an idle wait ends, a status wait runs out.
  void RequestTermination();

protected:
  void run() override;

private:
  void Execute(VanduConn& connection);
  // Hands the pair to the control with the card as the operation left it.
  bool ReportState(CardState state, CardError error, std::shared_ptr<const Card> card);
  bool WaitWhileSuspended();
  bool IdleWait();
  bool Terminating() const;

  CardControl& control_;
  QObject& guiContext_;
  std::shared_ptr<platform::PcscApi> pcsc_;
  std::chrono::milliseconds statusWait_;
  std::function<void(CardOperation)> onOperationStart_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool suspended_ = true;
  bool terminating_ = false;
  unsigned kicks_ = 0;     // counts resumes, so an idle wait ends on a new request
  unsigned pollKicks_ = 0; // kicks_ when the current loop read the requested operation
  // The thread's connection while it runs, so a request can end its status wait.
  std::mutex connectionMutex_;
  VanduConn* connection_ = nullptr; // under connectionMutex_
  void CancelStatusWait();
  void SetConnection(VanduConn* connection);
};
