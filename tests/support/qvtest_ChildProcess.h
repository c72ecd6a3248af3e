#pragma once

#include "v/native/v_ProcessIdentity_LINUX.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {

// What /proc/<pid>/stat says of a process, read here on its own: its state
// (field 3; 0 when there is no such process) and its start in clock ticks
// (field 22), counted after the command name's last ')'.
struct ProcStat {
  char state = 0;
  std::uint64_t startTicks = 0;
};

inline ProcStat ReadProcStat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  ProcStat stat;
  if (!std::getline(in, line) || line.rfind(')') == std::string::npos)
    return stat;
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  std::string field;
  fields >> stat.state;
  for (int i = 4; i <= 21; ++i)
    fields >> field;
  fields >> stat.startTicks;
  return stat;
}

// A child process that waits until it is let go, then exits. Let go, it
// stays a zombie until Reap(); the destructor ends and reaps it in any case.
class ChildProcess {
public:
  ChildProcess() {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[1]);
      char byte;
      (void)!read(fds[0], &byte, 1);
      _exit(0);
    }
    close(fds[0]);
    release_ = fds[1];
  }
  ~ChildProcess() {
    if (release_ >= 0)
      close(release_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Reap();
    }
  }
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;

  bool Started() const { return pid_ > 0 && release_ >= 0; }

  // The child as GetCurrentProcessIdentity would name it in the child.
  v::native::ProcessIdentity Identity() const {
    v::native::ProcessIdentity identity = v::native::GetCurrentProcessIdentity();
    identity.pid = pid_;
    identity.startTicks = ReadProcStat(pid_).startTicks;
    return identity;
  }

  // Lets the child exit, or kills it with `signal`, and waits until it has
  // ended, leaving it unreaped.
  bool End(int signal = 0) {
    if (signal != 0)
      kill(pid_, signal);
    close(release_);
    release_ = -1;
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) == 0;
  }

  void Reap() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
  int release_ = -1;
};

} // namespace qvtest
