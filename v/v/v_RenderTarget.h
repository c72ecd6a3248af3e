#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace v {

class Texture2D;

// An off-screen drawing destination: up to 16 colour textures and one depth
// texture. It only describes the target; each render context builds its own
// framebuffer for it, and destroying the target asks the default device to
// have them dropped. The attached textures are not owned and must outlive
// their use through the target.
class RenderTarget {
public:
  static constexpr int kColorSlotCount = 16;

  struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Size &) const = default;
  };

  RenderTarget();
  ~RenderTarget();

  RenderTarget(const RenderTarget &) = delete;
  RenderTarget &operator=(const RenderTarget &) = delete;

  // Stores a texture in a colour slot (null empties it) and whether the slot
  // is drawn into; a slot with a texture and draw false stays attached but
  // receives no output. A slot outside 0 to 15 is refused with an error line.
  void SetColorAttachment(int slot, Texture2D *texture, bool draw);
  void SetColorAttachmentFlag(int slot, bool draw);
  void SetColorAttachmentFlags(bool draw);
  // Null removes the depth texture.
  void SetDepthAttachment(Texture2D *texture) { depth_ = texture; }

  // Null (and false) for a slot outside 0 to 15.
  Texture2D *GetColorAttachment(int slot) const;
  bool GetColorAttachmentFlag(int slot) const;
  Texture2D *GetDepthAttachment() const { return depth_; }

  bool HasColorAttachments() const;
  bool HasDepthAttachment() const { return depth_ != nullptr; }

  // The area common to all attachments: the smallest width and the smallest
  // height over them; (0, 0) without attachments.
  Size GetSize() const;

private:
  static bool IsSlot(int slot) { return slot >= 0 && slot < kColorSlotCount; }

  Texture2D *depth_ = nullptr;
  std::array<Texture2D *, kColorSlotCount> colors_{};
  std::bitset<kColorSlotCount> draw_;
};

} // namespace v
