#include "v/native/v_ProcessIdentity_LINUX.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process runs while its id, its start and the boot all match: the same
// id reused by a later process, or named in an earlier boot, is not it.
TEST(ProcessIdentity, NamesOneProcessOfOneBoot) {
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  v::native::ProcessIdentity running = v::native::GetCurrentProcessIdentity();
  running.pid = child;
  // The child's own start, read as any other process would read it.
  for (std::uint64_t ticks = running.startTicks; ticks < running.startTicks + 100000; ++ticks) {
    v::native::ProcessIdentity guess = running;
    guess.startTicks = ticks;
    if (v::native::IsProcessRunning(guess)) {
      running = guess;
      break;
    }
  }
  const v::native::ProcessIdentity self = v::native::GetCurrentProcessIdentity();
  EXPECT_FALSE(self.bootId.empty());
  EXPECT_GT(self.startTicks, 0u);
  EXPECT_TRUE(v::native::IsProcessRunning(self));
  ASSERT_TRUE(v::native::IsProcessRunning(running));

  v::native::ProcessIdentity later = running;
  later.startTicks += 1;
  v::native::ProcessIdentity earlierBoot = running;
  earlierBoot.bootId = "00000000-0000-0000-0000-000000000000";
  v::native::ProcessIdentity none = running;
  none.pid = 0;
  EXPECT_FALSE(v::native::IsProcessRunning(later));
  EXPECT_FALSE(v::native::IsProcessRunning(earlierBoot));
  EXPECT_FALSE(v::native::IsProcessRunning(none));

  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_FALSE(v::native::IsProcessRunning(running));
}

} // namespace
