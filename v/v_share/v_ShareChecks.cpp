/*
 * Decides whether a name or an image size may be used, stopping at the first rule that is broken.
 * The checks build on one another: the field reader ends in the name check, and the geometry check
 * starts with the size check, which bounds the numbers it multiplies afterwards.
 */
#include "v_share/v_ShareChecks.h"

#include "v_share/v_ShareLayout_LINUX.h"

#include <utf8.h>

#include <cstring>

namespace v::share {

namespace {

bool Refuse(std::string *why, const char *reason) {
  if (why) {
    *why = reason;
  }
  return false;
}

bool IsControl(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

} // namespace

bool IsValidSenderName(std::string_view name, std::string *why) {
  if (name.empty()) {
    return Refuse(why, "the name is empty");
  }
  if (name.size() > kNameBytes - 1) {
    return Refuse(why, "the name is longer than 255 bytes");
  }
  if (!utf8::is_valid(name.begin(), name.end())) {
    return Refuse(why, "the name is not valid UTF-8");
  }
  // Control characters are looked for by code point, not by byte: U+0085 is refused, while the
  // 0x80 inside the two bytes of "À" is no match. utf8::next throws on malformed text, so the
  // validity check has to come first.
  for (auto it = name.begin(); it != name.end();) {
    if (IsControl(utf8::next(it, name.end()))) {
      return Refuse(why, "the name holds a control character");
    }
  }
  return true;
}

bool ReadNameField(const char *field, std::string &name, std::string *why) {
  const void *end = std::memchr(field, 0, kNameBytes);
  if (!end) {
    return Refuse(why, "the name is not terminated");
  }
  std::string text(field, static_cast<const char *>(end));
  if (!IsValidSenderName(text, why)) {
    return false;
  }
  // Written only after every check has passed, so a refused field leaves the caller's string as it
  // was.
  name = std::move(text);
  return true;
}

bool IsValidImageSize(std::uint64_t width, std::uint64_t height) {
  return width >= 1 && width <= kMaxImageSize && height >= 1 && height <= kMaxImageSize;
}

bool CheckFrameGeometry(std::uint64_t width, std::uint64_t height, std::uint64_t stride,
                        std::uint64_t fileBytes, std::string *why) {
  if (!IsValidImageSize(width, height)) {
    return Refuse(why, "the image size is out of range");
  }
  // With both sides at most kMaxImageSize, width × 4 cannot overflow; the
  // stride is bounded before it is multiplied.
  if (stride < width * 4 || stride % 4 != 0 || stride > kMaxImageSize * 4ull * 4ull) {
    return Refuse(why, "the row stride does not fit the width");
  }
  // For 1920x1080 with a stride of 7680 this is 512 + 7680 × 1080 × 3 = 24883712 bytes.
  const std::uint64_t needed = kFramesHeaderBytes + stride * height * kBufferCount;
  if (needed > fileBytes) {
    return Refuse(why, "the buffers run past the end of the segment");
  }
  return true;
}

} // namespace v::share
