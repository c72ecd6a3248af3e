#pragma once

#include "v/v_Event.h"
#include "v/v_GUITextArea.h"

#include <Poco/Timestamp.h>

#include <cstdint>
#include <string>

namespace v {

// A read-only text area used as a bounded, append-only log: one logical
// line per AddLine, the oldest removed first once mMaxLines is reached.
//
// Every change goes through the area's ordinary editing operations (moves,
// insertions, deletions), so the log re-lays out and redraws as after any
// edit and each added line scrolls the end into view, also when the user
// had scrolled back. The log shows no cursor, ignores keys and typed text,
// and records no undo history. A long line wraps into several rows and still
// counts, and leaves, as one line.
//
// mLineCount equals the number of lines as long as all text enters through
// AddLine and Clear and no added line holds a line break: callers clean text
// from outside before they add it.
//
// Main thread only, like every view.
class GUILogView : public GUITextArea {
public:
  // The text area, then not editable, undo switched off and emptied, and
  // mLineAddedEvent attached to the application's event queue (when an
  // application exists).
  GUILogView();
  ~GUILogView() override;

  // Appends one line: the first line after construction or Clear gets no
  // line break before it. With mShowTimestamps the line starts with `time`
  // in local time ("14:03:07.042 | "); `time` is used for nothing else.
  // Invalid UTF-8 in the line becomes U+FFFD. Once mLineCount would pass
  // mMaxLines the oldest line goes first (with a limit of 0 the log holds
  // just the newest line). mLineAddedEvent is raised at the end; its handlers
  // run when the application's event queue is delivered, never inside.
  void AddLine(const std::string &line, const Poco::Timestamp &time);
  // Empties the log.
  void Clear();
  // Nothing for the current value; otherwise stores it and removes the
  // oldest lines until no more than `maxLines` remain.
  void SetMaxLines(std::uint64_t maxLines);
  // Removes the first logical line (all its rows) and the line break after
  // it; an empty first line loses only its line break.
  void RemoveFirstLine();

  Event<VoidEventArg> mLineAddedEvent; // sender: the log view, no value
  std::uint64_t mMaxLines = 100;
  std::uint64_t mLineCount = 0;  // logical lines, not wrapped rows
  bool mShowTimestamps = false;  // written by the monitors that own the log
};

} // namespace v
