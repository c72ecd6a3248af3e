/*
 * Builds a Direct3D cube texture from the six faces of a framework cube. The constructor links the
 * faces, lets face 0 decide format and edge length, and creates the texture; Upload then walks the
 * faces and writes each one through its own surface. Without a usable face 0 no texture is made,
 * whatever the other faces hold.
 */
#include "v_renderer_dx9/v_TextureCube_DX9.h"

#include "v/v_Log.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v_renderer_dx9/v_D3DDevice_DX9.h"

#include <algorithm>

namespace v::dx9 {

using namespace d3d9;

PdrTextureCube::PdrTextureCube(RenderDevice &device, const TextureCube &cube) : PdrTexture(kCube) {
  for (std::size_t i = 0; i < faces_.size(); ++i)
    faces_[i].Set(cube.GetFace(i));
  TextureResource *first = faces_[0].Get();
  // A missing face 0 gives edge 0, which the check below refuses, so first cannot be null where
  // Upload is called.
  const TextureFormat format = first != nullptr ? first->GetFormat() : TextureFormat::None;
  const int edge = first != nullptr ? first->GetWidth() : 0;
  const D3DFORMAT d3dFormat = ToD3DFormat(format);
  IDirect3DDevice9 *d3dDevice = GetD3DDevice(device);
  if (d3dDevice == nullptr || d3dFormat == D3DFMT_UNKNOWN || edge <= 0 ||
      FAILED(d3dDevice->CreateCubeTexture(static_cast<UINT>(edge), 1, 0, d3dFormat, D3DPOOL_MANAGED,
                                          &texture_, nullptr))) {
    texture_ = nullptr;
    poco_information(GetFrameworkLogger(), "v.dx9.PdrTextureCube: CreateCubeTexture failed!");
    return;
  }
  Upload(format, first->GetDepth(), edge);
}

PdrTextureCube::~PdrTextureCube() {
  if (texture_ != nullptr)
    texture_->Release();
}

TextureResource *PdrTextureCube::GetFace(std::size_t index) const {
  return index < faces_.size() ? faces_[index].Get() : nullptr;
}

// Format and depth are those of face 0 and are used to read each face, so the other faces need the
// same pixel layout.
void PdrTextureCube::Upload(TextureFormat format, std::int32_t depth, int edge) {
  const int bytesPerPixel = SourceBytesPerPixel(format, depth);
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    TextureResource *face = faces_[i].Get();
    if (face == nullptr)
      continue;
    IDirect3DSurface9 *surface = nullptr;
    // Direct3D numbers the cube faces 0 to 5, which lets the loop index serve as the face. The
    // call adds a reference to the surface, so each path after it must release it.
    if (FAILED(texture_->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(i), 0, &surface))) {
      poco_information(GetFrameworkLogger(), "v.dx9.PdrTextureCube: GetCubeMapSurface failed!");
      return;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(surface->LockRect(&locked, nullptr, 0))) {
      surface->Release();
      poco_information(GetFrameworkLogger(), "v.dx9.PdrTextureCube: LockRect failed!");
      return;
    }
    // A face larger than face 0 is cut to the cube's edge; its own rows
    // stay its own.
    const TextureResource::Data data = face->LoadData(false);
    // With an edge of 64, a face 128 pixels wide gives 64 pixels per row while the source still
    // advances 128. A face of 32 by 32 fills only the top left corner.
    CopyPixelsToLockedRect(locked, data.pixels, static_cast<std::size_t>(data.size), format,
                           bytesPerPixel, std::min(face->GetWidth(), edge),
                           std::min(face->GetHeight(), edge), face->GetWidth(), 0, 0);
    surface->UnlockRect();
    surface->Release();
    face->UnloadData();
  }
}

} // namespace v::dx9
