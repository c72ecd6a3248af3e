#pragma once

// The registration of the OpenGL ES 3 back-end, for the process entry. Uses no
// GL header, so it combines with the other back-ends' registrations.

namespace v::es3 {

// Proves in a hidden window that an OpenGL ES 3.0 context can be created
// (skipped when noProbe is set) and registers the factory "ES3"; true when
// registered. The window library must be initialised; main thread only.
bool CheckAndRegisterRenderDevice(bool noProbe);
// Registers the factory at once and leaves the probe to the registry: it
// runs before the factory first makes a device, or when the registry is read
// or told to probe (RenderDevice::RegisterFactoryToProbe), with the same log
// lines as above; a failed probe unregisters the factory.
void RegisterRenderDeviceToProbe();

} // namespace v::es3
