#include "v/v_CaptureSource.h"

namespace v {

CaptureSource::~CaptureSource() = default;

} // namespace v
