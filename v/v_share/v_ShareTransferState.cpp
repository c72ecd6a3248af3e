/*
 * Each value is queried from GL before it is changed, and the destructor repeats the constructor's
 * comparisons to decide what to write back. Nothing else records a change, so code running in
 * between must leave the pixel-store settings and this buffer binding alone.
 */
#include "v_share/v_ShareTransferState.h"

namespace v::share {

namespace {

// Same order as settings_: row length, skip rows, skip pixels, alignment. Row length 0 means the
// transfer's own width; alignment 4 pads a 3-byte row to 4 bytes, while 4-byte pixels never need
// padding.
constexpr std::array<GLint, 4> kWanted = {0, 0, 0, 4};

} // namespace

ShareTransferState::ShareTransferState(const ShareGLCalls &calls, bool pack, unsigned texture,
                                       unsigned buffer)
    : calls_(calls) {
  calls_.getIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
  if (texture != 0) {
    calls_.bindTexture(GL_TEXTURE_2D, texture);
  }
  if (calls_.bindBuffer) {
    bufferTarget_ = pack ? GL_PIXEL_PACK_BUFFER : GL_PIXEL_UNPACK_BUFFER;
    calls_.getIntegerv(pack ? GL_PIXEL_PACK_BUFFER_BINDING : GL_PIXEL_UNPACK_BUFFER_BINDING,
                       &buffer_);
    wantedBuffer_ = static_cast<GLint>(buffer);
    // With the default buffer of 0, this unbinds whatever was bound.
    if (buffer_ != wantedBuffer_) {
      calls_.bindBuffer(bufferTarget_, buffer);
    }
  }
  settings_ = pack ? std::array<GLenum, 4>{GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                           GL_PACK_SKIP_PIXELS, GL_PACK_ALIGNMENT}
                   : std::array<GLenum, 4>{GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                                           GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT};
  for (std::size_t i = 0; i < settings_.size(); ++i) {
    calls_.getIntegerv(settings_[i], &saved_[i]);
    if (saved_[i] != kWanted[i]) {
      calls_.pixelStorei(settings_[i], kWanted[i]);
    }
  }
}

ShareTransferState::~ShareTransferState() {
  for (std::size_t i = 0; i < settings_.size(); ++i) {
    if (saved_[i] != kWanted[i]) {
      calls_.pixelStorei(settings_[i], saved_[i]);
    }
  }
  if (calls_.bindBuffer && buffer_ != wantedBuffer_) {
    calls_.bindBuffer(bufferTarget_, static_cast<GLuint>(buffer_));
  }
  // Restored unconditionally, on the texture unit active now, so that must be the unit active at
  // construction.
  calls_.bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
}

} // namespace v::share
