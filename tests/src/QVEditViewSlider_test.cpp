// The value sliders: the value for a slider position over the float and the
// integer range (snapping and rounding), the typed bounds and what they
// fire, SetRange, and the range menu opened from the menu button.

#include "QVEditViewSliderFloat.h"
#include "QVEditViewSliderInt.h"
#include "QVViewTestSupport.h"

#include "qvtest_FakeDisplay.h"
#include "qvtest_LogCapture.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

using viewtest::Commit;

using viewtest::ViewDeleter;

// The order of a widget's events, "r" range and "v" value.
struct Events {
  void Attach(QVEditViewSlider &slider) {
    slider.valueChangedEvent.AddHandler(v::EventHandler<Events, v::VoidEventArg>(this, &Events::V));
    slider.rangeChangedEvent.AddHandler(v::EventHandler<Events, v::VoidEventArg>(this, &Events::R));
  }
  bool V(void *, v::VoidEventArg &) {
    order += "v";
    return false;
  }
  bool R(void *, v::VoidEventArg &) {
    order += "r";
    return false;
  }
  std::string order;
};

// The widget laid out in a GUI root, so pointers can drive its slider.
class EditSlider : public ::testing::Test {
protected:
  template <class Widget> Widget *Place(Widget *widget) {
    widget->SetFrame({10, 10, 300, 30});
    display.GetGUI()->AddView(widget);
    widget->Release();
    display.GetGUI()->LayoutIfNeeded();
    return widget;
  }
  // A press and release on the slider at a share of its width.
  static void Slide(QVEditViewSlider &widget, float share) {
    v::GUISlider &slider = *widget.mSlider;
    const glm::vec2 origin = slider.ConvertPointToRoot({slider.frame.x, slider.frame.y});
    const float x = origin.x + share * slider.frame.z;
    v::Pointer p;
    p.x = x;
    p.y = origin.y + 2;
    p.phase = 1;
    slider.OnPointers({p});
    p.phase = 3;
    slider.OnPointers({p});
  }
  bool MenuShown(const v::GUIMenu *menu) {
    const auto &popups = display.GetGUI()->GetPopups();
    return std::find(popups.begin(), popups.end(), menu) != popups.end();
  }

  qvtest::FakeDisplay display;
};

// Integer values round half away from zero and the slider snaps to them.
TEST_F(EditSlider, IntegerSliderSnapsToTheRoundedValue) {
  const struct {
    glm::ivec2 range;
    float share;
    std::int32_t value;
    float snapped;
  } cases[] = {
      {{-10, 10}, 0.52f, 0, 0.5f},
      {{0, 1}, 0.5f, 1, 1.0f},
      {{-1, 0}, 0.5f, -1, 0.0f},
      {{0, 4}, 0.3f, 1, 0.25f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.share);
    auto *widget = Place(new QVEditViewSliderInt);
    widget->SetRange(c.range);
    Events events;
    events.Attach(*widget);
    Slide(*widget, c.share);
    EXPECT_EQ(widget->GetValue(), c.value);
    EXPECT_FLOAT_EQ(widget->mSlider->value, c.snapped);
    EXPECT_EQ(events.order, "vv") << "press and release";
    display.GetGUI()->RemoveView(widget);
  }
}

TEST_F(EditSlider, FloatSliderMapsThePositionOntoTheRange) {
  auto *widget = Place(new QVEditViewSliderFloat);
  Slide(*widget, 0.75f);
  EXPECT_NEAR(widget->GetValue(), 0.5f, 1e-5f);
  widget->SetValue(-0.5f);
  EXPECT_FLOAT_EQ(widget->mSlider->value, 0.25f);
  // Outside the range: the nearer end, the value is not the slider's.
  widget->SetValue(7.0f);
  EXPECT_FLOAT_EQ(widget->mSlider->value, 1.0f);
  // A reversed range runs the slider backwards.
  widget->SetRange({1.0f, -1.0f});
  widget->SetValue(1.0f);
  EXPECT_FLOAT_EQ(widget->mSlider->value, 0.0f);
}

// Typed bounds: kept when they parse, the field showing the stored bound
// either way, a refusal said on the log, and the range event before the
// value event.
TEST_F(EditSlider, TypedBoundsAreShownAsStoredAndFireRangeThenValue) {
  auto *widget = Place(new QVEditViewSliderFloat);
  Events events;
  events.Attach(*widget);
  const struct {
    bool end;
    const char *typed;
    const char *shown;
    float bound;
    const char *refusal; // the log line, or none
  } cases[] = {
      {true, "2,000", "2000", 2000.0f, nullptr},
      {true, "1e6", "1e+6", 1e6f, nullptr},
      {true, "0.1", "0.1", 0.1f, nullptr},
      {false, "abc", "-1", -1.0f,
       "Input refused: Start of the range takes a number, not 'abc'; it stays -1."},
      {false, "-0", "0", 0.0f, nullptr},
      {false, "inf", "0", 0.0f,
       "Input refused: Start of the range takes a number, not 'inf'; it stays 0."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    events.order.clear();
    qvtest::LogCapture::Get().Clear();
    v::GUITextField &field = c.end ? *widget->mEndField : *widget->mStartField;
    Commit(field, c.typed);
    EXPECT_EQ(field.GetText(), c.shown);
    EXPECT_EQ(c.end ? widget->maximum : widget->minimum, c.bound);
    EXPECT_EQ(events.order, "rv");
    if (c.refusal != nullptr)
      EXPECT_TRUE(qvtest::LogCapture::Get().Contains(c.refusal));
    else
      EXPECT_FALSE(qvtest::LogCapture::Get().Contains("Input refused"));
  }
  // Whole numbers: a fraction or a sign alone (which is no 0) is refused.
  auto *integer = Place(new QVEditViewSliderInt);
  Commit(*integer->mEndField, "1,000");
  EXPECT_EQ(integer->maximum, 1000);
  for (const char *typed : {"1.5", "-"}) {
    SCOPED_TRACE(typed);
    qvtest::LogCapture::Get().Clear();
    Commit(*integer->mStartField, typed);
    EXPECT_EQ(integer->minimum, -10);
    EXPECT_EQ(integer->mStartField->GetText(), "-10");
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
        std::string("Input refused: Start of the range takes a whole number, not '") + typed +
        "'; it stays -10."));
  }
}

// SetRange fires the value event only, keeps the slider where it is and
// ignores the current bounds.
TEST_F(EditSlider, SetRangeKeepsThePositionSoTheValueMoves) {
  auto *widget = Place(new QVEditViewSliderFloat);
  Events events;
  events.Attach(*widget);
  widget->SetValue(0.5f);
  widget->SetRange({-1.0f, 1.0f});
  EXPECT_EQ(events.order, "");
  widget->SetRange({-1.0f, 3.0f});
  EXPECT_EQ(events.order, "v");
  EXPECT_FLOAT_EQ(widget->GetValue(), 2.0f);
  EXPECT_EQ(widget->mEndField->GetText(), "3");
  EXPECT_EQ(widget->mStartField->GetText(), "-1");
}

// Equal bounds have no positions: the slider rests at 0 and the value is
// the bound, never NaN; integer ranges as wide as the type work.
TEST_F(EditSlider, EqualAndExtremeBoundsGiveNumbers) {
  auto *floats = Place(new QVEditViewSliderFloat);
  floats->SetRange({2.0f, 2.0f});
  floats->SetValue(5.0f);
  EXPECT_EQ(floats->mSlider->value, 0.0f);
  EXPECT_EQ(floats->GetValue(), 2.0f);
  auto *ints = Place(new QVEditViewSliderInt);
  ints->SetRange({3, 3});
  ints->SetValue(9);
  EXPECT_EQ(ints->mSlider->value, 0.0f);
  EXPECT_EQ(ints->GetValue(), 3);

  constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
  ints->SetRange({lowest, highest});
  ints->SetValue(0);
  EXPECT_NEAR(ints->mSlider->value, 0.5f, 1e-6f);
  ints->mSlider->SetValue(1.0f);
  EXPECT_EQ(ints->GetValue(), highest);
  ints->mSlider->SetValue(0.0f);
  EXPECT_EQ(ints->GetValue(), lowest);
}

// The menu opens on a release inside the button only.
TEST_F(EditSlider, TheRangeMenuOpensOnAReleaseInsideTheButton) {
  auto *widget = Place(new QVEditViewSliderFloat);
  v::GUIButton &button = *widget->mMenuButton;
  const glm::vec2 corner = button.ConvertPointToRoot({button.frame.x, button.frame.y});
  button.OnPointerDown(0, 0, corner.x + 2, corner.y + 2);
  EXPECT_FALSE(MenuShown(widget->mRangeMenu)) << "a press alone";
  button.OnPointerUp(0, 0, corner.x + 200, corner.y + 2);
  EXPECT_FALSE(MenuShown(widget->mRangeMenu)) << "released outside";
  button.OnPointerDown(0, 0, corner.x + 2, corner.y + 2);
  button.OnPointerUp(0, 0, corner.x + 3, corner.y + 3);
  ASSERT_TRUE(MenuShown(widget->mRangeMenu));
  EXPECT_EQ(widget->mRangeMenu->GetItemTitle(0), "Range");
  EXPECT_FALSE(widget->mRangeMenu->IsItemEnabled(0));

  // The widget goes while its menu is open: the fields no longer reach it.
  v::GUITextField *end = widget->mEndField;
  const v::GUIMenu *menu = widget->mRangeMenu;
  display.GetGUI()->RemoveView(widget);
  ASSERT_TRUE(MenuShown(menu)) << "the popup layer keeps it";
  EXPECT_EQ(end->mEditEndedEvent.HandlerCount(), 0u);
  Commit(*end, "5");
  display.GetGUI()->ClosePopups();
}

} // namespace
