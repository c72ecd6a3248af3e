#include "v/v_CaptureDevice.h"

namespace v {

CaptureTypeHandler::~CaptureTypeHandler() = default;

} // namespace v
