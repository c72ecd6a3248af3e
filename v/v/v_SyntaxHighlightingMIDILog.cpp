/*
 * Colours MIDI log rows by wrapping listed words and parentheses in markup. Highlight applies five
 * pattern and template pairs in turn: in "RECEIVE TYPE NOTE_ON" the first rule wraps RECEIVE, the
 * third NOTE_ON and the fourth TYPE. Words in no list, and numbers, keep the base colour.
 */
#include "v/v_SyntaxHighlightingMIDILog.h"

namespace v {

// The word boundaries keep RPN from matching inside NRPN, and DATA from matching the start of
// DATA1. The first four colours are written out here, so a change to the shared palette does not
// reach them.
SyntaxHighlightingMIDILog::SyntaxHighlightingMIDILog()
    : mDirections(R"re(\b(RECEIVE|SEND)\b)re", kPatternOptions, kStudy),
      mConnections(R"re(\b(CONNECT|DISCONNECT)\b)re", kPatternOptions, kStudy),
      mTypes(
          R"re(\b(NOTE_OFF|NOTE_ON|POLYPRESSURE|CONTROLCHANGE|PROGRAMCHANGE|CHANNELPRESSURE|PITCHBEND|SYSTEMEXCLUSIVE|QUARTERFRAME|SONGPOSITION|SONGSELECT|TUNEREQUEST|CLOCK|START|CONTINUE|STOP|ACTIVESENSING|SYSTEMRESET|RPN|NRPN|WARNING|DISCARDED)\b)re",
          kPatternOptions, kStudy),
      mFields(R"re(\b(ENDPOINT|TYPE|CHANNEL|DATA1|DATA2|DATA|PARAMETER|VALUE|CONNECTIONS)\b)re", kPatternOptions,
              kStudy),
      mMarks(R"re((\(|\)|MARKER))re", kPatternOptions, kStudy),
      mDirectionTemplate(ColorTemplate("78C76AFF", "$0")),
      mConnectionTemplate(ColorTemplate("FFFF00FF", "$0")),
      mTypeTemplate(ColorTemplate("EE61C9FF", "$0")),
      mFieldTemplate(ColorTemplate("66D9EFFF", "$0")),
      mMarkTemplate(ColorTemplate("FFFFFF88", "$0")) {
  mName = "MIDI";
}

void SyntaxHighlightingMIDILog::Highlight(std::string &line) {
  RunGuarded(line, [this](std::string &row) {
    Substitute(row, mDirections, mDirectionTemplate);
    // CONNECTIONS is not touched here, since "\b" fails after its CONNECT; the field rule colours
    // it.
    Substitute(row, mConnections, mConnectionTemplate);
    Substitute(row, mTypes, mTypeTemplate);
    Substitute(row, mFields, mFieldTemplate);
    Substitute(row, mMarks, mMarkTemplate);
  });
}

} // namespace v
