#pragma once

#include "v/v_SyntaxHighlighting.h"

namespace v {

// Colours the lines of the MIDI monitor. Five substitution rules, each wrapping
// every match whole, in this order: the direction words, the connection
// words, the message and RPN type names (with WARNING), the field names, and the
// parentheses with MARKER. Words inside addresses, names and values are
// coloured like the same words anywhere else.
class SyntaxHighlightingMIDILog : public SyntaxHighlighting {
public:
  SyntaxHighlightingMIDILog();

  void Highlight(std::string &line) override;

private:
  Poco::RegularExpression mDirections;
  Poco::RegularExpression mConnections;
  Poco::RegularExpression mTypes;
  Poco::RegularExpression mFields;
  Poco::RegularExpression mMarks;

  std::string mDirectionTemplate;
  std::string mConnectionTemplate;
  std::string mTypeTemplate;
  std::string mFieldTemplate;
  std::string mMarkTemplate;
};

} // namespace v
