// The render-target inspector: the resolution mode and a typed size of the
// selected render pass, the colour and depth attachment pages with their
// direct writes, and what it shows for a compute pass.

#include "QVRenderPassRenderTargetView.h"

#include "QVRenderTargetAttachmentColorView.h"
#include "QVRenderTargetAttachmentDepthView.h"
#include "QVRenderTestSupport.h"
#include "QVViewTestSupport.h"

#include "qvtest_LogCapture.h"

#include "v/v_GUIColorChooser.h"
#include "v/v_GUIImage.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUIPanelList.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITextField.h"
#include "v/v_GUITheme.h"
#include "v/v_TextureResource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using viewtest::Commit;
using viewtest::EventCount;
using viewtest::Pick;

// The document is 1280 x 720.
class RenderTargetView : public rendertest::InspectorTest<QVRenderPassRenderTargetView> {
protected:
  void SetUpDevice() override { device->Caps().MAX_TEXTURE_SIZE = 16384; }
  std::string Width() const { return view->width->GetText(); }
  std::string Height() const { return view->height->GetText(); }
  bool Editable() const {
    return view->width->GetFlag(v::GUIViewFlag::Enabled) &&
           view->height->GetFlag(v::GUIViewFlag::Enabled);
  }
};

TEST_F(RenderTargetView, ModesFollowTheDocumentAndOnlyCustomTakesTypedSizes) {
  EXPECT_EQ(view->resolution->selectedIndex, 0);
  EXPECT_EQ(Width(), "1280");
  EXPECT_EQ(Height(), "720");
  EXPECT_FALSE(Editable());

  Pick(*view->resolution, "Project Resolution / 2");
  EXPECT_EQ(pass->GetResolutionMode(), QVRenderPass::PROJECT_HALF);
  EXPECT_EQ(pass->GetWidth(), 640);
  EXPECT_EQ(pass->GetHeight(), 360);
  EXPECT_EQ(Width(), "640");
  EXPECT_FALSE(Editable());

  Pick(*view->resolution, "Custom");
  EXPECT_EQ(pass->GetWidth(), 640) << "custom keeps the size";
  EXPECT_TRUE(Editable());

  Commit(*view->width, "1,024");
  EXPECT_EQ(pass->GetWidth(), 1024);
  EXPECT_EQ(pass->GetHeight(), 360);
  EXPECT_EQ(Width(), "1024");

  Pick(*view->resolution, "Project Resolution");
  EXPECT_EQ(pass->GetWidth(), 1280);
  EXPECT_EQ(pass->GetHeight(), 720);
  EXPECT_FALSE(Editable());
}

// A size that is not two whole numbers from 1 to the device's largest
// texture side changes nothing: a warning says which side of which pass
// refused what and the size that holds, and the fields show it again.
TEST_F(RenderTargetView, RefusedSizesPutTheStoredSizeBackAndSaySo) {
  Pick(*view->resolution, "Custom");
  pass->SetName("Blur");
  EventCount changes(pass->targetChanged);
  const auto refused = [](const std::string &side, const std::string &typed,
                          const std::string &holds) {
    return qvtest::LogCapture::Get().Contains(
        "Input refused: " + side + " of the target of pass 'Blur' takes a whole number from 1 to "
        "16384, not '" + typed + "'; it stays " + holds + ".");
  };
  for (const char *typed : {"0", "70000", "16385", "-5", "abc", "", "12x", "4294967296"}) {
    SCOPED_TRACE(typed);
    qvtest::LogCapture::Get().Clear();
    Commit(*view->width, typed);
    EXPECT_EQ(pass->GetWidth(), 1280);
    EXPECT_EQ(Width(), "1280");
    EXPECT_TRUE(refused("Width", typed, "1280"));
    Commit(*view->height, typed);
    EXPECT_EQ(pass->GetHeight(), 720);
    EXPECT_EQ(Height(), "720");
    EXPECT_TRUE(refused("Height", typed, "720"));
  }
  EXPECT_EQ(changes.count, 0);

  // The largest side is taken, quietly.
  qvtest::LogCapture::Get().Clear();
  Commit(*view->height, "16384");
  EXPECT_EQ(pass->GetHeight(), 16384);
  Commit(*view->height, "720");
  EXPECT_FALSE(qvtest::LogCapture::Get().Contains("Input refused"));

  // A commit reads both fields: an unreadable height holds back the width.
  view->height->SetText("tall");
  Commit(*view->width, "800");
  EXPECT_EQ(pass->GetWidth(), 1280);
  EXPECT_EQ(Width(), "1280");
  EXPECT_EQ(Height(), "720");
  EXPECT_TRUE(refused("Height", "tall", "720"));
}

TEST_F(RenderTargetView, TheColourPageWritesFormatAndClearColourWithoutAnEvent) {
  v::GUIPopup &format = *view->colorPage->format;
  EXPECT_EQ(format.GetSelectedTitle(), "RGBA32F");
  EXPECT_EQ(view->colorPage->image->texture.Get(), pass->GetColorTexture());
  EventCount changes(pass->targetChanged);

  const v::Texture2D *before = pass->GetColorTexture();
  Pick(format, "RGBA8");
  EXPECT_EQ(pass->format, v::TextureFormat::RGBA8);
  ASSERT_NE(pass->GetColorTexture(), nullptr);
  EXPECT_EQ(pass->GetColorTexture()->GetResource()->GetFormat(), v::TextureFormat::RGBA8);
  EXPECT_NE(pass->GetColorTexture(), before) << "made again";
  EXPECT_EQ(view->colorPage->image->texture.Get(), pass->GetColorTexture());
  // The depth texture is made again with it: the depth page shows the new
  // one, not an emptied image.
  ASSERT_NE(pass->GetDepthTexture(), nullptr);
  EXPECT_EQ(view->depthPage->image->texture.Get(), pass->GetDepthTexture());
  Pick(format, "RGBA16F");
  EXPECT_EQ(pass->GetColorTexture()->GetResource()->GetFormat(), v::TextureFormat::RGBA16F);

  // The chooser's page handler is the only one on its event.
  v::GUIColorChooser &chooser = *view->colorPage->clearColor;
  EXPECT_EQ(chooser.colorChangedEvent.HandlerCount(), 1u);
  chooser.backgroundColor = {0.25f, 0.5f, 0.75f, 1.0f};
  chooser.colorChangedEvent.Notify(&chooser);
  EXPECT_EQ(pass->clearColor, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(changes.count, 0);

  // A format the popup has no item for leaves its selection as it was.
  pass->format = v::TextureFormat::RGB8;
  view->Refresh();
  EXPECT_EQ(format.GetSelectedTitle(), "RGBA16F");
}

TEST_F(RenderTargetView, TheDepthPageStoresAReadableClearValue) {
  v::GUITextField &field = *view->depthPage->clearValue;
  EXPECT_EQ(field.GetText(), "1");
  EXPECT_EQ(view->depthPage->image->texture.Get(), pass->GetDepthTexture());
  Commit(field, "0.5");
  EXPECT_EQ(pass->depthClear, 0.5);
  EXPECT_EQ(field.GetText(), "0.5");
  pass->SetName("Blur");
  qvtest::LogCapture::Get().Clear();
  Commit(field, "abc");
  EXPECT_EQ(pass->depthClear, 0.5);
  EXPECT_EQ(field.GetText(), "0.5");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
      "Input refused: Depth clear value of the target of pass 'Blur' takes a number, not 'abc'; "
      "it stays 0.5."));
}

// A compute pass: the attachment pages show their empty state, the size
// keeps its last text, and edits do nothing; a render pass again shows its
// values.
TEST_F(RenderTargetView, AComputePassEmptiesTheAttachmentPages) {
  Pick(*view->resolution, "Custom");
  doc->SelectPass(std::size_t{1});
  EXPECT_EQ(view->GetRenderPass(), nullptr);
  EXPECT_EQ(view->colorPage->format->selectedIndex, -1);
  EXPECT_EQ(view->colorPage->clearColor->backgroundColor, glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(view->colorPage->image->texture.Get(), nullptr);
  EXPECT_EQ(view->depthPage->clearValue->GetText(), "");
  EXPECT_EQ(view->depthPage->image->texture.Get(), nullptr);
  EXPECT_EQ(Width(), "1280");
  Commit(*view->width, "300");
  Commit(*view->depthPage->clearValue, "0.25");
  EXPECT_EQ(pass->GetWidth(), 1280);
  EXPECT_EQ(pass->depthClear, 1.0);

  doc->SelectPass(std::size_t{0});
  EXPECT_EQ(view->colorPage->format->GetSelectedTitle(), "RGBA32F");
  EXPECT_EQ(view->depthPage->clearValue->GetText(), "1");
  EXPECT_TRUE(Editable());
}

TEST_F(RenderTargetView, AttachmentPagesKeepTheirOpenStateInThePass) {
  v::GUIPanelList &pages = *view->attachments;
  ASSERT_EQ(pages.GetPanelCount(), 2u);
  EXPECT_FALSE(pages.IsPanelExpanded(0)) << "collapsed in a new pass";
  EXPECT_FALSE(pages.IsPanelExpanded(1));
  EXPECT_EQ(pages.GetPanelHeader(0)->backgroundColor, v::ColorFromHex("4c394c"));
  v::GUIPanelHeader *depth = pages.GetPanelHeader(1);
  depth->clickedEvent.Notify(depth);
  EXPECT_EQ(pass->uiExpanded[QVPass::kExpandedTargetDepth], 1);
  EXPECT_EQ(pass->uiExpanded[QVPass::kExpandedTargetColor], 0);
  pass->uiExpanded[QVPass::kExpandedTargetColor] = 1;
  pass->uiExpanded[QVPass::kExpandedTargetDepth] = 0;
  pass->SetResolution(100, 100); // any refresh applies the flags
  EXPECT_TRUE(pages.IsPanelExpanded(0));
  EXPECT_FALSE(pages.IsPanelExpanded(1));
}

} // namespace
