#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <cstdint>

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

} // namespace e2e
