// The scrollbar: clamping setters, orientation from the frame, the relative
// drag and its events, and the thumb it draws.

#include "v/v_GUIScrollbar.h"

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUITheme.h"

#include "v_GUIWidgetTestSupport.h"
#include "v_Graphics2DTestSupport.h"

#include <limits>
#include <string>
#include <vector>

namespace {

using v::GUIScrollbar;
using widgettest::Held;
using widgettest::Near;

// Counts the bar's events and the value each one saw.
struct EventLog {
  // The sender is cast without a check, so attach this log only to a GUIScrollbar. It copies the
  // value while the event is being handled, which ties each entry to one step of a drag.
  bool OnChanged(void *sender, v::VoidEventArg &) {
    values.push_back(static_cast<GUIScrollbar *>(sender)->value);
    return false;
  }
  std::vector<float> values;
};

// Insets are written straight to the field, while the proportion goes through its clamping setter.
// The first two insets shorten the height and the last two the width: {1, 1, 0, 0} on a bar 102
// high leaves 100.
Held<GUIScrollbar> MakeBar(const glm::vec4 &frame, const v::GUIInsets &insets, float proportion) {
  Held<GUIScrollbar> bar(new GUIScrollbar());
  bar->SetFrame(frame);
  bar->trackInsets = insets;
  bar->SetProportion(proportion);
  return bar;
}

TEST(GUIScrollbar, StartsAsTheThemeAndFlagsSay) {
  Held<GUIScrollbar> bar(new GUIScrollbar());
  v::GUITheme &theme = v::GUITheme::Instance();
  EXPECT_EQ(bar->backgroundColor, theme.GetColor("scrollbar.background"));
  EXPECT_EQ(bar->cursorOnColor, theme.GetColor("scrollbar.cursor.on"));
  EXPECT_EQ(bar->cursorOffColor, theme.GetColor("scrollbar.cursor.off"));
  EXPECT_TRUE(bar->GetFlag(v::GUIViewFlag::AcceptsPointer));
  EXPECT_TRUE(bar->GetFlag(v::GUIViewFlag::TracksHover));
  EXPECT_FALSE(bar->GetFlag(v::GUIViewFlag::Focusable));
  EXPECT_EQ(bar->value, 0.0f);
  EXPECT_EQ(bar->proportion, 0.1f);
  EXPECT_EQ(bar->trackInsets, (v::GUIInsets{1, 1, 1, 1}));
  // The factory must know the class under this exact name.
  EXPECT_EQ(v::FactoryBase<v::GUIView>::GetKindName(*bar), "scrollbar");
}

TEST(GUIScrollbar, SettersClampToTheUnitRangeSilently) {
  struct Case {
    float in, out;
  };
  // NaN is in the list because it compares false with everything, so a clamp built from plain
  // comparisons could let it through. It has to end as 0.
  const Case cases[] = {{-0.5f, 0}, {1.7f, 1}, {0.3f, 0.3f},
                        {0, 0},     {1, 1},    {std::numeric_limits<float>::quiet_NaN(), 0}};
  Held<GUIScrollbar> bar(new GUIScrollbar());
  EventLog log;
  bar->valueChangedEvent.AddHandler(
      v::EventHandler<EventLog, v::VoidEventArg>(&log, &EventLog::OnChanged));
  for (const Case &c : cases) {
    bar->SetValue(c.in);
    EXPECT_EQ(bar->value, c.out) << c.in;
    bar->SetProportion(c.in);
    EXPECT_EQ(bar->proportion, c.out) << c.in;
  }
  // The handler was attached before the loop, so an event from either setter would have left an
  // entry here.
  EXPECT_TRUE(log.values.empty());
}

TEST(GUIScrollbar, IsVerticalOnlyWhileTallerThanWide) {
  Held<GUIScrollbar> bar(new GUIScrollbar());
  bar->SetSize({13, 200});
  EXPECT_TRUE(bar->IsVertical());
  // The comparison is strict: a square bar counts as horizontal.
  bar->SetSize({20, 20});
  EXPECT_FALSE(bar->IsVertical());
  bar->SetSize({200, 13});
  EXPECT_FALSE(bar->IsVertical());
}

// A vertical track of 100 after insets with a thumb a quarter long: the thumb
// travels 75, so the pointer moving 75 takes the value from 0 to 1.
TEST(GUIScrollbar, DragsRelativelyFromAnyPressAndFiresEveryStep) {
  // Height 102 less the insets 1 and 1 gives the track of 100. The thumb is 0.25 x 100 = 25 and
  // the travel 100 - 25 = 75.
  auto bar = MakeBar({0, 0, 13, 102}, {1, 1, 0, 0}, 0.25f);
  EventLog log;
  bar->valueChangedEvent.AddHandler(
      v::EventHandler<EventLog, v::VoidEventArg>(&log, &EventLog::OnChanged));

  // Pressed beside the thumb (which lies at 1..26): nothing moves yet.
  bar->OnPointerDown(0, 0, 6, 60);
  EXPECT_TRUE(bar->pressed);
  EXPECT_EQ(bar->value, 0.0f);
  EXPECT_TRUE(log.values.empty());

  // Only the distance from the press counts: (90 - 60) / 75 = 0.4. Jumping the thumb to the
  // pointer would give another value.
  bar->OnPointerMove(0, 0, 6, 90);
  EXPECT_NEAR(bar->value, 0.4f, 1e-5);
  bar->OnPointerMove(0, 0, 6, 135);
  EXPECT_EQ(bar->value, 1.0f);
  // Further down it stays clamped, and still reports.
  bar->OnPointerMove(0, 0, 6, 300);
  EXPECT_EQ(bar->value, 1.0f);
  bar->OnPointerMove(0, 0, 6, -100);
  EXPECT_EQ(bar->value, 0.0f);
  // One event for each of the four moves, including the one to 300 that left the value at 1. The
  // press added none.
  EXPECT_EQ(log.values.size(), 4u);

  bar->OnPointerUp(0, 0, 6, -100);
  EXPECT_FALSE(bar->pressed);

  // A second drag starts from where the first left the value.
  bar->SetValue(0.5f);
  // The new press is at 10, so moving to 25 adds 15 / 75 = 0.2 to the 0.5 set before it.
  bar->OnPointerDown(0, 0, 6, 10);
  bar->OnPointerMove(0, 0, 6, 25);
  EXPECT_NEAR(bar->value, 0.7f, 1e-5);
}

TEST(GUIScrollbar, FollowsThePointerOneToOneFromTopToBottom) {
  auto bar = MakeBar({0, 0, 13, 102}, {1, 1, 0, 0}, 0.25f);
  bar->OnPointerDown(0, 0, 5, 10);
  // 85 - 10 = 75 is exactly the free travel, so the value runs its full range while the thumb
  // stays under the pointer.
  bar->OnPointerMove(0, 0, 5, 85);
  EXPECT_EQ(bar->value, 1.0f);
}

TEST(GUIScrollbar, HorizontalBarDragsAlongX) {
  // Track 200 - 0 - 0, thumb a half: travel 100.
  auto bar = MakeBar({0, 0, 200, 13}, {1, 1, 0, 0}, 0.5f);
  bar->OnPointerDown(0, 0, 50, 6);
  // x moves 25 of the 100 travel, which gives 0.25. The jump in y from 6 to 90 must not count.
  bar->OnPointerMove(0, 0, 75, 90);
  EXPECT_NEAR(bar->value, 0.25f, 1e-6);
}

TEST(GUIScrollbar, OrientationIsDecidedAgainAtEveryStep) {
  auto bar = MakeBar({0, 0, 200, 13}, {0, 0, 0, 0}, 0.5f);
  bar->OnPointerDown(0, 0, 0, 0);
  // The resize comes between press and move, so an orientation remembered from the press would
  // show. Vertically the track is 200, the thumb 100 and the travel 100, so y = 50 gives 0.5,
  // while x = 100 would have driven the value to 1.
  bar->SetSize({13, 200});
  // Now vertical: only y counts.
  bar->OnPointerMove(0, 0, 100, 50);
  EXPECT_NEAR(bar->value, 0.5f, 1e-6);
}

TEST(GUIScrollbar, PointerPositionsAreRootCoordinates) {
  Held<v::GUIView> root(new v::GUIView({0, 0, 400, 400}, {0, 0, 0, 0}));
  auto *holder = new v::GUIView({30, 40, 100, 300}, {0, 0, 0, 0});
  root->AddView(holder);
  // Release gives up the reference from new. The tree keeps the view alive, which is why the raw
  // pointer can still be used below.
  holder->Release();
  auto *bar = new GUIScrollbar();
  bar->SetFrame({10, 20, 13, 102});
  bar->trackInsets = {1, 1, 0, 0};
  bar->SetProportion(0.25f);
  holder->AddView(bar);
  bar->Release();

  // The bar's origin in the root is (30 + 10, 40 + 20) = (40, 60), so the press at (45, 70) is (5,
  // 10) inside the bar.
  bar->OnPointerDown(0, 0, 45, 70);
  EXPECT_EQ(bar->dragOffset, glm::vec2(5, 10));
  // 37.5 is half of the travel of 75.
  bar->OnPointerMove(0, 0, 45, 70 + 37.5f);
  EXPECT_NEAR(bar->value, 0.5f, 1e-6);
}

// Without free travel (a thumb filling the track, or no track at all) the
// drag cannot say where the thumb should go: the value stays.
TEST(GUIScrollbar, BarWithoutTravelKeepsItsValue) {
  struct Case {
    const char *what;
    glm::vec4 frame;
    v::GUIInsets insets;
    float proportion;
  };
  // In each case track minus thumb is 0: 100 - 100, then a track of 100 - 50 - 50 = 0, then a bar
  // without size. Dividing the pointer's movement by that travel would give no usable value.
  const Case cases[] = {
      {"thumb fills the track", {0, 0, 13, 100}, {0, 0, 0, 0}, 1.0f},
      {"insets eat the track", {0, 0, 13, 100}, {50, 50, 0, 0}, 0.5f},
      {"no height", {0, 0, 0, 0}, {0, 0, 0, 0}, 0.5f},
  };
  for (const Case &c : cases) {
    auto bar = MakeBar(c.frame, c.insets, c.proportion);
    bar->SetValue(0.3f);
    EventLog log;
    bar->valueChangedEvent.AddHandler(
        v::EventHandler<EventLog, v::VoidEventArg>(&log, &EventLog::OnChanged));
    bar->OnPointerDown(0, 0, 0, 0);
    bar->OnPointerMove(0, 0, 40, 40);
    EXPECT_EQ(bar->value, 0.3f) << c.what;
    // The move still reports once, although the value did not change.
    EXPECT_EQ(log.values.size(), 1u) << c.what;
  }
}

TEST(GUIScrollbar, CancelEndsThePress) {
  Held<GUIScrollbar> bar(new GUIScrollbar());
  bar->OnPointerDown(0, 0, 1, 1);
  ASSERT_TRUE(bar->pressed);
  // A cancelled pointer gets no release afterwards in this test, so the cancel itself has to clear
  // the flag.
  bar->OnPointerCancel(0, 0, 1, 1);
  EXPECT_FALSE(bar->pressed);
}

// --- drawing ------------------------------------------------------------------

struct ThumbCase {
  const char *what;
  glm::vec4 frame;
  v::GUIInsets insets;
  float proportion;
  float value;
  glm::vec4 thumb; // in the parent's space: the bar's origin added
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ThumbCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const ThumbCase &c, std::ostream *os) {
  *os << c.what;
}

// The drawing fixture supplies g, and WithParamInterface adds only GetParam, which avoids a second
// fixture base.
class ScrollbarThumb : public g2dtest::Graphics2DTest,
                       public ::testing::WithParamInterface<ThumbCase> {};

TEST_P(ScrollbarThumb, LiesWhereTheValueSays) {
  const ThumbCase &c = GetParam();
  auto bar = MakeBar(c.frame, c.insets, c.proportion);
  bar->SetValue(c.value);
  bar->Draw(*g);
  const auto quads = widgettest::Quads(*g);
  // Draw itself emits the thumb and nothing else, so the single quad can be compared directly.
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_TRUE(Near(quads[0].rect, c.thumb));
  // Drawing in the bar's own space shifts the origin, and Draw has to put it back for whatever is
  // drawn next.
  EXPECT_EQ(g->GetOrigin(), glm::vec2(0, 0));
}

// Along the bar the thumb starts at value x (track - thumb) + leading inset + frame origin: at the
// bottom 1 x 75 + 1 + 7 = 83. Across it the thumb fills what the insets leave, 13 - 1 - 1 = 11 for
// the horizontal bar. A proportion of 0 still gives one quad, of length 0.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ScrollbarThumb,
    ::testing::Values(
        ThumbCase{"vertical at the top", {5, 7, 13, 102}, {1, 1, 0, 0}, 0.25f, 0, {5, 8, 13, 25}},
        ThumbCase{
            "vertical at the bottom", {5, 7, 13, 102}, {1, 1, 0, 0}, 0.25f, 1, {5, 83, 13, 25}},
        // (100 - 25) x 0.5 + 1 = 38.5, floored.
        ThumbCase{"vertical position floored",
                  {0, 0, 13, 102},
                  {1, 1, 0, 0},
                  0.25f,
                  0.5f,
                  {0, 38, 13, 25}},
        // floor(0.333 x 100) = 33; the track keeps its fraction.
        ThumbCase{"length floored", {0, 0, 13, 100}, {0, 0, 1, 1}, 1.0f / 3, 0, {1, 0, 11, 33}},
        ThumbCase{"horizontal", {0, 0, 200, 13}, {1, 1, 0, 0}, 0.5f, 1, {100, 1, 100, 11}},
        ThumbCase{"square is horizontal", {0, 0, 40, 40}, {0, 0, 0, 0}, 0.5f, 1, {20, 0, 20, 40}},
        ThumbCase{
            "no proportion, no thumb", {0, 0, 13, 100}, {0, 0, 0, 0}, 0, 0.5f, {0, 50, 13, 0}}));

class ScrollbarDraw : public g2dtest::Graphics2DTest {};

TEST_F(ScrollbarDraw, ThumbIsLitWhilePressed) {
  auto bar = MakeBar({0, 0, 13, 100}, {0, 0, 0, 0}, 0.5f);
  // Two plainly different colours replace the theme's, so the test does not depend on the theme
  // keeping them apart.
  bar->cursorOnColor = {1, 0, 0, 1};
  bar->cursorOffColor = {0, 0, 1, 1};
  bar->Draw(*g);
  bar->OnPointerDown(0, 0, 1, 1);
  bar->Draw(*g);
  bar->OnPointerUp(0, 0, 1, 1);
  bar->Draw(*g);
  // g is not reset between the three draws, so the quads stand in drawing order: before, during
  // and after the press.
  const auto quads = widgettest::Quads(*g);
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_TRUE(Near(quads[0].topLeft, {0, 0, 1, 1}));
  EXPECT_TRUE(Near(quads[1].topLeft, {1, 0, 0, 1}));
  EXPECT_TRUE(Near(quads[2].topLeft, {0, 0, 1, 1}));
}

} // namespace
