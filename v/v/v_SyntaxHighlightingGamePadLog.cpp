/*
 * Wraps known upper-case words and the parentheses of a game-pad log row in colour markup. The
 * constructor pairs each of five patterns with a colour template, and Highlight applies the pairs
 * one after another, each rule reading the row with the markup of those before it.
 */
#include "v/v_SyntaxHighlightingGamePadLog.h"

namespace v {

// BUTTON_UP is taken whole although BUTTON stands first in the list: "_" is a word character, so
// "\b" fails after BUTTON and the longer names are tried.
SyntaxHighlightingGamePadLog::SyntaxHighlightingGamePadLog()
    : mDirections(R"re(\b(INPUT)\b)re", kPatternOptions, kStudy),
      mConnections(R"re(\b(CONNECT|DISCONNECT)\b)re", kPatternOptions, kStudy),
      mTypes(
          R"re(\b(AXIS|BUTTON|STICK_LEFT_X|STICK_LEFT_Y|STICK_RIGHT_X|STICK_RIGHT_Y|TRIGGER_LEFT|TRIGGER_RIGHT|BUTTON_UP|BUTTON_DOWN|BUTTON_LEFT|BUTTON_RIGHT|BUTTON_A|BUTTON_B|BUTTON_X|BUTTON_Y|BUTTON_STICK_LEFT|BUTTON_STICK_RIGHT|BUMPER_LEFT|BUMPER_RIGHT|BUTTON_START|BUTTON_SELECT|BUTTON_HOME|WARNING)\b)re",
          kPatternOptions, kStudy),
      mFields(R"re(\b(ENDPOINT|TYPE|VALUE|CONNECTIONS)\b)re", kPatternOptions,
              kStudy),
      mMarks(R"re((\(|\)|MARKER))re", kPatternOptions, kStudy),
      mDirectionTemplate(ColorTemplate("78C76AFF", "$0")),
      mConnectionTemplate(ColorTemplate("FFFF00FF", "$0")),
      mTypeTemplate(ColorTemplate("EE61C9FF", "$0")),
      mFieldTemplate(ColorTemplate("66D9EFFF", "$0")),
      mMarkTemplate(ColorTemplate("FFFFFF88", "$0")) {
  mName = "GamePad";
}

void SyntaxHighlightingGamePadLog::Highlight(std::string &line) {
  RunGuarded(line, [this](std::string &row) {
    Substitute(row, mDirections, mDirectionTemplate);
    Substitute(row, mConnections, mConnectionTemplate);
    Substitute(row, mTypes, mTypeTemplate);
    Substitute(row, mFields, mFieldTemplate);
    // This pattern has no word boundaries, so MARKER is coloured inside a longer word too.
    Substitute(row, mMarks, mMarkTemplate);
  });
}

} // namespace v
