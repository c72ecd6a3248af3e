#pragma once

#include "v_share/v_ShareGLCalls.h"

#include <array>

namespace v::share {

// The state of one transfer between a texture and memory or a pixel
// buffer: the texture bound to GL_TEXTURE_2D, the pixel buffer of the
// transfer's direction bound (none by default: a bound one would turn a
// memory pointer into an offset) and the row layout tight. The destructor
// puts back what it changed, so the render context's own record of the
// state stays true. Internal to the sharing layer.
class ShareTransferState {
public:
  // pack: reading from the texture (else writing to it). A texture of 0
  // leaves the binding as it is. Without glBindBuffer (calls.bindBuffer
  // null) the buffer bindings are not touched.
  ShareTransferState(const ShareGLCalls &calls, bool pack, unsigned texture, unsigned buffer = 0);
  ~ShareTransferState();
  ShareTransferState(const ShareTransferState &) = delete;
  ShareTransferState &operator=(const ShareTransferState &) = delete;

private:
  const ShareGLCalls &calls_;
  GLenum bufferTarget_ = 0;
  GLint texture_ = 0;
  GLint buffer_ = 0;
  GLint wantedBuffer_ = 0;
  std::array<GLenum, 4> settings_{};
  std::array<GLint, 4> saved_{};
};

} // namespace v::share
