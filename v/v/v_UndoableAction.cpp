#include "v/v_UndoableAction.h"

namespace v {

UndoableAction::~UndoableAction() = default;

} // namespace v
