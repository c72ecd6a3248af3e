// The text area's word completion: the word that ends at the cursor, the
// menu that the completion source fills for it, moving through the menu by
// keys and accepting a word by key or by the menu's item-chosen event.

#include "v_Graphics2DTestSupport.h"

#include "v/v_CodeCompletion.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUITextArea.h"
#include "v/v_Graphics2DResources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using v::CodeCompletion;
using v::GUITextArea;
using v::TextPosition;
using v::TextRange;
namespace Flag = v::GUIViewFlag;

constexpr int kKeyEnter = 257;
constexpr int kKeyTab = 258;
constexpr int kKeyBackspace = 259;
constexpr int kKeyDown = 264;
constexpr int kKeyUp = 265;

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

class Completion : public ::testing::Test {
protected:
  Completion() {
    area->mWordWrap = false; // no renderer here: rows stay as set
    source.AddWord("texture");
    source.AddWord("textureSize");
    area->mCompletion = &source;
  }

  void Key(int key, int modifiers = 0) { area->OnKey({key, 2, modifiers, 0.0}); }
  void Type(const std::string &text) {
    for (char c : text)
      area->OnTextInput(std::string(1, c));
  }
  // The text and cursor as given, then a refill.
  void At(const std::string &text, std::uint64_t column) {
    area->SetText(text);
    area->SetCursorPosition({column, 0}, false);
    area->UpdateCompletions();
  }
  bool MenuShown() const { return menu()->GetFlag(Flag::Visible); }
  v::GUIMenu *menu() const { return area->mCompletionMenu; }
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (std::int32_t i = 0; i < menu()->GetItemCount(); ++i)
      titles.push_back(menu()->GetItemTitle(i));
    return titles;
  }

  CodeCompletion source{"test"};
  std::unique_ptr<GUITextArea, ViewDeleter> area{new GUITextArea};
};

TEST_F(Completion, TheRangeIsTheWordEndingAtTheCursor) {
  const std::string e = "\xC3\xA9"; // e acute, two bytes
  struct Case {
    const char *name;
    std::string text;
    std::uint64_t column;
    std::uint64_t start;
  };
  const Case cases[] = {
      {"a word after a space", "foo bar", 7, 4},
      {"the start of the row", "texture", 7, 0},
      {"inside a word: the part before the cursor", "texture", 3, 0},
      {"underscores and digits are word characters", "a gl_Frag1", 10, 2},
      {"after a dot", "v.xy", 4, 2},
      {"right after a dot: empty", "v.", 2, 2},
      {"after a space: the run back to the previous word", "foo  ", 5, 3},
      {"an empty row", "", 0, 0},
      {"a column past the row counts as its end", "ab", 9, 0},
      {"a word after a two-byte letter", e + "tex", 4, 1},
      // Counted in bytes the run back to the a would be 6 long, not 4.
      {"spaces back over two-byte letters", "a" + e + e + "  ", 5, 1},
      {"a non-breaking space is a separator", "ab\xC2\xA0", 3, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    area->SetText(c.text);
    area->SetCursorPosition({c.column, 0}, false);
    const std::uint64_t end = std::min<std::uint64_t>(c.column, area->mLines[0].length);
    EXPECT_EQ(area->GetCompletionRange(), (TextRange{{c.start, 0}, {end, 0}, 2}));
  }

  area->SetText("abc");
  area->SetSelectionRange({{0, 0}, {2, 0}, 2});
  EXPECT_EQ(area->GetCompletionRange(), TextRange{});
}

TEST_F(Completion, TheMenuListsTheSourcesWordsForThePrefixWithTheFirstLit) {
  At("  te", 4);
  ASSERT_TRUE(MenuShown());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"texture", "textureSize"}));
  EXPECT_EQ(menu()->highlightedIndex, 0);
  EXPECT_FALSE(menu()->IsScrollEnabled());
  EXPECT_EQ(source.mPrefix, "te");
  EXPECT_EQ(menu()->GetItemShortcut(0), "");
  EXPECT_EQ(menu()->GetItemName(0), "");

  // A complete word is among its own suggestions; the list is refilled.
  At("textureSize", 11);
  EXPECT_EQ(Titles(), std::vector<std::string>{"textureSize"});
  EXPECT_EQ(source.mSuggestions, std::vector<std::string>{"textureSize"});
}

TEST_F(Completion, TheMenuStaysHiddenWithoutAWordASourceOrSuggestions) {
  struct Case {
    const char *name;
    std::string text;
    std::uint64_t column;
    bool withSource;
    bool suppressUndo;
    bool select;
  };
  const Case cases[] = {
      {"no source", "te", 2, false, false, false},
      {"undo running", "te", 2, true, true, false},
      {"a selection", "te", 2, true, false, true},
      {"after a space", "te ", 3, true, false, false},
      {"after a bracket", "te(", 3, true, false, false},
      {"at the row's start", "te", 0, true, false, false},
      {"no word begins so", "xy", 2, true, false, false},
      {"case-sensitive", "Te", 2, true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    At("te", 2); // shown before
    ASSERT_TRUE(MenuShown());
    area->mCompletion = c.withSource ? &source : nullptr;
    area->SetText(c.text);
    area->SetCursorPosition({c.column, 0}, false);
    if (c.select) {
      area->SetSelectionRange({{0, 0}, {1, 0}, 2});
      area->mCompletionMenu->SetVisible(true); // the selection itself hides it
    }
    area->mSuppressUndo = c.suppressUndo;
    area->UpdateCompletions();
    EXPECT_FALSE(MenuShown());
    area->mSuppressUndo = false;
    area->mCompletion = &source;
  }
}

TEST_F(Completion, FiveOrMoreSuggestionsScrollAtAHeightFromTheFontSize) {
  for (const char *word : {"tan", "tanh", "tau", "tab"})
    source.AddWord(word);
  At("ta", 2);
  EXPECT_EQ(menu()->GetItemCount(), 4);
  EXPECT_FALSE(menu()->IsScrollEnabled());

  area->SetFontSize(24);
  area->SetScale(2.0f);
  At("t", 1);
  EXPECT_EQ(menu()->GetItemCount(), 6);
  EXPECT_TRUE(menu()->IsScrollEnabled());
  EXPECT_FLOAT_EQ(menu()->frame.w, 24.0f / 12.0f * 100.0f * 2.0f);

  // Back to a short list: the menu wraps its items again.
  At("tex", 3);
  EXPECT_FALSE(menu()->IsScrollEnabled());
}

TEST_F(Completion, AcceptingWithoutAShownMenuOrHighlightDoesNothing) {
  area->SetText("te");
  area->SetCursorPosition({2, 0}, false);
  area->AcceptCompletion();
  EXPECT_EQ(area->GetText(), "te\n");

  area->UpdateCompletions();
  menu()->SetHighlightedItem(-1);
  area->AcceptCompletion();
  EXPECT_EQ(area->GetText(), "te\n");
}

TEST_F(Completion, TypingShowsTheMenuAndTabAcceptsTheHighlightedWordInTwoSteps) {
  Type("t");
  EXPECT_TRUE(MenuShown());
  Type("e");
  ASSERT_TRUE(MenuShown());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"texture", "textureSize"}));
  EXPECT_EQ(menu()->highlightedIndex, 0);

  Key(kKeyDown);
  EXPECT_EQ(menu()->highlightedIndex, 1);
  Key(kKeyDown); // not past the last
  EXPECT_EQ(menu()->highlightedIndex, 1);
  EXPECT_EQ(area->GetCursorPosition(), (TextPosition{2, 0}));

  const std::size_t steps = area->mUndoStack.actions.size();
  Key(kKeyTab);
  EXPECT_EQ(area->GetText(), "textureSize\n");
  EXPECT_EQ(area->GetCursorPosition(), (TextPosition{11, 0}));
  EXPECT_FALSE(MenuShown());
  EXPECT_EQ(area->mUndoStack.actions.size(), steps + 2);

  area->Undo(); // the insertion
  EXPECT_EQ(area->GetText(), "\n");
  area->Undo(); // the removal: the typed part back, selected
  EXPECT_EQ(area->GetText(), "te\n");
  EXPECT_EQ(area->GetSelectedText(), "te");
  EXPECT_FALSE(MenuShown());
}

TEST_F(Completion, EnterAcceptsWithoutALineBreakAndUpStopsAtTheFirstItem) {
  Type("x te");
  ASSERT_TRUE(MenuShown());
  Key(kKeyUp);
  EXPECT_EQ(menu()->highlightedIndex, 0);
  EXPECT_TRUE(MenuShown());
  Key(kKeyEnter);
  EXPECT_EQ(area->GetText(), "x texture\n");
  EXPECT_FALSE(MenuShown());
}

TEST_F(Completion, ASpaceClosesTheMenuAndBackspaceReopensIt) {
  Type("tex");
  ASSERT_TRUE(MenuShown());
  Type(" ");
  EXPECT_FALSE(MenuShown());
  Key(kKeyBackspace);
  EXPECT_TRUE(MenuShown());
  Key(kKeyBackspace);
  ASSERT_TRUE(MenuShown());
  EXPECT_EQ(source.mPrefix, "te");
  Type(".");
  EXPECT_FALSE(MenuShown());
}

TEST_F(Completion, ChoosingAnItemInTheMenuAcceptsIt) {
  Type("tex");
  menu()->SetHighlightedItem(1);
  menu()->itemChosenEvent.Notify(menu());
  EXPECT_EQ(area->GetText(), "textureSize\n");
  EXPECT_FALSE(MenuShown());
}

TEST_F(Completion, NothingShowsWithoutASourceOrDuringUndo) {
  area->mCompletion = nullptr;
  Type("te");
  EXPECT_FALSE(MenuShown());

  area->mCompletion = &source;
  area->SetText("");
  Type("te");
  Type(" ");
  area->Undo(); // the space goes; undo shows no menu
  EXPECT_EQ(area->GetText(), "te\n");
  EXPECT_FALSE(MenuShown());
}

// Drawn with DejaVu Sans Mono on the 2D renderer over a fake device: the
// menu's words line up under the typed part of the word.
class CompletionDrawn : public g2dtest::Graphics2DTest {
protected:
  void SetUp() override {
    g2dtest::Graphics2DTest::SetUp();
    font = v::Graphics2DResources::GetInstance().LoadFontFromFile(
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    ASSERT_GT(font, 0);
    area.reset(new GUITextArea);
    area->SetFont(font);
    area->SetFrame({0, 0, 400, 300});
    area->LayoutIfNeeded();
    source.AddWord("texture");
    area->mCompletion = &source;
  }
  void TearDown() override {
    area.reset();
    g2dtest::Graphics2DTest::TearDown();
  }

  CodeCompletion source{"test"};
  std::int32_t font = -1;
  std::unique_ptr<GUITextArea, ViewDeleter> area;
};

TEST_F(CompletionDrawn, TheMenuStandsLeftOfTheCursorByTheTypedPart) {
  for (const char *c : {" ", " ", "t", "e"})
    area->OnTextInput(c);
  ASSERT_TRUE(area->mCompletionMenu->GetFlag(Flag::Visible));
  area->mFocused = true; // the cursor and the menu's place are drawn while focused
  area->Draw(*g);
  const float advance = g->MeasureText(area->mFontSize, "a", font);
  const float cursorX = area->mTextRect.x + 4.0f * advance;
  EXPECT_NEAR(area->mCompletionMenu->frame.x, cursorX - 20.0f - 2.0f * advance, 0.01f);
  EXPECT_NEAR(area->mCompletionMenu->frame.y,
              area->mTextRect.y + area->mCursorPixel.y + area->mLineHeight + 2.0f, 0.01f);
}

// Near the area's right edge the menu moves left until its right edge is the
// area's: the views around the area clip it there, and a menu that kept its
// place would have its words cut off.
TEST_F(CompletionDrawn, TheMenuStaysWithinTheAreaAtItsRightEdge) {
  struct Case {
    float width;
    float expectedX; // < 0: the area's width less the menu's
  };
  for (const Case &c : {Case{400.0f, -1.0f}, Case{150.0f, 0.0f}}) {
    area->SetFrame({0, 0, c.width, 300});
    area->LayoutIfNeeded();
    area->SetText("");
    // The typed word ends a few characters short of the right edge.
    const float advance = g->MeasureText(area->mFontSize, "a", font);
    const int columns = static_cast<int>((area->mTextRect.z - 4.0f * advance) / advance);
    for (int i = 0; i < columns; ++i)
      area->OnTextInput(" ");
    for (const char *ch : {"t", "e"})
      area->OnTextInput(ch);
    ASSERT_TRUE(area->mCompletionMenu->GetFlag(Flag::Visible)) << c.width;
    area->mFocused = true;
    area->Draw(*g);
    const glm::vec4 menu = area->mCompletionMenu->frame;
    const float expected = c.expectedX < 0.0f ? c.width - menu.z : c.expectedX;
    EXPECT_NEAR(menu.x, expected, 0.01f) << c.width;
  }
}

} // namespace
