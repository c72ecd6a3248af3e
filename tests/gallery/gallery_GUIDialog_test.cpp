// An alert drawn for real as the modal view over a known background: the
// dimmed tree around it, its grey body, the lit warning sign and the button
// row reading Cancel, Other, OK from left to right.

#include "gallery_Support.h"

#include "v/v_GUIButton.h"
#include "v/v_GUIDialogAlert.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITextArea.h"

#include <array>

namespace {

using gallery::GalleryTest;
using gallery::Over;
using v::GUIView;

// A pixel counts as lit when it is more than half white.
bool Lit(const glm::vec4 &c) {
  return c.r > 0.5f && c.g > 0.5f && c.b > 0.5f;
}

// Lit pixels inside a view's frame, in root coordinates.
int CountLit(const qvtest::ViewSnapshot &shot, const GUIView &view) {
  const glm::vec2 origin = view.ConvertPointToRoot({view.frame.x, view.frame.y});
  int lit = 0;
  for (int y = 0; y < static_cast<int>(view.frame.w); ++y)
    for (int x = 0; x < static_cast<int>(view.frame.z); ++x)
      lit += Lit(shot.At(origin.x + static_cast<float>(x) + 0.5f,
                         origin.y + static_cast<float>(y) + 0.5f));
  return lit;
}

using gallery::RootRect;

TEST_F(GalleryTest, AlertOverADimmedTreeWithItsSignAndButtons) {
  Place(new GUIView({0, 0, 0, 0}, gallery::kBlue), {0, 0, kWidth, kHeight});
  auto *alert = new v::GUIDialogAlert;
  alert->messageView->SetText("Replace it?");
  alert->Present();
  Frame("dialog_alert_layout"); // lets label widths and layouts settle
  const qvtest::ViewSnapshot shot = Frame("dialog_alert");
  ASSERT_TRUE(shot.IsValid());

  const glm::vec4 box = alert->frame;
  const glm::vec4 backdrop = v::GUI::kModalBackdrop;
  // Outside the dialog (past its 3-unit shadow): the tree under the backdrop.
  EXPECT_TRUE(shot.Probe(4, 4, Over(gallery::kBlue, backdrop)));
  EXPECT_TRUE(shot.Probe(box.x - 6, box.y + box.w * 0.5f, Over(gallery::kBlue, backdrop)));
  EXPECT_TRUE(shot.Probe(box.x + box.z * 0.5f, box.y + box.w + 6, Over(gallery::kBlue, backdrop)));
  // Inside, left of the content's margin and below the header: the body.
  const glm::vec4 header = RootRect(*alert->headerView);
  EXPECT_TRUE(shot.Probe(box.x + 8, header.y + header.w + 8, {0.3f, 0.3f, 0.3f, 1}));

  EXPECT_GE(CountLit(shot, *alert->warningIcon), 60);

  const std::array<v::GUIButton *, 3> row{alert->cancelButton, alert->otherButton, alert->okButton};
  for (std::size_t i = 0; i < row.size(); ++i) {
    const glm::vec4 r = RootRect(*row[i]);
    SCOPED_TRACE(row[i]->name);
    // The button's own fill near its bottom, where the shade has faded.
    EXPECT_TRUE(shot.Probe(r.x + 6, r.y + r.w - 3, {0.1f, 0.1f, 0.1f, 1}, 0.03f));
    EXPECT_GE(CountLit(shot, *row[i]), 10);
    if (i > 0) {
      const glm::vec4 left = RootRect(*row[i - 1]);
      EXPECT_GT(r.x, left.x + left.z);
      // The gap between two buttons shows the dialog's grey.
      EXPECT_TRUE(shot.Probe(left.x + left.z + 5, r.y + r.w * 0.5f, {0.3f, 0.3f, 0.3f, 1}));
    }
  }
  // "OK" against the right edge, less ink than "Cancel" at the left.
  const glm::vec4 ok = RootRect(*alert->okButton);
  EXPECT_FLOAT_EQ(ok.x + ok.z, box.x + box.z - 20);
  EXPECT_LT(CountLit(shot, *alert->okButton), CountLit(shot, *alert->cancelButton));

  // The message and the buttons read as text: "Replace it?" (R, e, p, a,
  // e), "Cancel" (a, e), "OK" (O).
  const glm::vec4 body{0.3f, 0.3f, 0.3f, 1};
  EXPECT_TRUE(gallery::LegibleText(shot, RootRect(*alert->messageView), body, 5, 8));
  const glm::vec4 button{0.1f, 0.1f, 0.1f, 1};
  EXPECT_TRUE(gallery::LegibleText(shot, RootRect(*alert->cancelButton), button, 2, 5));
  EXPECT_TRUE(gallery::LegibleText(shot, RootRect(*alert->okButton), button, 1, 2));

  GUI().DismissModal(nullptr);
  alert->Release();
}

} // namespace
