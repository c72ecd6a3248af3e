// A section drawn for real: the title above the rounded grey box reads as
// text, and a row inside the box reads on the box's grey.

#include "gallery_Support.h"

#include "v/v_GUILabel.h"
#include "v/v_GUISection.h"

namespace {

using gallery::GalleryTest;

TEST_F(GalleryTest, SectionTitleAndRowReadAboveAndInsideItsGreyBox) {
  auto *section = new v::GUISection();
  section->titleLabel->SetText("Audio");
  auto *row = new v::GUILabel("Gain 80");
  row->backgroundColor = {0, 0, 0, 0};
  row->SetSize({120, 20});
  section->contentView->AddView(row);
  row->Release();
  Place(section, {20, 20, 300, 120});
  Frame("section_settle");
  const qvtest::ViewSnapshot shot = Frame("section");
  ASSERT_TRUE(shot.IsValid());

  const glm::vec4 box = gallery::RootRect(*section->contentView);
  const glm::vec4 grey{0.33f, 0.33f, 0.33f, 1.0f};
  EXPECT_TRUE(shot.Probe(box.x + box.z - 6, box.y + box.w / 2, grey));
  // The box's corners are rounded: the very corner is far darker than the
  // grey (mostly the black root).
  EXPECT_LT(shot.At(box.x + 0.5f, box.y + 0.5f).r, grey.r - 0.1f);
  // "Audio": A, d, o above the box; "Gain 80": a, 8, 8, 0 inside it.
  EXPECT_TRUE(gallery::LegibleText(shot, gallery::RootRect(*section->titleLabel), gallery::kBlack,
                                   3, 4));
  EXPECT_TRUE(gallery::LegibleText(shot, gallery::RootRect(*row), grey, 4, 5));
  EXPECT_LT(gallery::RootRect(*section->titleLabel).y, box.y);
}

} // namespace
