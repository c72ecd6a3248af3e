#include "v/native/v_ProcessIdentity_LINUX.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace v::native {

namespace {

std::string ReadBootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

// Field 22 of /proc/<pid>/stat, the start time; 0 when the process does not
// exist. The command name (field 2) is in parentheses and may hold spaces
// and parentheses itself: the fields are counted after its last ')'.
std::uint64_t ReadStartTicks(std::int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line))
    return 0;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos)
    return 0;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // Fields 3 to 21, then the start time.
  for (int i = 3; i <= 21; ++i)
    if (!(fields >> field))
      return 0;
  std::uint64_t ticks = 0;
  return fields >> ticks ? ticks : 0;
}

} // namespace

ProcessIdentity GetCurrentProcessIdentity() {
  ProcessIdentity self;
  self.pid = static_cast<std::int64_t>(::getpid());
  self.startTicks = ReadStartTicks(self.pid);
  self.bootId = ReadBootId();
  return self;
}

bool IsProcessRunning(const ProcessIdentity &process) {
  if (process.pid <= 0 || process.bootId.empty() || process.bootId != ReadBootId())
    return false;
  const std::uint64_t ticks = ReadStartTicks(process.pid);
  return ticks != 0 && ticks == process.startTicks;
}

} // namespace v::native
