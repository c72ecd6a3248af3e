// The output view and the previews in a GUI root on a window-less display:
// the scaling and background each view takes from its own preferences, the
// pointer-to-pixel mapping, the output pointer and the model turns and
// scales the pointer and the wheel make, what each preview shows, and the
// preview's drag handle.

#include "QVOutputView.h"
#include "QVParameterMouseSimple.h"
#include "QVPreviewResizeView.h"
#include "QVPreviewViewMaster.h"
#include "QVPreviewViewRenderPass.h"

#include "QVRenderTestSupport.h"
#include "QVViewTestSupport.h"

#include "v/v_GUI.h"
#include "v/v_GUITheme.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"

#include "qvtest_FakeDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kShift = 1;

using viewtest::Held;

class OutputView : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    v::SetDefaultPreferences(app->GetConfig());
    display = std::make_unique<qvtest::FakeDisplay>(1280, 720);
    gui = display->GetGUI();
  }
  void TearDown() override {
    display.reset();
    image.reset();
    rendertest::RenderModelTest::TearDown();
  }

  // A 2D texture of that size, not drawn.
  v::Texture2D *Image(const std::string &id, int width, int height) {
    v::Resources::GetInstance().CreateTextureResource(id, 0, v::TextureFormat::RGBA8, width,
                                                      height, 4, 0, false, 0);
    image.reset(v::Resources::GetInstance().GetTexture2D(id));
    return image.get();
  }
  // An application document with a render pass (selected) and a compute
  // pass after it, its textures made.
  QVDocument &OpenDocument() {
    auto *doc = new QVDocument();
    doc->AddRenderPass();
    doc->AddComputePass();
    doc->UpdateTextures();
    app->AddDocument(doc);
    return *doc;
  }
  QVRenderPass &RenderPass(QVDocument &doc) {
    return *static_cast<QVRenderPass *>(doc.GetPasses()[0]);
  }
  // The view in the GUI at the frame, laid out.
  template <class View> View *Place(View *view, const glm::vec4 &frame) {
    view->SetFrame(frame);
    view->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FIXED, 1.0f, 1.0f});
    gui->AddView(view);
    view->Release();
    gui->LayoutIfNeeded();
    return view;
  }
  void Deliver() { app->GetNotificationQueue().Dispatch(); }
  // Input raised on the display reaches the GUI through the application's
  // event queue.
  void Pointer(int phase, float x, float y, int id = 0, int modifiers = 0) {
    display->Pointer(phase, x, y, id, modifiers);
    DeliverEvents();
  }
  void Pointers(std::vector<v::Pointer> pointers) {
    display->Pointers(std::move(pointers));
    DeliverEvents();
  }
  void Scroll(float x, float y, float dx, float dy) {
    display->Scroll(x, y, dx, dy);
    DeliverEvents();
  }

  std::unique_ptr<qvtest::FakeDisplay> display;
  v::GUI *gui = nullptr;
  std::unique_ptr<v::Texture2D> image;
};

// --- scaling and background -----------------------------------------------------------------

TEST_F(OutputView, ScalingValuesChooseTheFillModeAndTheClip) {
  Held<QVOutputView> view(new QVOutputView(false));
  struct Case {
    int value;
    std::int32_t mode;
    bool clip;
  };
  for (const Case &c : {Case{0, v::SCALE_FIT, false}, Case{1, v::SCALE_FILL, true},
                        Case{2, v::SCALE_STRETCH, false}, Case{3, v::SCALE_NONE, true},
                        Case{5, v::SCALE_FILL, true}, Case{-1, v::SCALE_FILL, true}}) {
    SCOPED_TRACE(c.value);
    view->SetScaling(0);
    view->SetScaling(c.value);
    EXPECT_EQ(view->scaleMode, c.mode);
    EXPECT_EQ(view->GetFlag(v::GUIViewFlag::ClipChildren), c.clip);
  }
}

// The main window's views and the output window's each read and follow
// only their own keys.
TEST_F(OutputView, EachViewFollowsOnlyItsOwnWindowsPreferences) {
  v::Config &config = app->GetConfig();
  config.SetInt(v::Pref::OutputScaling, 0);
  config.SetString(v::Pref::OutputBackground, "00ff00ff");
  config.SetInt(v::Pref::OutputExtScaling, 2);
  config.SetString(v::Pref::OutputExtBackground, "0000ff80");
  Deliver();
  Held<QVOutputView> main(new QVOutputView(false));
  Held<QVOutputView> external(new QVOutputView(true));
  EXPECT_EQ(main->scaleMode, v::SCALE_FIT);
  EXPECT_EQ(main->backgroundColor, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(external->scaleMode, v::SCALE_STRETCH);
  EXPECT_EQ(external->backgroundColor, v::ColorFromHex("0000ff80"));

  config.SetInt(v::Pref::OutputScaling, 3);
  config.SetString(v::Pref::OutputBackground, "ff0000ff");
  Deliver();
  EXPECT_EQ(main->scaleMode, v::SCALE_NONE);
  EXPECT_EQ(main->backgroundColor, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(external->scaleMode, v::SCALE_STRETCH);
  EXPECT_EQ(external->backgroundColor, v::ColorFromHex("0000ff80"));

  config.SetInt(v::Pref::OutputExtScaling, 1);
  config.SetString(v::Pref::OutputExtBackground, "ffffffff");
  Deliver();
  EXPECT_EQ(external->scaleMode, v::SCALE_FILL);
  EXPECT_EQ(external->backgroundColor, glm::vec4(1, 1, 1, 1));
  EXPECT_EQ(main->scaleMode, v::SCALE_NONE);
  EXPECT_EQ(main->backgroundColor, glm::vec4(1, 0, 0, 1));

  // A value that is no number counts as the default, fit.
  config.SetString(v::Pref::OutputScaling, "wide");
  Deliver();
  EXPECT_EQ(main->scaleMode, v::SCALE_FIT);
}

// --- view to texture ------------------------------------------------------------------------

TEST_F(OutputView, ViewPointsMapToPixelsOfTheShownImage) {
  Held<QVOutputView> view(new QVOutputView(false));
  view->SetFrame({0, 0, 640, 640});
  EXPECT_EQ(view->ViewToTexture({320, 320}), glm::vec2(0, 0)) << "no texture";
  view->SetTexture(Image("wide", 1280, 720));
  struct Case {
    int scaling;
    glm::vec2 point, pixel;
  };
  // Fit: scale 0.5, offset (0, 140). Cover: scale 640 / 720, offset
  // (-248.9, 0). Stretch: scale (0.5, 640 / 720). Natural: offset (-320, -40).
  const Case cases[] = {
      {0, {320, 320}, {640, 360}}, {0, {0, 140}, {0, 0}},        {0, {640, 500}, {1280, 720}},
      {0, {320, 100}, {640, 0}},   {0, {320, 600}, {640, 720}},  {1, {320, 320}, {640, 360}},
      {1, {0, 0}, {280, 0}},       {5, {0, 0}, {280, 0}},        {2, {320, 320}, {640, 360}},
      {2, {160, 160}, {320, 180}}, {3, {320, 320}, {640, 360}},  {3, {0, 0}, {320, 40}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "scaling " << c.scaling << " at " << c.point.x << ", "
                                    << c.point.y);
    view->SetScaling(c.scaling);
    const glm::vec2 pixel = view->ViewToTexture(c.point);
    EXPECT_NEAR(pixel.x, c.pixel.x, 1e-3f);
    EXPECT_NEAR(pixel.y, c.pixel.y, 1e-3f);
  }

  // No area to divide by: (0, 0).
  for (int scaling : {0, 1, 2, 3}) {
    view->SetScaling(scaling);
    view->SetFrame({0, 0, 0, 0});
    EXPECT_EQ(view->ViewToTexture({10, 10}), glm::vec2(0, 0)) << scaling;
    view->SetFrame({0, 0, 640, 640});
    view->SetTexture(Image("empty", 0, 0));
    EXPECT_EQ(view->ViewToTexture({10, 10}), glm::vec2(0, 0)) << scaling;
    view->SetTexture(Image("wide", 1280, 720));
  }
}

// --- pointer and scroll ---------------------------------------------------------------------

TEST_F(OutputView, PrimaryPointerBecomesTheOutputPointerInImagePixels) {
  QVDocument &doc = OpenDocument();
  // In a 640 x 640 view at (100, 50), fitted: offset (0, 140), scale 0.5.
  auto *view = Place(new QVOutputView(false), {100, 50, 640, 640});
  view->SetScaling(0);
  // The view takes the image it shows when it draws.
  MakeContext();
  gui->RenderFrame();
  QVOutputPointer &state = app->outputPointer;
  Pointer(1, 100 + 320, 50 + 320);
  EXPECT_EQ(state.image.Get(), doc.GetMasterTexture());
  EXPECT_FLOAT_EQ(state.viewWidth, 640);
  EXPECT_FLOAT_EQ(state.viewHeight, 640);
  EXPECT_TRUE(state.held);
  EXPECT_FLOAT_EQ(state.x, 640);
  EXPECT_FLOAT_EQ(state.y, 360);
  EXPECT_FLOAT_EQ(state.pressX, 640);
  EXPECT_FLOAT_EQ(state.pressY, 360);

  Pointer(2, 100 + 160, 50 + 160);
  EXPECT_FLOAT_EQ(state.x, 320);
  EXPECT_FLOAT_EQ(state.y, 40);
  EXPECT_FLOAT_EQ(state.pressX, 640) << "the press stays";
  EXPECT_TRUE(state.held);
  Pointer(3, 100 + 160, 50 + 600);
  EXPECT_FALSE(state.held);
  EXPECT_FLOAT_EQ(state.y, 720) << "clamped to the image";

  // Only the first pointer of a list counts (the GUI hands them over one
  // by one; a view may be given several).
  v::Pointer primary{};
  primary.phase = 1;
  primary.x = 100 + 320;
  primary.y = 50 + 320;
  v::Pointer other = primary;
  other.id = 1;
  other.x = 100 + 10;
  view->OnPointers({primary, other});
  EXPECT_FLOAT_EQ(state.x, 640);
  // Another button counts for nothing.
  Pointers({primary});
  v::Pointer right = primary;
  right.button = 2;
  right.x = 100 + 10;
  Pointers({right});
  EXPECT_FLOAT_EQ(state.x, 640);
  Pointer(4, 100 + 320, 50 + 320);
  EXPECT_FALSE(state.held) << "a cancelled pointer is released";
}

// Before the pointer has been over any output view, the image the main
// window shows is what the mouse input is measured against: an inverted
// axis starts at the far edge (1 normalised), not at 0. A view of the
// output window does not claim it, and a pointer event still takes the view
// it happened in.
TEST_F(OutputView, TheShownImageMeasuresTheMouseInputBeforeThePointerComes) {
  QVDocument &doc = OpenDocument();
  MakeContext();
  QVOutputPointer &state = app->outputPointer;
  auto *external = Place(new QVOutputView(true), {0, 400, 320, 180});
  gui->RenderFrame();
  EXPECT_EQ(state.image.Get(), nullptr) << "the output window's view claims nothing";

  Place(new QVOutputView(false), {0, 0, 640, 360});
  gui->RenderFrame();
  EXPECT_EQ(state.image.Get(), doc.GetMasterTexture());
  EXPECT_FLOAT_EQ(state.viewWidth, 640);
  EXPECT_FLOAT_EQ(state.viewHeight, 360);
  QVParameterMouseSimple mouse("Mouse", "mouse");
  mouse.SetInvert(true, true);
  mouse.Update();
  float xy[2] = {};
  std::memcpy(xy, mouse.GetUniform()->GetData(), sizeof xy);
  EXPECT_FLOAT_EQ(xy[0], 1.0f);
  EXPECT_FLOAT_EQ(xy[1], 1.0f);

  // A pointer over the output window's view takes that view's image.
  v::Texture2D *other = Image("other", 100, 50);
  external->SetTexture(other);
  Pointer(1, 160, 490);
  EXPECT_EQ(state.image.Get(), other);
  gui->RenderFrame();
  EXPECT_EQ(state.image.Get(), other) << "a draw does not take it back";
  Pointer(3, 160, 490);
}

TEST_F(OutputView, ShiftDragTurnsTheSelectedRenderPassOneDegreeAPixel) {
  QVDocument &doc = OpenDocument();
  QVRenderPass &pass = RenderPass(doc);
  pass.SetModelRotation(0.1f, 0.2f, 0.3f);
  Place(new QVOutputView(false), {0, 0, 640, 480});

  // The press alone turns nothing, also far from the last position.
  Pointer(1, 400, 300, 0, kShift);
  EXPECT_EQ(pass.GetModelRotation(), glm::vec3(0.1f, 0.2f, 0.3f));
  // 90 to the right: a quarter turn about y.
  Pointer(2, 490, 300, 0, kShift);
  EXPECT_NEAR(pass.GetModelRotation().x, 0.1f, 1e-5f);
  EXPECT_NEAR(pass.GetModelRotation().y, 0.2f + kPi / 2, 1e-5f);
  EXPECT_FLOAT_EQ(pass.GetModelRotation().z, 0.3f);
  // 45 down: an eighth about x.
  Pointer(2, 490, 345, 0, kShift);
  EXPECT_NEAR(pass.GetModelRotation().x, 0.1f + kPi / 4, 1e-5f);
  EXPECT_NEAR(pass.GetModelRotation().y, 0.2f + kPi / 2, 1e-5f);
  // Without Shift the pointer moves on but the model stays; the next
  // Shift-move turns from where the pointer was last.
  const glm::vec3 before = pass.GetModelRotation();
  Pointer(2, 200, 100);
  EXPECT_EQ(pass.GetModelRotation(), before);
  Pointer(2, 210, 100, 0, kShift);
  EXPECT_NEAR(pass.GetModelRotation().y, before.y + 10 * kPi / 180, 1e-5f);
  Pointer(3, 210, 100, 0, kShift);

  // A compute pass selected: nothing turns.
  doc.SelectPass(std::size_t{1});
  const glm::vec3 kept = pass.GetModelRotation();
  Pointer(1, 100, 100, 0, kShift);
  Pointer(2, 190, 150, 0, kShift);
  Pointer(3, 190, 150, 0, kShift);
  EXPECT_EQ(pass.GetModelRotation(), kept);
}

TEST_F(OutputView, ScrollScalesTheSelectedRenderPassWithoutABound) {
  QVDocument &doc = OpenDocument();
  QVRenderPass &pass = RenderPass(doc);
  Place(new QVOutputView(false), {0, 0, 640, 480});
  Scroll(100, 100, 0, 1);
  EXPECT_NEAR(pass.GetModelScale().x, 1.1f, 1e-6f);
  EXPECT_NEAR(pass.GetModelScale().y, 1.1f, 1e-6f);
  EXPECT_FLOAT_EQ(pass.GetModelScale().z, 1.0f);
  for (int i = 0; i < 13; ++i)
    Scroll(100, 100, 0, -1);
  EXPECT_NEAR(pass.GetModelScale().x, -0.2f, 1e-5f);
  EXPECT_FLOAT_EQ(pass.GetModelScale().z, 1.0f);

  doc.SelectPass(std::size_t{1});
  const glm::vec3 kept = pass.GetModelScale();
  Scroll(100, 100, 0, 3);
  EXPECT_EQ(pass.GetModelScale(), kept);
}

// --- drawing what the document shows --------------------------------------------------------

// The images are chosen in Draw; a frame is drawn into the fake context.
TEST_F(OutputView, ViewsAndPreviewsShowTheCurrentDocumentsImagesAndKeepThemWithoutOne) {
  MakeContext();
  auto *output = Place(new QVOutputView(false), {0, 0, 640, 360});
  auto *master = Place(new QVPreviewViewMaster, {0, 400, 200, 100});
  auto *pass = Place(new QVPreviewViewRenderPass, {300, 400, 200, 100});
  EXPECT_EQ(master->texture.Get(), nullptr) << "empty until drawn";
  gui->RenderFrame();
  EXPECT_EQ(output->texture.Get(), nullptr) << "no document yet";

  QVDocument &doc = OpenDocument();
  gui->RenderFrame();
  EXPECT_EQ(output->texture.Get(), doc.GetMasterTexture());
  EXPECT_EQ(master->texture.Get(), doc.GetMasterTexture());
  EXPECT_EQ(pass->texture.Get(), RenderPass(doc).GetColorTexture());
  ASSERT_NE(pass->texture.Get(), nullptr);

  doc.SelectPass(std::size_t{1});
  gui->RenderFrame();
  EXPECT_EQ(pass->texture.Get(), nullptr) << "a compute pass has no colour target";
  EXPECT_EQ(master->texture.Get(), doc.GetMasterTexture());

  // Without a document every view keeps what it had.
  doc.SelectPass(std::size_t{0});
  gui->RenderFrame();
  v::Texture *shown = doc.GetMasterTexture();
  app->mCurrentDocumentIndex = 1; // past the list: no current document
  ASSERT_EQ(app->GetCurrentDocument(), nullptr);
  gui->RenderFrame();
  EXPECT_EQ(output->texture.Get(), shown);
  EXPECT_EQ(master->texture.Get(), shown);
  EXPECT_EQ(pass->texture.Get(), RenderPass(doc).GetColorTexture());
  app->mCurrentDocumentIndex = 0;
}

// --- the preview handle ---------------------------------------------------------------------

TEST_F(OutputView, TheHandleDragsThePreviewsHeightWithin50To500) {
  auto *preview = Place(new QVPreviewViewMaster, {0, 0, 300, 140});
  auto *handle = Place(new QVPreviewResizeView(preview), {0, 140, 300, 10});
  struct Case {
    float dy;
    float height;
    int button;
  };
  for (const Case &c : {Case{1000, 500, 0}, Case{-1000, 50, 0}, Case{60, 200, 2},
                        Case{-40, 100, 1}}) {
    SCOPED_TRACE(c.dy);
    preview->SetSize({300, 140});
    v::Pointer p{};
    p.x = 150;
    p.y = 145;
    p.button = c.button;
    p.phase = 1;
    Pointers({p});
    p.phase = 2;
    p.y += c.dy;
    Pointers({p});
    EXPECT_FLOAT_EQ(preview->frame.w, c.height);
    EXPECT_FLOAT_EQ(preview->frame.z, 300) << "the width stays";
    p.phase = 3;
    Pointers({p});
  }
  (void)handle;
}

TEST_F(OutputView, TheHandleShowsTheResizeCursorAcrossItsLongerSideWhileHovered) {
  auto *preview = Place(new QVPreviewViewMaster, {0, 0, 300, 140});
  Place(new QVPreviewResizeView(preview), {0, 140, 300, 10});
  Place(new QVPreviewResizeView(preview), {400, 0, 10, 300});
  Place(new QVPreviewResizeView(nullptr), {600, 0, 100, 10});
  struct Case {
    glm::vec2 at;
    int shape;
  };
  // Hover follows the cursor when a frame is drawn.
  MakeContext();
  for (const Case &c : {Case{{150, 145}, v::Display::CURSOR_RESIZE_NS},
                        Case{{405, 150}, v::Display::CURSOR_RESIZE_EW}}) {
    display->SetCursorPosition(c.at.x, c.at.y);
    gui->RenderFrame();
    EXPECT_EQ(display->GetCursorShape(), c.shape);
    display->SetCursorPosition(900, 600);
    gui->RenderFrame();
    EXPECT_EQ(display->GetCursorShape(), v::Display::CURSOR_ARROW);
  }
  // Without a target a drag changes nothing and nothing breaks.
  Pointer(1, 650, 5);
  Pointer(2, 650, 200);
  Pointer(3, 650, 200);
  EXPECT_FLOAT_EQ(preview->frame.w, 140);
}

} // namespace
