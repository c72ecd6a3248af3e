// The log view: the line limit, lines that wrap into several rows, invalid
// UTF-8, read-only behaviour without undo history, local time stamps, and
// each added line bringing the end into view. The queued added-line event
// is in v_GUILogView_xvfb_test.cpp (it needs the application object).

#include "v_Graphics2DTestSupport.h"

#include "v/v_GUILogView.h"
#include "v/v_GUIScrollbar.h"
#include "v/v_Graphics2DResources.h"

#include <Poco/DateTime.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using v::GUILogView;

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

using LogPtr = std::unique_ptr<GUILogView, ViewDeleter>;

const Poco::Timestamp kAnyTime;

// "line 1" ... "line n", each passed to AddLine.
void AddNumbered(GUILogView &log, int first, int last) {
  for (int i = first; i <= last; ++i)
    log.AddLine("line " + std::to_string(i), kAnyTime);
}

// The text of "line first" ... "line last", as GetText gives it.
std::string Numbered(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i)
    text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(GUILogView, IsBuiltReadOnlyWithoutUndoHistory) {
  LogPtr log(new GUILogView);
  EXPECT_FALSE(log->mEditable);
  EXPECT_FALSE(log->mUndoStack.enabled);
  EXPECT_EQ(log->mUndoStack.index, -1);
  EXPECT_TRUE(log->mUndoStack.actions.empty());
  EXPECT_EQ(log->mMaxLines, 100u);
  EXPECT_EQ(log->mLineCount, 0u);
  EXPECT_FALSE(log->mShowTimestamps);
  EXPECT_TRUE(log->mWordWrap);
  EXPECT_FALSE(log->mAutoIndent);
}

TEST(GUILogView, KeepsAtMostTheLimitOfLines) {
  struct Case {
    const char *name;
    std::optional<std::uint64_t> limitBefore; // SetMaxLines before adding
    std::vector<std::string> lines;
    std::optional<std::uint64_t> limitAfter; // SetMaxLines after adding
    std::string text;
    std::uint64_t count;
  };
  std::vector<std::string> hundredOne, hundred;
  for (int i = 1; i <= 101; ++i)
    hundredOne.push_back("line " + std::to_string(i));
  hundred.assign(hundredOne.begin(), hundredOne.end() - 1);
  const Case cases[] = {
      {"the first line has no line break before it", {}, {"first"}, {}, "first\n", 1},
      {"lines are written exactly as passed", {}, {"a  b", "", "c|d"}, {}, "a  b\n\nc|d\n", 3},
      {"101 lines with the default limit leave lines 2 to 101", {}, hundredOne, {},
       Numbered(2, 101), 100},
      {"a limit of 10 on 100 lines removes the 90 oldest at once", {}, hundred, 10,
       Numbered(91, 100), 10},
      {"a larger limit removes nothing", {}, hundred, 200, Numbered(1, 100), 100},
      {"limit 0 keeps just the newest line", 0, {"a", "b", "c"}, {}, "c\n", 0},
      {"limit 0 set on a full log empties it", {}, {"a", "b", "c"}, 0, "\n", 0},
      {"limit 1", 1, {"a", "b", "c"}, {}, "c\n", 1},
      {"an empty oldest line goes with its line break only", 3, {"", "xyz", "y", "z"}, {},
       "xyz\ny\nz\n", 3},
      {"two empty oldest lines", 2, {"", "", "a", "b"}, {}, "a\nb\n", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LogPtr log(new GUILogView);
    if (c.limitBefore)
      log->SetMaxLines(*c.limitBefore);
    for (const std::string &line : c.lines)
      log->AddLine(line, kAnyTime);
    if (c.limitAfter)
      log->SetMaxLines(*c.limitAfter);
    EXPECT_EQ(log->GetText(), c.text);
    EXPECT_EQ(log->mLineCount, c.count);
    EXPECT_TRUE(log->mUndoStack.actions.empty());
  }
}

TEST(GUILogView, SettingTheSameLimitAgainChangesNothing) {
  LogPtr log(new GUILogView);
  log->SetMaxLines(10);
  AddNumbered(*log, 1, 10);
  log->mMaxLines = 10;
  log->mLineCount = 12; // not true: the same value must not even look
  log->SetMaxLines(10);
  EXPECT_EQ(log->GetText(), Numbered(1, 10));
  EXPECT_EQ(log->mLineCount, 12u);
}

TEST(GUILogView, ClearStartsOverWithoutALeadingLineBreak) {
  LogPtr log(new GUILogView);
  AddNumbered(*log, 1, 5);
  log->Clear();
  EXPECT_EQ(log->GetText(), "\n");
  EXPECT_EQ(log->mLineCount, 0u);
  log->AddLine("again", kAnyTime);
  log->AddLine("more", kAnyTime);
  EXPECT_EQ(log->GetText(), "again\nmore\n");
  EXPECT_EQ(log->mLineCount, 2u);
}

TEST(GUILogView, InvalidUtf8BecomesTheReplacementCharacter) {
  LogPtr log(new GUILogView);
  log->AddLine("a\xff" "b", kAnyTime);
  log->AddLine("\xc3(ok", kAnyTime);
  EXPECT_EQ(log->GetText(), "a\xEF\xBF\xBD" "b\n\xEF\xBF\xBD(ok\n");
  EXPECT_EQ(log->mLines[0].length, 3u);
}

TEST(GUILogView, TypingUndoAndRedoChangeNothing) {
  LogPtr log(new GUILogView);
  AddNumbered(*log, 1, 3);
  const std::string text = log->GetText();
  log->OnTextInput("typed");
  for (int key : {259 /* Backspace */, 261 /* Delete */, 257 /* Enter */}) {
    v::Display::KeyEventData press{};
    press.key = key;
    press.action = 2;
    EXPECT_TRUE(log->OnKey(press));
  }
  log->Undo();
  log->Undo();
  log->Redo();
  EXPECT_EQ(log->GetText(), text);
  EXPECT_TRUE(log->mUndoStack.actions.empty());
  EXPECT_EQ(log->mUndoStack.index, -1);
}

// A time zone given as a POSIX rule, so no zone database is needed: CET,
// one hour east of UTC, two in summer (last Sunday of March to the last
// Sunday of October).
class PosixTimeZone {
public:
  explicit PosixTimeZone(const char *zone) {
    if (const char *old = std::getenv("TZ"))
      old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~PosixTimeZone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  std::optional<std::string> old_;
};

TEST(GUILogView, TimeStampsAreLocalTimeWithTheOffsetInForceAtThatMoment) {
  PosixTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  LogPtr log(new GUILogView);
  log->mShowTimestamps = true;
  log->AddLine("summer", Poco::DateTime(2026, 7, 15, 12, 0, 0, 42).timestamp());
  log->AddLine("winter", Poco::DateTime(2026, 1, 15, 12, 0, 0, 42).timestamp());
  log->AddLine("", Poco::DateTime(2026, 1, 15, 23, 30, 5, 7).timestamp());
  log->mShowTimestamps = false;
  log->AddLine("plain", Poco::DateTime(2026, 1, 15, 12, 0, 0, 42).timestamp());
  EXPECT_EQ(log->GetText(), "14:00:00.042 | summer\n"
                            "13:00:00.042 | winter\n"
                            "00:30:05.007 | \n"
                            "plain\n");
}

// --- with layout passes: wrapping and scrolling -------------------------------------------

class LogLayout : public g2dtest::Graphics2DTest {
protected:
  void SetUp() override {
    g2dtest::Graphics2DTest::SetUp();
    const std::int32_t font = v::Graphics2DResources::GetInstance().LoadFontFromFile(
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    ASSERT_GT(font, 0);
    log.reset(new GUILogView);
    log->SetFont(font);
    advance = g->MeasureText(log->mFontSize, "a", font);
    ASSERT_GT(advance, 0.0f);
  }
  void TearDown() override {
    log.reset();
    g2dtest::Graphics2DTest::TearDown();
  }
  // A viewport (4 padding each side) `columns` advances wide.
  void SetViewport(float columns, float height) {
    log->SetFrame({0, 0, columns * advance + 8.0f, height + 8.0f});
    log->LayoutIfNeeded();
  }
  void Pass() {
    log->UpdateLayout(*g);
    log->UpdateLayout(*g); // a bar that appeared narrows the viewport once more
  }

  LogPtr log;
  float advance = 0.0f;
};

TEST_F(LogLayout, AWrappedLineCountsAsOneAndLeavesWhole) {
  SetViewport(10.5f, 400);
  log->SetMaxLines(2);
  log->AddLine("abcdefghijklmnopqrstuvwxy", kAnyTime); // 25 letters: 10 + 10 + 5
  Pass();
  log->AddLine("next", kAnyTime);
  Pass();
  ASSERT_EQ(log->mLines.size(), 4u); // three rows of the long line, then "next"
  EXPECT_TRUE(log->mLines[0].soft && log->mLines[1].soft && !log->mLines[2].soft);
  EXPECT_EQ(log->mLineCount, 2u);

  log->AddLine("last", kAnyTime);
  EXPECT_EQ(log->GetText(), "next\nlast\n");
  EXPECT_EQ(log->mLineCount, 2u);
  Pass();
  ASSERT_EQ(log->mLines.size(), 2u);
  EXPECT_EQ(log->mLines[0].text, "next");
}

TEST_F(LogLayout, EachAddedLineBringsTheEndIntoView) {
  SetViewport(40, 60);
  AddNumbered(*log, 1, 30);
  Pass();
  ASSERT_TRUE(log->mScrollbarV->GetFlag(v::GUIViewFlag::Visible));
  const float bottom = log->mScrollOffset.y;
  EXPECT_LT(bottom, 0.0f);

  // The user scrolls back to the top; the next line scrolls to the end again.
  log->mScrollbarV->SetValue(0.0f);
  log->mScrollbarsDirty = true; // as a drag of the thumb does
  Pass();
  EXPECT_EQ(log->mScrollOffset.y, 0.0f);
  log->AddLine("line 31", kAnyTime);
  Pass();
  EXPECT_EQ(log->GetCursorPosition(), (v::TextPosition{7, 30}));
  EXPECT_LT(log->mScrollOffset.y, bottom);
  const float lastRowBottom = 31 * log->mRowHeight + log->mScrollOffset.y;
  EXPECT_LE(lastRowBottom, log->mTextRect.w + 0.5f);
  EXPECT_GT(lastRowBottom, log->mTextRect.w - log->mRowHeight);
}

} // namespace
