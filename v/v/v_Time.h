#pragma once

namespace v {

// The framework clock: milliseconds, with a fractional part, since its first
// call in the process. Monotonic, so a change of the wall clock never makes
// it jump (interval updates and double clicks rely on that).
double GetElapsedMilliseconds();

} // namespace v
