#pragma once

// The application's icon font as the program embeds it, and the code points
// the views draw from it.

#include <array>
#include <cstddef>
#include <cstdint>

extern const unsigned char qv_data_icons_ttf[];
extern const std::size_t qv_data_icons_ttf_size;

namespace qvtest {

struct IconGlyph {
  std::uint32_t code;
  const char *meaning;
};

inline constexpr std::array<IconGlyph, 17> kIconGlyphs = {{
    {0xE922, "comments"},
    {0xE924, "file"},
    {0xE927, "image"},
    {0xE92C, "copy"},
    {0xE92F, "folder"},
    {0xE994, "audio settings"},
    {0xE9BB, "presets"},
    {0xEA10, "save"},
    {0xEA1C, "play"},
    {0xEA1E, "pause"},
    {0xEA26, "volume high"},
    {0xEA27, "volume medium"},
    {0xEA28, "volume low"},
    {0xEA29, "muted"},
    {0xEA2E, "loop"},
    {0x2139, "information"},
    {0x2197, "web link"},
}};

} // namespace qvtest
