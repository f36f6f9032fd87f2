#pragma once

#include <QString>

#include <cstdint>

// The card operations the reader thread carries out, one at a time, again and
// again until another one is requested.
enum class CardOperation : std::uint8_t {
  Poll = 0,
  WriteCard = 1,
  ReadHeader = 2,
  ReadExercises = 3,
  InitConnection = 4,
  CleanUpCard = 5,
};

// The state of the card as the reader thread reports it (shown in the status bar).
enum class CardState : std::uint8_t {
  CardInReader = 0,
  NoCardInReader = 1,
  CardNotResponding = 2,
  NotKnown = 3,
  Writing = 4,
  ReadingHeader = 5,
  ReadingExercises = 6,
  WriteOK = 7,
  WriteFailed = 8,
  ExercisesReadOK = 9,
  ReadFailed = 10,
  HeaderReadOK = 11,
  CleaningUp = 12,
  CleanUpFailed = 13,
  PublicCardCleaned = 14,
  PrivateCardCleaned = 15,
  InitializingConnection = 16,
};

// The card error; it stays until a card is removed or presented again or a
// connection is set up anew.
enum class CardError : std::uint8_t {
  None = 0,
  ChecksumFailed = 1,
  ConnectionNotInitialized = 2,
  BadResponse = 3,
  SendFailed = 4,
  ReceiveFailed = 5,
  NoDevicePresent = 6,
  NoPCSCDriver = 7,
};

// The busy state announced before an operation runs; Poll has none (NotKnown is returned).
CardState BusyStateOf(CardOperation operation);
bool HasBusyState(CardOperation operation);

// String-table texts.
int CardStateTextId(CardState state);
int CardErrorTextId(CardError error);
QString CardStateText(CardState state);
QString CardErrorText(CardError error);

// Names as written in the code, for logs and test output.
const char* CardOperationName(CardOperation operation);
const char* CardStateName(CardState state);
const char* CardErrorName(CardError error);
