#pragma once

#include "v/v_ShaderTypes.h"

namespace v {

class TextureResource;

// A render context draws into one window (or a worker thread's hidden
// surface). Each thread has its own current context, which texture uploads
// from resources go through.
//
// Only the upload entry points and the current-context slot live here so far;
// drawing, clearing, read-back and frame timing join this class with the
// render-context base.
class RenderContext {
public:
  RenderContext() = default;
  // Clears the calling thread's current slot when it points here.
  virtual ~RenderContext();

  RenderContext(const RenderContext &) = delete;
  RenderContext &operator=(const RenderContext &) = delete;

  // Uploads a whole level of the resource's texture from `pixels`.
  virtual void UpdateTexture(TextureResource *texture, int level, int x, int y, int width,
                             int height, TextureFormat format, const void *pixels) = 0;
  // Uploads the rectangle (x, y, width, height) of a level; `pixels` is the
  // whole image, rows of the resource's full width.
  virtual void UpdateTextureRegion(TextureResource *texture, int level, int x, int y, int width,
                                   int height, TextureFormat format, const void *pixels) = 0;

  // The calling thread's current context, or null.
  static RenderContext *GetCurrent();
  // Makes a context (or none) current on the calling thread.
  static void SetCurrent(RenderContext *context);
};

} // namespace v
