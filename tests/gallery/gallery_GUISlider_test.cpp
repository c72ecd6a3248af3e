// Sliders drawn for real and driven through the GUI root: where the filled
// part ends for a value, and how a press and a drag move that edge.

#include "gallery_Support.h"

#include "v/v_GUISlider.h"

namespace {

using gallery::GalleryTest;
using v::GUISlider;

// The value red over a blue track, so an edge is plain to see. The gloss and
// the shade lighten both by a few percent at most.
constexpr float kLoose = 0.08f;

class SliderGallery : public GalleryTest {
protected:
  // 200 wide at (20, 20), insets 1: the fill spans 21 .. 21 + 200 v - 2.
  GUISlider *PlaceSlider(float value) {
    auto *slider = new GUISlider();
    slider->foregroundColor = gallery::kRed;
    slider->backgroundColor = gallery::kBlue;
    slider->hoverColor = gallery::kBlue;
    slider->SetValue(value);
    return Place(slider, {20, 20, 200, 20});
  }
  // The fill's last pixel column is red, the next one is track.
  void ExpectFillEndsAt(const qvtest::ViewSnapshot &shot, float edge) {
    EXPECT_TRUE(shot.Probe(21.5f, 30, gallery::kRed, kLoose));
    EXPECT_TRUE(shot.Probe(edge - 0.5f, 30, gallery::kRed, kLoose)) << "edge " << edge;
    EXPECT_TRUE(shot.Probe(edge + 0.5f, 30, gallery::kBlue, kLoose)) << "edge " << edge;
  }
};

TEST_F(SliderGallery, FillEndsWhereTheValueSays) {
  PlaceSlider(0.5f);
  const qvtest::ViewSnapshot shot = Frame("slider_half");
  ASSERT_TRUE(shot.IsValid());
  ExpectFillEndsAt(shot, 21 + 98);
  // Inset: the top row and the left column are track.
  EXPECT_TRUE(shot.Probe(20.5f, 30, gallery::kBlue, kLoose));
  EXPECT_TRUE(shot.Probe(60, 20.5f, gallery::kBlue, kLoose));
}

TEST_F(SliderGallery, PressAndDragMoveTheEdge) {
  GUISlider *slider = PlaceSlider(0.0f);
  Display().Press(20 + 150, 30);
  EXPECT_FLOAT_EQ(slider->value, 0.75f);
  ExpectFillEndsAt(Frame("slider_pressed"), 21 + 148);
  // Dragged beyond the right end: full.
  Display().Drag(460, 30);
  Display().Release(460, 30);
  EXPECT_EQ(slider->value, 1.0f);
  ExpectFillEndsAt(Frame("slider_dragged"), 21 + 198);
}

} // namespace
