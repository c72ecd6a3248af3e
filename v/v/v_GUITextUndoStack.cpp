#include "v/v_GUITextUndoStack.h"

#include <Poco/Bugcheck.h>

namespace v {

void GUITextUndoStack::AddAction(const RefPtr<UndoableAction> &action) {
  if (!enabled)
    return;
  // A new action ends the redo branch.
  actions.resize(static_cast<std::size_t>(index + 1));
  actions.push_back(action);
  if (limit != 0 && actions.size() > limit)
    actions.erase(actions.begin());
  else
    ++index;
}

void GUITextUndoStack::Undo() {
  if (!CanUndo())
    return;
  // A copy keeps the action alive should its Undo clear the stack.
  const RefPtr<UndoableAction> action = actions[static_cast<std::size_t>(index)];
  poco_check_ptr(action.Get());
  action->Undo();
  // The answer is not looked at: a failed action is passed all the same.
  if (index >= 0)
    --index;
}

void GUITextUndoStack::Redo() {
  if (!CanRedo())
    return;
  ++index;
  const RefPtr<UndoableAction> action = actions[static_cast<std::size_t>(index)];
  poco_check_ptr(action.Get());
  action->Redo();
}

void GUITextUndoStack::Clear() {
  actions.clear();
  index = -1;
}

} // namespace v
