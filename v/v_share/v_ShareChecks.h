#pragma once

// The checks every value from another sharing process passes before use.
// They are pure functions, shared by the registry, the frame segments and
// the library's own arguments, so that a name or size we would refuse from a
// peer is refused from our caller too.

#include <cstdint>
#include <string>
#include <string_view>

namespace v::share {

// The largest width or height of a shared image.
inline constexpr std::uint32_t kMaxImageSize = 16384;

// True when the name can be announced and shown: 1 to 255 bytes of valid
// UTF-8 without control characters (C0, DEL or C1), so it is safe to print
// on a terminal or in a list. Otherwise false with the reason in *why.
bool IsValidSenderName(std::string_view name, std::string *why = nullptr);

// The name in a fixed field of kNameBytes, which must hold a terminating
// zero; false when there is none or the name is not valid.
bool ReadNameField(const char *field, std::string &name, std::string *why = nullptr);

// True when both sides lie in 1..kMaxImageSize.
bool IsValidImageSize(std::uint64_t width, std::uint64_t height);

// True when a frame segment of fileBytes bytes can hold the header and three
// buffers of stride × height with rows of width RGBA8 pixels: the sizes
// valid, the stride a multiple of 4 of at least width × 4, and no product
// overflowing. Otherwise false with the reason in *why.
bool CheckFrameGeometry(std::uint64_t width, std::uint64_t height, std::uint64_t stride,
                        std::uint64_t fileBytes, std::string *why = nullptr);

} // namespace v::share
