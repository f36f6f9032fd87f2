// The card path through pcscd, the virtual reader and the virtual card: for each
// card operation, the commands it sends and the median time from its start on
// the reader thread (before its busy report is handed to the GUI thread) to the
// control's handling of its final report, beside the
// same commands sent bare through PC/SC in the same run; how long a
// requested operation waits while the thread is in its status wait; and how
// long the GUI thread waits for the card lock while a whole card is read.
// Needs the stack of scripts/test (see bench/README.md); not run by CI.
#include "core/card/cardcontrol.h"
#include "core/card/cardimage.h"
#include "core/card/readerdriver.h"
#include "platform/pcsc.h"
#include "tools/virtual-card/virtualcard.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr int Rounds = 10;
constexpr int RunsPerRound = 5;
constexpr int Repetitions = Rounds * RunsPerRound;
// The status wait of the control whose operations are timed: short, so that a
// request starts soon; it does not enter the timed span.
constexpr std::chrono::milliseconds OperationStatusWait{50};
constexpr int WaitSamples = 12;
constexpr int ProgramRecords = 8;   // a program of eight exercises
constexpr int PerformedRecords = 8; // all eight performed
constexpr int WholeCardReads = 20;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = Clock::now() + limit;
  QTimer tick;
  tick.start(20);
  while (!done()) {
    if (Clock::now() > deadline) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Times every notified state; after a header read it asks for the exercises.
struct Timeline {
  std::vector<std::pair<CardState, Clock::time_point>> events;
  bool readExercisesAfterHeader = true;

  Clock::time_point Last(CardState state) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->first == state) {
        return it->second;
      }
    }
    return {};
  }
  bool Seen(CardState state) const { return Last(state) != Clock::time_point{}; }
};

class TimingObserver : public CardOperationObserver {
public:
  explicit TimingObserver(Timeline& timeline) : timeline_(timeline) {}
  void Update(CardOperationControl* control) override {
    auto* cardControl = static_cast<CardControl*>(control);
    timeline_.events.emplace_back(cardControl->GetState(), Clock::now());
    if (cardControl->GetState() == CardState::HeaderReadOK) {
      control->SetOperation(timeline_.readExercisesAfterHeader ? CardOperation::ReadExercises
                                                               : CardOperation::Poll);
    }
  }

private:
  Timeline& timeline_;
};

struct Operation {
  const char* name;
  CardOperation operation;
  CardState busy;
  CardState done;
  std::vector<double> driverMs;
  std::vector<double> bareMs;
  std::vector<Bytes> commands;
};

void FillImage(int programRecords = ProgramRecords) {
  MutexLock lock(CardMutex);
  CardImage.Clear();
  CardHeaderSource member;
  member.cardType = PrivateCard;
  member.cardID = 1234567;
  member.welcomeName = QStringLiteral("Bench");
  member.birthDate = QDate(1980, 1, 1);
  member.sex = QStringLiteral("M");
  member.heightCm = 180;
  member.weightGrams = 80000;
  CardImage.FillHeader(member);
  CardImage.programRecordCount = static_cast<std::uint8_t>(programRecords);
  std::iota(CardImage.programArea.begin(),
            CardImage.programArea.begin() + programRecords * CardProgramRecordSize, std::uint8_t{1});
}

// The bare floor: the operation's commands through PC/SC with no driver and no thread.
bool TimeBare(std::map<std::string, Operation*>& operations, int runs) {
  platform::PcscLite pcsc;
  SCARDCONTEXT context = 0;
  if (pcsc.establishContext(SCARD_SCOPE_USER, &context) != SCARD_S_SUCCESS) {
    return false;
  }
  std::vector<std::string> readers;
  SCARDHANDLE card = 0;
  if (pcsc.listReaders(context, &readers) != SCARD_S_SUCCESS || readers.empty() ||
      pcsc.connectExclusiveT0(context, readers.front().c_str(), &card) != SCARD_S_SUCCESS) {
    pcsc.releaseContext(context);
    return false;
  }
  Bytes response;
  for (int rep = 0; rep < runs; ++rep) {
    for (auto& [name, operation] : operations) {
      const auto start = Clock::now();
      for (const Bytes& command : operation->commands) {
        pcsc.transmitT0(card, command, &response);
      }
      operation->bareMs.push_back(Ms(Clock::now() - start));
    }
  }
  pcsc.disconnectLeaveCard(card);
  pcsc.releaseContext(context);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariable("QELDB_TEST_PCSC") != QLatin1String("1")) {
    std::fprintf(stderr, "bench_card: pcscd with the virtual reader is not running; see bench/README.md\n");
    return 1;
  }
  if (qEnvironmentVariableIsSet("QELDB_TEST_PCSC_SOCKET")) {
    qputenv("PCSCLITE_CSOCK_NAME", qgetenv("QELDB_TEST_PCSC_SOCKET"));
  }
  const auto port = static_cast<std::uint16_t>(qEnvironmentVariableIntValue("QELDB_TEST_VPCD_PORT"));
  virtualcard::VirtualCard card(port != 0 ? port : virtualcard::DefaultVpcdPort);

  Operation write{"write card", CardOperation::WriteCard, CardState::Writing, CardState::WriteOK, {}, {}, {}};
  Operation header{"read header",
                   CardOperation::ReadHeader,
                   CardState::ReadingHeader,
                   CardState::HeaderReadOK,
                   {},
                   {},
                   {}};
  Operation exercises{"read exercises",
                      CardOperation::ReadExercises,
                      CardState::ReadingExercises,
                      CardState::ExercisesReadOK,
                      {},
                      {},
                      {}};
  Operation cleanUp{"clean up card",
                    CardOperation::CleanUpCard,
                    CardState::CleaningUp,
                    CardState::PrivateCardCleaned,
                    {},
                    {},
                    {}};
  std::map<std::string, Operation*> operations{
      {"1", &write}, {"2", &header}, {"3", &exercises}, {"4", &cleanUp}};

  Timeline timeline;
  // When each operation's card work last started on the reader thread.
  std::array<std::atomic<Clock::rep>, 6> started{};
  auto startedAt = [&](CardOperation operation) {
    return Clock::time_point(Clock::duration(started[static_cast<std::size_t>(operation)].load()));
  };
  auto stateIs = [](CardState state) {
    return [state] { return CardControl::Instance()->GetState() == state; };
  };
  auto startControl = [&](std::chrono::milliseconds statusWait) {
    timeline.events.clear();
    CardControlOptions options;
    options.statusWait = statusWait;
    options.isCtrlHeld = [] { return true; }; // a card going in is not read by itself
    options.onOperationStart = [&](CardOperation operation) {
      started[static_cast<std::size_t>(operation)].store(Clock::now().time_since_epoch().count());
    };
    CardControl::Create(std::move(options))->AddObserver(new TimingObserver(timeline));
  };
  // The control first sees an empty reader (a card of an earlier run may still
  // be on its way out), then the card goes in.
  startControl(OperationStatusWait);
  if (!WaitFor(stateIs(CardState::NoCardInReader)) || !card.Insert() ||
      !WaitFor(stateIs(CardState::CardInReader))) {
    std::fprintf(stderr, "bench_card: the card did not come up in the reader\n");
    return 1;
  }

  // One workout through the control: write, then the machines append, then
  // header, exercises and clean-up. Each operation is timed from the start of
  // its card work on the reader thread to its final report, and its commands are counted on the card.
  auto workout = [&](bool record) {
    auto run = [&](Operation& operation, const std::function<void()>& request) {
      card.ClearCommands();
      timeline.events.clear();
      request();
      if (!WaitFor([&] { return timeline.Seen(operation.done); })) {
        return false;
      }
      if (record) {
        operation.driverMs.push_back(Ms(timeline.Last(operation.done) - startedAt(operation.operation)));
      }
      if (operation.commands.empty()) {
        operation.commands = card.Commands();
      }
      return true;
    };
    FillImage();
    if (!run(write, [] { CardControl::Instance()->SetOperation(CardOperation::WriteCard); })) {
      return false;
    }
    for (int j = 0; j < PerformedRecords; ++j) {
      card.AppendPerformedRecord(Bytes(CardPerformedRecordSize, static_cast<std::uint8_t>(j)));
    }
    // Header, exercises and clean-up follow each other without a request in between.
    card.ClearCommands();
    timeline.events.clear();
    CardControl::Instance()->SetOperation(CardOperation::ReadHeader);
    if (!WaitFor([&] { return timeline.Seen(CardState::PrivateCardCleaned); })) {
      return false;
    }
    const auto commands = card.Commands();
    if (header.commands.empty()) {
      header.commands.assign(commands.begin(), commands.begin() + 1);
      exercises.commands.assign(commands.begin() + 1, commands.end() - 1);
      cleanUp.commands.assign(commands.end() - 1, commands.end());
    }
    if (record) {
      for (Operation* operation : {&header, &exercises, &cleanUp}) {
        operation->driverMs.push_back(Ms(timeline.Last(operation->done) - startedAt(operation->operation)));
      }
    }
    return true;
  };

  if (!workout(false)) {
    std::fprintf(stderr, "bench_card: the warm-up workout did not finish\n");
    return 1;
  }
  // Rounds alternate between the control and the bare commands, so that a
  // change of load on the machine reaches both alike.
  for (int round = 0; round < Rounds; ++round) {
    if (round > 0) {
      startControl(OperationStatusWait);
      if (!WaitFor(stateIs(CardState::CardInReader))) {
        std::fprintf(stderr, "bench_card: the control did not find the card again\n");
        return 1;
      }
    }
    for (int rep = 0; rep < RunsPerRound; ++rep) {
      if (!workout(true)) {
        std::fprintf(stderr, "bench_card: workout %d of round %d did not finish\n", rep, round);
        return 1;
      }
    }
    // The same commands bare, with the card to themselves.
    CardControl::Destroy();
    if (!TimeBare(operations, RunsPerRound)) {
      std::fprintf(stderr, "bench_card: the bare PC/SC run failed\n");
      return 1;
    }
  }

  // How long a request waits while the thread sits in its status wait of the
  // product's default length.
  startControl(VanduConn::DefaultStatusWait);
  if (!WaitFor(stateIs(CardState::CardInReader))) {
    std::fprintf(stderr, "bench_card: the control did not find the card again\n");
    return 1;
  }
  std::vector<double> waitMs;
  std::mt19937 random(42);
  std::uniform_int_distribution<int> phase(0, 999);
  timeline.readExercisesAfterHeader = false;
  for (int sample = 0; sample < WaitSamples; ++sample) {
    timeline.events.clear();
    WaitFor([] { return false; }, std::chrono::milliseconds(phase(random)));
    const auto requested = Clock::now();
    CardControl::Instance()->SetOperation(CardOperation::ReadHeader);
    if (!WaitFor([&] { return timeline.Seen(CardState::HeaderReadOK); })) {
      std::fprintf(stderr, "bench_card: the header read did not start\n");
      return 1;
    }
    waitMs.push_back(Ms(timeline.Last(CardState::ReadingHeader) - requested));
  }
  CardControl::Destroy();

  // How long the GUI thread waits for the card lock while the reader thread reads a whole card
  // (the largest program and the most performed records: 1 + 78 + 2 x 48 commands). A timer on the
  // GUI thread takes the lock every millisecond, as a fill of the image for a write does; the
  // longest wait is set beside the read's own length, which a take used to wait at worst while
  // the reader held the lock across the record transfers.
  startControl(OperationStatusWait);
  if (!WaitFor(stateIs(CardState::CardInReader))) {
    std::fprintf(stderr, "bench_card: the control did not find the card again\n");
    return 1;
  }
  timeline.readExercisesAfterHeader = true;
  FillImage(MaxProgramRecords);
  timeline.events.clear();
  CardControl::Instance()->SetOperation(CardOperation::WriteCard);
  if (!WaitFor([&] { return timeline.Seen(CardState::WriteOK); })) {
    std::fprintf(stderr, "bench_card: the whole program was not written\n");
    return 1;
  }
  std::vector<double> lockWaitUs;
  std::vector<double> wholeReadMs;
  Clock::time_point readRequested;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const bool reading =
        startedAt(CardOperation::ReadExercises) > readRequested && !timeline.Seen(CardState::ExercisesReadOK);
    if (!reading) {
      return;
    }
    const auto before = Clock::now();
    { MutexLock lock(CardMutex); }
    lockWaitUs.push_back(Ms(Clock::now() - before) * 1000.0);
  });
  probe.start(1);
  for (int sample = 0; sample < WholeCardReads; ++sample) {
    for (int j = 0; j < MaxPerformedRecords; ++j) {
      card.AppendPerformedRecord(Bytes(CardPerformedRecordSize, static_cast<std::uint8_t>(j)));
    }
    timeline.events.clear();
    readRequested = Clock::now();
    CardControl::Instance()->SetOperation(CardOperation::ReadHeader);
    if (!WaitFor([&] { return timeline.Seen(CardState::PrivateCardCleaned); })) {
      std::fprintf(stderr, "bench_card: the whole card was not read\n");
      return 1;
    }
    wholeReadMs.push_back(
        Ms(timeline.Last(CardState::ExercisesReadOK) - startedAt(CardOperation::ReadExercises)));
  }
  probe.stop();
  CardControl::Destroy();
  card.Remove();

  std::printf("card operations, %d program and %d performed records, %d runs (median ms)\n", ProgramRecords,
              PerformedRecords, Repetitions);
  std::printf("%-16s %9s %14s %10s %7s\n", "operation", "commands", "driver+thread", "bare PC/SC", "ratio");
  for (const auto& [key, operation] : operations) {
    const double driver = Median(operation->driverMs);
    const double floor = Median(operation->bareMs);
    std::printf("%-16s %9zu %14.2f %10.2f %7.3f\n", operation->name, operation->commands.size(), driver,
                floor, floor > 0 ? driver / floor : 0.0);
  }
  std::sort(waitMs.begin(), waitMs.end());
  std::printf(
      "request to start while polling (1000 ms status wait, %d samples): median %.1f ms, max %.1f ms\n",
      WaitSamples, Median(waitMs), waitMs.back());
  if (lockWaitUs.empty()) {
    std::fprintf(stderr, "bench_card: no lock was taken during a whole-card read\n");
    return 1;
  }
  std::sort(lockWaitUs.begin(), lockWaitUs.end());
  const double wholeRead = Median(wholeReadMs);
  std::printf(
      "GUI lock wait during a whole-card read (%d program + %d performed records, %d reads, %zu takes): "
      "median %.1f us, max %.1f us; the read %.2f ms median; max wait / read %.4f\n",
      MaxProgramRecords, MaxPerformedRecords, WholeCardReads, lockWaitUs.size(), Median(lockWaitUs),
      lockWaitUs.back(), wholeRead, wholeRead > 0 ? lockWaitUs.back() / 1000.0 / wholeRead : 0.0);
  return 0;
}
