// Buttons and check boxes in a GUI root: the on state and click events as
// the root delivers a pointer, the on colours on screen, and the check box's
// own drawing (box, shade, check mark, no outline, no clip).

#include "gallery_Support.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITheme.h"

#include <gmock/gmock.h>

#include <vector>

using ::testing::ElementsAre;

namespace {

using gallery::GalleryTest;
using gallery::Over;
using v::GUIButton;
using v::GUICheckbox;

struct Clicks {
  explicit Clicks(GUIButton &button) {
    button.clickedEvent.AddHandler(v::EventHandler<Clicks, bool>(this, &Clicks::On));
  }
  bool On(void *, bool &value) {
    values.push_back(value);
    return false;
  }
  std::vector<bool> values;
};

GUIButton *PlainButton() {
  auto *button = new GUIButton;
  button->SetFlag(v::GUIViewFlag::DrawShade, false);
  button->offBackgroundColor = gallery::kBlue;
  button->onBackgroundColor = gallery::kRed;
  button->UpdateColors();
  return button;
}

TEST_F(GalleryTest, AButtonIsOnWhileThePressedPointerIsInsideAndClicksOnRelease) {
  // Without the window's focus the root tracks no hover, so the frames
  // show the on and off colours alone.
  Display().SetFocusedQuietly(false);
  GUIButton *button = Place(PlainButton(), {40, 40, 100, 30});
  Clicks clicks(*button);
  std::vector<bool> on;
  Display().Press(60, 50);
  on.push_back(button->on);
  EXPECT_TRUE(Frame("button_pressed").Probe(50, 45, gallery::kRed));
  Display().Drag(300, 200);
  on.push_back(button->on);
  EXPECT_TRUE(Frame("button_dragged_out").Probe(50, 45, gallery::kBlue));
  Display().Drag(140, 70); // the bottom-right corner counts as inside
  on.push_back(button->on);
  Display().Release(139, 69);
  on.push_back(button->on);
  EXPECT_THAT(on, ElementsAre(true, false, true, false));
  EXPECT_THAT(clicks.values, ElementsAre(true, false));
}

TEST_F(GalleryTest, APressReleasedOutsideAButtonOnlyFiresThePress) {
  GUIButton *button = Place(PlainButton(), {40, 40, 100, 30});
  Clicks clicks(*button);
  Display().Press(60, 50);
  Display().Drag(300, 200);
  Display().Release(300, 200);
  EXPECT_FALSE(button->on);
  EXPECT_THAT(clicks.values, ElementsAre(true));
}

// A 60-high box: m = 18, so the check mark's box is 24 x 24 at (18, 18),
// its stroke 2.4 thick through (18, 30), (30, 42) and (42, 18).
TEST_F(GalleryTest, ACheckBoxDrawsItsBoxShadedWithTheCheckMarkAndNothingAroundIt) {
  auto *box = new GUICheckbox(true);
  box->backgroundColor = gallery::kBlue;
  box->checkMark->foregroundColor = gallery::kWhite;
  // Neither an outline nor a clip applies to the check box.
  box->SetFlag(v::GUIViewFlag::DrawOutline, true);
  box->outlineColor = gallery::kRed;
  box->SetFlag(v::GUIViewFlag::ClipChildren, true);
  auto *outside = new v::GUIView({-30, 0, 20, 20}, gallery::kGreen);
  box->AddView(outside);
  outside->Release();
  Place(box, {100, 100, 200, 60});
  const qvtest::ViewSnapshot shot = Frame("checkbox");
  ASSERT_TRUE(shot.IsValid());

  const glm::vec4 shade{1, 1, 1, 0.05f};
  // The shade fades from the top edge: a little whiter at the top, none at
  // the bottom.
  EXPECT_TRUE(shot.Probe(105, 100.5f, Over(gallery::kBlue, shade), 3.0f / 255));
  EXPECT_TRUE(shot.Probe(105, 159.5f, gallery::kBlue, 3.0f / 255));
  // The check mark.
  EXPECT_TRUE(shot.Probe(124, 136, gallery::kWhite, 0.1f));
  EXPECT_TRUE(shot.Probe(136, 130, gallery::kWhite, 0.1f));
  // The box is the square only: right of it the frame stays black, and no
  // outline runs along the frame's edge.
  EXPECT_TRUE(shot.Probe(200, 130, gallery::kBlack));
  EXPECT_TRUE(shot.Probe(200, 100.5f, gallery::kBlack));
  EXPECT_TRUE(shot.Probe(299.5f, 130, gallery::kBlack));
  EXPECT_TRUE(shot.Probe(100.5f, 159.5f, gallery::kBlue, 3.0f / 255));
  // The child outside the frame is drawn, unclipped.
  EXPECT_TRUE(shot.Probe(80, 110, gallery::kGreen));
}

TEST_F(GalleryTest, AnUncheckedBoxHidesTheMarkAndADisabledOneDrawsAtHalfAlpha) {
  auto *unchecked = new GUICheckbox(false);
  unchecked->backgroundColor = gallery::kBlue;
  unchecked->SetFlag(v::GUIViewFlag::DrawShade, false);
  unchecked->checkMark->foregroundColor = gallery::kWhite;
  Place(unchecked, {20, 20, 60, 60});
  auto *disabled = new GUICheckbox(true);
  disabled->backgroundColor = gallery::kBlue;
  disabled->SetFlag(v::GUIViewFlag::DrawShade, false);
  disabled->SetFlag(v::GUIViewFlag::Enabled, false);
  Place(disabled, {120, 20, 60, 60});
  const qvtest::ViewSnapshot shot = Frame("checkbox_states");
  ASSERT_TRUE(shot.IsValid());
  EXPECT_TRUE(shot.Probe(44, 56, gallery::kBlue));
  EXPECT_TRUE(shot.Probe(130, 30, Over(gallery::kBlack, {0, 0, 1, 0.5f})));
}

TEST_F(GalleryTest, ACheckBoxTitleStartsFiveUnitsRightOfTheBox) {
  auto *box = new GUICheckbox;
  box->title = "IIIIIIII";
  box->fontSize = 20;
  box->foregroundColor = gallery::kWhite;
  box->backgroundColor = gallery::kBlack;
  box->SetFlag(v::GUIViewFlag::DrawShade, false);
  Place(box, {40, 40, 300, 30});
  const qvtest::ViewSnapshot shot = Frame("checkbox_title");
  ASSERT_TRUE(shot.IsValid());
  int firstLit = -1;
  for (int x = 40; x < 340 && firstLit < 0; ++x)
    for (int y = 40; y < 70; ++y)
      if (shot.At(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f).r > 0.3f) {
        firstLit = x;
        break;
      }
  // The box ends at 70; the text rectangle starts at 75, and the glyph's
  // own side bearing puts its ink a little further.
  EXPECT_GE(firstLit, 75);
  EXPECT_LE(firstLit, 80);
}

TEST_F(GalleryTest, AClickReleasedInsideACheckBoxTogglesIt) {
  auto *box = Place(new GUICheckbox, {40, 40, 200, 20});
  ASSERT_TRUE(Frame("checkbox_unchecked").IsValid());
  Display().Press(200, 50);
  EXPECT_FALSE(box->isChecked);
  Display().Release(200, 50);
  EXPECT_TRUE(box->isChecked);
  EXPECT_TRUE(box->checkMark->GetFlag(v::GUIViewFlag::Visible));
  // A 20-high box: the check mark at (6, 6), 8 x 8, lit.
  EXPECT_EQ(box->checkMark->frame, glm::vec4(6, 6, 8, 8));
  const qvtest::ViewSnapshot shot = Frame("checkbox_checked");
  ASSERT_TRUE(shot.IsValid());
  int lit = 0;
  for (int y = 46; y < 54; ++y)
    for (int x = 46; x < 54; ++x)
      lit += shot.At(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f).r > 0.3f;
  EXPECT_GE(lit, 4);
}

} // namespace
