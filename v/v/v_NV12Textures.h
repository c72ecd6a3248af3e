#pragma once

#include <cstdint>
#include <string>

namespace v {

class ShaderParameters;
class Texture2D;

// The picture of a camera or a video: an NV12 frame's planes in a one-byte
// luma texture (".y") and a two-byte chroma texture (".uv") with CPU pixels,
// converted on the GPU by the built-in YUV-to-RGB shader into an RGB
// texture (".final"). The resource ids are the owner's address in 16
// upper-case hexadecimal digits and the suffix. Main thread only; the CPU
// pixels may be written by another thread under the owner's own lock.
class NV12Textures {
public:
  // Takes the conversion shader's parameters (none when the shader resource
  // is missing: the planes are then filled but never converted).
  explicit NV12Textures(const void *owner);
  // Removes the textures.
  ~NV12Textures();
  NV12Textures(const NV12Textures &) = delete;
  NV12Textures &operator=(const NV12Textures &) = delete;

  static constexpr const char *kConversionShader = "v.Internal.AVPlayer.Shader.Fragment.YUV2RGB";

  bool HasConversion() const { return conversion_ != nullptr; }
  // Makes the three textures for a picture size, replacing any: luma 0 and
  // chroma 127 (black), nearest filtering on both planes.
  void Create(std::int32_t width, std::int32_t height);
  void Remove();
  bool Exist() const { return final_ != nullptr; }

  std::string GetID(const char *suffix) const;
  Texture2D *GetFinal() const { return final_; }
  Texture2D *GetLuma() const { return luma_; }
  Texture2D *GetChroma() const { return chroma_; }
  // The planes' CPU pixels: rows of width bytes, and of 2 x ceil(width / 2)
  // bytes (U then V); none without textures.
  std::uint8_t *GetLumaPixels() const;
  std::uint8_t *GetChromaPixels() const;

  // Lets the device upload both planes again and draws them into the RGB
  // texture through the current render context; nothing without the
  // conversion shader or the textures.
  void Convert();

private:
  std::string prefix_;
  // Owned; none before Create.
  Texture2D *final_ = nullptr;
  Texture2D *luma_ = nullptr;
  Texture2D *chroma_ = nullptr;
  // Owned.
  ShaderParameters *conversion_ = nullptr;
};

} // namespace v
