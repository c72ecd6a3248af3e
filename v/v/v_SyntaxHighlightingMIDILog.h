#pragma once

#include "v/v_SyntaxHighlightingLog.h"

namespace v {

// Colours the lines of the MIDI monitor.
class SyntaxHighlightingMIDILog : public SyntaxHighlightingLog {
public:
  SyntaxHighlightingMIDILog();
};

} // namespace v
