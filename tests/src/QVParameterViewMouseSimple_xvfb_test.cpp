// The pointer parameter's view: the variant with its start row and type
// title, the three check boxes, and the coordinates shown.

#include "QVParameterViewMouseSimple.h"

#include "QVParameterMouseSimple.h"
#include "QVRenderTestSupport.h"
#include "QVViewTestSupport.h"

#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITextField.h"
#include "v/v_ShaderParameters.h"

#include <gtest/gtest.h>

namespace {

using viewtest::Held;
using viewtest::Pick;

// Drives the pointer parameter and its view from both ends: Pick and Toggle act as the user and
// the parameter is read back, then the parameter's setters are called and the widgets are read.
// Each test declares the parameter before the view, so the parameter outlives the view that points
// at it.
class MouseView : public rendertest::RenderModelTest {};

// A tick as the user gives it: the box turns and announces.
void Toggle(v::GUICheckbox &box) {
  // The state turns before the event fires, so a handler that reads isChecked sees the new value.
  box.SetChecked(!box.isChecked);
  box.toggledEvent.Notify(&box);
}

TEST_F(MouseView, TheVariantShowsTheStartRowAndTheTypeTitle) {
  QVParameterMouseSimple mouse("Mouse", "mouse");
  Held<QVParameterViewMouseSimple> view(new QVParameterViewMouseSimple(&mouse));
  // This pointer is used across the variant changes below, so the row has to be hidden and shown,
  // not rebuilt.
  const v::GUIView *start = view->FindView("XY Start");
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_EQ(view->mKindField->GetText(), "Float 2");
  EXPECT_EQ(view->mVariantPopup->GetSelectedTitle(), "Drag");
  EXPECT_TRUE(view->mNormalizeBox->isChecked);

  // Counting starts after the view is built, so only the two picks below can add to it; the second
  // must add nothing.
  viewtest::EventCount uniform(mouse.uniformChanged);
  viewtest::EventCount settings(mouse.settingsChanged);
  Pick(*view->mVariantPopup, 1);
  EXPECT_EQ(mouse.GetVariant(), 1);
  EXPECT_TRUE(start->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_EQ(view->mKindField->GetText(), "Float 4");
  EXPECT_EQ(view->mVariantPopup->GetSelectedTitle(), "Drag + Start");
  Pick(*view->mVariantPopup, 1);
  EXPECT_EQ(uniform.count, 1);
  EXPECT_EQ(settings.count, 1) << "the variant already chosen";

  // All four coordinates once the uniform holds them.
  const float values[4] = {0.25f, 0.5f, 1e7f, -2.0f};
  // The test fires valueChanged itself after the write. Elements 0 and 1 belong to the position
  // labels, 2 and 3 to the start labels.
  mouse.GetUniform()->SetFloat4(values);
  mouse.valueChanged.Notify(&mouse);
  EXPECT_EQ(view->mPositionLabels[0]->text, "0.25");
  EXPECT_EQ(view->mPositionLabels[1]->text, "0.5");
  EXPECT_EQ(view->mStartLabels[0]->text, "1e+7");
  EXPECT_EQ(view->mStartLabels[1]->text, "-2");

  mouse.SetVariant(0);
  EXPECT_FALSE(start->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_EQ(view->mVariantPopup->selectedIndex, 0);
}

TEST_F(MouseView, EachBoxSetsItsOwnFlag) {
  QVParameterMouseSimple mouse("Mouse", "mouse");
  Held<QVParameterViewMouseSimple> view(new QVParameterViewMouseSimple(&mouse));
  Toggle(*view->mInvertYBox);
  EXPECT_TRUE(mouse.GetInvertY());
  EXPECT_FALSE(mouse.GetInvertX()) << "invert-y leaves invert-x";
  Toggle(*view->mInvertXBox);
  EXPECT_TRUE(mouse.GetInvertX());
  EXPECT_TRUE(mouse.GetInvertY()) << "invert-x leaves invert-y";
  Toggle(*view->mNormalizeBox);
  EXPECT_FALSE(mouse.GetNormalize());

  // Every flag is now the opposite of what is set here, so each box has to turn for the checks to
  // pass.
  mouse.SetInvert(false, false);
  mouse.SetNormalize(true);
  EXPECT_FALSE(view->mInvertXBox->isChecked);
  EXPECT_FALSE(view->mInvertYBox->isChecked);
  EXPECT_TRUE(view->mNormalizeBox->isChecked);
}

} // namespace
