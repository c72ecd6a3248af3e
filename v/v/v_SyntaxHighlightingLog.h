#pragma once

#include "v/v_SyntaxHighlighting.h"

namespace v {

// Colours the lines of a device monitor. Five substitution rules, each
// wrapping every match whole, in this order: the direction words, the
// connection words, the type names, the field names, and the parentheses with
// MARKER. Words inside addresses, names and values are coloured like the same
// words anywhere else. The monitors differ only in their word lists.
class SyntaxHighlightingLog : public SyntaxHighlighting {
public:
  void Highlight(std::string &line) override;

protected:
  SyntaxHighlightingLog(const std::string &name, const std::string &directions,
                        const std::string &types, const std::string &fields);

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
