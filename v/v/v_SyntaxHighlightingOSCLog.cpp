#include "v/v_SyntaxHighlightingOSCLog.h"

namespace v {

SyntaxHighlightingOSCLog::SyntaxHighlightingOSCLog()
    : mDirections(R"re(\b(RECEIVE|SEND)\b)re", kPatternOptions, kStudy),
      mConnections(R"re(\b(CONNECT|DISCONNECT)\b)re", kPatternOptions, kStudy),
      mTypes(
          R"re(\b(BOOL|NIL|INFINITUM|INT32|INT64|FLOAT|DOUBLE|CHAR|STRING|TIMETAG|BLOB|MIDI|RGBA|SYMBOL|WARNING)\b)re",
          kPatternOptions, kStudy),
      mFields(R"re(\b(ENDPOINT|ADDRESS|MULTICAST|CONNECTIONS)\b)re", kPatternOptions,
              kStudy),
      mMarks(R"re((\(|\)|MARKER))re", kPatternOptions, kStudy),
      mDirectionTemplate(ColorTemplate("78C76AFF", "$0")),
      mConnectionTemplate(ColorTemplate("FFFF00FF", "$0")),
      mTypeTemplate(ColorTemplate("EE61C9FF", "$0")),
      mFieldTemplate(ColorTemplate("66D9EFFF", "$0")),
      mMarkTemplate(ColorTemplate("FFFFFF88", "$0")) {
  mName = "OSC";
}

void SyntaxHighlightingOSCLog::Highlight(std::string &line) {
  RunGuarded(line, [this](std::string &row) {
    Substitute(row, mDirections, mDirectionTemplate);
    Substitute(row, mConnections, mConnectionTemplate);
    Substitute(row, mTypes, mTypeTemplate);
    Substitute(row, mFields, mFieldTemplate);
    Substitute(row, mMarks, mMarkTemplate);
  });
}

} // namespace v
