// The section: its header, title and box, and how it grows with the rows the
// owner adds.

#include "v/v_GUISection.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUILabel.h"

#include "v_GUIWidgetTestSupport.h"

namespace {

using v::GUISection;
using v::GUIView;
using widgettest::Held;

TEST(GUISection, BuildsHeaderTitleAndBox) {
  Held<GUISection> section(new GUISection());
  ASSERT_EQ(section->children.size(), 2u);
  // The order matters as well as the presence: the header comes first and the box second, and the
  // fields must point at these same children.
  EXPECT_EQ(section->children[0], section->headerView);
  EXPECT_EQ(section->children[1], section->contentView);
  ASSERT_EQ(section->headerView->children.size(), 1u);
  EXPECT_EQ(section->headerView->children[0], section->titleLabel);

  EXPECT_EQ(section->titleLabel->text, "Section");
  EXPECT_TRUE(section->titleLabel->shadow);
  // Alpha 0 leaves the title without a fill of its own.
  EXPECT_EQ(section->titleLabel->backgroundColor.a, 0.0f);
  EXPECT_TRUE(section->contentView->GetFlag(v::GUIViewFlag::RoundedCorners));
  EXPECT_EQ(section->contentView->backgroundColor, glm::vec4(0.33f, 0.33f, 0.33f, 1));
  EXPECT_EQ(section->contentView->outlineColor, glm::vec4(0.33f, 0.33f, 0.33f, 1));
  EXPECT_EQ(v::FactoryBase<GUIView>::GetKindName(*section), "section");
}

TEST(GUISection, GrowsWithItsRows) {
  Held<GUIView> column(new GUIView({0, 0, 300, 400}, {0, 0, 0, 0}));
  auto *section = new GUISection();
  column->AddView(section);
  // The column now keeps the section alive, so the reference from new is given up.
  section->Release();
  section->SetWidth(300);
  for (float h : {30.0f, 20.0f}) {
    auto *rowView = new GUIView({0, 0, 100, h}, {1, 1, 1, 1});
    // Rows go into contentView, not into the section, whose own children stay the header and the
    // box.
    section->contentView->AddView(rowView);
    rowView->Release();
  }
  // Layout runs three times so that the checks read settled frames, even if the box's growth needs
  // more than one pass to reach the section.
  for (int i = 0; i < 3; ++i)
    column->LayoutIfNeeded();

  // Box: padding 10, rows 30 and 20 with 10 between, padding 10.
  EXPECT_EQ(section->contentView->frame.w, 80.0f);
  EXPECT_EQ(section->contentView->frame.z, 300.0f);
  const GUIView &first = *section->contentView->children[0];
  const GUIView &second = *section->contentView->children[1];
  // The row keeps its width of 100 in the 300-wide box; only its position is set by the padding.
  EXPECT_EQ(first.frame, glm::vec4(10, 10, 100, 30));
  // 10 padding + 30 for the first row + 10 between = 50.
  EXPECT_EQ(second.frame.y, 50.0f);
  // Title 20 high, 10 in from the left; then 3 down to the box.
  EXPECT_EQ(section->titleLabel->frame.x, 10.0f);
  EXPECT_EQ(section->titleLabel->frame.w, 20.0f);
  EXPECT_EQ(section->contentView->frame.y, section->headerView->frame.w + 3);
  // The section's height is the sum of its parts: header 20, gap 3 and box 80, so 103.
  EXPECT_EQ(section->frame.w, 20 + 3 + 80.0f);
}

} // namespace
