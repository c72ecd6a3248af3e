// A monitor drawn for real: its log fills the view and its highlighter
// colours the line kinds and field names of the lines it writes.

#include "gallery_Support.h"

#include "v/v_GUILogView.h"
#include "v/v_GUIMIDILogView.h"

#include <functional>

namespace {

using gallery::GalleryTest;

// Pixels of the first text row that satisfy the test.
int CountInFirstRow(const qvtest::ViewSnapshot &shot, float rowHeight,
                    const std::function<bool(const glm::vec4 &)> &test) {
  int n = 0;
  for (float y = 22; y < 22 + rowHeight + 2; y += 1.0f)
    for (float x = 22; x < 458; x += 1.0f)
      if (test(shot.At(x, y)))
        ++n;
  return n;
}

TEST_F(GalleryTest, MonitorLogColoursItsLineKindsAndFieldNames) {
  auto *monitor = Place(new v::GUIMIDILogView(false), {20, 20, 440, 120});
  monitor->SetActive(true);
  monitor->LogMessage("Keys", v::MIDIMessage(0, 0x90, 60, 100), false);
  Frame("monitor_log_layout");
  v::GUILogView &log = *monitor->mLog;
  EXPECT_EQ(log.frame, glm::vec4(0, 0, 440, 120)) << "the log fills the monitor";

  // The direction word in 78C76A, the field names in 66D9EF.
  auto green = [](const glm::vec4 &c) { return c.g > 0.6f && c.r < 0.55f && c.b < 0.5f; };
  auto cyan = [](const glm::vec4 &c) { return c.b > 0.8f && c.g > 0.7f && c.r < 0.5f; };
  const qvtest::ViewSnapshot colored = Frame("monitor_log");
  ASSERT_TRUE(colored.IsValid());
  EXPECT_GT(CountInFirstRow(colored, log.mRowHeight, green), 0);
  EXPECT_GT(CountInFirstRow(colored, log.mRowHeight, cyan), 0);

  // Without the highlighter the same line has neither colour.
  v::SyntaxHighlighting *highlighter = log.mHighlighter;
  log.mHighlighter = nullptr;
  const qvtest::ViewSnapshot plain = Frame("monitor_log_plain");
  log.mHighlighter = highlighter;
  ASSERT_TRUE(plain.IsValid());
  EXPECT_EQ(CountInFirstRow(plain, log.mRowHeight, green), 0);
  EXPECT_EQ(CountInFirstRow(plain, log.mRowHeight, cyan), 0);
}

} // namespace
