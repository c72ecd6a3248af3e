// The frame views: the render-pass popups of the resolution and
// previous-pass views following the document's passes, the attachment
// popup, the resolution shown, and the frame counter with its reset.

#include "QVParameterViewFrameNumber.h"
#include "QVParameterViewFrameResolution.h"
#include "QVParameterViewPrevPass.h"

#include "QVEditViewTexture2D.h"
#include "QVParameterFrameNumber.h"
#include "QVParameterFrameResolution.h"
#include "QVParameterPrevPass.h"
#include "QVRenderTestSupport.h"
#include "QVViewTestSupport.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using viewtest::ViewDeleter;

using viewtest::Titles;

using viewtest::Pick;

// Tests three parameter views against a live document: a change made through a view must reach its
// parameter, and a change in the document or parameter must come back to the view. The fixture
// gives every test a document with render pass A at index 0 and compute pass B at index 1, so the
// difference between linkable and unlinkable passes is always at hand. Parameters and views are
// locals of each test, which means they are destroyed before TearDown releases the document they
// refer to.
class FrameViews : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    // A fatal failure or skip in the base SetUp only returns from that function, so it has to be
    // checked here before any pass is made. TearDown still runs afterwards and copes with an empty
    // doc.
    if (HasFatalFailure() || IsSkipped())
      return;
    doc = std::make_unique<QVDocument>();
    a = static_cast<QVRenderPass *>(doc->AddRenderPass());
    b = doc->AddComputePass();
    a->SetName("A");
    b->SetName("B");
  }
  void TearDown() override {
    // The document goes first, then the events still waiting are delivered, and both happen while
    // the base fixture is still up.
    doc.reset();
    DeliverEvents();
    rendertest::RenderModelTest::TearDown();
  }
  // The handlers the views may hold on the document and its passes.
  std::size_t Subscriptions() const {
    // The sum depends on which passes exist at the time of the call: handlers on a removed pass
    // drop out of it.
    std::size_t n = doc->passAdded.HandlerCount() + doc->passRemoved.HandlerCount() +
                    doc->passesSwapped.HandlerCount();
    for (const QVPass *pass : doc->GetPasses())
      n += pass->nameChanged.HandlerCount();
    return n;
  }

  std::unique_ptr<QVDocument> doc;
  QVRenderPass *a = nullptr;
  QVPass *b = nullptr;
};

// The popup lists the passes as the document has them, follows renames,
// swaps, additions and removals, and links only render passes.
TEST_F(FrameViews, ThePassPopupFollowsTheDocumentsPasses) {
  QVParameterFrameResolution parameter("Resolution", "resolution", doc.get());
  // Taken after the parameter exists and before the view does, so the parameter's own handlers are
  // part of the baseline and only the view's can make a difference.
  const std::size_t before = Subscriptions();
  std::unique_ptr<QVParameterViewFrameResolution, ViewDeleter> view(
      new QVParameterViewFrameResolution(&parameter));
  v::GUIPopup &popup = *view->mPassPopup;
  EXPECT_EQ(Titles(popup), (std::vector<std::string>{"Project", "A", "B"}));
  EXPECT_EQ(popup.selectedIndex, 0);

  Pick(popup, 1);
  EXPECT_EQ(parameter.GetRenderPass(), a);
  EXPECT_EQ(popup.selectedIndex, 1);
  // Item 0 is "Project", so pass i sits at item i + 1. Item 2 is the compute pass B: the link to A
  // is cleared and the selection falls back to 0.
  Pick(popup, 2);
  EXPECT_EQ(parameter.GetRenderPass(), nullptr) << "a compute pass links nothing";
  EXPECT_EQ(popup.selectedIndex, 0);

  a->SetName("Alpha");
  EXPECT_EQ(Titles(popup), (std::vector<std::string>{"Project", "Alpha", "B"}));
  // A moves from pass index 0 to 1, hence from item 1 to item 2, where the next pick must find it.
  doc->SwapPasses(0, 1);
  EXPECT_EQ(Titles(popup), (std::vector<std::string>{"Project", "B", "Alpha"}));
  Pick(popup, 2);
  EXPECT_EQ(parameter.GetRenderPass(), a) << "the pass the user saw";
  QVPass *c = doc->AddRenderPass();
  c->SetName("C");
  EXPECT_EQ(Titles(popup), (std::vector<std::string>{"Project", "B", "Alpha", "C"}));
  EXPECT_EQ(popup.selectedIndex, 2);
  // Removes B, now the first pass, so Alpha moves up from item 2 to item 1.
  doc->RemovePass(0);
  EXPECT_EQ(Titles(popup), (std::vector<std::string>{"Project", "Alpha", "C"}));
  // This pass was added after the view was built, so its rename shows only if the view also
  // subscribes to later passes.
  c->SetName("Gamma");
  EXPECT_EQ(Titles(popup).back(), "Gamma");

  Pick(popup, 0); // the parameter lets go of its pass's name event
  EXPECT_EQ(parameter.GetRenderPass(), nullptr);
  view.reset();
  EXPECT_EQ(Subscriptions(), before) << "every handler given back";
}

// The resolution row shows the output size, or the linked pass's target.
TEST_F(FrameViews, TheResolutionRowShowsTheSize) {
  QVParameterFrameResolution parameter("Resolution", "resolution", doc.get());
  std::unique_ptr<QVParameterViewFrameResolution, ViewDeleter> view(
      new QVParameterViewFrameResolution(&parameter));
  // Both lookups are unchecked: a missing row or label would crash here instead of failing an
  // expectation.
  const auto label = [&](const char *name) {
    return static_cast<v::GUILabel *>(view->FindView("Resolution")->FindView(name))->text;
  };
  parameter.Update();
  EXPECT_EQ(label("value"), "1280");
  EXPECT_EQ(label("value2"), "720");
  // The custom size is set before A is linked, and the labels are read only after the next Update.
  a->SetResolutionMode(QVRenderPass::CUSTOM);
  a->SetResolution(320, 200);
  Pick(*view->mPassPopup, 1);
  parameter.Update();
  EXPECT_EQ(label("value"), "320");
  EXPECT_EQ(label("value2"), "200");
}

// The attachment: "Depth" stores 0 once; the texture view has no file row.
TEST_F(FrameViews, ThePreviousPassViewPicksPassAndAttachment) {
  QVParameterPrevPass parameter("Previous", "prev", doc.get());
  // Counting starts before the view is built, so the total of 1 below also proves that building it
  // announces no change.
  viewtest::EventCount settings(parameter.settingsChanged);
  std::unique_ptr<QVParameterViewPrevPass, ViewDeleter> view(
      new QVParameterViewPrevPass(&parameter));
  EXPECT_EQ(Titles(*view->mPassPopup), (std::vector<std::string>{"Previous", "A", "B"}));
  EXPECT_EQ(Titles(*view->mAttachmentPopup), (std::vector<std::string>{"Depth", "Color"}));
  EXPECT_EQ(view->mAttachmentPopup->selectedIndex, 1);
  EXPECT_FALSE(view->mTextureView->FindView("File")->GetFlag(v::GUIViewFlag::Visible));

  // Item 0 is "Depth" and stores false, item 1 is "Color" and stands for true. The second pick
  // repeats the stored value and must stay silent.
  Pick(*view->mAttachmentPopup, 0);
  Pick(*view->mAttachmentPopup, 0);
  EXPECT_FALSE(parameter.GetAttachment());
  EXPECT_EQ(settings.count, 1);
  Pick(*view->mPassPopup, 1);
  EXPECT_EQ(parameter.GetRenderPass(), a);
  EXPECT_EQ(view->mAttachmentPopup->selectedIndex, 0) << "kept through the rebuild";
  // The opposite direction: the setter is called on the parameter and the popup has to follow
  // without a pick.
  parameter.SetAttachment(true);
  EXPECT_EQ(view->mAttachmentPopup->selectedIndex, 1);
}

// The counter shows every frame; Reset on a release inside sets it to 0;
// typing does nothing.
TEST_F(FrameViews, TheFrameCounterShowsAndResets) {
  QVParameterFrameNumber parameter("Frame", "frame", doc.get());
  std::unique_ptr<QVParameterViewFrameNumber, ViewDeleter> view(
      new QVParameterViewFrameNumber(&parameter));
  doc->frameNumber = 42;
  parameter.Update();
  EXPECT_EQ(view->mValueField->GetText(), "42");

  // The button needs a real frame before a point inside it can be computed.
  view->SetFrame({0, 0, 300, 60});
  view->LayoutIfNeeded();
  v::GUIButton &reset = *view->mResetButton;
  // A point 3 units in from the button's corner on both axes, in the root coordinates given to the
  // pointer calls.
  const glm::vec2 p = reset.ConvertPointToRoot({reset.frame.x + 3, reset.frame.y + 3});
  reset.OnPointerDown(0, 0, p.x, p.y);
  // The view is 300 wide, so 500 further right is outside the button wherever the layout put it.
  reset.OnPointerUp(0, 0, p.x + 500, p.y);
  EXPECT_EQ(doc->frameNumber, 42) << "released outside";
  reset.OnPointerDown(0, 0, p.x, p.y);
  reset.OnPointerUp(0, 0, p.x, p.y);
  EXPECT_EQ(doc->frameNumber, 0);

  v::GUITextField &field = *view->mValueField;
  // The counter is 0 after the reset, so a committed "7" would show up as a changed frameNumber.
  field.OnFocusGained();
  field.OnTextInput("7");
  field.OnFocusLost();
  EXPECT_EQ(doc->frameNumber, 0);
  // A negative count is shown with its sign, and the refresh also replaces whatever the typing
  // left in the field.
  doc->frameNumber = -3;
  parameter.Update();
  EXPECT_EQ(field.GetText(), "-3");
}

} // namespace
