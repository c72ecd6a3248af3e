// The texture names of the OpenGL 2 back-end (one GL back-end per
// translation unit).
#include "v_renderer_gl2/v_GL2.h"

#include "QVSharingTextureName_SHM_LINUX.h"

#include "v/v_RenderDevice.h"
#include "v/v_Texture.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"
#include "v_renderer_gl/v_Texture_GL.h"

unsigned QVSharingTextureNameGL2(v::Texture2D *texture) {
  auto *device =
      dynamic_cast<v::gl2::PdrRenderDevice *>(v::RenderDevice::GetDefaultRenderDevice(false));
  if (device == nullptr || texture == nullptr || texture->GetResource() == nullptr)
    return 0;
  v::gl2::PdrTexture2D *native = device->GetPdrTexture2D(texture->GetResource());
  return native != nullptr && native->IsUploaded() ? native->GetName() : 0;
}
