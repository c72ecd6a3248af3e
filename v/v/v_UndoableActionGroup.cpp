/*
 * Runs a list of actions as one: reverting goes backwards because a later change may rest on an
 * earlier one, and applying again goes forwards for the same reason.
 */
#include "v/v_UndoableActionGroup.h"

#include <Poco/Bugcheck.h>

namespace v {

UndoableActionGroup::UndoableActionGroup(std::list<RefPtr<UndoableAction>> actions)
    : mActions(std::move(actions)) {}

bool UndoableActionGroup::Undo() {
  for (auto it = mActions.rbegin(); it != mActions.rend(); ++it) {
    poco_check_ptr(it->Get());
    if (!(*it)->Undo())
      return false;
  }
  return true;
}

bool UndoableActionGroup::Redo() {
  for (RefPtr<UndoableAction> &action : mActions) {
    poco_check_ptr(action.Get());
    if (!action->Redo())
      return false;
  }
  return true;
}

} // namespace v
