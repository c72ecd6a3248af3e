// The Dialbay panel in the real program: what is typed into a parameter
// view reaches the shaders.
//
// The program runs on an X server of its own, so clicks and keys reach only
// it; the window's keyboard is checked around every key sent.
#include "qvtest_Program.h"

using namespace qvtest;

namespace {

// The project of tests/data/dialbay: a fragment shader that outputs its
// uniform "red" as red, and a document Float parameter "speed" of value 1.
std::string RedUniformProject() {
  const char *data = std::getenv("QV_TEST_DATA_DIR");
  const std::string path = std::string(std::getenv("HOME")) + "red_uniform.qvproj";
  qvtest::WriteFile(path, qvtest::ReadFile(std::string(data != nullptr ? data : "") +
                                           "dialbay/red_uniform.xml"));
  return path;
}

// Points of the output (the overlay mode shows it behind the code) away
// from the code's text.
const std::pair<int, int> kOutput[] = {{700, 500}, {500, 650}, {900, 300}};

bool OutputIs(const Screenshot &shot, int red) {
  for (const auto &[x, y] : kOutput) {
    const Rgb p = shot.At(x, y);
    if (std::abs(p.r - red) > 3 || p.g > 3 || p.b > 3)
      return false;
  }
  return true;
}

// Renaming the parameter in the Project tab's "Variable" field binds it to
// the uniform the shader reads: the black output turns red.
TEST_F(Program, ARenamedParameterReachesItsUniform) {
  // The Dialbay panel's tab bar is drawn at once, whatever the document.
  const std::string window =
      StartOnOwnServer({"--general.debug=true", RedUniformProject()}, 1100, 37);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("QVLoader: Loading project")) << Log();
  Screenshot shot;
  ASSERT_TRUE(WaitFor([&] { return TakeRaised(shot, window) && OutputIs(shot, 0); }))
      << shot.At(700, 500);
  Grab(window, "black");

  // The name field of the first parameter of the Project tab: right of the
  // type field, in the first row under the parameter's header.
  const int fieldX = 1225, fieldY = 114;
  const auto rename = [&] {
    if (!ClickInto(window, fieldX, fieldY))
      return false;
    Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    return SendKeys(window, {"type", "--delay", "30", "red"}) &&
           SendKeys(window, {"key", "Return"});
  };
  ASSERT_TRUE(rename()) << "the window did not keep the keyboard";

  const bool red = WaitFor([&] { return TakeRaised(shot, window) && OutputIs(shot, 255); }, 30);
  shot = Grab(window, "red");
  EXPECT_TRUE(red) << shot.At(700, 500);
  EXPECT_EQ(Stop(), 0);
}

} // namespace
