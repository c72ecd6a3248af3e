#pragma once

#include "v/v_RefPtr.h"
#include "v/v_UndoableAction.h"

#include <list>

namespace v {

// Several actions undone and redone as one, in the order they were
// recorded: Undo walks them from the last to the first, Redo from the first
// to the last, each stopping after the first action that answers false (the
// rest are skipped). Both answer true when every action called answered
// true, so an empty group answers true. A null entry raises
// Poco::NullPointerException when the walk reaches it.
class UndoableActionGroup : public UndoableAction {
public:
  UndoableActionGroup() = default;
  explicit UndoableActionGroup(std::list<RefPtr<UndoableAction>> actions);

  bool Undo() override;
  bool Redo() override;

  // The group holds one reference to each action.
  std::list<RefPtr<UndoableAction>> mActions;
};

} // namespace v
