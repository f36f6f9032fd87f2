#include "core/card/readerthread.h"

#include "core/card/cardcontrol.h"
#include "core/card/cardimage.h"
#include "core/card/readerdriver.h"
#include "platform/pcsc.h"

#include <QMetaObject>

namespace {

// One report on its way to the GUI thread; `handled` is guarded by the thread's mutex.
struct ReportTicket {
  bool handled = false;
};

void RunCardWork(VanduConn& connection, CardOperation operation) {
  switch (operation) {
  case CardOperation::WriteCard:
    connection.WriteCard();
    break;
  case CardOperation::ReadHeader:
    connection.ReadHeader();
    break;
  case CardOperation::ReadExercises:
    connection.ReadExercises();
    break;
  case CardOperation::InitConnection:
    connection.Initialize();
    break;
  case CardOperation::CleanUpCard:
    connection.CleanUpCard();
    break;
  case CardOperation::Poll:
    break;
  }
}

} // namespace

ConnectionControlThread::ConnectionControlThread(CardControl& control, QObject& guiContext,
                                                 std::shared_ptr<platform::PcscApi> pcsc,
                                                 std::chrono::milliseconds statusWait,
                                                 std::function<void(CardOperation)> onOperationStart)
    : control_(control), guiContext_(guiContext), pcsc_(std::move(pcsc)), statusWait_(statusWait),
      onOperationStart_(std::move(onOperationStart)) {}

ConnectionControlThread::~ConnectionControlThread() {
  RequestTermination();
  wait();
}

void ConnectionControlThread::Resume() {
  {
    std::lock_guard lock(mutex_);
    suspended_ = false;
    ++kicks_;
  }
  wake_.notify_all();
  // A request starts now, not when the status wait would have run out.
  CancelStatusWait();
}

void ConnectionControlThread::CancelStatusWait() {
  std::lock_guard lock(connectionMutex_);
  if (connection_ != nullptr) {
    connection_->CancelStatusWait();
  }
}

void ConnectionControlThread::SetConnection(VanduConn* connection) {
  std::lock_guard lock(connectionMutex_);
  connection_ = connection;
}

void ConnectionControlThread::Suspend() {
  std::lock_guard lock(mutex_);
  suspended_ = true;
}

bool ConnectionControlThread::IsSuspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

void ConnectionControlThread::RequestTermination() {
  {
    std::lock_guard lock(mutex_);
    terminating_ = true;
  }
  wake_.notify_all();
  CancelStatusWait();
}

bool ConnectionControlThread::Terminating() const {
  std::lock_guard lock(mutex_);
  return terminating_;
}

void ConnectionControlThread::run() {
  VanduConn connection(CardImage, *pcsc_, statusWait_);
  connection.SetWaitCondition([this] {
    std::lock_guard lock(mutex_);
    return kicks_ == pollKicks_ && !terminating_;
  });
  SetConnection(&connection);
  Execute(connection);
  SetConnection(nullptr);
}

void ConnectionControlThread::Execute(VanduConn& connection) {
  while (WaitWhileSuspended()) {
    {
      // Taken before the operation is read: a request made after this point ends the poll's wait.
      std::lock_guard lock(mutex_);
      pollKicks_ = kicks_;
    }
    const CardOperation operation = control_.GetOperation();
    if (operation == CardOperation::Poll) {
      // Without a service or a reader the poll makes no call and returns at
      // once: wait here, so a thread that runs anyway does not spin. A poll
      // that has just lost the service is reported without that wait.
      const bool hadNoService = connection.HasNoService();
      connection.Poll();
      if (hadNoService && !IdleWait()) {
        return;
      }
    } else if (HasBusyState(operation)) {
      // The initialisation clears the error as its first step, so its busy
      // state is announced without the old one; one request is then enough to retry.
      const CardError error =
          operation == CardOperation::InitConnection ? CardError::None : connection.GetError();
      // Before the busy report: its hand-over to the GUI thread is part of what the operation costs.
      if (onOperationStart_) {
        onOperationStart_(operation);
      }
      if (!ReportState(BusyStateOf(operation), error, connection.ReportedCard()) || !WaitWhileSuspended()) {
        return;
      }
      RunCardWork(connection, operation);
    } else {
      continue;
    }
    if (!ReportState(connection.GetState(), connection.GetError(), connection.ReportedCard())) {
      return;
    }
  }
}

bool ConnectionControlThread::ReportState(CardState state, CardError error,
                                          std::shared_ptr<const Card> card) {
  auto ticket = std::make_shared<ReportTicket>();
  if (Terminating()) {
    return false;
  }
  QMetaObject::invokeMethod(
      &guiContext_,
      [this, ticket, state, error, card = std::move(card)] {
        if (Terminating()) {
          return;
        }
        // Marks the report handled on every path out of the handler.
        struct MarkHandled {
          ConnectionControlThread* thread;
          ReportTicket* ticket;
          ~MarkHandled() {
            {
              std::lock_guard lock(thread->mutex_);
              ticket->handled = true;
            }
            thread->wake_.notify_all();
          }
        } markHandled{this, ticket.get()};
        control_.OnConnectionState(state, error, card);
      },
      Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [&] { return ticket->handled || terminating_; });
  return !terminating_;
}

bool ConnectionControlThread::WaitWhileSuspended() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return !suspended_ || terminating_; });
  return !terminating_;
}

bool ConnectionControlThread::IdleWait() {
  std::unique_lock lock(mutex_);
  const unsigned kicks = kicks_;
  wake_.wait_for(lock, statusWait_, [&] { return kicks_ != kicks || terminating_; });
  return !terminating_;
}
