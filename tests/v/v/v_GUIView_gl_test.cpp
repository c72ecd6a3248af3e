// Views drawn for real on OpenGL 3 and OpenGL 2 through RenderToTexture:
// backgrounds with their enabled and hover states, the decorations that lie
// over the children, clipping, and the off-screen capture putting back what
// it borrowed.

#include "v_GLContextTestSupport.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIView.h"
#include "v/v_Graphics2D.h"

#include "qvtest_ViewSnapshot.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using qvtest::ViewSnapshot;
using v::GUIView;

const glm::vec4 kRed{1, 0, 0, 1};
const glm::vec4 kGreen{0, 1, 0, 1};
const glm::vec4 kBlue{0, 0, 1, 1};
const glm::vec4 kWhite{1, 1, 1, 1};
const glm::vec4 kBlack{0, 0, 0, 1};
// Zero alpha serves two ends: as a background it lets whatever lies behind show through, and as an
// expected colour it stands for texels the capture left empty.
const glm::vec4 kNothing{0, 0, 0, 0};

// Views are reference counted, so the smart pointer gives its reference back through Release
// instead of deleting a view that a parent may still hold.
struct ViewDeleter {
  void operator()(GUIView *view) const { view->Release(); }
};
using ViewPtr = std::unique_ptr<GUIView, ViewDeleter>;

// A child added to the parent, which then owns it.
GUIView *AddChild(GUIView &parent, const glm::vec4 &frame, const glm::vec4 &color) {
  // The new view starts with the creator's reference and AddView takes one for the parent.
  // Dropping the creator's leaves the parent as sole owner, so the returned pointer is borrowed
  // and lasts as long as the parent keeps the child.
  auto *child = new GUIView(frame, color);
  parent.AddView(child);
  child->Release();
  return child;
}

class ViewOnGL : public gltest::GLBackendTest {
protected:
  void TearDown() override {
    // The hovered view is a static pointer shared by all tests, so it is cleared even when a
    // failed ASSERT ended a test early.
    GUIView::hoveredView = nullptr;
    // The renderer goes before the base fixture's teardown, because GL objects have to be deleted
    // while their context still exists.
    g.reset();
    gltest::GLBackendTest::TearDown();
  }
  v::Graphics2D &Renderer() {
    // Built on first use and then kept, so several captures in one test share a renderer and its
    // state can be compared before and after.
    if (!g)
      g = std::make_unique<v::Graphics2D>(800, 600, v::Graphics2D::kVertexCapacity,
                                          v::Graphics2D::kIndexCapacity);
    return *g;
  }
  // The backend's name is part of the result, which keeps the GL3 and GL2 snapshots of one test
  // apart.
  std::string Name(const std::string &what) const {
    return std::string("GUIView_") + GetParam().name + "_" + what;
  }

  std::unique_ptr<v::Graphics2D> g;
};

TEST_P(ViewOnGL, DisabledChildIsDrawnAtHalfItsAlpha) {
  ViewPtr view(new GUIView({0, 0, 200, 100}, kRed));
  GUIView *child = AddChild(*view, {20, 10, 60, 30}, kBlue);
  child->SetFlag(v::GUIViewFlag::Enabled, false);
  const ViewSnapshot shot(*view, 200, 100, *context_, Renderer(), Name("disabled"));
  ASSERT_TRUE(shot.IsValid());
  // Half of blue over opaque red gives 0.5 * (0, 0, 1) + 0.5 * (1, 0, 0) = (0.5, 0, 0.5), and the
  // target stays opaque.
  EXPECT_TRUE(shot.Probe(50, 25, {0.5f, 0, 0.5f, 1}));
  // The child spans 20..80 by 10..40, so this probe sits just inside its top-left corner and would
  // show a shifted origin.
  EXPECT_TRUE(shot.Probe(21, 11, {0.5f, 0, 0.5f, 1}));
  EXPECT_TRUE(shot.Probe(150, 80, kRed));
  // Below the child: rows come back in GUI order, top first.
  EXPECT_TRUE(shot.Probe(50, 85, kRed));
  EXPECT_TRUE(shot.Probe(199, 99, kRed));
}

struct DrawCase {
  std::string what;
  // Builds the tree under an opaque black 100 x 100 root.
  std::function<void(GUIView &root)> build;
  struct Probe {
    glm::vec2 at;
    glm::vec4 color;
  };
  // Positions are in the root's coordinates, and the colours are those left after the whole tree
  // has been drawn.
  std::vector<Probe> probes;
};

// Grey expected in the pixel row next to the edge where the shade starts. The root is black, so
// this light can come from nothing but the shade.
const float kShade = 0.05f;

const DrawCase kDrawCases[] = {
    {"plain view draws nothing of its own",
     [](GUIView &root) {
       AddChild(root, {10, 10, 50, 50}, kNothing);
     },
     {{{30, 30}, kBlack}}},
    {"shade fades from the top edge",
     [](GUIView &root) { root.SetFlag(v::GUIViewFlag::DrawShade, true); },
     {{{50, 0.5f}, {kShade, kShade, kShade, 1}}, {{50, 99.5f}, kBlack}}},
    {"inverted shade fades from the bottom edge",
     [](GUIView &root) {
       root.SetFlag(v::GUIViewFlag::DrawShade, true);
       root.SetFlag(v::GUIViewFlag::ShadeInverted, true);
     },
     {{{50, 0.5f}, kBlack}, {{50, 99.5f}, {kShade, kShade, kShade, 1}}}},
    {"outline lies over the children",
     [](GUIView &root) {
       // The box has no background and its child covers it completely in white, so green can
       // appear only if the outline is drawn after the children. The box spans 10..50, which puts
       // 10.5 and 49.5 in its outermost pixels.
       GUIView *box = AddChild(root, {10, 10, 40, 40}, kNothing);
       box->outlineColor = kGreen;
       box->SetFlag(v::GUIViewFlag::DrawOutline, true);
       AddChild(*box, {0, 0, 40, 40}, kWhite);
     },
     {{{10.5f, 30}, kGreen}, {{49.5f, 30}, kGreen}, {{30, 10.5f}, kGreen}, {{30, 30}, kWhite}}},
    {"highlight lies over the children",
     [](GUIView &root) {
       GUIView *box = AddChild(root, {10, 10, 40, 40}, kNothing);
       box->highlightColor = kBlue;
       box->SetFlag(v::GUIViewFlag::DrawHighlight, true);
       AddChild(*box, {0, 0, 40, 40}, kWhite);
     },
     {{{30, 30}, kBlue}, {{60, 60}, kBlack}}},
    {"clipping cuts children at the frame",
     [](GUIView &root) {
       GUIView *box = AddChild(root, {10, 10, 40, 40}, kNothing);
       box->SetFlag(v::GUIViewFlag::ClipChildren, true);
       // The offset is relative to the box, so the child starts at 30, 30. The box ends at 50: the
       // probe at 45 survives the clipping and the one at 55 is cut.
       AddChild(*box, {20, 20, 60, 60}, kWhite); // reaches out to 90, 90
     },
     {{{45, 45}, kWhite}, {{55, 55}, kBlack}, {{85, 85}, kBlack}}},
    {"children are not clipped unless asked",
     [](GUIView &root) {
       GUIView *box = AddChild(root, {10, 10, 40, 40}, kNothing);
       AddChild(*box, {20, 20, 60, 60}, kWhite);
     },
     {{{45, 45}, kWhite}, {{85, 85}, kWhite}}},
    {"children are drawn in order at their parent's origin",
     [](GUIView &root) {
       // Red covers 20..40 by 30..50 and green 30..50 by 40..60 in root coordinates. The probe at
       // 35, 45 lies in both and shows the later child on top.
       GUIView *box = AddChild(root, {20, 30, 60, 60}, kNothing);
       AddChild(*box, {0, 0, 20, 20}, kRed);
       AddChild(*box, {10, 10, 20, 20}, kGreen);
     },
     {{{21, 31}, kRed}, {{35, 45}, kGreen}, {{19, 31}, kBlack}}},
    {"the hovered view fills with its hover colour",
     [](GUIView &root) {
       GUIView *view = AddChild(root, {0, 0, 50, 100}, kRed);
       view->hoverColor = kGreen;
       GUIView::hoveredView = view;
     },
     {{{25, 50}, kGreen}}},
    {"hover needs the HoverHighlight flag",
     [](GUIView &root) {
       GUIView *view = AddChild(root, {0, 0, 50, 100}, kRed);
       view->hoverColor = kGreen;
       // The flag is on in a new view, so this case has to turn it off.
       view->SetFlag(v::GUIViewFlag::HoverHighlight, false);
       GUIView::hoveredView = view;
     },
     {{{25, 50}, kRed}}},
    {"a hidden view draws neither itself nor its children",
     [](GUIView &root) {
       GUIView *view = AddChild(root, {10, 10, 40, 40}, kWhite);
       // This child keeps its own Visible flag and covers the probe at 15, 15, so black there
       // shows that hiding the parent was enough.
       AddChild(*view, {0, 0, 10, 10}, kRed);
       view->SetVisible(false);
     },
     {{{30, 30}, kBlack}, {{15, 15}, kBlack}}},
};

// Adds nothing to the fixture. The separate name gives the table a suite of its own, which needs
// its own instantiation below.
class ViewDrawing : public ViewOnGL {};

TEST_P(ViewDrawing, Cases) {
  for (const DrawCase &c : kDrawCases) {
    SCOPED_TRACE(c.what);
    // A fresh root for each case keeps flags and children from leaking into the next one.
    ViewPtr root(new GUIView({0, 0, 100, 100}, kBlack));
    c.build(*root);
    std::string name = c.what;
    // Anything but letters and digits becomes an underscore, for example
    // "plain_view_draws_nothing_of_its_own". The cast is needed because isalnum is undefined for
    // negative char values.
    for (char &ch : name)
      ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    const ViewSnapshot shot(*root, 100, 100, *context_, Renderer(), Name(name));
    // A failure here ends the whole test, not just this case, so later cases do not run and
    // TearDown clears the hovered view.
    ASSERT_TRUE(shot.IsValid());
    for (const DrawCase::Probe &p : c.probes)
      EXPECT_TRUE(shot.Probe(p.at.x, p.at.y, p.color));
    GUIView::hoveredView = nullptr;
  }
}

TEST_P(ViewOnGL, RoundedCornersLeaveTheCornerPixelMostlyUncovered) {
  ViewPtr root(new GUIView({0, 0, 60, 60}, kBlack));
  // The view spans 10..50, so 10.5 and 49.5 are the centres of two opposite corner pixels. White
  // over black makes the red channel a direct measure of coverage.
  GUIView *view = AddChild(*root, {10, 10, 40, 40}, kWhite);
  view->SetFlag(v::GUIViewFlag::RoundedCorners, true);
  const ViewSnapshot shot(*root, 60, 60, *context_, Renderer(), Name("rounded"));
  ASSERT_TRUE(shot.IsValid());
  // The corner pixel is only partly covered by the anti-aliased arc.
  EXPECT_LT(shot.At(10.5f, 10.5f).r, 0.6f);
  EXPECT_LT(shot.At(49.5f, 49.5f).r, 0.6f);
  EXPECT_TRUE(shot.Probe(30, 10.5f, kWhite));
  EXPECT_TRUE(shot.Probe(30, 30, kWhite));
}

// Counts frameChanged.
struct FrameEvents {
  // The handler refers to this counter by address, so the counter must stay in place while the
  // view's frame can still change.
  explicit FrameEvents(GUIView &view) {
    view.frameChanged.AddHandler(
        v::EventHandler<FrameEvents, v::VoidEventArg>(this, &FrameEvents::On));
  }
  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
  int count = 0;
};

TEST_P(ViewOnGL, ResizedCaptureDrawsAtTheTextureSizeAndPutsTheViewBack) {
  ViewPtr parent(new GUIView({0, 0, 300, 300}, kBlack));
  GUIView *view = AddChild(*parent, {5, 5, 30, 20}, kGreen);
  FrameEvents events(*view);
  parent->LayoutIfNeeded();
  // Marked valid by hand so that any invalidation during the capture would leave a visible trace.
  parent->layout->valid = true;

  const ViewSnapshot shot(*view, 64, 32, *context_, Renderer(), Name("resized"));
  ASSERT_TRUE(shot.IsValid());
  // The first and last texels are both green, so the view was drawn from the texture's origin at
  // 64 x 32 and not at 5, 5 with its own 30 x 20.
  EXPECT_TRUE(shot.Probe(0.5f, 0.5f, kGreen));
  EXPECT_TRUE(shot.Probe(63.5f, 31.5f, kGreen));
  EXPECT_EQ(view->frame, glm::vec4(5, 5, 30, 20));
  EXPECT_EQ(view->parent, parent.get());
  // One event for the change to the texture's size and one for the change back.
  EXPECT_EQ(events.count, 2);
  // The parent was out of reach while the frame changed and back.
  EXPECT_TRUE(parent->layout->valid);
}

TEST_P(ViewOnGL, CaptureWithoutResizeDrawsTheViewAtItsFrame) {
  ViewPtr view(new GUIView({5, 5, 30, 20}, kGreen));
  // Without the resize the frame still covers 5..35 by 5..25 of the texture. The probes at 2, 2
  // and 40, 10 fall outside it and find nothing drawn.
  const ViewSnapshot shot(*view, 64, 32, *context_, Renderer(), Name("unresized"),
                          /*resize=*/false);
  ASSERT_TRUE(shot.IsValid());
  EXPECT_TRUE(shot.Probe(2, 2, kNothing));
  EXPECT_TRUE(shot.Probe(10, 10, kGreen));
  EXPECT_TRUE(shot.Probe(40, 10, kNothing));
}

TEST_P(ViewOnGL, CaptureRestoresViewportsPixelScaleAndTarget) {
  gltest::TestTexture outer("outer", 16, 16);
  Target(outer);
  // Read after Target, so it holds the target that the capture has to put back.
  v::RenderTarget *const before = context_->renderTarget;
  // Four different numbers, unlike the size of the 8 x 8 capture, so a field that is swapped or
  // not restored shows up.
  context_->viewport = {1, 2, 15, 14};
  v::Graphics2D &r = Renderer();
  r.SetViewport({0, 0, 800, 600});
  r.SetPixelScale(2.0f);

  ViewPtr view(new GUIView({0, 0, 10, 10}, kRed));
  // Without a texture the call must leave all state alone. The checks at the end cover it together
  // with the real capture that follows.
  view->RenderToTexture(nullptr, true, context_.get(), &r); // nothing at all
  const ViewSnapshot shot(*view, 8, 8, *context_, r, Name("restore"));
  ASSERT_TRUE(shot.IsValid());
  EXPECT_TRUE(shot.Probe(4, 4, kRed));

  EXPECT_EQ(context_->renderTarget, before);
  // An empty stack shows that each target pushed for the capture was popped again.
  EXPECT_TRUE(context_->GetRenderTargetStack().empty());
  EXPECT_EQ(context_->viewport, (v::RenderContext::Viewport{1, 2, 15, 14}));
  EXPECT_EQ(r.GetViewport(), glm::ivec4(0, 0, 800, 600));
  EXPECT_EQ(r.GetPixelScale(), 2.0f);
}

// Runs the suite once per backend, with the backend's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, ViewOnGL, ::testing::Values(gltest::kGL3, gltest::kGL2),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Backends, ViewDrawing, ::testing::Values(gltest::kGL3, gltest::kGL2),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
