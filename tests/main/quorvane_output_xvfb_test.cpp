// End-to-end tests of the output view: the image fitted into its pane over
// the background the preferences name, and the pointer over it reaching the
// shaders' mouse input in pixels of the image.
#include "qvtest_Program.h"

using namespace qvtest;

namespace {

bool IsGreen(const Rgb &p) {
  return p.g > 220 && p.r < 40 && p.b < 40;
}
bool IsWhite(const Rgb &p) {
  return p.r > 200 && p.g > 200 && p.b > 200;
}

// Where the output pane and the image in it are on a grab: the pane's
// columns from the green run of the bar under the menu bar, the image's rows
// where the middle column stops being green.
struct Layout {
  int left = -1, right = -1;       // pane columns, right exclusive
  int imageTop = -1, imageBottom = -1; // rows, bottom exclusive
  int paneBottom = -1;
};

Layout Measure(const Screenshot &shot, int barRow) {
  Layout l;
  for (int x = 0; x < shot.width; ++x)
    if (IsGreen(shot.At(x, barRow))) {
      if (l.left < 0)
        l.left = x;
      l.right = x + 1;
    }
  if (l.left < 0)
    return l;
  const int middle = (l.left + l.right) / 2;
  for (int y = barRow; y < shot.height; ++y) {
    const bool green = IsGreen(shot.At(middle, y));
    if (!green && l.imageTop < 0)
      l.imageTop = y;
    if (green && l.imageTop >= 0 && l.imageBottom < 0)
      l.imageBottom = y;
    if (green)
      l.paneBottom = y + 1;
  }
  return l;
}

class Output : public Program {
protected:
  // A test project (plain XML) copied into the test's folder under a
  // project file's name, which is what the command line opens; its path.
  std::string Project(const std::string &data, const std::string &name) {
    const char *dir = std::getenv("QV_TEST_DATA_DIR");
    const std::string path = std::string(std::getenv("HOME")) + name;
    qvtest::WriteFile(path, qvtest::ReadFile(std::string(dir != nullptr ? dir : "") + data));
    return path;
  }
};

// Side by side, fitted, on green: the 1280 × 720 image spans the pane's
// width with equal green bars above and below. A drag over it leaves the
// project's white dot, drawn where its mouse input says, under the pointer.
TEST_F(Output, FittedImageShowsBarsAndTheDotFollowsADrag) {
  const std::string window = StartOnOwnServer(
      {"--general.displayMode=2", "--general.ui.dialbaypanel=false", "--output.scaling=0",
       "--output.background=00ff00ff", Project("output/mouse_dot.xml", "mouse_dot.qvproj")},
      1200, 40);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("mouse_dot")) << Log();

  // The menu bar takes the first 25 rows.
  Layout l;
  ASSERT_TRUE(WaitFor([&] {
    Screenshot shot;
    if (!shot.Take(window) || shot.height < 720)
      return false;
    l = Measure(shot, 30);
    return l.left >= 0 && l.imageTop > 0 && l.imageBottom > l.imageTop;
  })) << Log();
  Screenshot first = Grab(window, "fitted");
  const int width = l.right - l.left;
  ASSERT_GT(width, 300);
  // Fitted by width: the image is width × 9/16 high, centred in the pane.
  const double imageHeight = width * 720.0 / 1280.0;
  EXPECT_NEAR(l.imageBottom - l.imageTop, imageHeight, 2.0);
  const int topBar = l.imageTop - 25;
  const int bottomBar = l.paneBottom - l.imageBottom;
  EXPECT_GT(topBar, 20);
  EXPECT_NEAR(topBar, bottomBar, 2.0);
  // The pane's edges are green beside the image too: nothing drawn past it.
  EXPECT_TRUE(IsGreen(first.At(l.left + 2, l.imageTop - 3))) << first.At(l.left + 2, l.imageTop - 3);
  EXPECT_TRUE(IsGreen(first.At(l.right - 3, l.imageBottom + 2)));
  EXPECT_FALSE(IsGreen(first.At(l.left + width / 2, (l.imageTop + l.imageBottom) / 2)));

  // A drag from the middle of the image to a point of its lower left.
  const int fromX = l.left + width / 2, fromY = (l.imageTop + l.imageBottom) / 2;
  const int toX = l.left + width * 3 / 10, toY = l.imageTop + (l.imageBottom - l.imageTop) * 7 / 10;
  ASSERT_TRUE(TakeKeyboard(window));
  Xdotool({"mousemove", "--window", window, std::to_string(fromX), std::to_string(fromY)});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Xdotool({"mousedown", "1"});
  for (int step = 1; step <= 5; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Xdotool({"mousemove", "--window", window, std::to_string(fromX + (toX - fromX) * step / 5),
             std::to_string(fromY + (toY - fromY) * step / 5)});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Xdotool({"mouseup", "1"});

  // The dot's centre: the middle of the white pixels inside the image.
  double cx = 0, cy = 0;
  ASSERT_TRUE(WaitFor([&] {
    Screenshot shot;
    if (!shot.Take(window) || shot.height < l.imageBottom)
      return false;
    long n = 0;
    long sx = 0, sy = 0;
    for (int y = l.imageTop; y < l.imageBottom; ++y)
      for (int x = l.left; x < l.right; ++x)
        if (IsWhite(shot.At(x, y))) {
          ++n;
          sx += x;
          sy += y;
        }
    if (n == 0)
      return false;
    cx = static_cast<double>(sx) / n;
    cy = static_cast<double>(sy) / n;
    return std::abs(cx - toX) <= 3 && std::abs(cy - toY) <= 3;
  })) << "dot at " << cx << ", " << cy << "; pointer at " << toX << ", " << toY;
  Grab(window, "dragged");
  EXPECT_NEAR(cx, toX, 3.0);
  EXPECT_NEAR(cy, toY, 3.0);
  EXPECT_EQ(Stop(), 0);
}

} // namespace
