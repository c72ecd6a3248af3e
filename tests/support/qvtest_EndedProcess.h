#pragma once
// The identity of a process that has ended, for files that name their
// owner (drafts, locks): what such a process left is left over.
#include "v/native/v_ProcessIdentity_LINUX.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {

// This process's identity with the pid of a child that has exited and
// been reaped.
inline v::native::ProcessIdentity EndedProcess() {
  const pid_t child = fork();
  if (child == 0)
    _exit(0);
  v::native::ProcessIdentity ended = v::native::GetCurrentProcessIdentity();
  ended.pid = child;
  int status = 0;
  waitpid(child, &status, 0);
  return ended;
}

} // namespace qvtest
