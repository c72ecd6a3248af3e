#include "v/v_AbstractEvent.h"

namespace v {

AbstractEvent::~AbstractEvent() = default;

} // namespace v
