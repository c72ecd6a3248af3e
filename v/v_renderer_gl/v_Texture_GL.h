#pragma once

// The GL textures of the GL back-end this library is built for: one per
// texture resource (2D), per 2D array texture and per cube texture. Each
// takes its image from the resources the first time it is bound. Internal
// to the back-end libraries and their tests.

#include "v/v_Link.h"
#include "v/v_Texture.h"
#include "v_renderer_gl/v_GLFunctions.h"

#include <array>
#include <cstdint>
#include <vector>

namespace v {
class TextureResource;
}

namespace v::VGL_NAMESPACE {

class PdrRenderDevice;

class PdrTexture {
public:
  PdrTexture(const PdrTexture &) = delete;
  PdrTexture &operator=(const PdrTexture &) = delete;
  virtual ~PdrTexture();

  // Binds the GL texture to the active unit (the caller selected it) and,
  // the first time, gives GL the image.
  virtual void Bind() = 0;

  // Brings the GL texture's own sampling parameters (unless the device uses
  // sampler objects), its mipmaps and its swizzle in line with the framework
  // texture's settings, setting only what changed unless the texture is
  // dirty. The texture must be bound on the active unit.
  void ApplySamplerState(const Texture &texture);

  // For a texture whose resource is external only: take the GL name or
  // target made outside the device, marking the texture dirty when it
  // changes. Other textures ignore the calls.
  void SetName(GLuint name);
  void SetTarget(GLenum target);

  GLuint GetName() const { return name_; }
  TextureKind GetKind() const { return kind_; }
  GLenum GetTarget() const { return target_; }
  bool IsUploaded() const { return uploaded_; }
  bool IsMipmapped() const { return mipmapped_; }
  // Set until the render context has bound the texture for a draw; a new
  // external name or target sets it again.
  bool IsDirty() const { return dirty_; }
  void SetDirty(bool dirty) { dirty_ = dirty; }
  // The codes the GL texture's own parameters were last set to.
  const SamplerState &GetAppliedSamplerState() const { return applied_; }

protected:
  PdrTexture(PdrRenderDevice &device, TextureKind kind);

  // Whether filtering and wrapping live in shared sampler objects rather
  // than in each texture.
  bool UsesSamplerObjects() const;
  // The applied filter and wrap codes as texture parameters on `target`;
  // with `compare`, the depth comparison too.
  void SetSamplingParameters(GLenum target, bool compare) const;
  void GenerateMipmaps() const;
  // GL takes a texture whose mipmap filter finds no chain as incomplete and
  // samples black: until mipmaps exist, sampling stops at level 0 (where
  // OpenGL ES 2 cannot say so, the filter within a level is used instead).
  void LimitLevels(GLenum target);
  // After the chain was generated: lets sampling reach it again.
  void ReopenLevels();
  GLint GLMinFilter() const;
  // Shows the one-channel format as grey where the device can swizzle.
  void ApplySwizzle(TextureFormat format) const;
  // Marks the texture external: its name comes from outside and it never
  // uploads.
  void SetExternal();
  bool IsExternal() const { return external_; }

  PdrRenderDevice &device_;
  GLuint name_ = 0;
  TextureKind kind_;
  GLenum target_;
  SamplerState applied_;
  bool mipmapped_ = false;
  bool uploaded_ = false;
  bool dirty_ = true;

private:
  bool external_ = false;
  bool levelsLimited_ = false;
};

class PdrTexture2D : public PdrTexture {
public:
  // Generates the GL name, except for an external resource, whose texture
  // is made outside the device and counts as uploaded.
  PdrTexture2D(PdrRenderDevice &device, TextureResource *resource);
  ~PdrTexture2D() override;

  void Bind() override;

  TextureResource *GetResource() const { return resource_.Get(); }

private:
  Link<TextureResource> resource_;
};

class PdrTexture2DArray : public PdrTexture {
public:
  // Copies the layer links: layers linked later are not seen.
  PdrTexture2DArray(PdrRenderDevice &device, const Texture2DArray &texture);
  ~PdrTexture2DArray() override;

  // Allocates every layer from the first layer's size and format and fills
  // them in order. OpenGL ES 2 has no array textures: nothing is bound.
  void Bind() override;

private:
  std::vector<Link<TextureResource>> layers_;
};

class PdrTextureCube : public PdrTexture {
public:
  // Copies the six face links (+X, -X, +Y, -Y, +Z, -Z).
  PdrTextureCube(PdrRenderDevice &device, const TextureCube &texture);
  ~PdrTextureCube() override;

  void Bind() override;

private:
  std::array<Link<TextureResource>, TextureCube::kFaceCount> faces_;
};

} // namespace v::VGL_NAMESPACE
