#pragma once

// What the fuzz targets share: a process-wide temporary home, a quiet log,
// the application object and render back-ends that only record.

#include "v/v_RenderDevice.h"

#include <memory>
#include <string>

class Quorvane;

namespace qvfuzz {

// Points HOME and the XDG folders at a fresh temporary folder (once per
// process; it is removed at exit) and raises every logger to fatal only.
void PrepareProcess();

// The application object with the application's shader set loaded, made on
// first use and kept for the life of the process. Aborts without an X
// server, since the targets that need it can do nothing without one.
Quorvane &Application();

// A back-end that builds nothing: it registers under its name while it
// lives and gives devices that compile nothing and report a shading version.
class FakeBackEnd : public v::RenderDeviceFactory {
public:
  FakeBackEnd(const std::string &name, int shadingVersion)
      : v::RenderDeviceFactory(name), shadingVersion_(shadingVersion) {}
  v::RenderDevice *Create() override;

private:
  int shadingVersion_;
};

// Replaces a file's content (created when missing).
void WriteFile(const std::string &path, const void *data, std::size_t size);

} // namespace qvfuzz
