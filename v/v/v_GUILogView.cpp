#include "v/v_GUILogView.h"

#include "v/v_App.h"
#include "v/v_EventQueue.h"
#include "v/v_Text.h"

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/LocalDateTime.h>

#include <utf8.h>

namespace v {

GUILogView::GUILogView() {
  mEditable = false;
  mUndoStack.enabled = false;
  mUndoStack.Clear();
  // Handlers of added lines run on the main thread at the queue's delivery,
  // never from inside AddLine.
  if (App *app = App::GetInstance())
    mLineAddedEvent.SetEventQueue(&app->GetEventQueue());
}

GUILogView::~GUILogView() = default;

void GUILogView::AddLine(const std::string &line, const Poco::Timestamp &time) {
  // Whatever the user selected goes.
  ClearSelection();

  // Room for the new line.
  ++mLineCount;
  if (mLineCount > mMaxLines) {
    mLineCount = mMaxLines;
    RemoveFirstLine();
  }

  // At the end, on a line of its own unless it is the only one.
  MoveToDocumentEnd();
  if (mLineCount > 1)
    InsertNewline();

  // The local time in force at that moment (daylight saving included).
  if (mShowTimestamps)
    InsertText(Poco::DateTimeFormatter::format(Poco::LocalDateTime(Poco::DateTime(time)),
                                               "%H:%M:%S.%i | "));

  // The line itself; bytes that are not UTF-8 must not reach the rows.
  if (utf8::is_valid(line.begin(), line.end()))
    InsertText(line);
  else
    InsertText(Utf8ReplaceInvalid(line));

  // Queued: the handlers run at the next delivery of the queue.
  mLineAddedEvent.Notify(this);
}

void GUILogView::Clear() {
  mLineCount = 0;
  SetText("");
}

void GUILogView::SetMaxLines(std::uint64_t maxLines) {
  if (maxLines == mMaxLines)
    return;
  mMaxLines = maxLines;
  while (mLineCount > mMaxLines) {
    RemoveFirstLine();
    --mLineCount;
  }
}

void GUILogView::RemoveFirstLine() {
  MoveToDocumentStart();
  // A first row without text is a whole empty line: word wrap never leaves
  // an empty soft row.
  if (!mLines.empty() && (mLines.front().length > 0 || mLines.front().soft))
    DeleteToLineEnd(true);
  DeleteForward();
}

} // namespace v
