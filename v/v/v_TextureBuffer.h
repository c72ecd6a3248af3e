#pragma once

#include "v/v_ShaderTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v {

class Texture2D;

// A ring of N textures of one size and format: draw into the current one
// while shaders sample the previous one, then Advance. The ring owns its
// textures and their texture resources, which live exactly as long as it.
class TextureBuffer {
public:
  struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0; // components per pixel
    bool operator==(const Size &) const = default;
  };

  // `kind` and the last three values are handed to
  // Resources::CreateTextureResource as they are.
  TextureBuffer(std::uint64_t count, std::int32_t kind, TextureFormat format, const Size &size,
                std::int32_t usage, bool keepData, std::uint32_t flags);
  // Removes each texture's resource from the resource manager (which tells
  // the device) and deletes the textures.
  ~TextureBuffer();

  TextureBuffer(const TextureBuffer &) = delete;
  TextureBuffer &operator=(const TextureBuffer &) = delete;

  // Steps the current index on, wrapping to 0 after the last texture.
  void Advance();
  // The texture at the current index; null for an empty ring.
  Texture2D *GetCurrent() const;
  // The texture before the current one (the last one when the current is
  // the first); the current one when N is 1; null for an empty ring.
  Texture2D *GetPrevious() const;
  // The texture n steps before the current one, wrapping around; an n of N
  // or more gives the current one. Null for an empty ring.
  Texture2D *GetAt(std::uint64_t n) const;

  // Recreates the textures when the size differs; otherwise nothing.
  void SetSize(const Size &size);

  std::uint64_t GetCount() const { return count_; }
  std::uint64_t GetIndex() const { return index_; }
  TextureFormat GetFormat() const { return format_; }
  const Size &GetSize() const { return size_; }

private:
  void CreateTextures();
  void DestroyTextures();

  std::uint64_t index_ = 0;
  std::uint64_t count_;
  std::int32_t kind_;
  TextureFormat format_;
  Size size_;
  std::int32_t usage_;
  bool keepData_;
  std::uint32_t flags_;
  std::vector<std::unique_ptr<Texture2D>> textures_;
};

} // namespace v
