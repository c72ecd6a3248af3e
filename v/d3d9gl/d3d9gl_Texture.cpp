/*
 * Creates one-level 2D and cube textures as GL textures and hands their level or faces out as
 * surfaces. CheckTextureCreation has to pass before a constructor runs, because the constructors
 * check nothing themselves. A texture object owns the GL name and its surfaces only borrow it, so
 * locks go through the surfaces and the destructors drop the surfaces before the name.
 */
#include "d3d9gl/d3d9gl_Texture.h"

#include "d3d9gl/d3d9gl_GL.h"
#include "d3d9gl/d3d9gl_Host.h"
#include "d3d9gl/d3d9gl_Surface.h"

#include <Poco/Format.h>

#include <algorithm>
#include <iterator>

namespace v::d3d9gl {

using namespace d3d9;

namespace {

// GL storage of one level, with Direct3D's view of the channels, zeroed (as
// a lockable level's CPU copy starts) where GL can clear the format.
GLuint MakeStorage(GLenum target, UINT width, UINT height, const Format &format) {
  // The GL calls below act on the current context, so the host's is selected first.
  Host::Get().MakeCurrent();
  GLuint name = 0;
  gl::CreateTextures(target, 1, &name);
  // One call gives a cube map all six faces, as it does a 2D texture its single level.
  gl::TextureStorage2D(name, 1, format.internal, static_cast<GLsizei>(width),
                       static_cast<GLsizei>(height));
  // GL_ZERO is 0, so a row of four zeros is taken as "no swizzle given" and GL's default channel
  // order stays.
  if (std::any_of(std::begin(format.swizzle), std::end(format.swizzle),
                  [](GLint channel) { return channel != 0; }))
    gl::TextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
  // Null data makes GL fill the level with zeros, on a cube map in every face. GL refuses this
  // call for compressed formats, hence the test.
  if (!format.compressed)
    gl::ClearTexImage(name, 0, format.transfer, format.type, nullptr);
  return name;
}

} // namespace

// The order matters: the format's row is found first because later checks read it. The first check
// that fails decides the result, so a bad size is reported before a bad usage.
HRESULT CheckTextureCreation(const char *call, UINT width, UINT height, UINT levels, DWORD usage,
                             D3DFORMAT format, D3DPOOL pool) {
  const Format *row = format != D3DFMT_UNKNOWN ? FindFormat(format) : nullptr;
  if (row == nullptr)
    return Refuse(call, Poco::format("format %u is not realised", static_cast<unsigned>(format)));
  // This also refuses 0, with which Direct3D asks for a full mip chain.
  if (levels != 1)
    return Refuse(call, "only textures of one level are realised", D3DERR_NOTAVAILABLE);
  if (width == 0 || height == 0)
    return Refuse(call, "no size");
  const auto limit = static_cast<UINT>(Host::Get().GetMaxTextureSize());
  if (width > limit || height > limit)
    return Refuse(call, "larger than GL's textures", D3DERR_OUTOFVIDEOMEMORY);
  const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
  const bool depth = (usage & D3DUSAGE_DEPTHSTENCIL) != 0;
  if (target && depth)
    return Refuse(call, "a render target and a depth-stencil surface at once");
  // Depth must agree both ways: a depth format without the depth-stencil usage is refused, and so
  // is that usage with a colour format. A render target may be neither depth nor compressed.
  if ((target && (row->depth || row->compressed)) || (depth != row->depth))
    return Refuse(call, "the usage does not suit the format");
  if ((target || depth) && pool != D3DPOOL_DEFAULT)
    return Refuse(call, "render targets and depth-stencil textures live in the default pool");
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED)
    return Refuse(call, "textures live in the default or the managed pool");
  if (row->compressed && !Host::Get().HasS3TC())
    return Refuse(call, "GL has no S3TC textures", D3DERR_NOTAVAILABLE);
  return D3D_OK;
}

// --- 2D ----------------------------------------------------------------------------------

Texture::Texture(Device &device, UINT width, UINT height, DWORD usage, const Format &format,
                 D3DPOOL pool)
    : Unknown(pool == D3DPOOL_DEFAULT), name_(MakeStorage(GL_TEXTURE_2D, width, height, format)),
      level_(
          std::make_unique<Surface>(device, this, name_, -1, width, height, format, usage, pool)) {}

Texture::~Texture() {
  // The surface refers to name_, so it goes before the GL texture is deleted.
  level_.reset();
  Host::Get().MakeCurrent();
  gl::DeleteTextures(1, &name_);
}

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9 **ppSurfaceLevel) {
  if (ppSurfaceLevel == nullptr)
    return Refuse("GetSurfaceLevel", "no output");
  *ppSurfaceLevel = nullptr;
  if (Level != 0)
    return Refuse("GetSurfaceLevel", "the texture has one level");
  level_->AddRef();
  *ppSurfaceLevel = level_.get();
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags) {
  if (Level != 0) {
    // A refused lock clears the caller's result, so no old pointer or pitch is left in it to be
    // written through.
    if (pLockedRect != nullptr)
      *pLockedRect = D3DLOCKED_RECT{};
    return Refuse("LockRect", "the texture has one level");
  }
  // The lock state is the surface's, so a lock made here and one made on the surface from
  // GetSurfaceLevel are the same lock.
  return level_->LockRect(pLockedRect, pRect, Flags);
}

HRESULT Texture::UnlockRect(UINT Level) {
  if (Level != 0)
    return Refuse("UnlockRect", "the texture has one level");
  return level_->UnlockRect();
}

// --- cube ----------------------------------------------------------------------------------

CubeTexture::CubeTexture(Device &device, UINT edge, DWORD usage, const Format &format, D3DPOOL pool)
    : Unknown(pool == D3DPOOL_DEFAULT),
      name_(MakeStorage(GL_TEXTURE_CUBE_MAP, edge, edge, format)) {
  // The face number doubles as the GL layer, so faces_[5] is layer 5 of the one cube texture.
  for (int face = 0; face < 6; ++face)
    faces_[face] =
        std::make_unique<Surface>(device, this, name_, face, edge, edge, format, usage, pool);
}

CubeTexture::~CubeTexture() {
  for (auto &face : faces_)
    face.reset();
  Host::Get().MakeCurrent();
  gl::DeleteTextures(1, &name_);
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
                                       IDirect3DSurface9 **ppCubeMapSurface) {
  if (ppCubeMapSurface == nullptr)
    return Refuse("GetCubeMapSurface", "no output");
  *ppCubeMapSurface = nullptr;
  // D3DCUBEMAP_FACE_NEGATIVE_Z is 5, the last index of faces_, so this bound keeps the lookups
  // below inside the array.
  if (Level != 0 || FaceType > D3DCUBEMAP_FACE_NEGATIVE_Z)
    return Refuse("GetCubeMapSurface", "one level of six faces");
  faces_[FaceType]->AddRef();
  *ppCubeMapSurface = faces_[FaceType].get();
  return D3D_OK;
}

} // namespace v::d3d9gl
