/*
 * Keeps one factory for the whole program; installing replaces it, and creating a controller calls
 * it or gives nullptr while it is empty.
 */
#include "ui/main/exchangegate.h"

namespace {

ExchangeControllerFactory& factory() {
  static ExchangeControllerFactory installed;
  return installed;
}

} // namespace

void SetExchangeControllerFactory(ExchangeControllerFactory factory_) { factory() = std::move(factory_); }

std::unique_ptr<ExchangeController> CreateExchangeController() { return factory() ? factory()() : nullptr; }

QString ExchangeUnavailableText() {
  return QStringLiteral("The THEORG exchange is not available in this installation.");
}
