#pragma once

#include "v/v_GUIImage.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

class QVDocument;
class QVRenderPass;

namespace v {
class ConfigNotification;
class Texture2D;
} // namespace v

// The rendered output of the current document as an image view.
//
// The views of the main window are built with the flag false (the editor
// area's and the full-window one) and draw the document's output image. The
// separate output window's view is built with true and draws the image
// "output.ext.type" names: 2 the editor image, 3 the combined image (each
// time stamping the document's request for it with the document's frame
// number, so the renderer produces it in the next frame), any other value
// the output image. Without a document a view keeps the texture it last had.
//
// Each view follows its own window's scaling and background preferences
// ("output.scaling" and "output.background" for the main window's views,
// "output.ext.*" for the output window's) through the application's queue,
// re-reading only the key a notification names.
//
// Pointer input: the first pointer of an event, when it is the primary
// button's, becomes the application's output pointer in pixels of the shown
// image (y down). Shift-dragging turns the selected render pass's model, one
// degree per pixel (vertical movement about x, horizontal about y); the
// scroll wheel scales it by 0.1 a step, without a bound.
class QVOutputView : public v::GUIImage {
public:
  explicit QVOutputView(bool forOutputWindow = false);
  ~QVOutputView() override;

  void OnPointers(const std::vector<v::Pointer> &pointers) override;
  void OnScroll(float x, float y, float dx, float dy) override;
  void Draw(v::Graphics2D &g) override;

  // A scaling preference value: 0 fit, 1 cover, 2 stretch, 3 natural size;
  // any other value is cover. Cover and natural size clip to the frame.
  void SetScaling(std::int32_t value);
  // A point in local space (the frame's top-left at 0, 0) as a pixel of the
  // shown texture, clamped to the texture; exactly the inverse of what the
  // image draws. (0, 0) without a texture and for a texture or frame of no
  // area.
  glm::vec2 ViewToTexture(const glm::vec2 &point) const;

  // The image to draw of the document, stamping its request when that is
  // the editor or the combined image.
  v::Texture2D *ChooseImage(QVDocument &document);

  void OnConfigNotification(v::ConfigNotification *notification);
  // "output.ext.type" as last read; 0 for the main window's views.
  std::int32_t GetExternalKind() const { return externalKind_; }

  const bool forOutputWindow;

private:
  // The selected pass of the current document when it is a render pass.
  static QVRenderPass *SelectedRenderPass();
  void ReadScaling();
  void ReadBackground();

  std::int32_t externalKind_ = 0;
  // The last pointer position in local space, for drag deltas.
  glm::vec2 lastPointer_{0.0f, 0.0f};
};
