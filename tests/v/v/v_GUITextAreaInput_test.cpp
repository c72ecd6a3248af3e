// The text area's input protocol: which responder operation a key, a
// pointer, a wheel step or a composition reaches. A spy subclass records the
// operations instead of carrying them out (their bodies are other units'),
// so each case shows the binding alone.

#include "qvtest_FakeClock.h"
#include "qvtest_FakeDisplay.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIScrollbar.h"
#include "v/v_GUITextArea.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using v::TextPosition;
using v::TextRange;
namespace Flag = v::GUIViewFlag;

constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;
constexpr int kSuper = 8;

// Records every protocol operation the input reaches, and the area's
// search events, as one list of names.
class SpyArea : public v::GUITextArea {
public:
  SpyArea() {
    mSearchDismissedEvent.AddHandler(
        v::EventHandler<SpyArea, v::VoidEventArg>(this, &SpyArea::OnDismissed));
    mSearchRequestedEvent.AddHandler(v::EventHandler<SpyArea, bool>(this, &SpyArea::OnRequested));
  }

  void InsertText(const std::string &text) override { Record("InsertText(" + text + ")"); }
  void InsertNewline() override { Record("InsertNewline"); }
  void InsertTab() override { Record("InsertTab"); }
  void DeleteBackward() override { Record("DeleteBackward"); }
  void DeleteForward() override { Record("DeleteForward"); }
  void DeleteWordBackward() override { Record("DeleteWordBackward"); }
  void DeleteWordForward() override { Record("DeleteWordForward"); }
  void IncreaseIndent() override { Record("IncreaseIndent"); }
  void DecreaseIndent() override { Record("DecreaseIndent"); }
  void MoveRight() override { Record("MoveRight"); }
  void MoveLeft() override { Record("MoveLeft"); }
  void MoveUp() override {
    Record("MoveUp");
    if (moveRows && mCursor.line > 0)
      --mCursor.line;
  }
  void MoveDown() override { Record("MoveDown"); }
  void MoveToLineEnd(bool logical) override { Record(Arg("MoveToLineEnd", logical)); }
  void MoveToLineStart(bool logical) override { Record(Arg("MoveToLineStart", logical)); }
  void MoveToDocumentEnd() override { Record("MoveToDocumentEnd"); }
  void MoveToDocumentStart() override { Record("MoveToDocumentStart"); }
  void MoveWordRight() override { Record("MoveWordRight"); }
  void MoveWordLeft() override { Record("MoveWordLeft"); }
  void MovePageUp() override { Record("MovePageUp"); }
  void MovePageDown() override { Record("MovePageDown"); }
  void SelectRight() override { Record("SelectRight"); }
  void SelectLeft() override { Record("SelectLeft"); }
  void SelectUp() override { Record("SelectUp"); }
  void SelectDown() override {
    Record("SelectDown");
    if (moveRows && mCursor.line + 1 < mLines.size())
      ++mCursor.line;
  }
  void SelectToLineEnd(bool logical) override { Record(Arg("SelectToLineEnd", logical)); }
  void SelectToLineStart(bool logical) override { Record(Arg("SelectToLineStart", logical)); }
  void SelectToDocumentEnd() override { Record("SelectToDocumentEnd"); }
  void SelectToDocumentStart() override { Record("SelectToDocumentStart"); }
  void SelectWordRight() override { Record("SelectWordRight"); }
  void SelectWordLeft() override { Record("SelectWordLeft"); }
  void SelectPageUp() override { Record("SelectPageUp"); }
  void SelectPageDown() override { Record("SelectPageDown"); }
  void SelectWord() override { Record("SelectWord"); }
  void ToggleComment() override { Record("ToggleComment"); }
  void AcceptCompletion() override { Record("AcceptCompletion"); }
  void FindNext() override { Record("FindNext"); }
  void FindPrevious() override { Record("FindPrevious"); }
  void DuplicateLineOrSelection() override { Record("DuplicateLineOrSelection"); }

  std::string Calls() const {
    std::string out;
    for (const std::string &c : calls)
      out += (out.empty() ? "" : " ") + c;
    return out;
  }

  std::vector<std::string> calls;
  bool moveRows = false; // MoveUp / SelectDown also step the cursor's row

private:
  void Record(const std::string &name) { calls.push_back(name); }
  static std::string Arg(const char *name, bool value) {
    return std::string(name) + (value ? "(true)" : "(false)");
  }
  bool OnDismissed(void *, v::VoidEventArg &) {
    Record("SearchDismissed");
    return true;
  }
  bool OnRequested(void *, bool &replace) {
    Record(replace ? "SearchRequested(replace)" : "SearchRequested(find)");
    return true;
  }
};

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

// --- keys ---------------------------------------------------------------------------------

struct KeyCase {
  int key;
  int modifiers;
  std::string expected; // the operations reached, "" for none
  int action = 2;
  bool menuOpen = false;
  bool editable = true;
  bool search = false;
  bool comment = false;
  bool selection = false;
};

std::ostream &operator<<(std::ostream &out, const KeyCase &c) {
  return out << "key " << c.key << " action " << c.action << " mods " << c.modifiers
             << (c.menuOpen ? " menu" : "") << (c.editable ? "" : " read-only")
             << (c.search ? " search" : "") << (c.comment ? " comment" : "")
             << (c.selection ? " selection" : "");
}

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, ReachesItsOperationAndIsAlwaysHandled) {
  const KeyCase &c = GetParam();
  std::unique_ptr<SpyArea, ViewDeleter> area{new SpyArea};
  area->SetText("one two\nthree");
  if (c.selection)
    area->SetSelection(0, 3);
  if (c.menuOpen)
    area->mCompletionMenu->SetVisible(true);
  area->SetEditable(c.editable);
  area->mSearchEnabled = c.search;
  area->mCommentToggleEnabled = c.comment;
  area->calls.clear();

  v::Display::KeyEventData key;
  key.key = c.key;
  key.action = c.action;
  key.modifiers = c.modifiers;
  EXPECT_TRUE(area->OnKey(key));
  EXPECT_EQ(area->Calls(), c.expected);
}

// Left 263, Right 262, Up 265, Down 264, Home 268, End 269, Page Up 266,
// Page Down 267, Enter 257, keypad Enter 335, Tab 258, Backspace 259,
// Delete 261, Escape 256, F3 292; "/" 47, "d" 68, "f" 70, "h" 72 on a
// display without a keyboard layout.
INSTANTIATE_TEST_SUITE_P(
    TextArea, KeyTable,
    ::testing::Values(
        // Super wins over Ctrl on Left and Right.
        KeyCase{263, kSuper | kShift, "SelectToLineStart(false)"},
        KeyCase{263, kSuper | kCtrl, "MoveToLineStart(false)"},
        KeyCase{263, kCtrl | kShift, "SelectWordLeft"},
        KeyCase{263, kCtrl, "MoveWordLeft"},
        KeyCase{263, kShift, "SelectLeft"},
        KeyCase{263, kAlt, "MoveLeft"},
        KeyCase{262, kSuper | kShift | kCtrl, "SelectToLineEnd(false)"},
        KeyCase{262, kSuper, "MoveToLineEnd(false)"},
        KeyCase{262, kCtrl | kShift, "SelectWordRight"},
        KeyCase{262, kCtrl, "MoveWordRight"},
        KeyCase{262, kShift, "SelectRight"},
        KeyCase{262, 0, "MoveRight"},
        // Ctrl does nothing special on Up and Down.
        KeyCase{265, kSuper | kShift, "SelectToDocumentStart"},
        KeyCase{265, kSuper, "MoveToDocumentStart"},
        KeyCase{265, kShift | kCtrl, "SelectUp"},
        KeyCase{265, kCtrl, "MoveUp"},
        KeyCase{265, 0, "MoveUp", 2, true}, // the menu's highlight moves inside MoveUp
        KeyCase{264, kSuper | kShift, "SelectToDocumentEnd"},
        KeyCase{264, kSuper, "MoveToDocumentEnd"},
        KeyCase{264, kShift, "SelectDown"},
        KeyCase{264, kCtrl, "MoveDown"},
        // Home and End ignore Super; Ctrl goes to the document's ends.
        KeyCase{268, kCtrl | kShift, "SelectToDocumentStart"},
        KeyCase{268, kCtrl | kSuper, "MoveToDocumentStart"},
        KeyCase{268, kShift | kSuper, "SelectToLineStart(true)"},
        KeyCase{268, kSuper, "MoveToLineStart(true)"},
        KeyCase{269, kCtrl | kShift, "SelectToDocumentEnd"},
        KeyCase{269, kCtrl, "MoveToDocumentEnd"},
        KeyCase{269, kShift, "SelectToLineEnd(true)"},
        KeyCase{269, 0, "MoveToLineEnd(true)"},
        KeyCase{266, kShift, "SelectPageUp"},
        KeyCase{266, kCtrl, "MovePageUp"},
        KeyCase{267, kShift, "SelectPageDown"},
        KeyCase{267, 0, "MovePageDown"},
        // Enter and Tab accept a completion while the menu is open.
        KeyCase{257, kShift | kCtrl, "InsertNewline"},
        KeyCase{335, 0, "InsertNewline"},
        KeyCase{257, 0, "AcceptCompletion", 2, true},
        KeyCase{335, 0, "AcceptCompletion", 2, true},
        KeyCase{258, kShift, "AcceptCompletion", 2, true},
        KeyCase{258, kShift, "DecreaseIndent"},
        KeyCase{258, kShift, "DecreaseIndent", 2, false, true, false, false, true},
        KeyCase{258, 0, "IncreaseIndent", 2, false, true, false, false, true},
        KeyCase{258, 0, "InsertTab"},
        KeyCase{259, kCtrl, "DeleteWordBackward"},
        KeyCase{259, kShift, "DeleteBackward"},
        KeyCase{261, kCtrl, "DeleteWordForward"},
        KeyCase{261, 0, "DeleteForward"},
        // Escape: the menu's hiding is not an operation; the search bar's
        // dismissal is an event, also together with the hiding.
        KeyCase{256, 0, ""},
        KeyCase{256, 0, "SearchDismissed", 2, false, true, true},
        KeyCase{256, 0, "SearchDismissed", 2, true, true, true},
        KeyCase{292, 0, "", 2, false, true, false},
        KeyCase{292, kShift, "FindPrevious", 2, false, true, true},
        KeyCase{292, 0, "FindNext", 2, false, true, true},
        // The layout-named keys need Ctrl and their switch.
        KeyCase{47, kCtrl, ""},
        KeyCase{47, kCtrl, "ToggleComment", 2, false, true, false, true},
        KeyCase{47, 0, "", 2, false, true, false, true},
        KeyCase{68, kCtrl, "DuplicateLineOrSelection"},
        KeyCase{68, 0, ""},
        KeyCase{70, kCtrl, ""},
        KeyCase{70, kCtrl, "SearchRequested(find)", 2, false, true, true},
        KeyCase{72, kCtrl, "SearchRequested(replace)", 2, false, true, true},
        KeyCase{72, kCtrl | kShift, "SearchRequested(replace)", 2, false, true, true},
        KeyCase{65, kCtrl, ""}, // any other key
        // Releases act on nothing; a repeat is a press.
        KeyCase{263, 0, "", 0},
        KeyCase{257, 0, "", 0},
        // Read-only: nothing acts, not even Escape with search on.
        KeyCase{263, 0, "", 2, false, false},
        KeyCase{256, 0, "", 2, true, false, true},
        KeyCase{258, 0, "", 2, false, false},
        KeyCase{70, kCtrl, "", 2, false, false, true}));

TEST(TextAreaKeys, EscapeHidesAnOpenMenu) {
  std::unique_ptr<SpyArea, ViewDeleter> area{new SpyArea};
  area->mCompletionMenu->SetVisible(true);
  v::Display::KeyEventData escape;
  escape.key = 256;
  escape.action = 2;
  EXPECT_TRUE(area->OnKey(escape));
  EXPECT_FALSE(area->mCompletionMenu->GetFlag(Flag::Visible));
}

TEST(TextAreaKeys, EveryEventRenewsTheBlinkOnlyWhileEditableAndNotComposing) {
  qvtest::FakeClock clock(1000.0);
  std::unique_ptr<SpyArea, ViewDeleter> area{new SpyArea};
  v::Display::KeyEventData release;
  release.key = 263;
  release.action = 0;

  clock.Set(2000.0);
  area->OnKey(release);
  EXPECT_EQ(area->mCursorTime, 2000000);

  clock.Set(3000.0);
  area->SetEditable(false);
  area->OnKey(release);
  EXPECT_EQ(area->mCursorTime, 2000000);

  area->SetEditable(true);
  area->mComposition = "ka";
  v::Display::KeyEventData press = release;
  press.action = 2;
  EXPECT_TRUE(area->OnKey(press));
  EXPECT_EQ(area->mCursorTime, 2000000);
  EXPECT_EQ(area->Calls(), "");
}

TEST(TextAreaKeys, CommittedTextIsInsertedOnlyWhileEditable) {
  std::unique_ptr<SpyArea, ViewDeleter> area{new SpyArea};
  area->OnTextInput("vec3");
  area->SetEditable(false);
  area->OnTextInput("x");
  EXPECT_EQ(area->Calls(), "InsertText(vec3)");
}

// --- pointer ------------------------------------------------------------------------------

// A spy area in a GUI root over a fake display. The pointer stays left of
// the text, so it maps to column 0 of the row under it.
class TextAreaPointer : public ::testing::Test {
protected:
  void SetUp() override {
    display = std::make_unique<qvtest::FakeDisplay>(640, 480);
    gui = display->GetGUI();
    area = new SpyArea;
    area->SetFrame({0, 0, 300, 200});
    gui->AddView(area);
    area->Release();
    area->SetText("alpha\nbeta\ngamma\ndelta\nepsilon");
    // Rows 10 high from the top padding of 4.
    area->mRowHeight = 10.0f;
    area->mFontDirty = false;
  }
  void TearDown() override {
    display.reset();
    v::GUIView::hoveredView = nullptr;
  }
  // The root point over row `row`.
  static glm::vec2 Row(std::uint64_t row) { return {0.0f, 4.0f + 10.0f * row + 5.0f}; }
  void Press(std::uint64_t row, int clicks = 1) { Send(1, row, clicks); }
  void Release(std::uint64_t row, int clicks = 1) { Send(3, row, clicks); }
  void Send(int phase, std::uint64_t row, int clicks) {
    v::Pointer p;
    p.phase = phase;
    p.x = Row(row).x;
    p.y = Row(row).y;
    p.clickCount = clicks;
    area->OnPointers({p});
  }

  std::unique_ptr<qvtest::FakeDisplay> display;
  v::GUI *gui = nullptr;
  SpyArea *area = nullptr;
};

TEST_F(TextAreaPointer, PressPlacesTheCursorAndDragExtendsFromTheAnchor) {
  Press(1);
  EXPECT_EQ(area->mCursor, (TextPosition{0, 1}));
  EXPECT_EQ(area->mAnchor, (TextPosition{0, 1}));
  EXPECT_FALSE(area->HasSelection());
  Send(2, 3, 1);
  Release(3);
  EXPECT_EQ(area->GetSelection().start, (TextPosition{0, 1}));
  EXPECT_EQ(area->GetSelection().end, (TextPosition{0, 3}));
  EXPECT_TRUE(area->mUpdatePreferredX);
  // A click below the last row lands on it.
  Press(40);
  EXPECT_EQ(area->mCursor.line, 4u);
  EXPECT_FALSE(area->HasSelection());
}

TEST_F(TextAreaPointer, ADragOrShiftClickAcrossAWrapPointSelectsNothing) {
  // "alpha" wraps into "beta": the end of row 0 and the start of row 1 are
  // one offset, so the pointer there selects no character.
  area->mLines[0].soft = true;
  area->SetCursorPosition({5, 0}, false);
  area->mAnchor = {5, 0};
  Send(2, 1, 1); // drag from the end of row 0 to the start of row 1
  EXPECT_EQ(area->mCursor, (TextPosition{0, 1}));
  EXPECT_FALSE(area->HasSelection());
  Send(2, 2, 1); // on to row 2: "beta" and the break after it
  EXPECT_EQ(area->GetSelectedText(), "beta\n");

  display->SetKeyState(340, 2);
  area->ClearSelection();
  area->SetCursorPosition({5, 0}, false);
  Press(1);
  EXPECT_FALSE(area->HasSelection());
}

TEST_F(TextAreaPointer, ShiftClickInsideASelectionKeepsTheFartherEndAsAnchor) {
  struct Case {
    std::uint64_t click;
    TextPosition anchor;
  };
  // Selection from row 1 (offset 6) to row 4 (offset 23); clicks at row
  // starts: row 3 (17) lies nearer the end, row 2 (11) nearer the start.
  const std::vector<Case> cases = {
      {3, {0, 1}}, // nearer the end: the start stays
      {2, {0, 4}}, // nearer the start: the end stays
      {4, {0, 1}}, // at the end: the start stays
      {0, {0, 4}}, // before the start: the end stays
  };
  display->SetKeyState(340, 2);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.click);
    area->mAnchor = {0, 1};
    area->mCursor = {0, 4};
    area->mSelectionEmpty = false;
    Press(c.click);
    EXPECT_EQ(area->mAnchor, c.anchor);
    EXPECT_EQ(area->mCursor, (TextPosition{0, c.click}));
  }
  // Without a selection the cursor is the anchor; the right Shift counts too.
  display->SetKeyState(340, 0);
  display->SetKeyState(344, 2);
  area->mAnchor = area->mCursor = {0, 1};
  area->mSelectionEmpty = true;
  Press(2);
  EXPECT_EQ(area->mAnchor, (TextPosition{0, 1}));
  EXPECT_TRUE(area->HasSelection());
  // Without Shift a press starts over.
  display->SetKeyState(344, 0);
  Press(3);
  EXPECT_EQ(area->mAnchor, (TextPosition{0, 3}));
  EXPECT_FALSE(area->HasSelection());
}

TEST_F(TextAreaPointer, DoubleAndTripleClicksSelectTheWordAndTheLogicalLine) {
  Release(1, 2);
  EXPECT_EQ(area->Calls(), "SelectWord");

  // Rows 1-3 are one logical line cut in three by word wrap.
  area->mLines[1].soft = true;
  area->mLines[2].soft = true;
  area->moveRows = true;
  area->calls.clear();
  Release(2, 3);
  EXPECT_EQ(area->Calls(), "MoveUp MoveToLineStart(false) SelectToLineEnd(false) SelectDown "
                           "SelectToLineEnd(false) SelectDown SelectToLineEnd(false)");

  // Not while the completion menu shows.
  area->mCompletionMenu->SetVisible(true);
  area->calls.clear();
  Release(2, 2);
  EXPECT_EQ(area->Calls(), "");
}

TEST_F(TextAreaPointer, PointersAndTheWheelWaitForAPendingComposition) {
  qvtest::FakeClock clock(500.0);
  area->mComposition = "ni";
  area->mCursorTime = 0;
  Press(3);
  EXPECT_EQ(area->mCursor, (TextPosition{0, 0}));
  EXPECT_EQ(area->mCursorTime, 0);
  area->mComposition.clear();
  Press(3);
  EXPECT_EQ(area->mCursorTime, 500000);
}

TEST_F(TextAreaPointer, HoverPushesTheIBeamAndExitPopsIt) {
  const int before = display->GetCursorShape();
  area->OnHoverEnter();
  EXPECT_EQ(display->GetCursorShape(), v::Display::CURSOR_IBEAM);
  area->OnHoverExit();
  EXPECT_EQ(display->GetCursorShape(), before);
}

// --- wheel --------------------------------------------------------------------------------

TEST(TextAreaWheel, MovesTheOverflowingBarByItsProportionAndNothingWhenContentFits) {
  std::unique_ptr<SpyArea, ViewDeleter> area{new SpyArea};
  area->SetTextRect({4, 4, 100, 100});
  area->mScrollbarsDirty = false;

  // Fits: nothing moves, and the view takes no wheel while it fits.
  area->SetContentSize({100, 100});
  area->OnScroll(0, 0, 0, -1);
  EXPECT_EQ(area->mScrollbarV->value, 0.0f);
  EXPECT_EQ(area->mScrollbarH->value, 0.0f);
  EXPECT_FALSE(area->GetFlag(Flag::AcceptsScroll));
  area->mScrollbarsDirty = false;

  // Only wider: the vertical wheel moves the horizontal bar; dx is unused.
  area->SetContentSize({400, 100});
  area->mScrollbarsDirty = false;
  area->mScrollbarH->SetProportion(0.25f);
  area->OnScroll(0, 0, 5, -2);
  EXPECT_FLOAT_EQ(area->mScrollbarH->value, 0.5f);
  EXPECT_TRUE(area->mScrollbarsDirty);

  // Taller: the vertical bar, clamped by the bar.
  area->SetContentSize({400, 300});
  area->mScrollbarV->SetProportion(1.0f / 3.0f);
  area->OnScroll(0, 0, 0, -1);
  EXPECT_FLOAT_EQ(area->mScrollbarV->value, 1.0f / 3.0f);
  area->OnScroll(0, 0, 0, 5);
  EXPECT_EQ(area->mScrollbarV->value, 0.0f);
  EXPECT_FLOAT_EQ(area->mScrollbarH->value, 0.5f);

  // Ignored while composing.
  area->mComposition = "a";
  area->OnScroll(0, 0, 0, -1);
  EXPECT_EQ(area->mScrollbarV->value, 0.0f);
}

// --- composition and focus ----------------------------------------------------------------

TEST(TextAreaComposition, DeletesTheSelectionOnceThenInsertsAndSelectsEachUpdate) {
  std::unique_ptr<SpyArea, ViewDeleter> area{new SpyArea};
  area->SetText("abcdef");
  area->SetSelection(2, 2);
  area->OnTextEdit("ka", 0, 0);
  EXPECT_EQ(area->Calls(), "DeleteBackward InsertText(ka)");
  EXPECT_EQ(area->mComposition, "ka");
  EXPECT_FALSE(area->mSuppressUndo);
  // The spy inserts nothing; the composition's length (in code points) is
  // selected from the selection's start.
  EXPECT_EQ(area->GetSelection().start, (TextPosition{2, 0}));
  EXPECT_EQ(area->GetSelection().end, (TextPosition{4, 0}));

  area->calls.clear();
  area->OnTextEdit("かな", 0, 0);
  EXPECT_EQ(area->Calls(), "InsertText(かな)");
  EXPECT_EQ(area->GetSelection().end, (TextPosition{4, 0}));

  area->calls.clear();
  area->mComposition.clear();
  area->SetEditable(false);
  area->OnTextEdit("x", 0, 0);
  EXPECT_EQ(area->Calls(), "");
  EXPECT_EQ(area->mComposition, "");
}

class FocusRecorder {
public:
  bool Gained(void *, v::VoidEventArg &) { return Add("gained"); }
  bool Lost(void *, v::VoidEventArg &) { return Add("lost"); }
  bool Ended(void *, v::VoidEventArg &) { return Add("ended"); }
  bool Add(const std::string &name) {
    events += (events.empty() ? "" : " ") + name;
    return true;
  }
  std::string events;
};

TEST(TextAreaFocus, GainAndLossRaiseTheirEventsAndEditEndedOnlyWhenModified) {
  std::unique_ptr<SpyArea, ViewDeleter> area{new SpyArea};
  FocusRecorder r;
  using H = v::EventHandler<FocusRecorder, v::VoidEventArg>;
  area->mFocusGainedEvent.AddHandler(H(&r, &FocusRecorder::Gained));
  area->mFocusLostEvent.AddHandler(H(&r, &FocusRecorder::Lost));
  area->mEditEndedEvent.AddHandler(H(&r, &FocusRecorder::Ended));

  area->mModified = false;
  area->OnFocusGained();
  EXPECT_TRUE(area->mFocused);
  area->mCompletionMenu->SetVisible(true);
  area->OnFocusLost();
  EXPECT_FALSE(area->mFocused);
  EXPECT_FALSE(area->mCompletionMenu->GetFlag(Flag::Visible));
  area->mModified = true;
  area->OnFocusLost();
  EXPECT_EQ(r.events, "gained lost ended lost");
}

} // namespace
