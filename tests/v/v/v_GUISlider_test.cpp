// The slider: clamping, the first pointer of a batch setting the value across
// the whole width with an event per update, insets under scaling, and what
// it draws (bar, knob, gloss, tick marks).

#include "v/v_GUISlider.h"

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITheme.h"

#include "v_GUIWidgetTestSupport.h"
#include "v_Graphics2DTestSupport.h"

#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace {

using v::GUISlider;
using widgettest::Held;
using widgettest::MakePointer;
using widgettest::Near;
using widgettest::Quad;
namespace P = widgettest;

// Records the value seen at each event. The cast is unchecked, so the log belongs on a GUISlider
// only, and it must outlive any event the slider can still fire.
struct EventLog {
  bool OnChanged(void *sender, v::VoidEventArg &) {
    values.push_back(static_cast<GUISlider *>(sender)->value);
    return false;
  }
  std::vector<float> values;
};

// The frame is set directly and no layout runs, so the width given here is the one that pointer
// positions are divided by.
Held<GUISlider> MakeSlider(const glm::vec4 &frame) {
  Held<GUISlider> s(new GUISlider());
  s->SetFrame(frame);
  return s;
}

TEST(GUISlider, StartsAsTheThemeAndFlagsSay) {
  Held<GUISlider> s(new GUISlider());
  v::GUITheme &theme = v::GUITheme::Instance();
  EXPECT_EQ(s->foregroundColor, theme.GetColor("slider.value"));
  EXPECT_EQ(s->backgroundColor, theme.GetColor("slider.background"));
  for (auto f : {v::GUIViewFlag::AcceptsPointer, v::GUIViewFlag::TracksHover,
                 v::GUIViewFlag::DrawShade, v::GUIViewFlag::ShadeInverted})
    EXPECT_TRUE(s->GetFlag(f)) << f;
  // By default a layout stretches the slider in both directions, which is why the tests that need
  // exact sizes set the frame themselves.
  EXPECT_EQ(s->layout->defaultSizeMode,
            (v::GUISizeMode{v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1, 1}));
  EXPECT_EQ(s->insets, (v::GUIInsets{1, 1, 1, 1}));
  EXPECT_EQ(s->tickStep, 0.125f);
  EXPECT_EQ(v::FactoryBase<v::GUIView>::GetKindName(*s), "slider");
}

TEST(GUISlider, SetValueClampsSilently) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {
      {-0.5f, 0}, {1.7f, 1}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  Held<GUISlider> s(new GUISlider());
  EventLog log;
  s->valueChangedEvent.AddHandler(
      v::EventHandler<EventLog, v::VoidEventArg>(&log, &EventLog::OnChanged));
  // 1.7 ends as 1 and -0.5 as 0, and NaN, which no comparison would catch, as 0. None of the four
  // calls may reach the log.
  for (const Case &c : cases) {
    s->SetValue(c.in);
    EXPECT_EQ(s->value, c.out) << c.in;
  }
  EXPECT_TRUE(log.values.empty());
}

TEST(GUISlider, PointerUpdatesSetTheValueAcrossTheWholeWidth) {
  auto s = MakeSlider({0, 0, 100, 20});
  EventLog log;
  s->valueChangedEvent.AddHandler(
      v::EventHandler<EventLog, v::VoidEventArg>(&log, &EventLog::OnChanged));

  // The value is x over the full width, insets not taken off: 0 / 100 = 0, 150 / 100 clamped to 1,
  // 25 / 100 = 0.25. With the insets of 1 counted, 25 would give 24 / 98 instead.
  s->OnPointers({MakePointer(P::kBegan, 0, 10)});
  EXPECT_TRUE(s->pressed);
  s->OnPointers({MakePointer(P::kMoved, 150, 10)});
  EXPECT_TRUE(s->pressed);
  // The end of a press is an update like the others: it sets the value and fires, and only then is
  // the slider left unpressed.
  s->OnPointers({MakePointer(P::kEnded, 25, 10)});
  EXPECT_FALSE(s->pressed);
  EXPECT_EQ(log.values, (std::vector<float>{0, 1, 0.25f}));

  // An unchanged value still reports.
  s->OnPointers({MakePointer(P::kBegan, 25, 10)});
  EXPECT_EQ(log.values.size(), 4u);
}

TEST(GUISlider, HoverAndCancelOnlyClearPressed) {
  auto s = MakeSlider({0, 0, 100, 20});
  EventLog log;
  s->valueChangedEvent.AddHandler(
      v::EventHandler<EventLog, v::VoidEventArg>(&log, &EventLog::OnChanged));
  s->OnPointers({MakePointer(P::kBegan, 50, 10)});
  for (int phase : {int(P::kCancelled), int(P::kHover)}) {
    // Set by hand in each round, because the phase tested before has already cleared it.
    s->pressed = true;
    s->OnPointers({MakePointer(phase, 90, 10)});
    EXPECT_FALSE(s->pressed) << phase;
    // Position 90 would have made the value 0.9. It stays at the 0.5 of the first press, whose
    // event is also the only one in the log.
    EXPECT_EQ(s->value, 0.5f) << phase;
  }
  EXPECT_EQ(log.values.size(), 1u);
}

TEST(GUISlider, OnlyTheFirstPointerOfABatchCounts) {
  auto s = MakeSlider({0, 0, 100, 20});
  EventLog log;
  s->valueChangedEvent.AddHandler(
      v::EventHandler<EventLog, v::VoidEventArg>(&log, &EventLog::OnChanged));
  // Two pointers arrive in one batch, at 40 and 90. Only 0.4 is logged, so the second neither sets
  // the value nor fires. The batch starts with a move, which shows that no press is needed
  // beforehand.
  s->OnPointers({MakePointer(P::kMoved, 40, 10, 3), MakePointer(P::kMoved, 90, 10, 4)});
  EXPECT_EQ(log.values, (std::vector<float>{0.4f}));
  // An empty batch has no first pointer to read, so it must be left alone.
  s->OnPointers({});
  EXPECT_EQ(log.values.size(), 1u);
}

TEST(GUISlider, PointerPositionsAreRootCoordinates) {
  Held<v::GUIView> root(new v::GUIView({0, 0, 400, 400}, {0, 0, 0, 0}));
  auto *holder = new v::GUIView({100, 50, 300, 100}, {0, 0, 0, 0});
  root->AddView(holder);
  holder->Release();
  auto *s = new GUISlider();
  s->SetFrame({20, 10, 200, 20});
  holder->AddView(s);
  s->Release();
  // The slider starts at x = 100 + 20 = 120 in the root, so the pointer at 170 is 50 into a width
  // of 200, which is 0.25.
  s->OnPointers({MakePointer(P::kBegan, 170, 60)});
  EXPECT_NEAR(s->value, 0.25f, 1e-6);
}

TEST(GUISlider, SliderWithoutWidthKeepsItsValue) {
  auto s = MakeSlider({0, 0, 0, 20});
  s->SetValue(0.4f);
  // With a width of 0 the division 5 / 0 would give infinity, and clamping would turn that into 1.
  // The slider keeps its 0.4 instead.
  s->OnPointers({MakePointer(P::kBegan, 5, 5)});
  EXPECT_EQ(s->value, 0.4f);
}

TEST(GUISlider, InsetsAreScaledAndRounded) {
  Held<GUISlider> s(new GUISlider());
  s->SetScale(2);
  EXPECT_EQ(s->insets, (v::GUIInsets{2, 2, 2, 2}));
  s->SetScale(1);
  EXPECT_EQ(s->insets, (v::GUIInsets{1, 1, 1, 1}));
  // 1 x 1.5 rounds half away from zero.
  s->SetScale(1.5f);
  EXPECT_EQ(s->insets, (v::GUIInsets{2, 2, 2, 2}));
  // The same scale again changes nothing.
  s->SetScale(1.5f);
  // Scaling the already rounded insets once more would give 2 x 1.5 = 3.
  EXPECT_EQ(s->insets, (v::GUIInsets{2, 2, 2, 2}));
  // SetInsets takes unscaled numbers and applies the current scale of 1.5: 1.5 becomes 2, 3 stays
  // 3, 4.5 becomes 5 and 0.3 becomes 0. Rounding halves to even would give 4 for the third.
  s->SetInsets(1, 2, 3, 0.2f);
  EXPECT_EQ(s->insets, (v::GUIInsets{2, 3, 5, 0}));
}

// --- drawing ------------------------------------------------------------------

class SliderDraw : public g2dtest::Graphics2DTest {
protected:
  // Returns what g has collected since its last reset, not just this slider's quads, so a test
  // that draws in a loop has to reset g first. It also checks that Draw leaves the origin where it
  // was.
  std::vector<Quad> DrawSlider(GUISlider &s) {
    s.Draw(*g);
    EXPECT_EQ(g->GetOrigin(), glm::vec2(0, 0));
    return widgettest::Quads(*g);
  }
};

struct ValueRectCase {
  const char *what;
  glm::vec4 frame;
  bool knob;
  float value;
  // Includes the frame's origin, as the moved bar shows: x = 10 + 1 and y = 30 + 1.
  glm::vec4 rect;
};

// The bar's width is value x full width minus both side insets: 0.5 x 100 - 2 = 48, not half of
// 98. At 0.02 this is 2 - 2 = 0, so the bar is empty. The knob is a square of the inner height, 20
// - 2 = 18, and at value 1 it ends at the right inset: 100 - 1 - 18 = 81.
TEST_F(SliderDraw, ValueRectangleFollowsTheValue) {
  const ValueRectCase cases[] = {
      {"bar", {0, 0, 100, 20}, false, 0.5f, {1, 1, 48, 18}},
      {"bar moved with the frame", {10, 30, 100, 20}, false, 1, {11, 31, 98, 18}},
      {"tiny value gives an empty bar", {0, 0, 100, 20}, false, 0.02f, {1, 1, 0, 18}},
      {"knob at 0", {0, 0, 100, 20}, true, 0, {1, 1, 18, 18}},
      {"knob at 1", {0, 0, 100, 20}, true, 1, {81, 1, 18, 18}},
  };
  for (const ValueRectCase &c : cases) {
    // Without the reset the quads of earlier cases would still be there, and the count of two
    // would fail from the second case on.
    g->Reset();
    auto s = MakeSlider(c.frame);
    s->showKnob = c.knob;
    s->SetValue(c.value);
    const auto quads = DrawSlider(*s);
    // The value, then the gloss over the same rectangle.
    ASSERT_EQ(quads.size(), 2u) << c.what;
    EXPECT_TRUE(Near(quads[0].rect, c.rect)) << c.what;
    EXPECT_TRUE(Near(quads[1].rect, c.rect)) << c.what;
    EXPECT_TRUE(Near(quads[0].topLeft, widgettest::Packed(s->foregroundColor))) << c.what;
    // The gloss fades from faint white at the top to fully transparent at the bottom.
    EXPECT_TRUE(Near(quads[1].topLeft, widgettest::Packed({1, 1, 1, 0.05f}))) << c.what;
    EXPECT_TRUE(Near(quads[1].bottomLeft, {0, 0, 0, 0})) << c.what;
  }
}

TEST_F(SliderDraw, DisabledValueIsDrawnAtHalfAlpha) {
  auto s = MakeSlider({0, 0, 100, 20});
  s->foregroundColor = {0, 1, 0, 1};
  s->SetFlag(v::GUIViewFlag::Enabled, false);
  const auto quads = DrawSlider(*s);
  ASSERT_FALSE(quads.empty());
  // Only the alpha is halved, from 1 to 0.5; the colour itself stays.
  EXPECT_TRUE(Near(quads[0].topLeft, widgettest::Packed({0, 1, 0, 0.5f})));
}

TEST_F(SliderDraw, TicksAlternateShortAndLongAndContrastWithTheFill) {
  auto s = MakeSlider({0, 0, 200, 20});
  s->showTicks = true;
  s->SetValue(0.4f);
  s->foregroundColor = {1, 0, 0, 1};
  s->backgroundColor = {0, 0, 1, 1};
  const auto quads = DrawSlider(*s);
  // Two quads for value and gloss, then one for each multiple of 0.125 below 1. The eighth
  // multiple is 1 itself, the end of the slider, and gets no mark.
  ASSERT_EQ(quads.size(), 2u + 7u);
  // Each mark sits one pixel left of its share of the width: 0.125 x 200 - 1 = 24, then 25 further
  // each time.
  const float xs[] = {24, 49, 74, 99, 124, 149, 174};
  for (int k = 0; k < 7; ++k) {
    const Quad &q = quads[2 + k];
    // Heights 0.2h and 0.4h, bottoms on h - bottom inset.
    const float height = (k % 2 == 0) ? 4.0f : 8.0f;
    // k counts from 0, so the first mark is a short one: 4 high, with its top at 19 - 4 = 15. The
    // next is 8 high, with its top at 11.
    EXPECT_TRUE(Near(q.rect, {xs[k], 19 - height, 1, height})) << "tick " << k + 1;
    // Ticks up to 0.375 lie over the fill (0.4): background colour.
    const glm::vec4 expected =
        (k + 1) * 0.125f > 0.4f ? glm::vec4{1, 0, 0, 0.5f} : glm::vec4{0, 0, 1, 0.5f};
    // Tick 3 at 0.375 is over the fill and takes the background colour; tick 4 at 0.5 is past it
    // and takes the foreground. Both are drawn at half alpha.
    EXPECT_TRUE(Near(q.topLeft, widgettest::Packed(expected))) << "tick " << k + 1;
  }
}

TEST_F(SliderDraw, TickStepThatCannotAdvanceDrawsNoTicks) {
  // Zero, a negative step and NaN can never bring a running position up to 1, and 1e-12 is soon
  // lost when added to a float. A loop that relied on the step would hang here rather than fail.
  for (float step : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(), 1e-12f}) {
    g->Reset();
    auto s = MakeSlider({0, 0, 200, 20});
    s->showTicks = true;
    s->tickStep = step;
    const auto quads = DrawSlider(*s);
    // Value and gloss account for two quads, and the bound allows at most one more.
    EXPECT_LE(quads.size(), 3u) << step;
  }
}

} // namespace

namespace {

// Decimal comma, as a desktop locale of many languages has it.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character with value 3 means groups of three digits.
  std::string do_grouping() const override { return "\3"; }
};

class SliderValueLabel : public ::testing::Test {
protected:
  // The global locale belongs to the whole process, so leaving the comma locale in place would
  // change number formatting in later tests.
  void TearDown() override { std::locale::global(previous); }
  // std::locale::global returns the locale it replaces, so this one initializer installs the comma
  // locale and saves the old one before the test body runs. The new locale owns the facet and
  // deletes it.
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
};

TEST_F(SliderValueLabel, ShowsTheValueWithTwoDecimalsAndADecimalPoint) {
  Held<GUISlider> s(new GUISlider());
  s->SetValue(0.25f);
  s->SetShowValue(true);
  ASSERT_NE(s->valueLabel, nullptr);
  EXPECT_EQ(s->valueLabel->parent, s.get());
  // Formatting that followed the global locale would show "0,25" here.
  EXPECT_EQ(s->valueLabel->text, "0.25");
  EXPECT_EQ(s->valueLabel->textSize, v::GUIDefaultFontSize - 1);
  EXPECT_EQ(s->valueLabel->textAlignment,
            (v::GUIAlignment{v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE}));
  EXPECT_TRUE(s->valueLabel->shadow);
  EXPECT_EQ(s->valueLabel->shadowColor, glm::vec4(0, 0, 0, 0.5f));
  EXPECT_FALSE(s->valueLabel->GetFlag(v::GUIViewFlag::Reserved17));

  // Follows SetValue, and one label only.
  v::GUILabel *label = s->valueLabel;
  s->SetShowValue(true);
  // Asking for the label again must keep the existing one. A second label would be drawn over the
  // first, and the pointer held here would no longer be the one that is updated.
  EXPECT_EQ(s->valueLabel, label);
  s->SetValue(1.7f);
  // The text shows the clamped value, not the 1.7 that was passed in.
  EXPECT_EQ(label->text, "1.00");
  s->SetValue(0.5f);
  EXPECT_EQ(label->text, "0.50");

  // It fills the slider.
  s->SetFrame({0, 0, 120, 20});
  // The label gets its frame from the slider's layout, so the new size reaches it only after this
  // call.
  s->LayoutIfNeeded();
  EXPECT_EQ(label->frame, glm::vec4(0, 0, 120, 20));

  s->SetShowValue(false);
  // Hiding removes the label from the children and also clears the field, which is what lets
  // SetValue see that there is nothing to update. The local label pointer must not be used from
  // here on.
  EXPECT_EQ(s->valueLabel, nullptr);
  EXPECT_TRUE(s->children.empty());
  s->SetValue(0.1f); // no label to update
}

} // namespace
