#pragma once

#include <QString>

#include <cstdint>

#include "core/data/users.h"
#include "platform/datetime.h"

// A member card as stored in Cards.
struct MemberCard {
  QString PersonID;
  int CardID = 0;
  std::uint8_t CardType = 0; // 0 private, 1 public
  qint16 StartHour = 0;
  qint16 EndHour = 24;
  platform::TDateTime CardIssued = 0;
  platform::TDateTime CardExpiries = 0; // 0 for a public card
  QString WelcomeName;
  QString Comments;
  User Supervisor;     // its ID is Cards.SupervisorID
  bool Stored = false; // the card has its row in Cards
};

// The outcome of reading a card: found, no card, or a failure (with its text).
// Converts to true only when the card was found, so "no card" and "the reading
// failed" are told apart by Status, never by the boolean alone.
struct CardReadResult {
  enum Status { Found, NoCard, DatabaseError, BadCardRow };

  Status status = NoCard;
  QString message; // what went wrong, for DatabaseError and BadCardRow

  operator bool() const { return status == Found; }
  bool failed() const { return status == DatabaseError || status == BadCardRow; }
};
