#pragma once

#include "v/v_RefPtr.h"
#include "v/v_UndoableAction.h"

#include <cstdint>
#include <vector>

namespace v {

// The undo history of a text widget: actions oldest first and the index of
// the last applied one (-1: nothing to undo). Undo reverts the action at the
// index and steps back; Redo steps forward and applies that action. The
// index moves whatever the action answers. A new action drops everything
// after the index (the redo branch). While `enabled` is false adding,
// undoing and redoing do nothing (read-only views switch it off).
//
// A plain member of its widget; the stack holds one reference per action.
// A null action raises Poco::NullPointerException when undone or redone.
class GUITextUndoStack {
public:
  // Ends the redo branch, then appends the action. With a limit, the oldest
  // action goes once there are more than `limit` (the index then stays).
  void AddAction(const RefPtr<UndoableAction> &action);
  void Undo();
  void Redo();
  // Releases every action; nothing to undo.
  void Clear();

  bool CanUndo() const { return enabled && index >= 0; }
  bool CanRedo() const { return enabled && index + 1 < static_cast<std::int64_t>(actions.size()); }

  bool enabled = true;
  std::int64_t index = -1; // the last applied action
  std::uint64_t limit = 0; // 0: the history is unlimited (nothing sets it)
  std::vector<RefPtr<UndoableAction>> actions;
};

} // namespace v
