// The text area's input. Sections, in order:
//   pointer, wheel, hover, composition and focus
//   keys                         the key table

#include "v/v_GUITextArea.h"

#include "v/v_GUI.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIScrollbar.h"
#include "v/v_GUITextArea_Shared.h"
#include "v/v_Text.h"

namespace v {

namespace {

// Modifier bits and key codes of the display's key events.
constexpr int kModShift = 1;
constexpr int kModCtrl = 2;
constexpr int kModSuper = 8;
constexpr int kKeySlash = 47;
constexpr int kKeyD = 68;
constexpr int kKeyF = 70;
constexpr int kKeyH = 72;
constexpr int kKeyEscape = 256;
constexpr int kKeyEnter = 257;
constexpr int kKeyTab = 258;
constexpr int kKeyBackspace = 259;
constexpr int kKeyDelete = 261;
constexpr int kKeyRight = 262;
constexpr int kKeyLeft = 263;
constexpr int kKeyDown = 264;
constexpr int kKeyUp = 265;
constexpr int kKeyPageUp = 266;
constexpr int kKeyPageDown = 267;
constexpr int kKeyHome = 268;
constexpr int kKeyEnd = 269;
constexpr int kKeyF3 = 292;
constexpr int kKeyKeypadEnter = 335;
constexpr int kKeyLeftShift = 340;
constexpr int kKeyRightShift = 344;

using textarea::NowMicroseconds;

} // namespace

// --- pointer, wheel, hover, composition and focus -------------------------------------

void GUITextArea::OnPointers(const std::vector<Pointer> &pointers) {
  // A pointer that moved the selection now would break the composition, since OnTextEdit takes the
  // start of the composed text from the current selection.
  if (!mComposition.empty())
    return;
  mCursorTime = NowMicroseconds();
  GUIView::OnPointers(pointers);
  // Only the first pointer is checked for multiple clicks, and none count while the completion
  // menu is visible.
  if (!pointers.empty() && !mCompletionMenu->GetFlag(GUIViewFlag::Visible)) {
    const Pointer &first = pointers.front();
    if (first.phase == 3 && first.clickCount == 2) {
      SelectWord();
    } else if (first.phase == 3 && first.clickCount == 3) {
      // The whole logical line: up to its first row, then select to the end
      // of its last.
      while (mCursor.line > 0 && mCursor.line - 1 < mLines.size() && mLines[mCursor.line - 1].soft) {
        // The row before the move is kept so that a MoveUp that gets nowhere can be noticed.
        const std::uint64_t before = mCursor.line;
        MoveUp();
        if (mCursor.line >= before)
          break; // a move that does not move would loop forever
      }
      // With rows 4 and 5 soft and rows 3 and 6 hard, a triple click on row 5 arrives here on row
      // 4. The loop below then extends the selection over rows 5 and 6 and stops there, because
      // row 6 is not soft.
      MoveToLineStart(false);
      SelectToLineEnd(false);
      while (mCursor.line + 1 < mLines.size() && mLines[mCursor.line].soft) {
        const std::uint64_t before = mCursor.line;
        SelectDown();
        SelectToLineEnd(false);
        if (mCursor.line <= before)
          break;
      }
    }
  }
  // The next UpdateCursor copies the cursor's x into mPreferredX, so later vertical moves aim at
  // the place clicked and not at an older column.
  mUpdatePreferredX = true;
}

// Asks the display for the live key state, because the pointer handlers are given no modifiers.
// Without a GUI or a display the answer is false.
bool GUITextArea::ShiftHeld() {
  GUI *gui = GetGUI();
  Display *display = gui ? gui->GetDisplay() : nullptr;
  return display && (display->GetKeyState(kKeyLeftShift) != 0 ||
                     display->GetKeyState(kKeyRightShift) != 0);
}

// Fixes the anchor for the drag that may follow: OnPointerMove changes only the cursor, so
// whatever anchor is left here is the selection's other end.
void GUITextArea::OnPointerDown(std::uint32_t, std::uint32_t, float x, float y) {
  HideCompletionMenu();
  const TextPosition target = GetPosFromPoint({x, y});
  if (ShiftHeld()) {
    // With nothing selected, the selection grows from where the cursor stood before the click.
    TextPosition anchor = mCursor;
    if (!mSelectionEmpty) {
      // The end farther from the click stays fixed, measured in text offsets. For a selection from
      // 10 to 20, a click at 25 keeps 10 and one at 5 keeps 20. Inside, 13 is nearer the start and
      // keeps 20, while 15 is a tie and keeps 10.
      const TextRange range = GetSelection();
      const std::uint64_t start = GetOffsetFromPos(range.start);
      const std::uint64_t end = GetOffsetFromPos(range.end);
      const std::uint64_t at = GetOffsetFromPos(target);
      if (at >= end)
        anchor = range.start;
      else if (at <= start)
        anchor = range.end;
      else
        anchor = (at - start) >= (end - at) ? range.start : range.end;
    }
    mAnchor = anchor;
    SetCursorPosition(target, true);
  } else {
    ClearSelection();
    SetCursorPosition(target, true);
    // Taken from mCursor and not from the target, so that both ends agree whatever
    // SetCursorPosition made of it.
    mAnchor = mCursor;
  }
  // Compared by place in the text: the end of a soft row and the start of the next differ in line
  // and column, yet no character lies between them.
  mSelectionEmpty = SameOffset(mCursor, mAnchor);
}

void GUITextArea::OnPointerMove(std::uint32_t, std::uint32_t, float x, float y) {
  SetCursorPosition(GetPosFromPoint({x, y}), true);
  mSelectionEmpty = SameOffset(mCursor, mAnchor);
}

// The release point counts as one last move. The qualified call stays with this class's
// OnPointerMove even if a subclass overrides it.
void GUITextArea::OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) {
  GUITextArea::OnPointerMove(id, button, x, y);
}

// A cancelled drag ends like a released one: the selection is kept, not put back.
void GUITextArea::OnPointerCancel(std::uint32_t id, std::uint32_t button, float x, float y) {
  OnPointerUp(id, button, x, y);
}

void GUITextArea::OnScroll(float, float, float, float dy) {
  if (!mComposition.empty())
    return;
  GUIScrollbar *bar = nullptr;
  // Vertical overflow wins; the wheel moves the text sideways only when its height fits the
  // viewport.
  if (mContentSize.y > mTextRect.w)
    bar = mScrollbarV;
  else if (mContentSize.x > mTextRect.z)
    bar = mScrollbarH;
  if (!bar)
    return;
  // The proportion is viewport over content, as UpdateScrollbars sets it. With a viewport of 200
  // and content of 800 it is 0.25, so a dy of -1 raises the value by 0.25, which is 150 of the 600
  // hidden pixels.
  bar->SetValue(bar->value - dy * bar->proportion);
  // The scroll offset follows the bar's value only when UpdateScrollbars runs, and this flag makes
  // the next layout pass run it.
  mScrollbarsDirty = true;
}

void GUITextArea::OnTextEdit(const std::string &text, std::int32_t, std::int32_t) {
  if (!mEditable)
    return;
  // Only the first call of a composition deletes a selection; on later calls the selection is the
  // composed text itself. This happens before mSuppressUndo is set, so the suppression does not
  // cover the deletion.
  if (mComposition.empty() && HasSelection())
    DeleteBackward();
  mComposition = text;
  mSuppressUndo = true;
  // Read before the insertion, which moves the cursor.
  const std::uint64_t start = GetOffsetFromPos(GetSelection().start);
  InsertText(mComposition);
  // Leaves the composed text selected, so that the next call finds its start again. The length is
  // in code points, not bytes.
  SetSelection(start, Utf8Length(mComposition));
  mSuppressUndo = false;
}

void GUITextArea::OnFocusGained() {
  mFocused = true;
  VoidEventArg arg;
  mFocusGainedEvent.Notify(this, arg);
}

void GUITextArea::OnFocusLost() {
  // The menu is closed and mFocused cleared before listeners run, and the end of an edit is
  // announced before the loss of focus.
  HideCompletionMenu();
  mFocused = false;
  VoidEventArg arg;
  if (mModified)
    mEditEndedEvent.Notify(this, arg);
  mFocusLostEvent.Notify(this, arg);
}

// --- keys ---------------------------------------------------------------------------------

bool GUITextArea::OnKey(const Display::KeyEventData &key) {
  // Ignored keys are still answered with true. During a composition they must not reach
  // DispatchKey, where an arrow key would move the selection that OnTextEdit relies on.
  if (!mEditable || !mComposition.empty())
    return true;
  mCursorTime = NowMicroseconds();
  if (key.action == 2)
    DispatchKey(key.key, key.modifiers);
  return true;
}

void GUITextArea::OnTextInput(const std::string &text) {
  if (mEditable)
    InsertText(text);
}

void GUITextArea::DispatchKey(int key, int modifiers) {
  // The modifiers are bits that combine: 3 is shift with ctrl, 9 is shift with super. Each case
  // therefore tests pairs before single modifiers, or the plain super or ctrl branch would take
  // the pair.
  const bool shift = (modifiers & kModShift) != 0;
  const bool ctrl = (modifiers & kModCtrl) != 0;
  const bool super = (modifiers & kModSuper) != 0;
  const bool menuOpen = mCompletionMenu->GetFlag(GUIViewFlag::Visible);
  switch (key) {
  case kKeyLeft:
    if (super && shift) SelectToLineStart(false);
    else if (super) MoveToLineStart(false);
    else if (ctrl && shift) SelectWordLeft();
    else if (ctrl) MoveWordLeft();
    else if (shift) SelectLeft();
    else MoveLeft();
    return;
  case kKeyRight:
    if (super && shift) SelectToLineEnd(false);
    else if (super) MoveToLineEnd(false);
    else if (ctrl && shift) SelectWordRight();
    else if (ctrl) MoveWordRight();
    else if (shift) SelectRight();
    else MoveRight();
    return;
  case kKeyUp:
    if (super && shift) SelectToDocumentStart();
    else if (super) MoveToDocumentStart();
    else if (shift) SelectUp();
    else MoveUp();
    return;
  case kKeyDown:
    if (super && shift) SelectToDocumentEnd();
    else if (super) MoveToDocumentEnd();
    else if (shift) SelectDown();
    else MoveDown();
    return;
  case kKeyHome:
    if (ctrl && shift) SelectToDocumentStart();
    else if (ctrl) MoveToDocumentStart();
    else if (shift) SelectToLineStart(true);
    else MoveToLineStart(true);
    return;
  case kKeyEnd:
    if (ctrl && shift) SelectToDocumentEnd();
    else if (ctrl) MoveToDocumentEnd();
    else if (shift) SelectToLineEnd(true);
    else MoveToLineEnd(true);
    return;
  case kKeyPageUp:
    if (shift) SelectPageUp();
    else MovePageUp();
    return;
  case kKeyPageDown:
    if (shift) SelectPageDown();
    else MovePageDown();
    return;
  case kKeyEnter:
  case kKeyKeypadEnter:
    if (menuOpen) AcceptCompletion();
    else InsertNewline();
    return;
  case kKeyTab:
    // The order matters: an open menu takes Tab even with shift held, and a selection is indented
    // instead of being replaced by a tab.
    if (menuOpen) AcceptCompletion();
    else if (shift) DecreaseIndent();
    else if (HasSelection()) IncreaseIndent();
    else InsertTab();
    return;
  case kKeyBackspace:
    if (ctrl) DeleteWordBackward();
    else DeleteBackward();
    return;
  case kKeyDelete:
    if (ctrl) DeleteWordForward();
    else DeleteForward();
    return;
  case kKeyEscape:
    if (menuOpen)
      HideCompletionMenu();
    // Not an alternative to closing the menu: one Escape can do both.
    if (mSearchEnabled) {
      VoidEventArg arg;
      mSearchDismissedEvent.Notify(this, arg);
    }
    return;
  case kKeyF3:
    if (!mSearchEnabled) return;
    if (shift) FindPrevious();
    else FindNext();
    return;
  default:
    break;
  }

  // The letter bindings follow the keyboard layout; looked up only for keys
  // no fixed binding took.
  if (!ctrl)
    return;
  if (key == GetKeyForName("/", kKeySlash)) {
    if (mCommentToggleEnabled)
      ToggleComment();
  } else if (key == GetKeyForName("d", kKeyD)) {
    // No switch is tested here, because DuplicateLineOrSelection checks mDuplicateEnabled itself.
    DuplicateLineOrSelection();
  } else if (key == GetKeyForName("f", kKeyF)) {
    if (mSearchEnabled) {
      // Ctrl+F and Ctrl+H raise the same event; this flag alone tells listeners whether replacing
      // was asked for.
      bool replace = false;
      mSearchRequestedEvent.Notify(this, replace);
    }
  } else if (key == GetKeyForName("h", kKeyH)) {
    if (mSearchEnabled) {
      bool replace = true;
      mSearchRequestedEvent.Notify(this, replace);
    }
  }
}

} // namespace v
