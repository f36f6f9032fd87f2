#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

#include "platform/db.h"

// The exception of the data layer: one message text. It is deliberately not
// related to platform::DbError, so that a handler for one never takes the other.
class QELDBError : public std::exception {
public:
  explicit QELDBError(const QString& message) : Message(message), utf8_(message.toUtf8()) {}
  const char* what() const noexcept override { return utf8_.constData(); }

  QString Message;

private:
  QByteArray utf8_;
};

// Runs `operation` and returns what it returns; a failure of the database engine comes out as
// QELDBError with the engine's message, every other exception as it was.
template <typename Operation> decltype(auto) AsQELDBError(Operation&& operation) {
  try {
    return std::forward<Operation>(operation)();
  } catch (const platform::DbError& error) {
    throw QELDBError(error.message());
  }
}
