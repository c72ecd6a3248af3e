#include "v/v_Updateable.h"

namespace v {

Updateable::~Updateable() = default;

} // namespace v
