/*
 * Translates card operations, states and errors into busy states, string-table IDs and log names.
 * It keeps no state: apart from the switch in BusyStateOf, each lookup uses the enum's number as
 * an index into a constant table. The tables must therefore follow the order of the enums, and a
 * new enumerator needs its entry at the same position.
 */
#include "core/card/cardoperation.h"

#include "core/config/strtable.h"

#include <array>

namespace {

struct StateInfo {
  const char* name;
  int textId;
};

// Each entry carries its own text ID because these do not follow the enum order: ReadingExercises
// is 6 but has 10091.
constexpr std::array<StateInfo, 17> StateInfos{{
    {"CardInReader", 10089},
    {"NoCardInReader", 10095},
    {"CardNotResponding", 10090},
    {"NotKnown", 10092},
    {"Writing", 10093},
    {"ReadingHeader", 10094},
    {"ReadingExercises", 10091},
    {"WriteOK", 10096},
    {"WriteFailed", 10097},
    {"ExercisesReadOK", 10098},
    {"ReadFailed", 10099},
    {"HeaderReadOK", 10100},
    {"CleaningUp", 10101},
    {"CleanUpFailed", 10102},
    {"PublicCardCleaned", 10103},
    {"PrivateCardCleaned", 10104},
    {"InitializingConnection", 10105},
}};

constexpr std::array<const char*, 8> ErrorNames{
    "None",       "ChecksumFailed", "ConnectionNotInitialized", "BadResponse",
    "SendFailed", "ReceiveFailed",  "NoDevicePresent",          "NoPCSCDriver",
};
// Error texts are numbered in enum order, so the ID is computed: BadResponse (3) gives 10084.
constexpr int FirstErrorTextId = 10081;

constexpr std::array<const char*, 6> OperationNames{
    "Poll", "WriteCard", "ReadHeader", "ReadExercises", "InitConnection", "CleanUpCard",
};

} // namespace

// Ask this before announcing BusyStateOf, whose NotKnown is also a state that can really be
// reported. A number beyond the known operations has no busy state either.
bool HasBusyState(CardOperation operation) {
  return operation != CardOperation::Poll && static_cast<std::size_t>(operation) < OperationNames.size();
}

CardState BusyStateOf(CardOperation operation) {
  switch (operation) {
  case CardOperation::WriteCard:
    return CardState::Writing;
  case CardOperation::ReadHeader:
    return CardState::ReadingHeader;
  case CardOperation::ReadExercises:
    return CardState::ReadingExercises;
  case CardOperation::InitConnection:
    return CardState::InitializingConnection;
  case CardOperation::CleanUpCard:
    return CardState::CleaningUp;
  case CardOperation::Poll:
    break;
  }
  return CardState::NotKnown;
}

int CardStateTextId(CardState state) {
  const auto index = static_cast<std::size_t>(state);
  // A number outside the enum gives ID 0 instead of a read past the table; the name functions
  // answer "?" in that case.
  return index < StateInfos.size() ? StateInfos[index].textId : 0;
}

int CardErrorTextId(CardError error) {
  const auto index = static_cast<std::size_t>(error);
  return index < ErrorNames.size() ? FirstErrorTextId + static_cast<int>(index) : 0;
}

QString CardStateText(CardState state) { return LoadStr(CardStateTextId(state)); }

QString CardErrorText(CardError error) { return LoadStr(CardErrorTextId(error)); }

const char* CardOperationName(CardOperation operation) {
  const auto index = static_cast<std::size_t>(operation);
  return index < OperationNames.size() ? OperationNames[index] : "?";
}

const char* CardStateName(CardState state) {
  const auto index = static_cast<std::size_t>(state);
  return index < StateInfos.size() ? StateInfos[index].name : "?";
}

const char* CardErrorName(CardError error) {
  const auto index = static_cast<std::size_t>(error);
  return index < ErrorNames.size() ? ErrorNames[index] : "?";
}
