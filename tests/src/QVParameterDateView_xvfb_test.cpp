// The date and time views: the four components as texts, re-laid only
// where they changed.

#include "QVParameterDateView.h"
#include "QVParameterTimeView.h"

#include "QVModelTestSupport.h"
#include "QVParameterDate.h"
#include "QVParameterTime.h"
#include "QVViewTestSupport.h"

#include "v/v_GUILabel.h"
#include "v/v_ShaderParameters.h"

#include <gtest/gtest.h>

#include <glm/gtc/type_ptr.hpp>

#include <memory>
#include <string>

namespace {

using viewtest::ViewDeleter;

// Finds the row by its name, then the "value" child inside it. Gives null when the row is missing
// or the child is not a label, so a wrong row name crashes a test that dereferences the result
// without an assertion first.
v::GUILabel *Value(v::GUIView &view, const std::string &row) {
  v::GUIView *found = view.FindView(row);
  return found != nullptr ? dynamic_cast<v::GUILabel *>(found->FindView("value")) : nullptr;
}

// Writes the four components straight into the uniform, then raises valueChanged by hand so the
// view refreshes from the new numbers. The write has to come first.
void Show(QVParameter &parameter, const glm::vec4 &value) {
  parameter.GetUniform(0)->SetFloat4(glm::value_ptr(value));
  parameter.valueChanged.Notify(&parameter);
}

class DateTimeViews : public modeltest::ModelTest {};

TEST_F(DateTimeViews, DateShowsWholeNumbersAndSecondsWithThreeDecimals) {
  QVParameterDate parameter("Date", "date");
  std::unique_ptr<QVParameterDateView, ViewDeleter> view(new QVParameterDateView(&parameter));
  // 45296.5 is 12:34:56.5 counted in seconds: 12 * 3600 + 34 * 60 + 56.5. A float holds it
  // exactly, so the text ends in .500.
  Show(parameter, {2026.0f, 3.0f, 14.0f, 45296.5f});
  ASSERT_NE(Value(*view, "Time (sec.)"), nullptr);
  EXPECT_EQ(Value(*view, "Year")->text, "2026");
  EXPECT_EQ(Value(*view, "Month")->text, "3");
  EXPECT_EQ(Value(*view, "Day")->text, "14");
  EXPECT_EQ(Value(*view, "Time (sec.)")->text, "45296.500");
}

// Milliseconds are whole and right-aligned in three places; a refresh
// re-lays only the labels whose text changed.
TEST_F(DateTimeViews, TimeShowsMillisecondsInThreePlacesAndReLaysOnlyChanges) {
  QVParameterTime parameter("Time", "clock");
  std::unique_ptr<QVParameterTimeView, ViewDeleter> view(new QVParameterTimeView(&parameter));
  // 7.9 has to show as 7 behind two spaces: the fraction is dropped, not rounded up to 8.
  Show(parameter, {13.0f, 5.0f, 7.0f, 7.9f});
  EXPECT_EQ(Value(*view, "Hour")->text, "13");
  EXPECT_EQ(Value(*view, "Second")->text, "7");
  EXPECT_EQ(Value(*view, "Millisecond")->text, "  7");
  // Clears the flags left by the first refresh, so one found set later comes from the second.
  for (const char *row : {"Hour", "Minute", "Second", "Millisecond"})
    Value(*view, row)->metricsDirty = false;
  // Only the fourth component differs from the first call.
  Show(parameter, {13.0f, 5.0f, 7.0f, 250.0f});
  EXPECT_EQ(Value(*view, "Millisecond")->text, "250");
  EXPECT_TRUE(Value(*view, "Millisecond")->metricsDirty);
  for (const char *row : {"Hour", "Minute", "Second"})
    EXPECT_FALSE(Value(*view, row)->metricsDirty) << row;
}

} // namespace
