// The find-and-replace bar over a text area in a GUI root on a fake display:
// the search request and its focus, searching while typing, the keys the
// fields pass on, Enter, the case option, buttons acting on the press, and
// the bar or the area going away first.

#include "qvtest_FakeDisplay.h"

#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextAreaSearchView.h"
#include "v/v_GUITextAreaSearchViewTextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUITextArea;
using v::GUITextAreaSearchView;
using v::TextRange;
using Offsets = std::vector<std::uint64_t>;

constexpr int kCtrl = 2;
constexpr int kShift = 1;
constexpr int kKeyF = 70;
constexpr int kKeyH = 72;
constexpr int kEscape = 256;
constexpr int kEnter = 257;
constexpr int kBackspace = 259;
constexpr int kF3 = 292;

class SearchBar : public ::testing::Test {
protected:
  void SetUp() override {
    gui = display.GetGUI();
    area = new GUITextArea;
    area->SetFrame({0, 0, 400, 200});
    area->mSearchEnabled = true;
    gui->AddView(area);
    area->Release();
    bar = new GUITextAreaSearchView(area);
    bar->SetFrame({0, 200, 400, 52});
    gui->AddView(bar);
    bar->Release();
  }
  void TearDown() override { v::GUIView::hoveredView = nullptr; }

  // The area's selection as {start column, end column} of row 0.
  std::pair<std::uint64_t, std::uint64_t> Selected() const {
    const TextRange r = area->GetSelection();
    return {r.start.column, r.end.column};
  }
  void Type(const std::string &text) {
    for (const char c : text)
      display.Text(std::string(1, c));
  }
  // A press and a release in the middle of a view, through the GUI root,
  // which places them against the tree laid out as input finds it.
  void Click(v::GUIView &view) {
    gui->LayOutForInput();
    const glm::vec2 centre = view.ConvertPointToRoot(
        {view.frame.x + view.frame.z * 0.5f, view.frame.y + view.frame.w * 0.5f});
    display.Press(centre.x, centre.y);
    display.Release(centre.x, centre.y);
  }

  qvtest::FakeDisplay display{640, 480};
  v::GUI *gui = nullptr;
  GUITextArea *area = nullptr;
  GUITextAreaSearchView *bar = nullptr;
};

TEST_F(SearchBar, IsBuiltHiddenWithTwoRowsOfFieldsAndButtons) {
  EXPECT_FALSE(bar->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_TRUE(bar->GetFlag(v::GUIViewFlag::Focusable));
  EXPECT_EQ(bar->backgroundColor.a, 1.0f);
  ASSERT_EQ(bar->children, (std::vector<v::GUIView *>{bar->mFindRow, bar->mReplaceRow}));
  EXPECT_EQ(bar->mFindRow->children.front(), bar->mFindField);
  EXPECT_EQ(bar->mReplaceRow->children.front(), bar->mReplaceField);
  EXPECT_TRUE(bar->mFindField->mIsFindField);
  EXPECT_FALSE(bar->mReplaceField->mIsFindField);
  EXPECT_EQ(bar->mMatchCaseCheckbox->title, "Match Case");
  EXPECT_FALSE(bar->mMatchCaseCheckbox->isChecked);
  EXPECT_EQ(bar->mReplaceButton->label->text, "Replace");
  EXPECT_EQ(bar->mReplaceAllButton->label->text, "Replace All");
  // Both rows end at the same place: the close button and the spacer.
  bar->SetVisible(true);
  bar->LayoutIfNeeded();
  const v::GUIView *spacer = bar->mReplaceRow->children.back();
  EXPECT_EQ(bar->mCloseButton->frame.x + bar->mCloseButton->frame.z,
            spacer->frame.x + spacer->frame.z);
  EXPECT_EQ(bar->mFindField->frame.z, bar->mReplaceField->frame.z);

  // The check box shows the area's case option at construction.
  area->mSearchMatchCase = true;
  std::unique_ptr<GUITextAreaSearchView, void (*)(v::GUIView *)> second(
      new GUITextAreaSearchView(area), [](v::GUIView *v) { v->Release(); });
  EXPECT_TRUE(second->mMatchCaseCheckbox->isChecked);
}

TEST_F(SearchBar, CtrlFOverASelectionFillsAndFocusesTheFieldWithoutSearching) {
  area->SetText("a foo b foo");
  area->SetSelection(2, 3);
  gui->SetFocus(area);
  display.Key(kKeyF, 2, kCtrl);
  EXPECT_TRUE(bar->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_FALSE(bar->mReplaceRow->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_EQ(gui->GetFocus(), bar->mFindField);
  EXPECT_EQ(bar->mFindField->GetText(), "foo");
  EXPECT_EQ(bar->mFindField->GetSelectedText(), "foo");
  EXPECT_EQ(area->mSearchText, "foo");
  EXPECT_EQ(area->mSearchAnchor, 5u);
  EXPECT_TRUE(area->mSearchResults.empty()) << "nothing searched yet";
  EXPECT_EQ(Selected(), (std::pair<std::uint64_t, std::uint64_t>{2, 5}));
  // The next find action searches: F3 from the field.
  display.Key(kF3);
  EXPECT_EQ(area->mSearchResults, (Offsets{2, 8}));
  EXPECT_EQ(Selected(), (std::pair<std::uint64_t, std::uint64_t>{8, 11}));
}

TEST_F(SearchBar, CtrlHShowsTheReplaceRowAndCtrlFFromTheFieldHidesItAgain) {
  area->SetText("abc");
  gui->SetFocus(area);
  display.Key(kKeyH, 2, kCtrl);
  EXPECT_TRUE(bar->mReplaceRow->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_EQ(gui->GetFocus(), bar->mFindField);
  EXPECT_TRUE(bar->mFindField->GetText().empty()) << "no selection: the field keeps its text";
  display.Key(kKeyF, 2, kCtrl); // in the field, passed on to the area
  EXPECT_TRUE(bar->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_FALSE(bar->mReplaceRow->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_EQ(gui->GetFocus(), bar->mFindField);
}

TEST_F(SearchBar, TypingSearchesAfterEveryCharacterFromTheAnchorOfTheFocusGain) {
  area->SetText("fox foo fo foo");
  area->SetCursorOffset(5, false);
  gui->SetFocus(area);
  display.Key(kKeyF, 2, kCtrl);
  ASSERT_EQ(area->mSearchAnchor, 5u);
  const std::pair<std::string, std::pair<std::uint64_t, std::uint64_t>> steps[] = {
      {"f", {8, 9}}, {"o", {8, 10}}, {"o", {11, 14}}};
  for (const auto &[typed, selection] : steps) {
    Type(typed);
    EXPECT_EQ(Selected(), selection) << bar->mFindField->GetText();
  }
  EXPECT_EQ(area->mSearchAnchor, 5u);
  // Deleting with a key searches after the key.
  display.Key(kBackspace);
  EXPECT_EQ(area->mSearchText, "fo");
  EXPECT_EQ(Selected(), (std::pair<std::uint64_t, std::uint64_t>{8, 10}));
}

TEST_F(SearchBar, EnterInTheFindFieldStepsToTheNextResultWrapping) {
  area->SetText("ab ab ab");
  gui->SetFocus(area);
  display.Key(kKeyF, 2, kCtrl);
  Type("ab");
  EXPECT_EQ(Selected().first, 0u);
  const std::uint64_t expected[] = {3, 6, 0, 3};
  for (const std::uint64_t start : expected) {
    display.Key(kEnter);
    EXPECT_EQ(Selected().first, start);
  }
  display.Key(kF3, 2, kShift);
  EXPECT_EQ(Selected().first, 0u);
}

TEST_F(SearchBar, LeavingTheFindFieldSearchesNothing) {
  area->SetText("ab ab");
  gui->SetFocus(area);
  display.Key(kKeyF, 2, kCtrl);
  bar->mFindField->mEditEndedEvent.SetEnabled(false);
  Type("ab"); // changes the field without a search
  bar->mFindField->mEditEndedEvent.SetEnabled(true);
  ASSERT_TRUE(area->mSearchResults.empty());
  gui->SetFocus(area);
  EXPECT_TRUE(area->mSearchResults.empty());
}

TEST_F(SearchBar, EscapeInEitherFieldHidesTheBarAndRefocusesTheArea) {
  for (const bool replaceField : {false, true}) {
    gui->SetFocus(area);
    display.Key(kKeyH, 2, kCtrl);
    if (replaceField)
      gui->SetFocus(bar->mReplaceField);
    display.Key(kEscape);
    EXPECT_FALSE(bar->GetFlag(v::GUIViewFlag::Visible)) << replaceField;
    EXPECT_EQ(gui->GetFocus(), area) << replaceField;
  }
  // A dismissal while the focus is elsewhere leaves the focus there.
  display.Key(kKeyF, 2, kCtrl);
  auto *other = new v::GUIView;
  other->SetFlag(v::GUIViewFlag::Focusable, true);
  gui->AddView(other);
  other->Release();
  gui->SetFocus(other);
  area->mSearchDismissedEvent.Notify(area);
  EXPECT_FALSE(bar->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_EQ(gui->GetFocus(), other);
}

TEST_F(SearchBar, TogglingMatchCaseSearchesAgainAtOnce) {
  area->SetText("Foo foo");
  gui->SetFocus(area);
  display.Key(kKeyF, 2, kCtrl);
  Type("foo");
  EXPECT_EQ(area->mSearchResults, (Offsets{0, 4}));
  Click(*bar->mMatchCaseCheckbox);
  EXPECT_TRUE(bar->mMatchCaseCheckbox->isChecked);
  EXPECT_TRUE(area->mSearchMatchCase);
  EXPECT_EQ(area->mSearchResults, (Offsets{4}));
  Click(*bar->mMatchCaseCheckbox);
  EXPECT_EQ(area->mSearchResults, (Offsets{0, 4}));
}

TEST_F(SearchBar, ButtonsActOnThePressOnly) {
  area->SetText("ab ab ab");
  gui->SetFocus(area);
  display.Key(kKeyF, 2, kCtrl);
  Type("ab");
  ASSERT_EQ(Selected().first, 0u);
  Click(*bar->mNextButton); // one step for the press, none for the release
  EXPECT_EQ(Selected().first, 3u);
  Click(*bar->mPreviousButton);
  Click(*bar->mPreviousButton);
  EXPECT_EQ(Selected().first, 6u);
  bool released = false;
  bar->OnButton(bar->mNextButton, released);
  EXPECT_EQ(Selected().first, 6u);
  Click(*bar->mCloseButton);
  EXPECT_FALSE(bar->GetFlag(v::GUIViewFlag::Visible));
}

// A press on a button or the check box keeps the keys in the field the user
// was in: typing, Enter and the search keys still reach it afterwards.
TEST_F(SearchBar, PressingAControlLeavesTheKeysInTheField) {
  area->SetText("ab ab ab");
  struct Case {
    const char *name;
    v::GUIView *control;
  };
  const std::vector<Case> cases = {
      {"next", bar->mNextButton},
      {"previous", bar->mPreviousButton},
      {"match case", bar->mMatchCaseCheckbox},
      {"replace", bar->mReplaceButton},
      {"replace all", bar->mReplaceAllButton},
  };
  for (const Case &c : cases) {
    for (v::GUIView *field : {static_cast<v::GUIView *>(bar->mFindField),
                              static_cast<v::GUIView *>(bar->mReplaceField)}) {
      gui->SetFocus(area);
      display.Key(kKeyH, 2, kCtrl);
      gui->SetFocus(field);
      Click(*c.control);
      EXPECT_EQ(gui->GetFocus(), field) << c.name << " from " << field->name;
    }
  }
  // The keys still reach the field: typing into the find field searches.
  area->SetText("ab ab ab");
  gui->SetFocus(area);
  display.Key(kKeyF, 2, kCtrl);
  Click(*bar->mNextButton);
  Type("ab");
  EXPECT_EQ(Selected(), (std::pair<std::uint64_t, std::uint64_t>{0, 2}));
  Click(*bar->mNextButton);
  display.Key(kF3);
  EXPECT_EQ(Selected().first, 6u);
}

// Closing the bar with its button gives the keys back to the area, as
// Escape does: what is typed next goes into the text.
TEST_F(SearchBar, TheCloseButtonGivesTheKeysBackToTheArea) {
  area->SetText("ab");
  gui->SetFocus(area);
  display.Key(kKeyF, 2, kCtrl);
  ASSERT_EQ(gui->GetFocus(), bar->mFindField);
  Click(*bar->mCloseButton);
  EXPECT_FALSE(bar->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_EQ(gui->GetFocus(), area);
  Type("c");
  EXPECT_EQ(area->GetText(), "cab\n");
}

TEST_F(SearchBar, EnterInTheReplaceFieldReplacesOneAndTheButtonsReplaceOneOrAll) {
  area->SetText("ab ab ab ab");
  gui->SetFocus(area);
  display.Key(kKeyH, 2, kCtrl);
  Type("ab");
  gui->SetFocus(bar->mReplaceField);
  Type("X");
  EXPECT_EQ(area->GetText(), "ab ab ab ab\n") << "typing in the replace field searches nothing";
  display.Key(kEnter);
  EXPECT_EQ(area->GetText(), "X ab ab ab\n");
  EXPECT_EQ(Selected(), (std::pair<std::uint64_t, std::uint64_t>{2, 4}));
  Click(*bar->mReplaceButton);
  EXPECT_EQ(area->GetText(), "X X ab ab\n");
  EXPECT_EQ(Selected(), (std::pair<std::uint64_t, std::uint64_t>{4, 6}));
  Click(*bar->mReplaceAllButton);
  EXPECT_EQ(area->GetText(), "X X X X\n");
  // Leaving the replace field replaces nothing more.
  gui->SetFocus(bar->mReplaceField);
  Type("Z");
  ASSERT_EQ(gui->GetFocus(), bar->mReplaceField);
  gui->SetFocus(area);
  EXPECT_EQ(area->GetText(), "X X X X\n");
}

TEST_F(SearchBar, TheBarOrTheAreaMayGoFirst) {
  // The bar first: the area's requests reach nothing any more.
  gui->RemoveView(bar);
  area->SetText("abc");
  gui->SetFocus(area);
  display.Key(kKeyF, 2, kCtrl);
  EXPECT_EQ(gui->GetFocus(), area);

  // The area first: the bar and its fields leave it alone.
  auto *other = new GUITextArea;
  auto *lone = new GUITextAreaSearchView(other);
  other->Release();
  EXPECT_EQ(lone->GetTextArea(), nullptr);
  EXPECT_EQ(lone->mFindField->GetTextArea(), nullptr);
  bool pressed = true;
  lone->OnButton(lone->mNextButton, pressed);
  lone->mFindField->OnFocusGained();
  EXPECT_TRUE(lone->mFindField->OnKey({kEscape, 2, 0, 0.0}));
  lone->Release();
}

} // namespace
