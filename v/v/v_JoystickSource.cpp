#include "v/v_JoystickSource.h"

namespace v {

JoystickSource::~JoystickSource() = default;

} // namespace v
