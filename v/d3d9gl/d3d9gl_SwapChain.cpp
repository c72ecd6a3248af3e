/*
 * Gives a device one back buffer and shows its picture in a window. Construction makes the back
 * buffer surface and a framebuffer over it, plus a resolve texture and framebuffer when it is
 * multisampled. A present works in two GL contexts that share textures: the host's, where the
 * drawing is finished and resolved, and the window's, which reads the resulting texture, copies it
 * flipped and swaps. The host's context is made current again afterwards, so that later GL calls
 * do not land in the window's.
 */
#include "d3d9gl/d3d9gl_SwapChain.h"

#include "d3d9gl/d3d9gl_Device.h"
#include "d3d9gl/d3d9gl_Format.h"
#include "d3d9gl/d3d9gl_GL.h"
#include "d3d9gl/d3d9gl_Host.h"
#include "d3d9gl/d3d9gl_Surface.h"

namespace v::d3d9gl {

using namespace d3d9;

// The constructor cannot return a failure, so an empty backBuffer_ stands for one: such a chain is
// released here and the caller gets null.
SwapChain *SwapChain::Create(Device &device, const D3DPRESENT_PARAMETERS &parameters) {
  auto *chain = new SwapChain(device, parameters);
  if (!chain->backBuffer_) {
    chain->Release();
    return nullptr;
  }
  return chain;
}

SwapChain::SwapChain(Device &device, const D3DPRESENT_PARAMETERS &parameters)
    : Unknown(true), device_(device), parameters_(parameters) {
  // The format must be one that FindFormat knows, since its row is used at once.
  const Format &format = *FindFormat(parameters.BackBufferFormat);
  // Direct3D's type 0 is no multisampling and type 1 the non-maskable kind; both give 0 samples
  // here, while type 4 gives 4.
  const int samples =
      parameters.MultiSampleType > 1 ? static_cast<int>(parameters.MultiSampleType) : 0;
  backBuffer_.reset(Surface::CreateTarget(device, this, parameters.BackBufferWidth,
                                          parameters.BackBufferHeight, format,
                                          D3DUSAGE_RENDERTARGET, samples));
  if (!backBuffer_)
    return;
  Host::Get().MakeCurrent();
  gl::CreateFramebuffers(1, &backFramebuffer_);
  backBuffer_->Attach(backFramebuffer_, GL_COLOR_ATTACHMENT0);
  gl::NamedFramebufferReadBuffer(backFramebuffer_, GL_COLOR_ATTACHMENT0);
  if (samples > 0) {
    gl::CreateTextures(GL_TEXTURE_2D, 1, &resolveTexture_);
    // As large as the back buffer, because a multisample resolve cannot scale.
    gl::TextureStorage2D(resolveTexture_, 1, format.internal,
                         static_cast<GLsizei>(parameters.BackBufferWidth),
                         static_cast<GLsizei>(parameters.BackBufferHeight));
    gl::CreateFramebuffers(1, &resolveFramebuffer_);
    gl::NamedFramebufferTexture(resolveFramebuffer_, GL_COLOR_ATTACHMENT0, resolveTexture_, 0);
  }
}

SwapChain::~SwapChain() {
  // Framebuffers belong to the context that made them, so that one must be current to delete them.
  // After a failed construction backFramebuffer_ is still 0, a name GL's delete ignores.
  Host::Get().MakeCurrent();
  backBuffer_.reset();
  gl::DeleteFramebuffers(1, &backFramebuffer_);
  if (resolveFramebuffer_ != 0)
    gl::DeleteFramebuffers(1, &resolveFramebuffer_);
  if (resolveTexture_ != 0)
    gl::DeleteTextures(1, &resolveTexture_);
}

HRESULT SwapChain::Present(const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride,
                           const RGNDATA *pDirtyRegion, DWORD) {
  Host &host = Host::Get();
  if (host.IsDeviceLost())
    return D3DERR_DEVICELOST;
  if (pSourceRect != nullptr || pDestRect != nullptr || pDirtyRegion != nullptr)
    return Refuse("Present", "only whole back buffers are presented");
  GLFWwindow *window = ToGLFWwindow(hDestWindowOverride != nullptr ? hDestWindowOverride
                                                                   : parameters_.hDeviceWindow);
  if (window == nullptr)
    return Refuse("Present", "no window to present in");

  // What the device drew reaches GL before the window's context reads it;
  // a multisampled back buffer is resolved in the drawing context.
  host.MakeCurrent();
  const auto width = static_cast<GLint>(parameters_.BackBufferWidth);
  const auto height = static_cast<GLint>(parameters_.BackBufferHeight);
  // A multisampled back buffer is a render buffer and has no texture to read, so source is then
  // replaced by the texture it was resolved into.
  std::uint32_t source = backBuffer_->GetTexture();
  if (resolveFramebuffer_ != 0) {
    gl::BlitNamedFramebuffer(backFramebuffer_, resolveFramebuffer_, 0, 0, width, height, 0, 0,
                             width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    source = resolveTexture_;
  }
  device_.FlushForPresent();

  // In the window's context (framebuffers are not shared between
  // contexts: one is made for the copy), bottom row first as the window
  // shows it, scaled to the window when their sizes differ.
  glfwMakeContextCurrent(window);
  int windowWidth = 0;
  int windowHeight = 0;
  glfwGetFramebufferSize(window, &windowWidth, &windowHeight);
  GLuint read = 0;
  gl::CreateFramebuffers(1, &read);
  gl::NamedFramebufferTexture(read, GL_COLOR_ATTACHMENT0, source, 0);
  gl::NamedFramebufferReadBuffer(read, GL_COLOR_ATTACHMENT0);
  // At equal sizes each pixel maps to one pixel and GL_NEAREST copies it exactly; 1280x720 shown
  // in 1920x1080 is filtered.
  const bool sameSize = windowWidth == width && windowHeight == height;
  // The flip comes from the swapped target edges: in a window 600 pixels high, source row 0 starts
  // at y 600, GL's top edge, and the last source row ends at y 0.
  gl::BlitNamedFramebuffer(read, 0, 0, 0, width, height, 0, windowHeight, windowWidth, 0,
                           GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
  // Deleted while the window's context, which owns it, is still current.
  gl::DeleteFramebuffers(1, &read);
  glfwSwapBuffers(window);
  host.MakeCurrent();
  return D3D_OK;
}

HRESULT SwapChain::GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                 IDirect3DSurface9 **ppBackBuffer) {
  if (ppBackBuffer == nullptr)
    return Refuse("GetBackBuffer", "no output");
  *ppBackBuffer = nullptr;
  if (iBackBuffer != 0 || Type != D3DBACKBUFFER_TYPE_MONO)
    return Refuse("GetBackBuffer", "a swap chain has one mono back buffer");
  // The caller gets a reference of its own and must release it.
  backBuffer_->AddRef();
  *ppBackBuffer = backBuffer_.get();
  return D3D_OK;
}

} // namespace v::d3d9gl
