#pragma once

#include "v/v_SyntaxHighlightingLog.h"

namespace v {

// Colours the lines of the OSC monitor.
class SyntaxHighlightingOSCLog : public SyntaxHighlightingLog {
public:
  SyntaxHighlightingOSCLog();
};

} // namespace v
