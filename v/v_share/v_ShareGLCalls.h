#pragma once

#include <GL/glcorearb.h>

#include <cstdint>
#include <string>

namespace v::share {

// The OpenGL entry points the texture transfers and the read-back use,
// looked up once on the context current on the calling thread. Internal to
// the sharing layer: its includers are its own .cpp files.
class ShareGLCalls {
public:
  // Looks the entry points up the first time a context is current. False
  // with the reason in *why when no context is current or it lacks texture
  // read-back (glGetTexImage); the buffer and fence calls may be missing,
  // their pointers then stay null.
  bool Load(std::string *why);
  // Whether level 0 of the texture bound to GL_TEXTURE_2D is width ×
  // height; false with the reason in *why when it is not.
  bool HasSize(std::uint32_t width, std::uint32_t height, std::string *why) const;
  // Whether the pixel-buffer and fence calls of a read that does not wait
  // are all there.
  bool CanReadAsynchronously() const;

  PFNGLGETINTEGERVPROC getIntegerv = nullptr;
  PFNGLBINDTEXTUREPROC bindTexture = nullptr;
  PFNGLGETTEXLEVELPARAMETERIVPROC getTexLevelParameteriv = nullptr;
  PFNGLGETTEXIMAGEPROC getTexImage = nullptr;
  PFNGLTEXSUBIMAGE2DPROC texSubImage2D = nullptr;
  PFNGLPIXELSTOREIPROC pixelStorei = nullptr;
  PFNGLBINDBUFFERPROC bindBuffer = nullptr;
  PFNGLGENBUFFERSPROC genBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
  PFNGLBUFFERDATAPROC bufferData = nullptr;
  PFNGLMAPBUFFERRANGEPROC mapBufferRange = nullptr;
  PFNGLUNMAPBUFFERPROC unmapBuffer = nullptr;
  PFNGLFENCESYNCPROC fenceSync = nullptr;
  PFNGLCLIENTWAITSYNCPROC clientWaitSync = nullptr;
  PFNGLDELETESYNCPROC deleteSync = nullptr;
  PFNGLFLUSHPROC flush = nullptr;

private:
  bool loaded_ = false;
};

// Puts the reason into *why when the caller asked for one.
void Because(std::string *why, const char *reason);

} // namespace v::share
