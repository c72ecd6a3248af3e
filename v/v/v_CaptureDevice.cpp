/*
 * Holds the defaulted virtual destructors of two capture interfaces out of line.
 */
#include "v/v_CaptureDevice.h"

namespace v {

CaptureTypeHandler::~CaptureTypeHandler() = default;

CaptureReaderCallback::~CaptureReaderCallback() = default;

} // namespace v
