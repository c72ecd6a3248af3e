#pragma once

#include "v/v_SyntaxHighlightingLog.h"

namespace v {

// Colours the lines of the game-pad monitor.
class SyntaxHighlightingGamePadLog : public SyntaxHighlightingLog {
public:
  SyntaxHighlightingGamePadLog();
};

} // namespace v
