// The Dialbay panel in the real program: what is typed, dragged or chosen
// in a parameter view reaches the shaders.
//
// The program runs on an X server of its own, so clicks and keys reach only
// it; the window's keyboard is checked around every key sent.
#include "qvtest_Program.h"

using namespace qvtest;

namespace {

// A project of tests/data/dialbay (plain XML), copied into the test's
// home as a project file; its path. Each draws its fragment shader over the
// whole output:
// - red_uniform: the uniform "red" as red, and a document Float parameter
//   "speed" of value 1;
// - red_slider: the same with the Float parameter "red" (range 0..1,
//   value 0);
// - texture: the document texture parameter "tex" (no image yet).
std::string DataProject(const std::string &name) {
  const char *data = std::getenv("QV_TEST_DATA_DIR");
  const std::string path = std::string(std::getenv("HOME")) + name + ".qvproj";
  qvtest::WriteFile(path, qvtest::ReadFile(std::string(data != nullptr ? data : "") + "dialbay/" +
                                           name + ".xml"));
  return path;
}

// The Project tab's Properties and Audio sections, folded in these
// projects, stand above the parameters: two headers of 26 pixels.
constexpr int kBelowPages = 52;

// Points of the output (the overlay mode shows it behind the code) away
// from the code's text.
const std::pair<int, int> kOutput[] = {{700, 500}, {500, 450}, {900, 300}};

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
      StartOnOwnServer({"--general.debug=true", DataProject("red_uniform")}, 1100, 37);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("QVLoader: Loading project")) << Log();
  Screenshot shot;
  ASSERT_TRUE(WaitFor([&] { return TakeRaised(shot, window) && OutputIs(shot, 0); }))
      << shot.At(700, 500);
  Grab(window, "black");

  // The name field of the first parameter of the Project tab: right of the
  // type field, in the first row under the parameter's header.
  const int fieldX = 1225, fieldY = 114 + kBelowPages;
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

// The pixels of a rectangle of the window, as RGB triples in rows.
std::vector<int> Pixels(const Screenshot &shot, int x0, int y0, int x1, int y1) {
  std::vector<int> pixels;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgb p = shot.At(x, y);
      pixels.insert(pixels.end(), {p.r, p.g, p.b});
    }
  return pixels;
}

// Dragging the parameter's slider from a quarter of its track to the right
// end sets the value to its range's end: the value field follows and the
// output turns red.
TEST_F(Program, DraggingAValueSliderDrivesItsUniform) {
  const std::string window =
      StartOnOwnServer({"--general.debug=true", DataProject("red_slider")}, 1100, 37);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("QVLoader: Loading project")) << Log();
  Screenshot before;
  ASSERT_TRUE(WaitFor([&] { return TakeRaised(before, window) && OutputIs(before, 0); }))
      << before.At(700, 500);
  before = Grab(window, "before");

  // The track of the value's slider, under the "Value" row, left of the
  // range button.
  const int left = 1054, right = 1254, y = 165 + kBelowPages;
  const int start = left + (right - left) / 4;
  ASSERT_TRUE(TakeKeyboard(window));
  Xdotool({"mousemove", "--window", window, std::to_string(start), std::to_string(y)});
  Xdotool({"mousedown", "1"});
  // Past the end: the slider holds the pointer and stops at its end.
  for (int x = start + 25; x < right + 50; x += 25) {
    Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  Xdotool({"mouseup", "1"});

  Screenshot after;
  const bool red = WaitFor([&] { return TakeRaised(after, window) && OutputIs(after, 255); }, 30);
  after = Grab(window, "after");
  EXPECT_TRUE(red) << after.At(700, 500);
  // The value field's text changed with it.
  EXPECT_NE(Pixels(before, 1180, 130 + kBelowPages, 1278, 150 + kBelowPages),
            Pixels(after, 1180, 130 + kBelowPages, 1278, 150 + kBelowPages));
  EXPECT_EQ(Stop(), 0);
}

// "..." beside the texture's file asks the desktop's dialog; the image the
// dialog answers goes into the parameter and the output shows it.
TEST_F(Program, TheTexturesFileButtonLoadsTheChosenImage) {
  const std::string image = std::string(std::getenv("HOME")) + "red.png";
  const std::vector<unsigned char> red = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
  ASSERT_NE(stbi_write_png(image.c_str(), 2, 2, 3, red.data(), 6), 0);
  const std::string window =
      StartOnOwnServer({"--general.debug=true", DataProject("texture")}, 1100, 37);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("QVLoader: Loading project")) << Log();
  Screenshot shot;
  ASSERT_TRUE(WaitFor([&] { return TakeRaised(shot, window) && OutputIs(shot, 0); }))
      << shot.At(700, 500);
  AnswerFileDialogs({image});

  // "..." at the right end of the "File" row, under the parameter's name.
  ASSERT_TRUE(ClickOn(window, 1267, 139 + kBelowPages));
  const bool shown = WaitFor([&] { return TakeRaised(shot, window) && OutputIs(shot, 255); }, 30);
  shot = Grab(window, "red");
  EXPECT_TRUE(shown) << shot.At(700, 500) << "\n" << ZenityArguments();
  EXPECT_THAT(ZenityArguments(), HasSubstr("--file-selection"));
  EXPECT_EQ(UnusedFileDialogAnswers(), "");
  EXPECT_EQ(Stop(), 0);
}

} // namespace
