#pragma once

// The registration of the Direct3D 9 back-end, for the process entry.

namespace v::dx9 {

// Registers nothing: this build has no Direct3D 9 device, and an entry in the
// registry would let the preferred-name fallback pick a back-end that cannot
// create one. Logs that the back-end is not available. `noProbe` is ignored.
void CheckAndRegisterRenderDevice(bool noProbe);

} // namespace v::dx9
