// The colour view: the swatch shows the uniform, and a colour taken from
// the chooser's dialog is written into it.

#include "QVParameterViewColor.h"

#include "QVModelTestSupport.h"
#include "QVViewTestSupport.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_ShaderParameters.h"

#include <gtest/gtest.h>

#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <memory>

namespace {

using viewtest::ViewDeleter;

class ColorView : public modeltest::ModelTest {};

TEST_F(ColorView, TheSwatchAndTheUniformFollowEachOther) {
  QVParameter parameter("Color", "color", 36, v::ShaderParameterType::Float4);
  const glm::vec4 start{0.25f, 0.5f, 0.75f, 1.0f};
  parameter.GetUniform(0)->SetFloat4(glm::value_ptr(start));
  std::unique_ptr<QVParameterViewColor, ViewDeleter> view(new QVParameterViewColor(&parameter));
  EXPECT_EQ(view->mChooser->backgroundColor, start);

  viewtest::EventCount events(parameter.valueChanged);
  // What the dialog does to the swatch when the user picks a colour.
  const glm::vec4 picked{1.0f, 0.0f, 0.0f, 0.5f};
  view->mChooser->backgroundColor = picked;
  view->mChooser->colorChangedEvent.Notify(view->mChooser);
  glm::vec4 stored(0.0f);
  std::memcpy(glm::value_ptr(stored), parameter.GetUniform(0)->GetData(), sizeof stored);
  EXPECT_EQ(stored, picked);
  EXPECT_EQ(events.count, 1);

  const glm::vec4 mapped{0.0f, 1.0f, 0.0f, 1.0f};
  parameter.GetUniform(0)->SetFloat4(glm::value_ptr(mapped));
  parameter.valueChanged.Notify(&parameter);
  EXPECT_EQ(view->mChooser->backgroundColor, mapped);
}

} // namespace
