/*
 * Passes the log highlighter its title and three regex alternations of OSC words; no colouring
 * logic is added.
 */
#include "v/v_SyntaxHighlightingOSCLog.h"

namespace v {

SyntaxHighlightingOSCLog::SyntaxHighlightingOSCLog()
    : SyntaxHighlightingLog(
          "OSC", "RECEIVE|SEND",
          "BOOL|NIL|INFINITUM|INT32|INT64|FLOAT|DOUBLE|CHAR|STRING|TIMETAG|BLOB|MIDI|RGBA|SYMBOL|WARNING",
          "ENDPOINT|ADDRESS|MULTICAST|CONNECTIONS") {}

} // namespace v
