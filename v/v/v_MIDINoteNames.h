#pragma once

#include <array>
#include <string>

namespace v {

// The names of the twelve notes of an octave, sharps only, indexed by the
// note number modulo 12: "C", "C#", "D", ... "B". Built before any view
// exists; constant.
extern const std::array<std::string, 12> MIDINoteNames;

} // namespace v
