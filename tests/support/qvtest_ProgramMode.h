#pragma once

// The two ways the OpenGL 3 and OpenGL ES 3 back-ends draw a pass, chosen
// in tests that must see both: a pipeline of separable stage programs
// (wherever the context offers them) or one linked program.

namespace v {
class RenderDevice;
} // namespace v

namespace qvtest {

namespace detail {
bool UseSeparableProgramsGL3(v::RenderDevice &device, bool on);
bool UseSeparableProgramsES3(v::RenderDevice &device, bool on);
} // namespace detail

// Makes the device's programs from now on pipelines (`on`, where the
// context has them) or linked programs, and drops every object it made so
// far, so the next draw builds its programs that way. False for a device
// of another back-end.
inline bool UseSeparablePrograms(v::RenderDevice &device, bool on) {
  return detail::UseSeparableProgramsGL3(device, on) ||
         detail::UseSeparableProgramsES3(device, on);
}

} // namespace qvtest
