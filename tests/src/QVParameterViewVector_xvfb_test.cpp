// The integer and float value views: typed values and slider moves written
// into the uniform, the refresh through the value-changed event, the slider
// ranges kept in the parameter, the mapping tags and the read-only form.

#include "QVParameterViewVector.h"

#include "QVEditViewSliderFloat.h"
#include "QVEditViewSliderInt.h"
#include "QVLoader.h"
#include "QVModelTestSupport.h"
#include "QVParameterFactory.h"
#include "QVViewTestSupport.h"

#include "v/v_EventHandler.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"
#include "v/v_ShaderParameters.h"

#include "qvtest_LogCapture.h"

#include <gtest/gtest.h>

#include <glm/vec2.hpp>

#include <cstring>
#include <memory>
#include <string>

namespace {

using T = v::ShaderParameterType;

using viewtest::ViewDeleter;

using viewtest::Commit;

template <class Number> Number Component(const QVParameter &parameter, int k) {
  Number value{};
  std::memcpy(&value, parameter.GetUniform(0)->GetData() + sizeof(Number) * k, sizeof value);
  return value;
}

// A slider moved to a position, as the pointer does it.
void MoveSlider(QVEditViewSlider &slider, float position) {
  slider.mSlider->SetValue(position);
  slider.mSlider->valueChangedEvent.Notify(slider.mSlider);
}

class ValueViews : public modeltest::ModelTest {
protected:
  template <class View> std::unique_ptr<View, ViewDeleter> Make(QVParameter &parameter) {
    return std::unique_ptr<View, ViewDeleter>(new View(&parameter));
  }
};

// Typed float text: "," separates thousands, "f" is dropped, only finite
// numbers count; a refused text shows the value again. Every accepted edit
// fires one value-changed event and the field then shows the stored value.
TEST_F(ValueViews, TypedFloatsFollowTheNumberRules) {
  QVParameter parameter("F", "f", 29, T::Float1);
  auto view = Make<QVParameterViewFloat1>(parameter);
  viewtest::EventCount events(parameter.valueChanged);
  const struct {
    const char *typed;
    float value;
    const char *shown;
    int events;
    bool refused; // said on the log
  } cases[] = {
      {"1,5", 15.0f, "15", 1, false},         {"2.5f", 2.5f, "2.5", 2, false},
      {"inf", 2.5f, "2.5", 2, true},          {"nan", 2.5f, "2.5", 2, true},
      {"x", 2.5f, "2.5", 2, true},            {" -0.25 ", -0.25f, "-0.25", 3, false},
      {"-", -0.25f, "-0.25", 3, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    qvtest::LogCapture::Get().Clear();
    Commit(*view->mFields[0], c.typed);
    EXPECT_EQ(Component<float>(parameter, 0), c.value);
    EXPECT_EQ(view->mFields[0]->GetText(), c.shown);
    EXPECT_EQ(events.count, c.events);
    EXPECT_EQ(qvtest::LogCapture::Get().Contains(std::string("Input refused: x of parameter 'F' "
                                                             "takes a number, not '") +
                                                 c.typed + "'; it stays " + c.shown + "."),
              c.refused);
  }
  // The slider follows the value: -0.25 sits at 0.375 of -1..1.
  EXPECT_FLOAT_EQ(view->mSliders[0]->mSlider->value, 0.375f);

  // Once drawn (clean), an equal value typed otherwise changes nothing and
  // keeps the text as typed.
  parameter.GetUniform(0)->SetDirty(false);
  Commit(*view->mFields[0], "-0.250");
  EXPECT_EQ(view->mFields[0]->GetText(), "-0.250");
  EXPECT_EQ(events.count, 3);
  // Typed values are not clamped to the slider's range.
  Commit(*view->mFields[0], "40");
  EXPECT_EQ(Component<float>(parameter, 0), 40.0f);
  EXPECT_FLOAT_EQ(view->mSliders[0]->mSlider->value, 1.0f);
}

TEST_F(ValueViews, TypedIntegersTakeASignAndRefuseFractionsAndBareSigns) {
  QVParameter parameter("I", "i", 25, T::Int1);
  auto view = Make<QVParameterViewInt1>(parameter);
  const struct {
    const char *typed;
    std::int32_t value;
    const char *shown;
    bool refused; // said on the log
  } cases[] = {
      {"1,000", 1000, "1000", false}, {"1.0", 1000, "1000", true},  {"-", 1000, "1000", true},
      {"+", 1000, "1000", true},      {"-7", -7, "-7", false},       {"+3", 3, "3", false},
      {"2147483648", 3, "3", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    qvtest::LogCapture::Get().Clear();
    Commit(*view->mFields[0], c.typed);
    EXPECT_EQ(Component<std::int32_t>(parameter, 0), c.value);
    EXPECT_EQ(view->mFields[0]->GetText(), c.shown);
    EXPECT_EQ(qvtest::LogCapture::Get().Contains(std::string("Input refused: x of parameter 'I' "
                                                             "takes a whole number, not '") +
                                                 c.typed + "'; it stays " + c.shown + "."),
              c.refused);
  }
  // A slider move writes the snapped whole value: 0.52 of -10..10 is 0.
  MoveSlider(*view->mSliders[0], 0.52f);
  EXPECT_EQ(Component<std::int32_t>(parameter, 0), 0);
  EXPECT_EQ(view->mFields[0]->GetText(), "0");
  EXPECT_FLOAT_EQ(view->mSliders[0]->mSlider->value, 0.5f);
}

// A component's edit leaves the others; the other views of the parameter
// follow through the event.
TEST_F(ValueViews, EachComponentHasItsFieldAndSlider) {
  QVParameter parameter("F3", "f3", 31, T::Float3);
  auto view = Make<QVParameterViewFloat3>(parameter);
  auto other = Make<QVParameterViewFloat3>(parameter);
  ASSERT_NE(view->FindView("Z"), nullptr);
  EXPECT_EQ(view->FindView("Value"), nullptr);
  Commit(*view->mFields[1], "0.5");
  MoveSlider(*view->mSliders[2], 1.0f);
  EXPECT_EQ(Component<float>(parameter, 0), 0.0f);
  EXPECT_EQ(Component<float>(parameter, 1), 0.5f);
  EXPECT_EQ(Component<float>(parameter, 2), 1.0f);
  EXPECT_EQ(other->mFields[1]->GetText(), "0.5");
  EXPECT_EQ(other->mFields[2]->GetText(), "1");
  EXPECT_FLOAT_EQ(other->mSliders[1]->mSlider->value, 0.75f);

  QVParameter ints("I2", "i2", 26, T::Int2);
  auto intView = Make<QVParameterViewInt2>(ints);
  Commit(*intView->mFields[1], "3");
  EXPECT_EQ(Component<std::int32_t>(ints, 0), 0);
  EXPECT_EQ(Component<std::int32_t>(ints, 1), 3);
}

// A typed End moves the value with the unchanged position and stores the
// range; ranges come back from the parameter in the next view.
TEST_F(ValueViews, RangeEditsMoveTheValueAndLiveInTheParameter) {
  QVParameter parameter("F", "f", 29, T::Float1);
  parameter.GetUniform(0)->SetFloat(0.5f);
  auto view = Make<QVParameterViewFloat1>(parameter);
  Commit(*view->mSliders[0]->mEndField, "3");
  EXPECT_FLOAT_EQ(Component<float>(parameter, 0), 2.0f);
  EXPECT_EQ(view->mFields[0]->GetText(), "2");
  ASSERT_EQ(parameter.properties.count("x"), 1u);
  EXPECT_EQ(parameter.properties["x"].extract<glm::vec2>(), glm::vec2(-1.0f, 3.0f));
  view.reset();
  view = Make<QVParameterViewFloat1>(parameter);
  EXPECT_EQ(view->mSliders[0]->GetRange(), glm::vec2(-1.0f, 3.0f));

  // Integers keep glm::ivec2; an entry of the other kind counts as none.
  QVParameter ints("I", "i", 25, T::Int1);
  ints.properties["x"] = glm::vec2(0.0f, 5.0f);
  auto intView = Make<QVParameterViewInt1>(ints);
  EXPECT_EQ(intView->mSliders[0]->GetRange(), glm::ivec2(-10, 10));
  Commit(*intView->mSliders[0]->mStartField, "0");
  EXPECT_EQ(ints.properties["x"].extract<glm::ivec2>(), glm::ivec2(0, 10));
}

// A range edit on one component stores every component's range, and the
// project keeps them.
TEST_F(ValueViews, ARangeEditStoresEveryComponentAndIsSaved) {
  qvtest::TempHome home;
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  QVParameter *parameter = CreateParameterOfKind(31, "Float 3", "v3", document.get(), nullptr);
  document->AddParameter(parameter);
  auto view = Make<QVParameterViewFloat3>(*parameter);
  Commit(*view->mSliders[1]->mEndField, "4");
  for (const char *key : {"x", "y", "z"})
    EXPECT_EQ(parameter->properties.count(key), 1u) << key;
  EXPECT_EQ(parameter->properties["x"].extract<glm::vec2>(), glm::vec2(-1.0f, 1.0f));
  view.reset();

  const std::string path = home.Path() + "ranges.qvproj";
  ASSERT_TRUE(QVLoader::Save(document.get(), path));
  std::vector<QVDocument *> loaded = QVLoader::Load(path);
  ASSERT_EQ(loaded.size(), 1u);
  std::unique_ptr<QVDocument> copy(loaded[0]);
  QVParameter *read = copy->GetParameters().back();
  auto readView = Make<QVParameterViewFloat3>(*read);
  EXPECT_EQ(readView->mSliders[0]->GetRange(), glm::vec2(-1.0f, 1.0f));
  EXPECT_EQ(readView->mSliders[1]->GetRange(), glm::vec2(-1.0f, 4.0f));
  readView.reset();
}

// Only the single float view's slider carries the mapping tags.
TEST_F(ValueViews, OnlyTheSingleFloatSliderIsTaggedForMapping) {
  QVParameter single("F", "f", 29, T::Float1);
  auto view = Make<QVParameterViewFloat1>(single);
  const v::VarMap &tags = view->mSliders[0]->mSlider->tags;
  EXPECT_EQ(tags.GetPointer("tag_map_target", 0),
            reinterpret_cast<Poco::Int64>(static_cast<QVMappable *>(&single)));
  EXPECT_EQ(tags.GetInt("tag_map_function", 0), 1);
  EXPECT_FALSE(tags.Contains("tag_map_mode"));
  QVParameter pair("F2", "f2", 30, T::Float2);
  auto pairView = Make<QVParameterViewFloat2>(pair);
  QVParameter integer("I", "i", 25, T::Int1);
  auto intView = Make<QVParameterViewInt1>(integer);
  EXPECT_FALSE(pairView->mSliders[0]->mSlider->tags.Contains("tag_map_target"));
  EXPECT_FALSE(intView->mSliders[0]->mSlider->tags.Contains("tag_map_target"));
}

// A computed value: shown, refreshed, never edited.
TEST_F(ValueViews, AReadOnlyViewShowsButTakesNoKeysAndHasNoSlider) {
  QVParameter parameter("Delta", "delta", 15, T::Float1);
  auto view = Make<QVParameterViewFloat1>(parameter);
  view->SetEditable(false);
  v::GUITextField &field = *view->mFields[0];
  EXPECT_FALSE(field.IsEditable());
  EXPECT_FALSE(field.GetFlag(v::GUIViewFlag::AcceptsKeys));
  EXPECT_FALSE(field.GetFlag(v::GUIViewFlag::DrawShade));
  EXPECT_FALSE(view->mSliders[0]->GetFlag(v::GUIViewFlag::Visible));
  parameter.GetUniform(0)->SetFloat(0.016f);
  parameter.valueChanged.Notify(&parameter);
  EXPECT_EQ(field.GetText(), "0.016");
}

} // namespace
