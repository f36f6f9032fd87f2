#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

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
