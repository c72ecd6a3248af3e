/*
 * Gives GL the images of framework textures and keeps their sampling parameters in step. Creating
 * an object only fixes its kind and, unless it is external, generates a GL name. The first Bind
 * loads the pixels, uploads them and sets uploaded_, so later calls just bind. ApplySamplerState
 * then works on the bound texture and sends the settings that differ from applied_, or all of them
 * while dirty_ is set. The mipmapped_ flag ties the two together: it decides whether sampling is
 * held at level 0 and which minifying filter OpenGL ES 2 gets.
 */
#include "v_renderer_gl/v_Texture_GL.h"

#include "v/v_Log.h"
#include "v/v_TextureResource.h"
#include "v_renderer_gl/v_GLTextureValues.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"

#include <Poco/Format.h>

#include <algorithm>
#include <bit>

namespace v::VGL_NAMESPACE {

namespace {

// The resource flag that asks for immutable storage where the device has it.
constexpr std::uint32_t kImmutableStorageFlag = 4;
#if VGL_ES && VGL_API3
// OpenGL ES binds only immutable textures as compute images, and any texture
// may become one (a pass output a compute stage writes), so every texture
// with a sized storage format takes immutable storage there.
constexpr bool kImmutableByDefault = true;
#else
constexpr bool kImmutableByDefault = false;
#endif

// The logger is looked up once, at the first message, and its name carries the back-end's
// namespace, so messages from different GL back-ends can be told apart.
Poco::Logger &Logger() {
  static Poco::Logger &logger = Log::GetLogger(std::string("v.") + kBackend.space + ".PdrTexture");
  return logger;
}

// The target stays with the texture from its construction on; only an external texture can change
// it later, through SetTarget. Kinds without a case of their own are treated as plain 2D.
GLenum TargetOf(TextureKind kind) {
  switch (kind) {
  case TextureKind::Texture2DArray:
#if VGL_ES2
    return 0; // OpenGL ES 2 has no array textures
#else
    return GL_TEXTURE_2D_ARRAY;
#endif
  case TextureKind::Cube:
    return GL_TEXTURE_CUBE_MAP;
  default:
    return GL_TEXTURE_2D;
  }
}

// The resource's pixels when they cover its whole image, else none: GL
// reads width x height pixels, and a shorter block must not be read past.
const void *CheckedPixels(const TextureResource &resource, const TextureResource::Data &data) {
  if (data.pixels == nullptr)
    return nullptr;
  const std::size_t needed =
      TextureFormatImageBytes(resource.GetFormat(), resource.GetWidth(), resource.GetHeight());
  // Only a block that is too short is refused. A larger one passes, since GL reads no more than
  // the image needs.
  if (data.size < needed) {
    poco_error(Logger(), Poco::format("Texture '%s' holds %?u bytes, its image needs %z; it is "
                                      "allocated without pixels",
                                      resource.GetId(), data.size, needed));
    return nullptr;
  }
  return data.pixels;
}

// A driver without room for an image (software GL refuses one past its size
// limit) leaves the texture without storage: whatever draws into it or
// samples it shows black, so the log says why. Only large images are
// checked: asking takes every error pending, and a caller may want those.
void ReportOutOfMemory(const TextureResource &resource) {
  // 256 MiB. An image of 8192 x 8192 pixels at four bytes each comes to exactly this size and is
  // checked; one of 4096 x 4096 needs 64 MiB and returns early.
  constexpr std::size_t kLarge = std::size_t{256} << 20;
  const std::size_t bytes =
      TextureFormatImageBytes(resource.GetFormat(), resource.GetWidth(), resource.GetHeight());
  if (bytes < kLarge)
    return;
  bool outOfMemory = false;
  // GL can hold several error flags, and each call returns and clears one, so the loop reads on
  // until none is left. The bound of eight ends it on a context that keeps reporting errors.
  for (int i = 0; i < 8; ++i) {
    const GLenum error = gl::GetError();
    if (error == GL_NO_ERROR)
      break;
    outOfMemory = outOfMemory || error == GL_OUT_OF_MEMORY;
  }
  if (outOfMemory) {
    poco_error(Logger(),
               Poco::format("Texture '%s' (%dx%d, %z bytes) does not fit in the "
                            "driver's memory: it stays empty and shows black",
                            resource.GetId(), resource.GetWidth(), resource.GetHeight(), bytes));
  }
}

// Loads a resource's pixels for one upload and frees a file's copy again
// afterwards, however the upload ends.
class LoadedPixels {
public:
  // The pointer from Get is valid only while this object lives, because the destructor unloads the
  // data. Keep the object in scope until the GL upload call has returned. Get gives null when the
  // resource has no pixels or too few.
  explicit LoadedPixels(TextureResource &resource)
      : resource_(resource), pixels_(CheckedPixels(resource, resource.LoadData(true))) {}
  ~LoadedPixels() { resource_.UnloadData(); }
  LoadedPixels(const LoadedPixels &) = delete;
  LoadedPixels &operator=(const LoadedPixels &) = delete;
  const void *Get() const { return pixels_; }

private:
  TextureResource &resource_;
  const void *pixels_;
};

} // namespace

// --- PdrTexture -------------------------------------------------------------

PdrTexture::PdrTexture(PdrRenderDevice &device, TextureKind kind)
    : device_(device), kind_(kind), target_(TargetOf(kind)) {}

PdrTexture::~PdrTexture() = default;

// Both conditions matter: the capability says the device offers sampler objects, and the function
// pointer says the entry point was really loaded. When this is true, ApplySamplerState leaves the
// texture's own filter, wrap and comparison parameters alone.
bool PdrTexture::UsesSamplerObjects() const {
#if VGL_ES2
  return false;
#else
  return device_.GetCaps().TEXTURE_SAMPLER && gl::GenSamplers;
#endif
}

// Sends the codes held in applied_ without comparing them first, which suits a texture that has
// just been given its GL name. The minifying filter goes through GLMinFilter, so OpenGL ES 2 gets
// a filter that works without a mipmap chain.
void PdrTexture::SetSamplingParameters(GLenum target, bool compare) const {
  gl::TexParameteri(target, GL_TEXTURE_WRAP_S, ToGLWrap(applied_.wrapS));
  gl::TexParameteri(target, GL_TEXTURE_WRAP_T, ToGLWrap(applied_.wrapT));
  gl::TexParameteri(target, GL_TEXTURE_MIN_FILTER, GLMinFilter());
  gl::TexParameteri(target, GL_TEXTURE_MAG_FILTER, ToGLMagFilter(applied_.magFilter));
  if (compare) {
    gl::TexParameteri(target, kGLTextureCompareFunc, ToGLCompareFunc(applied_.compare));
    gl::TexParameteri(target, kGLTextureCompareMode, ToGLCompareMode(applied_.compare));
  }
}

void PdrTexture::GenerateMipmaps() const {
#if VGL_GL2
  // On OpenGL 2 the function comes from an extension and may be absent; the texture then keeps
  // only the levels it has.
  if (gl::GenerateMipmapEXT)
    gl::GenerateMipmapEXT(target_);
#else
  gl::GenerateMipmap(target_);
#endif
}

void PdrTexture::LimitLevels([[maybe_unused]] GLenum target) {
#if !VGL_ES2
  // levelsLimited_ records that the limit was set, so that ReopenLevels touches only textures that
  // were really limited.
  if (!mipmapped_) {
    gl::TexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    levelsLimited_ = true;
  }
#endif
}

void PdrTexture::ReopenLevels() {
#if VGL_ES2
  // Codes 2 to 5 are the ones GLMinFilter replaced while there was no chain. Sending the filter
  // again now yields the real one, provided mipmapped_ was set before this call.
  if (!UsesSamplerObjects() && applied_.minFilter >= 2 && applied_.minFilter <= 5)
    gl::TexParameteri(target_, GL_TEXTURE_MIN_FILTER, GLMinFilter());
#else
  if (levelsLimited_) {
    // 1000 is GL's own initial value for this parameter, so the texture is back to having no
    // practical limit.
    gl::TexParameteri(target_, GL_TEXTURE_MAX_LEVEL, 1000);
    levelsLimited_ = false;
  }
#endif
}

GLint PdrTexture::GLMinFilter() const {
#if VGL_ES2
  // The substitute keeps the filter within a level and drops the choice between levels: codes 2
  // and 3 become 0, codes 4 and 5 become 1. applied_ keeps the code that was asked for, so the
  // real filter can be restored later.
  if (!mipmapped_ && applied_.minFilter >= 2 && applied_.minFilter <= 5)
    return ToGLMinFilter(applied_.minFilter <= 3 ? 0 : 1);
#endif
  return ToGLMinFilter(applied_.minFilter);
}

void PdrTexture::ApplySwizzle(TextureFormat format) const {
  if (format != TextureFormat::A8 || !device_.GetCaps().TEXTURE_SWIZZLE)
    return;
  for (const SwizzleSetting &setting : SingleChannelSwizzle())
    gl::TexParameteriv(target_, setting.parameter, setting.values.data());
}

// Setting uploaded_ makes Bind stop right after binding the name, so the pixels made outside are
// not overwritten.
void PdrTexture::SetExternal() {
  external_ = true;
  uploaded_ = true;
}

// Each setting is stored in applied_ before it is sent. A dirty texture gets every parameter
// whatever applied_ says, because a new external name stands for a GL object whose parameters may
// differ from the record. The dirty mark is not cleared here; that is left to the caller through
// SetDirty.
void PdrTexture::ApplySamplerState(const Texture &texture) {
  if (!UsesSamplerObjects()) {
    const SamplerState wanted = SampledState(texture.GetFormat(), texture.GetSamplerState());
    if (dirty_ || wanted.wrapS != applied_.wrapS) {
      applied_.wrapS = wanted.wrapS;
      gl::TexParameteri(target_, GL_TEXTURE_WRAP_S, ToGLWrap(applied_.wrapS));
    }
    if (dirty_ || wanted.wrapT != applied_.wrapT) {
      applied_.wrapT = wanted.wrapT;
      gl::TexParameteri(target_, GL_TEXTURE_WRAP_T, ToGLWrap(applied_.wrapT));
    }
    if (dirty_ || wanted.minFilter != applied_.minFilter) {
      applied_.minFilter = wanted.minFilter;
      gl::TexParameteri(target_, GL_TEXTURE_MIN_FILTER, GLMinFilter());
    }
    if (dirty_ || wanted.magFilter != applied_.magFilter) {
      applied_.magFilter = wanted.magFilter;
      gl::TexParameteri(target_, GL_TEXTURE_MAG_FILTER, ToGLMagFilter(applied_.magFilter));
    }
    if (dirty_ || wanted.compare != applied_.compare) {
      applied_.compare = wanted.compare;
      gl::TexParameteri(target_, kGLTextureCompareFunc, ToGLCompareFunc(applied_.compare));
      gl::TexParameteri(target_, kGLTextureCompareMode, ToGLCompareMode(applied_.compare));
    }
  }
  // The chain is generated once, since mipmapped_ stays set afterwards. The flag has to change
  // before ReopenLevels runs, because GLMinFilter reads it, and the levels must exist before
  // sampling may reach them.
  if (texture.GetGenerateMipmaps() && !mipmapped_) {
    mipmapped_ = true;
    GenerateMipmaps();
    ReopenLevels();
  }
  if (dirty_)
    ApplySwizzle(texture.GetFormat());
}

void PdrTexture::SetName(GLuint name) {
  if (!external_ || name == name_)
    return;
  // The dirty mark makes the next ApplySamplerState send all parameters to the newly named
  // texture, not just the changed ones.
  name_ = name;
  dirty_ = true;
}

void PdrTexture::SetTarget(GLenum target) {
  if (!external_ || target == target_)
    return;
  target_ = target;
  dirty_ = true;
}

// --- PdrTexture2D -----------------------------------------------------------

PdrTexture2D::PdrTexture2D(PdrRenderDevice &device, TextureResource *resource)
    : PdrTexture(device, TextureKind::Texture2D), resource_(resource) {
  // A null resource still gets a GL name here; Bind then binds it and finds nothing to upload.
  if (resource != nullptr && resource->IsWithoutData())
    SetExternal();
  else
    gl::GenTextures(1, &name_);
}

PdrTexture2D::~PdrTexture2D() {
  // An external texture belongs to whoever made it.
  if (!IsExternal() && name_ != 0)
    gl::DeleteTextures(1, &name_);
}

void PdrTexture2D::Bind() {
  gl::BindTexture(target_, name_);
  if (uploaded_)
    return;
  // Set before the work is done, so a missing resource or a failed upload is not tried again on
  // every bind.
  uploaded_ = true;
  TextureResource *resource = resource_.Get();
  if (resource == nullptr)
    return; // removed before its first use: nothing to show

  // Must stay alive until the end of the function, as both upload paths below read from its
  // memory.
  const LoadedPixels pixels(*resource);
  if (!UsesSamplerObjects())
    SetSamplingParameters(target_, true);

  const GLTextureFormat &f = ToGLTextureFormat(resource->GetFormat());
  const GLsizei width = resource->GetWidth();
  const GLsizei height = resource->GetHeight();
#if VGL_API3
  const GLTextureFormat storage = ToGLStorageFormat(resource->GetFormat());
  // Immutable storage needs the capability, the loaded function, a request by platform or resource
  // flag, and a sized format. If one is lacking, the image is specified with TexImage2D instead.
  if (device_.GetCaps().TEXTURE_STORAGE && gl::TexStorage2D &&
      (kImmutableByDefault || (resource->GetFlags() & kImmutableStorageFlag) != 0) &&
      storage.internalFormat != 0) {
    // The chain of a mipmapped image counts down from its larger side.
    GLsizei levels = 1;
    if (mipmapped_) {
      const auto side = static_cast<std::uint32_t>(std::max(std::max(width, height), 1));
      // bit_width gives the number of halvings down to one pixel, counting the full size: a 256 x
      // 64 image has side 256, so 9 levels, from 256 down to 1.
      levels = static_cast<GLsizei>(std::bit_width(side));
    }
    gl::TexStorage2D(target_, levels, static_cast<GLenum>(storage.internalFormat), width, height);
    // TexStorage2D only reserves memory, so the pixels follow in a second call, and without pixels
    // that call is skipped.
    if (pixels.Get() != nullptr)
      gl::TexSubImage2D(target_, 0, 0, 0, width, height, f.format, f.type, pixels.Get());
  } else
#endif
  {
    // A null pixel pointer is allowed here: GL then allocates the image and leaves its contents
    // undefined.
    gl::TexImage2D(target_, 0, f.internalFormat, width, height, 0, f.format, f.type, pixels.Get());
    LimitLevels(target_);
  }
  ReportOutOfMemory(*resource);

  if (mipmapped_)
    GenerateMipmaps();
  ApplySwizzle(resource->GetFormat());
}

// --- PdrTexture2DArray --------------------------------------------------------

PdrTexture2DArray::PdrTexture2DArray(PdrRenderDevice &device, const Texture2DArray &texture)
    : PdrTexture(device, TextureKind::Texture2DArray) {
  layers_.reserve(texture.GetLayerCount());
  for (std::uint32_t i = 0; i < texture.GetLayerCount(); ++i)
    layers_.emplace_back(texture.GetLayer(i));
  gl::GenTextures(1, &name_);
}

PdrTexture2DArray::~PdrTexture2DArray() {
  gl::DeleteTextures(1, &name_);
}

void PdrTexture2DArray::Bind() {
#if !VGL_ES2
  gl::BindTexture(GL_TEXTURE_2D_ARRAY, name_);
  if (uploaded_)
    return;
  uploaded_ = true;
  TextureResource *first = layers_.empty() ? nullptr : layers_.front().Get();
  if (first == nullptr) {
    poco_error(Logger(), "2D array texture without a first layer: it stays without an image");
    return;
  }
  const GLTextureFormat &f = ToGLTextureFormat(first->GetFormat());
  // The null pointer allocates all layers at once; the loop below fills them one by one.
  gl::TexImage3D(GL_TEXTURE_2D_ARRAY, 0, f.internalFormat, first->GetWidth(), first->GetHeight(),
                 static_cast<GLsizei>(layers_.size()), 0, f.format, f.type, nullptr);
  SetSamplingParameters(GL_TEXTURE_2D_ARRAY, false);
  LimitLevels(GL_TEXTURE_2D_ARRAY);

  for (std::size_t i = 0; i < layers_.size(); ++i) {
    TextureResource *layer = layers_[i].Get();
    // Every layer must fit the storage the first one gave the array.
    if (layer == nullptr || layer->GetWidth() > first->GetWidth() ||
        layer->GetHeight() > first->GetHeight()) {
      poco_error(Logger(), Poco::format("2D array texture layer %z is missing or larger than the "
                                        "first layer; it stays empty",
                                        i));
      continue;
    }
    // Scoped to one pass of the loop, so a layer's data is unloaded before the next layer is
    // loaded.
    const LoadedPixels pixels(*layer);
    const GLTextureFormat &lf = ToGLTextureFormat(layer->GetFormat());
    // A layer smaller than the first one fills only the corner starting at texel (0, 0) of its
    // slice.
    gl::TexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, static_cast<GLint>(i), layer->GetWidth(),
                      layer->GetHeight(), 1, lf.format, lf.type, pixels.Get());
  }
  if (mipmapped_)
    GenerateMipmaps();
#endif
}

// --- PdrTextureCube -------------------------------------------------------------

PdrTextureCube::PdrTextureCube(PdrRenderDevice &device, const TextureCube &texture)
    : PdrTexture(device, TextureKind::Cube) {
  for (std::size_t i = 0; i < faces_.size(); ++i)
    faces_[i].Set(texture.GetFace(i));
  gl::GenTextures(1, &name_);
}

PdrTextureCube::~PdrTextureCube() {
  gl::DeleteTextures(1, &name_);
}

void PdrTextureCube::Bind() {
  gl::BindTexture(target_, name_);
  if (uploaded_)
    return;
  uploaded_ = true;
  // Sampling parameters belong to the cube as a whole, so they are set once on the cube target,
  // while images go to the separate face targets.
  SetSamplingParameters(GL_TEXTURE_CUBE_MAP, false);
  LimitLevels(GL_TEXTURE_CUBE_MAP);
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    TextureResource *face = faces_[i].Get();
    if (face == nullptr) {
      poco_error(Logger(), Poco::format("Cube texture face %z is missing; it stays empty", i));
      continue;
    }
    const LoadedPixels pixels(*face);
    const GLTextureFormat &f = ToGLTextureFormat(face->GetFormat());
    // GL numbers the six face targets consecutively in the order of faces_, so index 2 is +Y and
    // index 5 is -Z.
    gl::TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(i), 0, f.internalFormat,
                   face->GetWidth(), face->GetHeight(), 0, f.format, f.type, pixels.Get());
  }
  if (mipmapped_)
    GenerateMipmaps();
}

} // namespace v::VGL_NAMESPACE
