#pragma once

// Reading a texture back from the GPU in tests, whichever back-end drew it.

#include <cstdint>
#include <vector>

namespace v {
class RenderContext;
class TextureResource;
} // namespace v

namespace qvtest {

// The texture's level 0 as RGBA bytes, top row first, read with `context`
// current. The context's own read-back serves where the back-end has one
// (for formats it reads as four components); OpenGL ES 3 has none, so there
// the texture is attached to a framebuffer of the helper's own and that is
// read as RGBA whatever the format's channels, leaving every binding the
// context keeps as it was. Empty when nothing could be read: no image on the
// GPU yet, a layout other than four bytes a pixel, or a back-end without
// any read-back.
std::vector<std::uint8_t> ReadTextureRGBA(v::RenderContext &context, v::TextureResource *texture);

} // namespace qvtest
