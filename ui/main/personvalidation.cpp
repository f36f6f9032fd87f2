/*
 * Runs the checks in a fixed order and stops at the first that fails, so a verdict carries one
 * refusal at most; whether a login name is taken is left to the caller's function.
 */
#include "ui/main/personvalidation.h"

namespace {

constexpr int kEnterBothNames = 6101;
constexpr int kChooseGender = 6120;
constexpr int kLoginNameEmpty = 10170;
constexpr int kPasswordNotConfirmed = 10171;
constexpr int kLoginNameExists = 10172;

} // namespace

PersonEditorVerdict CheckPersonEditorInput(const PersonEditorInput& input,
                                           const std::function<bool(const QString&)>& loginNameExists) {
  PersonEditorVerdict verdict;
  if (input.firstName.isEmpty() || input.lastName.isEmpty()) {
    verdict.refusal = kEnterBothNames;
    return verdict;
  }
  if (!input.male && !input.female) {
    verdict.refusal = kChooseGender;
    return verdict;
  }
  // Set before the login checks, so their refusals return with it still true.
  verdict.copyIntoRecords = true;

  const bool hadLogin = !input.previousLoginName.isEmpty();
  // An existing login cannot be dropped by emptying its name. Without one, an empty name passes
  // and equals the previous name, so no lookup follows.
  if (input.loginName.isEmpty() && hadLogin) {
    verdict.refusal = kLoginNameEmpty;
    return verdict;
  }
  if (input.password != input.confirmation) {
    verdict.refusal = kPasswordNotConfirmed;
    return verdict;
  }
  if (input.loginName != input.previousLoginName && loginNameExists(input.loginName)) {
    verdict.refusal = kLoginNameExists;
    return verdict;
  }
  // A login keeps its stored password unless a new one was typed; a new login always gets
  // one, an empty password included.
  verdict.setPassword = !hadLogin || !input.password.isEmpty() || !input.confirmation.isEmpty();
  return verdict;
}
