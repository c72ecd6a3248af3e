/*
 * Keeps a FreeType face together with the pixel size last requested for it, so repeated requests
 * for one size skip the resize.
 */
#include "v/v_Graphics2DFont.h"

#include "v/v_Log.h"

#include <Poco/Format.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

namespace v {

namespace {
Poco::UInt64 AddressNumber(const void *p) {
  return static_cast<Poco::UInt64>(reinterpret_cast<std::uintptr_t>(p));
}
} // namespace

// FT_IS_FIXED_WIDTH reads through the face, so null is tested first.
Graphics2DFont::Graphics2DFont(FT_Face face, std::int32_t id)
    : face_(face), id_(id), fixedWidth_(face && FT_IS_FIXED_WIDTH(face)) {
  poco_debug(GetFrameworkLogger(),
             Poco::format("v.Graphics2DFont: CONSTRUCT: ID[%?d]", AddressNumber(this)));
}

Graphics2DFont::~Graphics2DFont() = default;

void Graphics2DFont::SetPixelSize(std::int32_t size) {
  // Without a face the recorded size stays -1.
  if (size == pixelSize_ || !face_)
    return;
  // Width 0 makes FreeType use the height for both.
  FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
  pixelSize_ = size;
  ++pixelSizeChanges_;
}

} // namespace v
