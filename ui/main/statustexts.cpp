/*
 * Picks string-table texts for card states, tree selections and access levels, keeping no state of
 * its own. A name lookup that throws gives the same text as an empty selection.
 */
#include "ui/main/statustexts.h"

#include "core/config/strtable.h"

namespace {

QString none() { return LoadStr(10081); }

// Takes the lookup as a callable so that it runs inside the try. Each name is guarded apart: a
// failed person lookup still leaves the group's name.
template <class Lookup> QString nameOrNone(Lookup lookup) {
  try {
    return lookup();
  } catch (...) {
    return none();
  }
}

} // namespace

QString CardStatusText(CardState state, CardError error) {
  return error == CardError::None ? CardStateText(state) : CardErrorText(error);
}

SelectedNames SelectionPanelNames(int kind, SelectionSource* source) {
  if (kind == SelectionNothing || source == nullptr) {
    return {none(), none()};
  }
  return {nameOrNone([&] { return source->GetSelectedGroupName(); }),
          nameOrNone([&] { return source->GetSelectedPersonName(); })};
}

QString UserModeText(AccessLevel level) {
  switch (level) {
  case AccessLevel::Administrator:
    return LoadStr(10190);
  case AccessLevel::Supervisor:
    return LoadStr(10036);
  case AccessLevel::Client:
    break;
  }
  // Client leaves the switch by break, so a value outside the three levels gets the client's text
  // too.
  return LoadStr(10037);
}

QString UserModePanelText(AccessLevel level, const QString& userName) {
  return UserModeText(level) + QStringLiteral(": ") + userName;
}

QString AccessRightsText(AccessLevel level) {
  switch (level) {
  case AccessLevel::Administrator:
    return LoadStr(10186);
  case AccessLevel::Supervisor:
    return LoadStr(10045);
  case AccessLevel::Client:
    break;
  }
  return LoadStr(10187);
}
