/*
 * Colours device log rows from word lists given by the caller. The constructor builds the patterns
 * and their templates, and Highlight runs them in sequence, putting the row back if matching
 * raises an error.
 */
#include "v/v_SyntaxHighlightingLog.h"

namespace v {

// Each list is regular-expression text with "|" between words: "RECEIVE|SEND" becomes
// "\b(RECEIVE|SEND)\b", where the group makes both boundaries hold for each word. An empty list
// matches only the empty string, at which Substitute stops, so that rule colours nothing.
SyntaxHighlightingLog::SyntaxHighlightingLog(const std::string &name,
                                             const std::string &directions,
                                             const std::string &types,
                                             const std::string &fields)
    : mDirections(R"re(\b()re" + directions + R"re()\b)re", kPatternOptions, kStudy),
      mConnections(R"re(\b(CONNECT|DISCONNECT)\b)re", kPatternOptions, kStudy),
      mTypes(R"re(\b()re" + types + R"re()\b)re", kPatternOptions, kStudy),
      mFields(R"re(\b()re" + fields + R"re()\b)re", kPatternOptions, kStudy),
      mMarks(R"re((\(|\)|MARKER))re", kPatternOptions, kStudy),
      mDirectionTemplate(ColorTemplate("78C76AFF", "$0")),
      mConnectionTemplate(ColorTemplate("FFFF00FF", "$0")),
      mTypeTemplate(ColorTemplate("EE61C9FF", "$0")),
      mFieldTemplate(ColorTemplate("66D9EFFF", "$0")),
      mMarkTemplate(ColorTemplate("FFFFFF88", "$0")) {
  mName = name;
}

void SyntaxHighlightingLog::Highlight(std::string &line) {
  RunGuarded(line, [this](std::string &row) {
    Substitute(row, mDirections, mDirectionTemplate);
    Substitute(row, mConnections, mConnectionTemplate);
    Substitute(row, mTypes, mTypeTemplate);
    Substitute(row, mFields, mFieldTemplate);
    Substitute(row, mMarks, mMarkTemplate);
  });
}

} // namespace v
