// End-to-end tests of live shader evaluation: text typed into the code turns
// into what the output shows, errors mark their row.
//
// Each test runs the program on an X server of its own: on the shared one
// the other test programs' windows open on top and take the keyboard focus
// when they show (there is no window manager to give it back), so typed
// keys would go astray. The tests still check that the window holds the
// keyboard before and after the keys they send, raise the window before
// every grab, wait for the program's own log lines with deadlines, and give
// every helper program a time limit: on a loaded machine a failure ends the
// test and the program, never hangs them.
#include "qvtest_Program.h"

using namespace qvtest;

namespace {

// A wrapper of the same name in $HOME/bin (first on PATH, see the fixture)
// runs each helper program under `timeout`, so a call that waits on a
// loaded X server fails instead of hanging the test.
bool LimitHelperPrograms(int seconds) {
  const std::string bin = std::string(std::getenv("HOME")) + "bin/";
  for (const char *name : {"xdotool", "import"}) {
    Poco::Path real;
    if (!Poco::Path::find(std::getenv("PATH"), name, real) ||
        real.toString().rfind(bin, 0) == 0)
      return false;
    qvtest::WriteFile(bin + name, "#!/bin/sh\nexec timeout -k 2 " + std::to_string(seconds) +
                                      " '" + real.toString() + "' \"$@\"\n");
    Poco::File(bin + name).setExecutable(true);
  }
  return true;
}

std::string Xdotool(const std::vector<std::string> &args) {
  return Poco::trim(Capture("xdotool", args).second);
}

bool HoldsKeyboard(const std::string &window) {
  return Xdotool({"getwindowfocus"}) == window;
}

// Raises the window and gives it the keyboard, asking again until it holds
// it; false when it does not within the seconds.
bool TakeKeyboard(const std::string &window, int seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  do {
    Xdotool({"windowraise", window});
    Xdotool({"windowfocus", window});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (HoldsKeyboard(window))
      return true;
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// A click of the first button at a point of the window that reaches it: the
// window holds the keyboard and is the one under the pointer.
bool ClickInto(const std::string &window, int x, int y) {
  if (!TakeKeyboard(window))
    return false;
  Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string where = "\n" + Xdotool({"getmouselocation", "--shell"}) + "\n";
  if (where.find("\nWINDOW=" + window + "\n") == std::string::npos)
    return false;
  Xdotool({"click", "1"});
  return HoldsKeyboard(window);
}

// Keys sent (xdotool "key" or "type" arguments) while the window holds the
// keyboard; false when it did not hold it before or lost it on the way.
bool SendKeys(const std::string &window, const std::vector<std::string> &args) {
  if (!HoldsKeyboard(window))
    return false;
  Capture("xdotool", args);
  return HoldsKeyboard(window);
}

// A grab of the window as the screen shows it, raised first.
bool TakeRaised(Screenshot &shot, const std::string &window) {
  Xdotool({"windowraise", window});
  return shot.Take(window);
}

// The lines of the program's log that tell an evaluation's outcome.
std::string EvaluationLines(const std::string &log) {
  std::string lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find("EvaluateShaders:") != std::string::npos)
      lines += line + "\n";
  return lines;
}

// Evaluation every frame: a constant red fragment shader typed over the
// whole text turns the output red (code left, output right); an error marks
// its row and keeps the red.
TEST_F(Program, TypedRedFragmentShaderTurnsTheOutputRed) {
  const PrivateXServer server({}, "");
  ASSERT_TRUE(server.IsRunning());
  ASSERT_TRUE(LimitHelperPrograms(20));
  Start({"--general.debug=true", "--shader.eval=1", "--editor.code.complete=false",
         "--general.displayMode=2", "--general.ui.dialbaypanel=false"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!")) << Log();
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  const int cx = 960, cy = 400; // the output's centre
  WaitForFirstFrame(window, cx, cy);

  // The body goes in first and the version line last: without a version
  // line nothing compiles on a core profile, and the version line joined to
  // the body is no directive, so only the finished text compiles, once.
  const std::string compiled = "EvaluateShaders: pass 0 stage 4 compiled";
  const int compiledBefore = Count(Log(), compiled);
  const auto enter = [&] {
    return ClickInto(window, 200, 200) &&
           SendKeys(window, {"key", "--delay", "50", "ctrl+Home", "ctrl+shift+End", "Delete"}) &&
           SendKeys(window, {"type", "--delay", "20",
                             "out vec4 c; void main() { c = vec4(1.0, 0.0, 0.0, 1.0); }"}) &&
           SendKeys(window, {"key", "ctrl+Home"}) &&
           SendKeys(window, {"type", "--delay", "20", "#version 330"}) &&
           SendKeys(window, {"key", "Return"});
  };
  bool entered = false;
  for (int attempt = 0; attempt < 3 && !entered; ++attempt)
    entered = enter();
  ASSERT_TRUE(entered) << "the window did not keep the keyboard while the text was typed";
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), compiled) > compiledBefore; }, 60))
      << EvaluationLines(Log());

  Screenshot after;
  const bool red = WaitFor(
      [&] {
        if (!TakeRaised(after, window))
          return false;
        // The default shader is never red at all of these at once.
        for (const auto &[x, y] : {std::pair{cx, cy}, {700, 100}, {1200, 650}, {900, 600}}) {
          const auto p = after.At(x, y);
          if (p.r < 250 || p.g > 5 || p.b > 5)
            return false;
        }
        return true;
      },
      30);
  after = Grab(window, "after");
  ASSERT_TRUE(red) << after.At(cx, cy) << " " << after.At(700, 100) << "\n"
                   << EvaluationLines(Log());

  // A syntax error at the end of line 2 tints that row's gutter; the last
  // good shader stays; erasing it takes the tint away.
  const auto tinted = [](const Screenshot &shot) {
    const auto p = shot.At(5, 76);
    return p.r > 100 && p.g < 60 && p.b < 60;
  };
  EXPECT_FALSE(tinted(after)) << after.At(5, 76);
  const std::string failed = "EvaluateShaders: pass 0 stage 4 failed";
  const int failedBefore = Count(Log(), failed);
  ASSERT_TRUE(TakeKeyboard(window));
  ASSERT_TRUE(SendKeys(window, {"key", "End"}) &&
              SendKeys(window, {"type", "--delay", "20", " x"}));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), failed) > failedBefore; }, 30))
      << EvaluationLines(Log());
  Screenshot broken;
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(broken, window) && tinted(broken); }, 30));
  broken = Grab(window, "broken");
  EXPECT_TRUE(tinted(broken)) << broken.At(5, 76);
  EXPECT_GE(broken.At(cx, cy).r, 250) << broken.At(cx, cy);

  const int compiledBroken = Count(Log(), compiled);
  ASSERT_TRUE(TakeKeyboard(window));
  ASSERT_TRUE(SendKeys(window, {"key", "--delay", "50", "BackSpace", "BackSpace"}));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), compiled) > compiledBroken; }, 30))
      << EvaluationLines(Log());
  Screenshot mended;
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(mended, window) && !tinted(mended); }, 30));
  mended = Grab(window, "mended");
  EXPECT_FALSE(tinted(mended)) << mended.At(5, 76);
  EXPECT_EQ(Stop(), 0);
}

} // namespace
