#pragma once

// The registration of the OpenGL ES 3 back-end, for the process entry.

namespace v::es3 {

// Registers nothing: this build has no OpenGL ES 3 device, and an entry in the
// registry would let the preferred-name fallback pick a back-end that cannot
// create one. Logs that the back-end is not available. `noProbe` is ignored.
void CheckAndRegisterRenderDevice(bool noProbe);

} // namespace v::es3
