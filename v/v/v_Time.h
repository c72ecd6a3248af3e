#pragma once

namespace v {

// The framework clock: milliseconds, with a fractional part, since its first
// call in the process. Monotonic, so a change of the wall clock never makes
// it jump (interval updates and double clicks rely on that).
double GetElapsedMilliseconds();

// Replaces the source of GetElapsedMilliseconds for the whole process, so a
// test can step time by hand; null puts the steady clock back. The source is
// read on every call and may be called from any thread.
using ClockSource = double (*)();
void SetClockSource(ClockSource source);

} // namespace v
