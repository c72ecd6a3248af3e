#pragma once

#include "v/v_Link.h"
#include "v/v_ShaderTypes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace v {

class TextureResource;

enum class TextureKind : std::int32_t {
  Texture2D = 0,
  Texture2DArray = 1,
  Cube = 2,
};

// How a draw samples a texture. The codes are the ones the project stores
// with its sampler settings, in that order.
struct SamplerState {
  // 0 NEAREST, 1 LINEAR, 2 NEAREST_NEAREST, 3 NEAREST_LINEAR,
  // 4 LINEAR_NEAREST, 5 LINEAR_LINEAR (texel filter, then mipmap filter).
  std::int32_t minFilter = 1;
  // 0 NEAREST, 1 LINEAR.
  std::int32_t magFilter = 1;
  // 0 REPEAT, 1 CLAMP.
  std::int32_t wrapS = 1;
  std::int32_t wrapT = 1;
  // 0 off, otherwise the comparison function code the back-end maps.
  std::int32_t compare = 0;

  bool operator==(const SamplerState &) const = default;

  // The 64-bit key under which the back-ends share sampler objects: equal
  // states give equal keys in every run.
  std::uint64_t GetKey() const;
};

// The device-independent texture that draws bind. It names one or more
// texture resources and carries the sampling and binding settings; a
// back-end builds its native texture from it on first use. Shader parameters
// hold it through weak links, which empty themselves when the texture dies.
class Texture : public LinkTarget<Texture> {
public:
  explicit Texture(TextureKind kind = TextureKind::Texture2D,
                   TextureFormat format = TextureFormat::None, std::int32_t reserved = 0);
  ~Texture() override;

  Texture(const Texture &) = delete;
  Texture &operator=(const Texture &) = delete;

  TextureKind GetKind() const { return kind_; }
  TextureFormat GetFormat() const { return format_; }
  std::int32_t GetReserved() const { return reserved_; }

  const SamplerState &GetSamplerState() const { return sampler_; }
  void SetSamplerState(const SamplerState &state) { sampler_ = state; }

  // For a texture bound as an image: the image format and access mode the
  // back-end maps; both 0 unless set.
  std::int32_t GetImageFormat() const { return imageFormat_; }
  std::int32_t GetImageAccess() const { return imageAccess_; }
  void SetImageBinding(std::int32_t format, std::int32_t access) {
    imageFormat_ = format;
    imageAccess_ = access;
  }
  // The mipmap level bound as the image; 0 unless set.
  std::int32_t GetImageLevel() const { return imageLevel_; }
  void SetImageLevel(std::int32_t level) { imageLevel_ = level; }

  // When set, the back-end builds the mipmap chain the first time it binds
  // the texture.
  bool GetGenerateMipmaps() const { return generateMipmaps_; }
  void SetGenerateMipmaps(bool generate) { generateMipmaps_ = generate; }

private:
  TextureFormat format_;
  TextureKind kind_;
  std::int32_t reserved_;
  SamplerState sampler_;
  std::int32_t imageFormat_ = 0;
  std::int32_t imageAccess_ = 0;
  std::int32_t imageLevel_ = 0;
  bool generateMipmaps_ = false;
};

// A texture on one texture resource. The back-ends key its native texture by
// the resource, so every 2D texture on one resource shares it; destroying
// the texture only unlinks it.
class Texture2D : public Texture {
public:
  // A null resource gives a texture of size 0 and format None.
  explicit Texture2D(TextureResource *resource);
  ~Texture2D() override;

  // Null once the resource was removed.
  TextureResource *GetResource() const { return resource_.Get(); }

  // Read from the resource on every call; 0 without one.
  std::int32_t GetWidth() const;
  std::int32_t GetHeight() const;
  // Components per pixel (1 to 4).
  std::int32_t GetDepth() const;

private:
  Link<TextureResource> resource_;
};

// Layers of one size and format, each on its own texture resource. The
// back-ends key its native texture by this object, so destroying it asks the
// default device to drop that.
class Texture2DArray : public Texture {
public:
  Texture2DArray(std::uint32_t layers, std::int32_t width, std::int32_t height,
                 TextureFormat format);
  ~Texture2DArray() override;

  std::uint32_t GetLayerCount() const { return static_cast<std::uint32_t>(layers_.size()); }
  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }

  // Links a layer to a resource (null unlinks it); an index past the last
  // layer is ignored.
  void SetLayer(std::uint32_t index, TextureResource *resource);
  // The resource of a layer, or null (also past the last layer).
  TextureResource *GetLayer(std::uint32_t index) const;

private:
  std::int32_t width_;
  std::int32_t height_;
  std::vector<Link<TextureResource>> layers_;
};

// Six faces on six texture resources; the back-end maps face i to its i-th
// cube face (+X, -X, +Y, -Y, +Z, -Z). Its format is the first face's. Like
// an array texture it is keyed by this object in the back-ends.
class TextureCube : public Texture {
public:
  static constexpr std::size_t kFaceCount = 6;

  TextureCube(TextureResource *face0, TextureResource *face1, TextureResource *face2,
              TextureResource *face3, TextureResource *face4, TextureResource *face5);
  explicit TextureCube(const std::array<TextureResource *, kFaceCount> &faces);
  // The first six are used; missing ones stay unlinked.
  explicit TextureCube(const std::vector<TextureResource *> &faces);
  ~TextureCube() override;

  // The resource of a face, or null (also past the last face).
  TextureResource *GetFace(std::size_t index) const;

private:
  std::array<Link<TextureResource>, kFaceCount> faces_;
};

} // namespace v
