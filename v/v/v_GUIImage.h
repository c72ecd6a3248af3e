#pragma once

#include "v/v_GUITypes.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"

#include <atomic>
#include <cstdint>

namespace v {

class Texture;

// How an image view fits its texture into the frame. 0, 1 and every value
// not listed stretch.
enum GUIImageScaleMode : std::int32_t {
  SCALE_STRETCH = 1,
  SCALE_FILL = 2, // uniformly until it covers the frame (may reach outside)
  SCALE_FIT = 3,  // uniformly until it touches the frame from inside
  SCALE_NONE = 4, // at its own size in texels, centred
};

// A GPU texture shown in the view's frame, tinted with the foreground colour
// (half its alpha when disabled) and optionally mirrored. The texture is held
// through a weak link: when it is destroyed the view shows only its
// background. The quad is not clipped by the view; a filling image reaches
// outside the frame unless ClipChildren is set. Owners write `flipFlags`,
// `scaleMode` and `alignment` directly; the next frame uses them.
class GUIImage : public GUIView {
public:
  // Process-wide: while above 0 every image view draws upside down unless
  // its flipFlags bit 1 is set; while 0 only the views with bit 1 set do.
  // The application sets it before it creates its windows.
  static std::atomic<std::int32_t> FlipVertically;

  GUIImage();
  ~GUIImage() override;

  void Draw(Graphics2D &g) override;
  // The same texture changes nothing; null empties the view.
  virtual void SetTexture(Texture *newTexture);
  // Where Draw puts the texture in local space (the frame's top-left at
  // 0, 0): {x, y, width, height}. False without a 2D texture or when the
  // scale mode leaves nothing to draw.
  bool GetImageQuad(glm::vec4 &quad) const;

  Link<Texture> texture; // weak: empties itself when the texture dies
  // Bit 0: mirror horizontally; bit 1: invert the vertical flip.
  std::int32_t flipFlags = 0;
  std::int32_t scaleMode = 0;
  // Where a fitted or filling image sits in the frame. It hides the view's
  // own layout alignment by name: use GUIView::alignment for that one.
  GUIAlignment alignment{GUIAlignment::CENTER, GUIAlignment::MIDDLE};
};

} // namespace v
