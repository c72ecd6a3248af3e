// The About box drawn for real as the modal view: the version in its
// header reads as text on the header's grey, and its first page's text
// reads on the black page below.

#include "gallery_Support.h"

#include "QVAboutView.h"

#include "v/v_GUILabel.h"
#include "v/v_GUITabPanel.h"
#include "v/v_GUITextAreaHTML.h"

namespace {

using gallery::GalleryTest;

v::GUIView *FindNamed(v::GUIView *view, const std::string &name) {
  for (v::GUIView *child : view->children) {
    if (child->name == name)
      return child;
    if (v::GUIView *found = FindNamed(child, name))
      return found;
  }
  return nullptr;
}

TEST_F(GalleryTest, AboutBoxHeaderAndFirstPageRead) {
  auto *about = new QVAboutView();
  about->SetSize({460, 300});
  about->Present();
  Frame("about_settle");
  Frame("about_settle_2");
  const qvtest::ViewSnapshot shot = Frame("about");
  ASSERT_TRUE(shot.IsValid());

  v::GUIView *version = FindNamed(about, "version");
  ASSERT_NE(version, nullptr);
  const glm::vec4 header{0.17f, 0.17f, 0.17f, 1.0f};
  const glm::vec4 versionFrame = gallery::RootFrame(*version);
  EXPECT_TRUE(shot.Probe(versionFrame.x + versionFrame.z - 2, versionFrame.y + 1, header, 0.05f));
  // The product name and its dotted version: Q, o, a, e, 0, 0 at least.
  EXPECT_TRUE(gallery::LegibleText(shot, versionFrame, header, 5, 8));

  // The first page, the one selected: its text reads on black.
  v::GUITextAreaHTML *page = about->pages[QVAboutView::ABOUT];
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsVisibleInTree());
  const glm::vec4 text = gallery::RootFrame(*page);
  const glm::vec4 firstLines{text.x + 4, text.y + 4, text.z - 8, std::min(60.0f, text.w - 8)};
  EXPECT_TRUE(gallery::LegibleText(shot, firstLines, shot.At(text.x + text.z - 6, text.y + text.w - 6),
                                   6, 10));
  GUI().DismissModal(nullptr);
  about->Release();
}

} // namespace
