// The GUI root's own layers drawn for real: the tree, the dimmed backdrop
// and the centred modal view over it, and a popup above everything.

#include "gallery_Support.h"

namespace {

using gallery::GalleryTest;
using gallery::Over;
using v::GUIView;

GUIView *Plain(const glm::vec4 &frame, const glm::vec4 &color) {
  return new GUIView(frame, color);
}

TEST_F(GalleryTest, ModalBackdropDimsTheTreeAndThePopupLiesAboveIt) {
  Place(Plain({0, 0, 0, 0}, gallery::kRed), {40, 40, 200, 120});
  GUIView *modal = Plain({0, 0, 100, 60}, gallery::kGreen);
  GUI().PresentModal(modal, false, true);
  modal->Release();
  GUIView *popup = Plain({0, 0, 80, 40}, gallery::kBlue);
  GUI().ShowPopup(popup, nullptr, {300, 20, 50, 20}, v::GUI::kPlaceBelow, false);
  popup->Release();

  const qvtest::ViewSnapshot shot = Frame("modal_and_popup");
  ASSERT_TRUE(shot.IsValid());
  const glm::vec4 backdrop = v::GUI::kModalBackdrop;
  // The tree under the backdrop: the red view and the black root.
  EXPECT_TRUE(shot.Probe(50, 50, Over(gallery::kRed, backdrop)));
  EXPECT_TRUE(shot.Probe(10, 300, Over(gallery::kBlack, backdrop)));
  // The modal view centred at ((480 - 100) / 2, (320 - 60) / 2), undimmed.
  EXPECT_TRUE(shot.Probe(191, 131, gallery::kGreen));
  EXPECT_TRUE(shot.Probe(288, 188, gallery::kGreen));
  EXPECT_TRUE(shot.Probe(189, 160, Over(gallery::kBlack, backdrop)));
  // The popup below its anchor, over the backdrop.
  EXPECT_TRUE(shot.Probe(301, 41, gallery::kBlue));
  EXPECT_TRUE(shot.Probe(378, 78, gallery::kBlue));
  EXPECT_TRUE(shot.Probe(301, 38, Over(gallery::kBlack, backdrop)));
}

TEST_F(GalleryTest, WithoutModalTheTreeIsDrawnUndimmed) {
  Place(Plain({0, 0, 0, 0}, gallery::kRed), {40, 40, 200, 120});
  const qvtest::ViewSnapshot shot = Frame("plain_tree");
  ASSERT_TRUE(shot.IsValid());
  EXPECT_TRUE(shot.Probe(50, 50, gallery::kRed));
  EXPECT_TRUE(shot.Probe(10, 300, gallery::kBlack));
}

} // namespace
