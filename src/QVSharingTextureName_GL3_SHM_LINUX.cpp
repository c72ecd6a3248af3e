// The texture names of the OpenGL 3 back-end (one GL back-end per
// translation unit).
#include "v_renderer_gl3/v_GL3.h"

#include "QVSharingTextureName_SHM_LINUX.h"

#include "v/v_RenderDevice.h"
#include "v/v_Texture.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"
#include "v_renderer_gl/v_Texture_GL.h"

unsigned QVSharingTextureNameGL3(v::Texture2D *texture) {
  // The cast gives null both when there is no default device and when it belongs to another
  // back-end, so one test covers both.
  auto *device =
      dynamic_cast<v::gl3::PdrRenderDevice *>(v::RenderDevice::GetDefaultRenderDevice(false));
  if (device == nullptr || texture == nullptr || texture->GetResource() == nullptr)
    return 0;
  v::gl3::PdrTexture2D *native = device->GetPdrTexture2D(texture->GetResource());
  // QVSharingServer::ReadBack takes 0 as nothing to read yet and tries again at its next call.
  return native != nullptr && native->IsUploaded() ? native->GetName() : 0;
}

// Each back-end's lookup sits in its own translation unit, so this choice needs only their
// declarations.
unsigned QVSharingTextureName(const std::string &backend, v::Texture2D *texture) {
  if (backend == "GL3")
    return QVSharingTextureNameGL3(texture);
  if (backend == "GL2")
    return QVSharingTextureNameGL2(texture);
  return 0;
}
