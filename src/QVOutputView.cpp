/*
 * Draws one of the current document's images and turns pointer and wheel events over it into model
 * changes and shader mouse input. Preferences are read at construction and then key by key as
 * notifications arrive. Draw picks the texture anew each time while there is a document, and the
 * pointer code measures against the texture the last Draw set. The application's outputPointer is
 * shared: pointer events of any output view write it, and Draw fills in its reference size while
 * it has no image.
 */
#include "QVOutputView.h"

#include "QVDocument.h"
#include "QVRenderPass.h"
#include "QVRenderer.h"
#include "Quorvane.h"

#include "v/v_Config.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"
#include "v/v_Texture.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <numbers>

namespace {

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
constexpr float kScrollScaleStep = 0.1f;

std::int32_t ReadInt(const v::Config &config, const std::string &key, std::int32_t fallback) {
  try {
    return config.GetInt(key, fallback);
  } catch (const Poco::Exception &) {
    return fallback; // not a number
  }
}

std::string ReadString(const v::Config &config, const std::string &key) {
  try {
    return config.GetString(key, "");
  } catch (const Poco::Exception &) {
    return {};
  }
}

// Adding and removing each build their own handler here, so both name the same view and method and
// the removal finds its match.
v::NotificationHandler<QVOutputView, v::ConfigNotification> ConfigObserver(QVOutputView *view) {
  return {view, &QVOutputView::OnConfigNotification};
}

} // namespace

QVOutputView::QVOutputView(bool forOutputWindow) : forOutputWindow(forOutputWindow) {
  name = "output";
  // Buttons over the picture sit where their alignment puts them.
  SetLayout(new v::GUILayoutStack);
  SetFlag(v::GUIViewFlag::AcceptsPointer, true);
  SetFlag(v::GUIViewFlag::AcceptsScroll, true);
  Quorvane *app = Quorvane::GetInstance();
  if (app == nullptr)
    return;
  // Left at 0 for the main window's views, which sends ChooseImage to the master texture.
  if (forOutputWindow)
    externalKind_ = ReadInt(app->GetConfig(), v::Pref::OutputExtType, 0);
  ReadScaling();
  ReadBackground();
  app->GetNotificationQueue().AddObserver(ConfigObserver(this));
}

QVOutputView::~QVOutputView() {
  if (Quorvane *app = Quorvane::GetInstance())
    app->GetNotificationQueue().RemoveObserver(ConfigObserver(this));
}

// --- preferences ----------------------------------------------------------------------

void QVOutputView::ReadScaling() {
  if (Quorvane *app = Quorvane::GetInstance())
    SetScaling(ReadInt(app->GetConfig(),
                       forOutputWindow ? v::Pref::OutputExtScaling : v::Pref::OutputScaling, 0));
}

void QVOutputView::ReadBackground() {
  if (Quorvane *app = Quorvane::GetInstance())
    backgroundColor = v::ColorFromHex(ReadString(
        app->GetConfig(),
        forOutputWindow ? v::Pref::OutputExtBackground : v::Pref::OutputBackground));
}

void QVOutputView::OnConfigNotification(v::ConfigNotification *notification) {
  Quorvane *app = Quorvane::GetInstance();
  if (app == nullptr)
    return;
  const std::string &key = notification->GetKey();
  if (forOutputWindow) {
    if (key == v::Pref::OutputExtType)
      externalKind_ = ReadInt(app->GetConfig(), v::Pref::OutputExtType, 0);
    else if (key == v::Pref::OutputExtScaling)
      ReadScaling();
    else if (key == v::Pref::OutputExtBackground)
      ReadBackground();
  } else if (key == v::Pref::OutputScaling) {
    ReadScaling();
  } else if (key == v::Pref::OutputBackground) {
    ReadBackground();
  }
}

void QVOutputView::SetScaling(std::int32_t value) {
  switch (value) {
  case 0:
    scaleMode = v::SCALE_FIT;
    break;
  case 2:
    scaleMode = v::SCALE_STRETCH;
    break;
  case 3:
    scaleMode = v::SCALE_NONE;
    break;
  default:
    scaleMode = v::SCALE_FILL;
    break;
  }
  // A covering or natural-size image may reach past the frame.
  SetFlag(v::GUIViewFlag::ClipChildren, scaleMode == v::SCALE_FILL || scaleMode == v::SCALE_NONE);
}

// --- geometry -------------------------------------------------------------------------

glm::vec2 QVOutputView::ViewToTexture(const glm::vec2 &point) const {
  const auto *shown = dynamic_cast<const v::Texture2D *>(texture.Get());
  glm::vec4 quad;
  // The order matters: GetImageQuad fills quad, so its size is read after that call succeeded, and
  // the divisions below do not meet a zero size.
  if (shown == nullptr || frame.z <= 0.0f || frame.w <= 0.0f || !GetImageQuad(quad) ||
      quad.z <= 0.0f || quad.w <= 0.0f)
    return {0.0f, 0.0f};
  const auto tw = static_cast<float>(shown->GetWidth());
  const auto th = static_cast<float>(shown->GetHeight());
  // With a 200 x 100 texture drawn as 400 x 200 at (50, 0), the point (250, 100) gives x = 200 *
  // 200 / 400 = 100 and y = 100 * 100 / 200 = 50; a point left of the picture at x = 0 gives -25
  // and is clamped to 0.
  const float x = (point.x - quad.x) * tw / quad.z;
  const float y = (point.y - quad.y) * th / quad.w;
  return {std::clamp(x, 0.0f, tw), std::clamp(y, 0.0f, th)};
}

// --- input ----------------------------------------------------------------------------

QVRenderPass *QVOutputView::SelectedRenderPass() {
  Quorvane *app = Quorvane::GetInstance();
  QVDocument *document = app != nullptr ? app->GetCurrentDocument() : nullptr;
  return QVRenderPass::FromPass(document != nullptr ? document->GetSelectedPass() : nullptr);
}

void QVOutputView::OnPointers(const std::vector<v::Pointer> &pointers) {
  if (pointers.empty() || pointers.front().button != 0)
    return;
  const v::Pointer &pointer = pointers.front();
  const glm::vec2 local = ConvertPointFromRoot({pointer.x, pointer.y}) - glm::vec2(frame.x, frame.y);
  const glm::vec2 pixel = ViewToTexture(local);
  // A press restarts the drag here; otherwise its first delta would reach back to where the last
  // one ended.
  if (pointer.phase == 1)
    lastPointer_ = local;
  if ((pointer.modifiers & 1) != 0)
    if (QVRenderPass *pass = SelectedRenderPass()) {
      const glm::vec2 delta = local - lastPointer_;
      const glm::vec3 &rotation = pass->GetModelRotation();
      // Rotation is kept in radians: 10 pixels right and 5 down add 10 degrees (about 0.175) about
      // y and 5 degrees about x.
      pass->SetModelRotation(rotation.x + delta.y * kDegree, rotation.y + delta.x * kDegree,
                             rotation.z);
    }
  // Also kept up to date without Shift, so pressing it in mid-drag turns the model from there
  // without a jump.
  lastPointer_ = local;

  Quorvane *app = Quorvane::GetInstance();
  if (app == nullptr)
    return;
  QVOutputPointer &state = app->outputPointer;
  state.image.Set(texture.Get());
  state.viewWidth = frame.z;
  state.viewHeight = frame.w;
  state.x = pixel.x;
  state.y = pixel.y;
  // Phase 1 records the press position, 3 and 4 end the hold, and any other phase leaves both as
  // they are.
  if (pointer.phase == 1) {
    state.held = true;
    state.pressX = pixel.x;
    state.pressY = pixel.y;
  } else if (pointer.phase == 3 || pointer.phase == 4) {
    state.held = false;
  }
}

void QVOutputView::OnScroll(float, float, float, float dy) {
  if (QVRenderPass *pass = SelectedRenderPass()) {
    const glm::vec3 &scale = pass->GetModelScale();
    // Added, not multiplied: dy = 3 takes a scale of 1 to 1.3 and then to 1.6; z stays as it is.
    pass->SetModelScale(scale.x + dy * kScrollScaleStep, scale.y + dy * kScrollScaleStep, scale.z);
  }
}

// --- drawing --------------------------------------------------------------------------

v::Texture2D *QVOutputView::ChooseImage(QVDocument &document) {
  // The editor image is drawn top row first on some back-ends: there it is
  // shown without the turn the other images need.
  const bool upright = externalKind_ == 2 && QVRenderer::DrawsTopRowFirst();
  // Sets or clears this one bit on each call, so a change of kind undoes it, and the other flip
  // bits survive.
  flipFlags = upright ? (flipFlags | 2) : (flipFlags & ~2);
  switch (externalKind_) {
  case 2:
    document.editorImageFrame = document.frameNumber;
    return document.GetEditorTexture();
  case 3:
    document.combinedImageFrame = document.frameNumber;
    return document.GetCombinedTexture();
  default:
    return document.GetMasterTexture();
  }
}

void QVOutputView::Draw(v::Graphics2D &g) {
  Quorvane *app = Quorvane::GetInstance();
  if (QVDocument *document = app != nullptr ? app->GetCurrentDocument() : nullptr)
    SetTexture(ChooseImage(*document));
  // Until the pointer first comes over an output view, the shaders' mouse
  // input is measured against the image the main window shows: without a
  // size an inverted axis would start at 0 instead of at the far edge. A
  // pointer event then takes the view it happened in.
  if (app != nullptr && !forOutputWindow && app->outputPointer.image.Get() == nullptr &&
      texture.Get() != nullptr) {
    // A link emptied by the end of its texture passes the test too, so the next draw with an image
    // fills it again.
    app->outputPointer.image.Set(texture.Get());
    app->outputPointer.viewWidth = frame.z;
    app->outputPointer.viewHeight = frame.w;
  }
  // Comes last, so the image chosen above is what this frame shows.
  v::GUIImage::Draw(g);
}
