#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/card/cardcontrol.h"
#include "support/card_samples.h"
#include "support/test_env.h"

namespace e2e {

// Whether pcscd with the virtual reader runs for this test run.
bool CardStackPresent();
// The port on which the virtual reader waits for its card.
std::uint16_t VirtualReaderPort();
// Points this process's PC/SC client at the test run's pcscd; before the first PC/SC call.
void UseTestPcscd();

// Skips the test when the stack is missing, except in CI, where that fails it.
#define REQUIRE_CARD_STACK()                                                                                 \
  do {                                                                                                       \
    if (!::e2e::CardStackPresent()) {                                                                        \
      if (::testsupport::StrictRun()) {                                                                      \
        FAIL() << "pcscd with the virtual reader is not running (QELDB_TEST_PCSC unset); run scripts/test";  \
      }                                                                                                      \
      GTEST_SKIP() << "pcscd with the virtual reader is not running; scripts/test starts it";                \
    }                                                                                                        \
    ::e2e::UseTestPcscd();                                                                                   \
  } while (false)

// Keeps every (state, error) pair the card control reports, in order.
class CardReportLogger : public CardOperationObserver {
public:
  explicit CardReportLogger(std::shared_ptr<std::vector<testsupport::CardReport>> log)
      : log_(std::move(log)) {}
  void Update(CardOperationControl* control) override {
    auto* card = static_cast<CardControl*>(control);
    log_->emplace_back(card->GetState(), card->GetError());
  }

private:
  std::shared_ptr<std::vector<testsupport::CardReport>> log_;
};

} // namespace e2e
