// The about box as a modal view: queued behind another, taken down by a
// press on it, outside it or Escape, and the release of that press leaving
// the next modal view alone; its named parts.

#include "v/v_GUIDialogAbout.h"
#include "v/v_GUIButton.h"
#include "v/v_GUIDialogAlert.h"
#include "v/v_GUILabel.h"

#include "v_GUIDialogTestSupport.h"
#include "v_GUIWidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

using dialogtest::ResultRecorder;
using v::GUIDialogAbout;
using v::GUIDialogAlert;
using v::GUIView;
using widgettest::Held;

constexpr int kEscape = 256;

class GUIDialogAboutTest : public dialogtest::DialogTest {
protected:
  Held<GUIDialogAbout> about{new GUIDialogAbout};
  Held<GUIDialogAlert> alert{new GUIDialogAlert};
};

TEST_F(GUIDialogAboutTest, PresentedBehindAnAlertItAppearsWhenTheAlertGoes) {
  alert->Present();
  about->Present();
  Draw();
  EXPECT_EQ(gui->GetModalView(), alert.get());
  Click(alert->okButton);
  EXPECT_EQ(gui->GetModalView(), about.get());
}

TEST_F(GUIDialogAboutTest, OneClickOnItLeavesTheQueuedDialogShown) {
  about->Present();
  alert->Present();
  Draw();
  ResultRecorder results(alert.get(), gui);
  // The centre of the box, where the alert's buttons will not be.
  const glm::vec2 p = Centre(about.get());
  display->Press(p.x, p.y);
  EXPECT_EQ(gui->GetModalView(), alert.get());
  display->Release(p.x, p.y);
  EXPECT_EQ(gui->GetModalView(), alert.get());
  EXPECT_TRUE(results.values.empty());
}

TEST_F(GUIDialogAboutTest, PressOutsideOrEscapeTakesItDown) {
  for (const bool escape : {false, true}) {
    about->Present();
    Draw();
    ASSERT_EQ(gui->GetModalView(), about.get());
    if (escape)
      display->Key(kEscape, 2);
    else
      display->Press(3, 3);
    EXPECT_EQ(gui->GetModalView(), nullptr) << (escape ? "escape" : "outside");
    display->Release(3, 3);
  }
}

TEST_F(GUIDialogAboutTest, DismissTakesDownWhicheverViewIsModal) {
  alert->Present();
  about->Dismiss();
  EXPECT_EQ(gui->GetModalView(), nullptr);
}

TEST_F(GUIDialogAboutTest, NamedPartsAndTheirPlaces) {
  auto *line = new v::GUILabel("Version 1");
  line->SetSize({100, 20});
  // The column fills its children's width unless they keep their own.
  line->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::NONE, 1, 1});
  GUIView *root = about->FindView("root");
  ASSERT_NE(root, nullptr);
  GUIView *header = root->FindView("header");
  ASSERT_NE(header, nullptr);
  GUIView *headerContent = header->FindView("headerContent");
  ASSERT_NE(headerContent, nullptr);
  GUIView *right = headerContent->FindView("headerContentRight");
  ASSERT_NE(right, nullptr);
  ASSERT_NE(headerContent->FindView("headerContentLeft"), nullptr);
  GUIView *content = root->FindView("content");
  ASSERT_NE(content, nullptr);
  right->AddView(line);
  line->Release();
  about->Present();
  Draw();
  EXPECT_EQ(glm::vec2(about->frame.z, about->frame.w), glm::vec2(644, 387));
  EXPECT_EQ(header->frame, glm::vec4(0, 0, 644, 135));
  // Below the header and a one-unit gap, to the bottom.
  EXPECT_EQ(content->frame, glm::vec4(0, 136, 644, 387 - 136));
  // Right-aligned at the top of the right column.
  EXPECT_FLOAT_EQ(line->frame.x + line->frame.z, right->frame.z);
  EXPECT_FLOAT_EQ(line->frame.y, 0);
  EXPECT_FLOAT_EQ(line->frame.z, 100);
}

} // namespace
