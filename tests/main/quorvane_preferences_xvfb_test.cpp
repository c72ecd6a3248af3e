// End-to-end tests of the preferences dialog in the program, on an X server
// of its own: a change made on a page reaches what it governs at once and
// is in the preference file after the program closes.
#include "qvtest_Program.h"

using namespace qvtest;

namespace {

class ProgramPreferences : public Program {
protected:
  // Points of the 1280 x 720 window: the bar's "Edit" title and its
  // "Preferences" row; in the dialog centred in the window, the page tabs
  // down its left side (31 pixels apart) and "Done".
  static constexpr int kEditX = 90, kBarY = 12, kPreferencesX = 116, kPreferencesY = 239;
  static constexpr int kTabX = 420, kFirstTabY = 155, kTabStep = 31;
  static constexpr int kDoneX = 862, kDoneY = 582;
  // The Editor page's font-size stepper: its "+" button.
  static constexpr int kFontUpX = 693, kFontUpY = 171;

  // Clicks through points of the window, a moment apart, as a user opens a
  // menu and chooses; false when a click did not reach the window.
  bool ClickThrough(const std::string &window, const std::vector<std::pair<int, int>> &points) {
    for (const auto &[x, y] : points) {
      if (!ClickInto(window, x, y))
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return true;
  }
  // Edit > Preferences, then the page tab at the index.
  bool OpenPage(const std::string &window, int tab) {
    return ClickThrough(
        window,
        {{kEditX, kBarY}, {kPreferencesX, kPreferencesY}, {kTabX, kFirstTabY + tab * kTabStep}});
  }
};

// Two steps of the font-size stepper make the code's glyphs bigger at once,
// and the size is saved with the preferences at exit.
TEST_F(ProgramPreferences, TheFontSizeSteppedUpGrowsTheCodeAndIsSaved) {
  const std::string window = StartOnOwnServer({"--editor.font.size=13"});
  ASSERT_FALSE(window.empty()) << Log();
  // The code left of where the dialog opens.
  const auto code = [](const Screenshot &shot) {
    return CodePixels(shot, 30, 75, 360, 580).size();
  };
  const std::size_t before = code(Grab(window, "start"));
  ASSERT_GT(before, 500u);

  ASSERT_TRUE(OpenPage(window, 1));
  Grab(window, "editor-page");
  ASSERT_TRUE(ClickThrough(window, {{kFontUpX, kFontUpY}, {kFontUpX, kFontUpY}}));
  Grab(window, "stepped");
  ASSERT_TRUE(ClickThrough(window, {{kDoneX, kDoneY}}));

  Screenshot after;
  EXPECT_TRUE(WaitFor([&] { return after.Take(window) && code(after) > before * 11 / 10; }, 10))
      << before << " -> " << code(after);
  Grab(window, "done");

  RequestClose(window);
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(SavedValue(qvtest::ReadFile(cfgPath), "editor.font.size"), "15");
}

} // namespace
