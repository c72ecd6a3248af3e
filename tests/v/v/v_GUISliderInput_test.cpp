// The slider with a numeric entry: either child edits the value, entries
// that are no number are rewritten, the event fires after every change, and
// SetValue is silent.

#include "v/v_GUISliderInput.h"

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"

#include "v_GUIWidgetTestSupport.h"

#include <string>

namespace {

using v::GUISliderInput;
using widgettest::Held;
using widgettest::MakePointer;

class SliderInput : public ::testing::Test {
protected:
  SliderInput() : input(new GUISliderInput()) {
    input->SetFrame({0, 0, 136, 20});
    input->LayoutIfNeeded();
    input->valueChangedEvent.AddHandler(
        v::EventHandler<SliderInput, v::VoidEventArg>(this, &SliderInput::OnChanged));
  }
  bool OnChanged(void *sender, v::VoidEventArg &) {
    EXPECT_EQ(sender, input.get());
    ++events;
    return false;
  }
  // Types into the entry as a user would: select all, type, Enter.
  void Type(const std::string &text) {
    v::GUITextField &field = *input->textField;
    field.SelectAll();
    v::Display::KeyEventData key;
    key.action = 2;
    if (text.empty()) {
      key.key = v::GUITextField::kKeyBackspace;
      field.OnKey(key);
    } else {
      field.OnTextInput(text);
    }
    key.key = v::GUITextField::kKeyEnter;
    field.OnKey(key);
  }
  std::string Entry() const { return input->textField->GetText(); }

  Held<GUISliderInput> input;
  int events = 0;
};

TEST_F(SliderInput, BuildsSliderAndEntrySideBySide) {
  ASSERT_EQ(input->children.size(), 2u);
  EXPECT_EQ(input->FindView("slider"), input->slider);
  EXPECT_EQ(input->FindView("textField"), input->textField);
  EXPECT_EQ(input->children[0], input->slider);
  // The slider takes what the 35-wide entry and the 1 between leave.
  EXPECT_EQ(input->slider->frame, glm::vec4(0, 0, 100, 20));
  EXPECT_EQ(input->textField->frame, glm::vec4(101, 0, 35, 20));
  EXPECT_EQ(Entry(), "");
  EXPECT_EQ(v::FactoryBase<v::GUIView>::GetKindName(*input), "sliderInput");
}

struct EntryCase {
  const char *typed;
  float before;
  float slider;
  const char *shown;
};

TEST_F(SliderInput, EntryIsReadAsANumberOrRewritten) {
  const EntryCase cases[] = {
      {"0.3", 0.0f, 0.3f, "0.3"},
      // Not a number: the slider's value comes back in its place.
      {"abc", 0.3f, 0.3f, "0.30"},
      // Thousands separator: a thousand, clamped; the text stays as typed.
      {"1,000", 0.3f, 1.0f, "1,000"},
      {"2", 0.5f, 1.0f, "2"},
      {"-4", 0.5f, 0.0f, "-4"},
      {"", 0.25f, 0.25f, "0.25"},
  };
  for (const EntryCase &c : cases) {
    input->SetValue(c.before);
    events = 0;
    Type(c.typed);
    EXPECT_FLOAT_EQ(input->GetValue(), c.slider) << c.typed;
    EXPECT_EQ(Entry(), c.shown) << c.typed;
    EXPECT_EQ(events, 1) << "'" << c.typed << "'";
  }
}

TEST_F(SliderInput, DraggingTheSliderWritesTheEntry) {
  input->slider->OnPointers({MakePointer(widgettest::kBegan, 25, 10)});
  EXPECT_FLOAT_EQ(input->GetValue(), 0.25f);
  EXPECT_EQ(Entry(), "0.25");
  input->slider->OnPointers({MakePointer(widgettest::kEnded, 25, 10)});
  EXPECT_EQ(events, 2);
}

TEST_F(SliderInput, SetValueClampsAndFiresNothing) {
  input->SetValue(1.5f);
  EXPECT_EQ(input->GetValue(), 1.0f);
  EXPECT_EQ(Entry(), "1.00");
  input->SetValue(0.5f);
  EXPECT_EQ(Entry(), "0.50");
  EXPECT_EQ(events, 0);
  // Setting the entry's text fires no commit: Enter on it changes nothing.
  Type("0.50");
  EXPECT_EQ(events, 0);
}

TEST_F(SliderInput, OtherSendersStillReport) {
  v::VoidEventArg arg;
  EXPECT_FALSE(input->OnChildChanged(nullptr, arg));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(Entry(), "");
}

} // namespace
