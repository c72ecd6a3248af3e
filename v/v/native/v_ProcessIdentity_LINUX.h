#pragma once

#include <cstdint>
#include <string>

// Telling whether the process that wrote a file still runs. A process id
// alone is not enough: ids are reused, and a file outlives a reboot. The
// boot's id and the process's start time (in clock ticks since the boot)
// pin one process of one boot.
namespace v::native {

struct ProcessIdentity {
  std::int64_t pid = 0;
  std::uint64_t startTicks = 0;
  // The kernel's random id of this boot; empty when it cannot be read.
  std::string bootId;
};

// This process.
ProcessIdentity GetCurrentProcessIdentity();

// Whether the process named runs now: the same boot, a process of that id,
// started at that tick. A process of another boot never does.
bool IsProcessRunning(const ProcessIdentity &process);

} // namespace v::native
