// The render pass inspectors and the Dialbay panel's header buttons drawn
// for real: page titles readable on the inspectors' purple tint, the rows'
// captions readable, the "+" of a parameter list readable on its dark
// button, the preview handle's dot showing, and a tab title too wide for its
// tab ending in an ellipsis.

#include "gallery_Support.h"

#include "QVDialbayPanelView.h"
#include "QVPreviewResizeView.h"
#include "QVPreviewView.h"
#include "QVRenderPassCullStateView.h"
#include "QVRenderPassRenderStateView.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUIPanelList.h"
#include "v/v_GUITabBar.h"
#include "v/v_GUITabBarButton.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"

#include <array>
#include <string>

namespace {

using gallery::LumaRange;
using gallery::RootRect;

// The Dialbay panel writes its list colours into the process-wide theme;
// they are put back so that later widgets of the run see the defaults.
class RenderPassGallery : public gallery::GalleryTest {
protected:
  void SetUp() override {
    gallery::GalleryTest::SetUp();
    for (std::size_t i = 0; i < kKeys.size(); ++i)
      saved_[i] = v::GUITheme::Instance().GetColor(kKeys[i]);
  }
  void TearDown() override {
    gallery::GalleryTest::TearDown();
    for (std::size_t i = 0; i < kKeys.size(); ++i)
      v::GUITheme::Instance().SetColor(kKeys[i], saved_[i]);
  }

private:
  static constexpr std::array<const char *, 4> kKeys = {
      "panelList.background", "panelList.header.icon", "panelList.header.background",
      "panelList.header.hover"};
  std::array<glm::vec4, 4> saved_{};
};

TEST_F(RenderPassGallery, PageTitlesAndCaptionsAreReadableOnTheTint) {
  auto *view = Place(new QVRenderPassRenderStateView, {0, 0, 300, kHeight});
  const qvtest::ViewSnapshot shot = Frame("render_state_inspector");
  ASSERT_TRUE(shot.IsValid());
  const glm::vec4 tint = v::ColorFromHex("4c394c");
  for (std::size_t i = 0; i < view->GetPanelCount(); ++i) {
    SCOPED_TRACE(i);
    v::GUIPanelHeader *header = view->GetPanelHeader(i);
    const glm::vec4 title = RootRect(*header->titleLabel);
    if (title.y + title.w > kHeight)
      continue; // below the window, under the open pages
    const auto [low, high] = LumaRange(shot, {title.x, title.y, 60, title.w});
    EXPECT_GT(high - low, 0.5f) << "title";
    // Right of the title the header shows its purple (shaded lighter near
    // the top, so the lower half is probed).
    const glm::vec4 plain = shot.At(title.x + title.z - 5, title.y + title.w * 0.75f);
    EXPECT_GT(plain.r, plain.g) << "purple, not the grey of other lists";
    EXPECT_NEAR(plain.b, tint.b, 0.1f);
  }
  EXPECT_LT(RootRect(*view->GetPanelHeader(2)).y, kHeight) << "three titles at least";
  // The culling page's first row: its caption.
  const v::GUIView *row = view->cullPage->FindView("Enabled");
  ASSERT_NE(row, nullptr);
  const auto *caption = static_cast<const v::GUILabel *>(row->FindView("label"));
  ASSERT_NE(caption, nullptr);
  const auto [low, high] = LumaRange(shot, RootRect(*caption));
  EXPECT_GT(high - low, 0.4f) << "caption";
}

TEST_F(RenderPassGallery, TheDialbayPlusButtonsAndThePreviewHandleShow) {
  auto *panel = Place(new QVDialbayPanelView, {0, 0, 320, kHeight});
  const qvtest::ViewSnapshot shot = Frame("dialbay_header_buttons");
  ASSERT_TRUE(shot.IsValid());
  v::GUIView *header = panel->mProjectList->GetPanelHeader(QVDialbayPanelView::PROJECT_PARAMETERS);
  ASSERT_NE(header, nullptr);
  const v::GUIView *group = header->FindView("param_buttons_document");
  ASSERT_NE(group, nullptr);
  const auto *add = static_cast<const v::GUIButton *>(group->FindView("param_add_document"));
  ASSERT_NE(add, nullptr);
  const auto [low, high] = LumaRange(shot, RootRect(*add));
  EXPECT_GT(high - low, 0.5f) << "the plus on its dark button";
  EXPECT_GT(RootRect(*add).x, RootRect(*header).x + 200) << "at the header's right end";

  // The handle's grey dot over its grey strip.
  const v::GUIView *page = panel->mProjectList->GetPanelContent(QVDialbayPanelView::PROJECT_PREVIEW);
  const auto *handle = static_cast<const QVPreviewResizeView *>(page->children[1]);
  const glm::vec4 strip = RootRect(*handle);
  const glm::vec4 dot = shot.At(strip.x + strip.z / 2, strip.y + strip.w / 2);
  const glm::vec4 beside = shot.At(strip.x + 10, strip.y + strip.w / 2);
  EXPECT_NEAR(beside.r, 0.21f, 0.02f);
  EXPECT_GT(dot.r, beside.r + 0.08f);
}

// Every add-parameter menu is wide enough for its titles: shown, each row's
// title label holds its whole text ("Previous Render Pass" was cut).
TEST_F(RenderPassGallery, TheAddParameterMenusShowTheirTitlesWhole) {
  auto *panel = Place(new QVDialbayPanelView, {0, 0, 320, kHeight});
  Frame("dialbay_menus_settle");
  v::Graphics2D &g = *GUI().GetGraphics();
  for (v::GUIMenu *menu : {panel->mAddParameterMenu, panel->mBuiltInMenu, panel->mFrameMenu,
                           panel->mTransformMenu, panel->mAudioMenu, panel->mInputMenu,
                           panel->mConstantMenu, panel->mIntegerMenu, panel->mFloatMenu}) {
    GUI().ShowPopup(menu, nullptr, {10, 10, 0, 0}, v::GUI::kPlaceBelow, false);
    Frame("dialbay_menu");
    for (const v::GUIMenuItem &item : menu->items) {
      if (item.separator)
        continue;
      const v::GUILabel &title = *item.titleLabel;
      const float need = title.padding.left +
                         g.MeasureText(title.textSize, title.text, title.font) +
                         title.padding.right;
      EXPECT_GE(title.frame.z + 0.5f, need) << title.text;
    }
    GUI().ClosePopups();
  }
}

// At interface scale 1.5 the panel's share of a 1280 wide window (about 315
// pixels) leaves a third of it too narrow for "Shader Stage": the centred
// title shows its start and "…" instead of being cut at both ends.
TEST_F(RenderPassGallery, ATabTitleTooWideAtScaleOneAndAHalfEndsInAnEllipsis) {
  GUI().SetScale(1.5f);
  auto *panel = Place(new QVDialbayPanelView, {0, 0, 210, kHeight / 1.5f});
  const qvtest::ViewSnapshot shot = Frame("dialbay_tabs_scale_1_5");
  ASSERT_TRUE(shot.IsValid());
  const v::GUILabel &title = *panel->tabBar->GetTabButton(2)->label;
  ASSERT_EQ(title.text, "Shader Stage");
  const glm::vec4 frame = RootRect(title);
  ASSERT_GT(frame.z, 80.0f) << "a third of the panel";
  EXPECT_TRUE(gallery::EndsInEllipsis(shot, title, shot.At(frame.x + 1, frame.y + frame.w / 2)))
      << shot.GetArtifactPath();
}

} // namespace
