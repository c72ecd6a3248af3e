// End-to-end tests of the code editors: the find bar and the message panel
// of a stage editor, the pass tab's box and the "+" button of the pass tabs,
// as the window shows them.
//
// Each test runs the program on an X server of its own, with the code left
// and the output right ("general.displayMode" 2, no Dialbay panel): the
// code area is the editor colour 545454, the find bar and the message panel
// are dark bands under it.
#include "qvtest_Program.h"

using namespace qvtest;

namespace {

// The code area's grey; the find bar and the message panel are far darker.
bool IsCodeGrey(const Rgb &p) {
  return Near(p, {84, 84, 84}, 3);
}
bool IsDark(const Rgb &p) {
  return p.r < 40 && p.g < 40 && p.b < 40;
}
// The share of a row's pixels from x0 to x1 that pass the test: glyphs of
// the code or of the log may cross any single probe.
double Share(const Screenshot &shot, int y, int x0, int x1, bool (*test)(const Rgb &)) {
  int passed = 0;
  for (int x = x0; x < x1; ++x)
    passed += test(shot.At(x, y)) ? 1 : 0;
  return static_cast<double>(passed) / (x1 - x0);
}

const std::vector<std::string> kEditorLeft = {"--general.debug=true",
                                              "--shader.eval=1",
                                              "--editor.code.complete=false",
                                              "--general.displayMode=2",
                                              "--general.ui.dialbaypanel=false",
                                              "--editor.messagepanel.auto=true"};

// The top of the code area (below the menu bar and the two tab rows) and a
// column right of the code's text and left of the output.
constexpr int kCodeTop = 77;
constexpr int kProbeX = 400;

// Ctrl+F in the code opens the find bar as a dark band along the bottom of
// the editor, under the code; Escape closes it.
TEST_F(Program, CtrlFShowsTheFindBarUnderTheCode) {
  const std::string window = StartOnOwnServer(kEditorLeft, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  Screenshot before = Grab(window, "before");
  const int bottom = before.height - 8;
  // The code may be drawn a frame after the output.
  EXPECT_TRUE(WaitFor(
      [&] { return TakeRaised(before, window) && IsCodeGrey(before.At(kProbeX, bottom)); }, 30));
  ASSERT_TRUE(IsCodeGrey(before.At(kProbeX, bottom))) << before.At(kProbeX, bottom);

  ASSERT_TRUE(ClickInto(window, 200, 200));
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+f"}));
  Screenshot found;
  EXPECT_TRUE(
      WaitFor([&] { return TakeRaised(found, window) && IsDark(found.At(kProbeX, bottom)); }, 30));
  found = Grab(window, "find-bar");
  EXPECT_TRUE(IsDark(found.At(kProbeX, bottom))) << found.At(kProbeX, bottom);
  // Only a band: the code above it keeps its grey.
  EXPECT_TRUE(IsCodeGrey(found.At(kProbeX, bottom - 40))) << found.At(kProbeX, bottom - 40);

  ASSERT_TRUE(SendKeys(window, {"key", "Escape"}));
  Screenshot closed;
  EXPECT_TRUE(WaitFor(
      [&] { return TakeRaised(closed, window) && IsCodeGrey(closed.At(kProbeX, bottom)); }, 30));
  closed = Grab(window, "closed");
  EXPECT_TRUE(IsCodeGrey(closed.At(kProbeX, bottom))) << closed.At(kProbeX, bottom);
  EXPECT_EQ(Stop(), 0);
}

// With the automatic message panel, a typed syntax error brings the compile
// log up as the lower fifth of the editor; mending the error takes it away.
TEST_F(Program, ASyntaxErrorBringsUpTheMessagePanelAndItsFixRemovesIt) {
  const std::string window = StartOnOwnServer(kEditorLeft, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  Screenshot before = Grab(window, "before");
  // The editor runs from the code's top to the bottom of the window; the
  // split gives the panel a fifth of it. Rows right of the code's longest
  // line, left of the output; below the log's first line.
  const int split = kCodeTop + (before.height - kCodeTop) * 4 / 5;
  const int panelRows[] = {split + 40, (split + before.height) / 2, before.height - 5};
  const int codeRow = split - 60;
  const auto panelShown = [&](const Screenshot &shot) {
    for (const int y : panelRows)
      if (Share(shot, y, 300, 630, IsDark) < 0.8)
        return false;
    return Share(shot, codeRow, 520, 615, IsCodeGrey) > 0.8;
  };
  const auto panelGone = [&](const Screenshot &shot) {
    for (const int y : panelRows)
      if (Share(shot, y, 520, 615, IsCodeGrey) < 0.8)
        return false;
    return true;
  };
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(before, window) && panelGone(before); }, 30));
  ASSERT_TRUE(panelGone(before));

  ASSERT_TRUE(ClickInto(window, 200, 200));
  const std::string failed = "EvaluateShaders: pass 0 stage 4 failed";
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+End"}) &&
              SendKeys(window, {"type", "--delay", "50", " x"}));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), failed) > 0; }, 30)) << Log();
  Screenshot broken;
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(broken, window) && panelShown(broken); }, 30));
  broken = Grab(window, "panel");
  EXPECT_TRUE(panelShown(broken)) << broken.At(kProbeX, panelRows[1]);
  // The log's first line is readable: light glyphs on the dark panel.
  int light = 0;
  for (int y = split + 5; y < split + 35; ++y)
    for (int x = 0; x < 630; ++x)
      light += broken.At(x, y).r > 200 && broken.At(x, y).g > 200 ? 1 : 0;
  EXPECT_GT(light, 200) << "no log text under the code";

  const std::string compiled = "EvaluateShaders: pass 0 stage 4 compiled";
  const int compiledBefore = Count(Log(), compiled);
  ASSERT_TRUE(TakeKeyboard(window));
  ASSERT_TRUE(SendKeys(window, {"key", "--delay", "50", "BackSpace", "BackSpace"}));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), compiled) > compiledBefore; }, 30)) << Log();
  Screenshot mended;
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(mended, window) && panelGone(mended); }, 30));
  mended = Grab(window, "mended");
  EXPECT_TRUE(panelGone(mended)) << mended.At(kProbeX, panelRows[1]);
  EXPECT_EQ(Stop(), 0);
}

// The bar of pass tabs sits under the menu bar: the pass tab "A" with its
// box at the left, then the "+" button; the stage tabs are the row below.
constexpr int kPassRow = 37;
constexpr int kStageRow = 57;
const std::pair<int, int> kPassBox{11, kPassRow}, kPlus{131, kPassRow}, kSecondPass{166, kPassRow};

// The pixels of the output (right of the code) that differ between two
// grabs.
int OutputChanges(const Screenshot &a, const Screenshot &b) {
  int changed = 0;
  for (int y = 30; y < a.height - 10; y += 4)
    for (int x = 660; x < a.width - 10; x += 4)
      changed += Near(a.At(x, y), b.At(x, y), 2) ? 0 : 1;
  return changed;
}

// The output moves while its pass draws; the pass tab's box switches the
// pass off, and the output stands still.
TEST_F(Program, UntickingThePassTabsBoxStopsThePassFromDrawing) {
  const std::string window = StartOnOwnServer(kEditorLeft, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  const auto twoGrabs = [&](const std::string &name) {
    Screenshot first, second;
    EXPECT_TRUE(TakeRaised(first, window));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    second = Grab(window, name);
    return OutputChanges(first, second);
  };
  EXPECT_GT(twoGrabs("drawing"), 100);

  ASSERT_TRUE(ClickOn(window, kPassBox.first, kPassBox.second));
  // Frames already queued may still land: wait for the output to settle.
  EXPECT_TRUE(WaitFor([&] { return twoGrabs("stopped") == 0; }, 30));
  EXPECT_EQ(twoGrabs("stopped"), 0);
  EXPECT_EQ(Stop(), 0);
}

// The "+" offers the add-pass menu only for a release inside it; "Compute"
// adds a second pass tab, whose page shows the one "Compute" stage tab.
TEST_F(Program, ThePlusButtonAddsAComputePassWithOnlyAComputeTab) {
  const std::string window = StartOnOwnServer(kEditorLeft, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  // Two points on empty code lines where the menu opens, below the "+".
  const auto menuShown = [](const Screenshot &shot) {
    return IsDark(shot.At(240, 100)) && IsDark(shot.At(245, 113));
  };
  Screenshot before = Grab(window, "before");
  EXPECT_TRUE(
      WaitFor([&] { return TakeRaised(before, window) && IsCodeGrey(before.At(240, 100)); }, 30));
  ASSERT_FALSE(menuShown(before)) << before.At(240, 100);
  // The default pass shows its fragment stage, vertex unselected.
  const Rgb selected = before.At(460, kStageRow);
  const Rgb unselected = before.At(20, kStageRow);
  ASSERT_FALSE(Near(selected, unselected, 2)) << selected << " " << unselected;

  // Pressed on the "+", released away from it: no menu.
  ASSERT_TRUE(TakeKeyboard(window));
  Xdotool(
      {"mousemove", "--window", window, std::to_string(kPlus.first), std::to_string(kPlus.second)});
  Xdotool({"mousedown", "1"});
  Xdotool({"mousemove", "--window", window, "400", "400"});
  Xdotool({"mouseup", "1"});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Screenshot outside = Grab(window, "released-outside");
  EXPECT_FALSE(menuShown(outside)) << outside.At(240, 100);

  ASSERT_TRUE(ClickOn(window, kPlus.first, kPlus.second));
  Screenshot menu;
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(menu, window) && menuShown(menu); }, 30));
  menu = Grab(window, "menu");
  ASSERT_TRUE(menuShown(menu)) << menu.At(240, 100);

  // "Compute", the menu's fourth row; then the new pass's tab.
  ASSERT_TRUE(ClickOn(window, 157, 113));
  ASSERT_TRUE(ClickOn(window, kSecondPass.first, kSecondPass.second));
  Screenshot compute;
  const auto onlyCompute = [&](const Screenshot &shot) {
    return Near(shot.At(10, kStageRow), selected, 2) &&
           !Near(shot.At(166, kStageRow), unselected, 2) &&
           !Near(shot.At(166, kStageRow), selected, 2) &&
           !Near(shot.At(460, kStageRow), unselected, 2) &&
           !Near(shot.At(460, kStageRow), selected, 2);
  };
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(compute, window) && onlyCompute(compute); }, 30));
  compute = Grab(window, "compute-pass");
  EXPECT_TRUE(onlyCompute(compute))
      << compute.At(10, kStageRow) << " " << compute.At(166, kStageRow) << " "
      << compute.At(460, kStageRow);
  EXPECT_FALSE(menuShown(compute));
  // The titles are readable: light glyphs in the new pass tab and in the
  // "Compute" tab.
  const auto light = [&](int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Rgb p = compute.At(x, y);
        count += p.r > 170 && p.g > 170 && p.b > 170 ? 1 : 0;
      }
    return count;
  };
  EXPECT_GT(light(140, 28, 200, 47), 10) << "the pass tab's title";
  EXPECT_GT(light(15, 54, 100, 72), 50) << "the stage tab's title";
  EXPECT_EQ(Stop(), 0);
}

// Keys that come faster than a frame (a quick typist over a slow shader, or
// a key held into the next one) reach the code in the order they were typed:
// the letters do not fall behind the line breaks typed after them.
TEST_F(Program, KeysTypedWithinOneFrameKeepTheirOrder) {
  const std::string path = std::string(std::getenv("HOME")) + "typed.qvproj";
  AnswerFileDialogs({path});
  const std::string window = StartOnOwnServer(kEditorLeft, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  // Line 2 of the fragment stage is empty.
  ASSERT_TRUE(ClickInto(window, 200, kCodeTop + 24));
  // No key twice: the window library takes a second press of a key in the
  // same millisecond for a duplicate and drops it.
  ASSERT_TRUE(SendKeys(window, {"key", "--delay", "0", "a", "b", "Return", "c", "braceright",
                                "KP_Enter", "d"}));
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+s"}));
  ASSERT_TRUE(
      WaitFor([&] { return Poco::File(path).exists() && Poco::File(path).getSize() > 0; }, 30))
      << Log() << ZenityArguments();
  const std::string xml = Inflate(qvtest::ReadFile(path));
  // The fragment stage is the last with a source for this profile.
  const std::size_t fragment = xml.rfind("<source profile='GL3'>");
  ASSERT_NE(fragment, std::string::npos) << xml.substr(0, 400);
  EXPECT_THAT(xml.substr(fragment, 80), HasSubstr("#version 150\nab\nc}\nd\n"));
  EXPECT_EQ(Stop(), 0);
}

} // namespace
