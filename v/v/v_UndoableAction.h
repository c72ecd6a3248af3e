#pragma once

#include "v/v_RefCounted.h"

namespace v {

// One change that can be reverted and applied again. Actions are shared
// (reference counted): the group or stack that keeps one holds a reference.
// Both operations answer whether they succeeded; a caller that runs several
// actions stops at the first false.
class UndoableAction : public RefCounted {
public:
  ~UndoableAction() override;

  // Reverts the change.
  virtual bool Undo() = 0;
  // Applies the change again after Undo.
  virtual bool Redo() = 0;
};

} // namespace v
