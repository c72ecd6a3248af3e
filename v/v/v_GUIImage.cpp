/*
 * Draws a weakly linked texture as one tinted quad fitted to the frame. Draw and GetImageQuad look
 * the link up on each call, so both give up early when the texture is gone or is not 2D.
 */
#include "v/v_GUIImage.h"

#include "v/v_FactoryBase.h"
#include "v/v_Graphics2D.h"
#include "v/v_Texture.h"

namespace v {

// The kind "image": an empty image view.
class imageViewFactory final : public KindFactory<GUIView, GUIImage> {
public:
  using KindFactory::KindFactory;
};

namespace {
imageViewFactory gImageFactory("image");
} // namespace

std::atomic<std::int32_t> GUIImage::FlipVertically{0};

GUIImage::GUIImage() = default;

GUIImage::~GUIImage() {
  texture.Set(nullptr);
}

void GUIImage::SetTexture(Texture *newTexture) {
  texture.Set(newTexture);
}

bool GUIImage::GetImageQuad(glm::vec4 &quad) const {
  const auto *shown = dynamic_cast<const Texture2D *>(texture.Get());
  if (!shown)
    return false;
  const glm::vec2 size{static_cast<float>(shown->GetWidth()),
                       static_cast<float>(shown->GetHeight())};
  return Graphics2D::PlaceImage({0.0f, 0.0f, frame.z, frame.w}, size, scaleMode,
                                {alignment.h, alignment.v}, quad);
}

void GUIImage::Draw(Graphics2D &g) {
  // Only 2D textures can be drawn as a quad; any other kind shows nothing.
  auto *shown = dynamic_cast<Texture2D *>(texture.Get());
  if (!shown)
    return;
  // A copy, so that halving the alpha does not build up from frame to frame.
  glm::vec4 tint = foregroundColor;
  if (!GetFlag(GUIViewFlag::Enabled))
    tint.a *= 0.5f;
  const bool flipX = (flipFlags & 1) != 0;
  // Exclusive or: with FlipVertically at 1, flipFlags 2 gives true != true and the image stays
  // upright, while flipFlags 0 gives true != false and flips it.
  const bool flipY = (FlipVertically.load() > 0) != ((flipFlags & 2) != 0);
  g.DrawImage(frame, tint, shown, flipX, flipY, scaleMode, {0, 0}, {1, 1},
              {alignment.h, alignment.v});
}

} // namespace v
