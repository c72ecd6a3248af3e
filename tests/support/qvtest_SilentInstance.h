#pragma once
// A stand-in for a running instance that does not answer (its window held
// by a long frame, or its process being torn down after a kill): a child
// process holds the instance lock, named in the lock file as the program
// names itself, until it is killed; the socket beside the lock is bound in
// this process and takes datagrams without answering any.
#include "QVHandOff.h"

#include "qvtest_Wait.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {

class SilentInstance {
public:
  // `withSocket` false: the lock alone, for a socket of the test's own.
  SilentInstance(const std::string &folder, const std::string &name, bool withSocket = true) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
      return;
    const std::string lock = QVHandOff::LockPath(folder, name);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // It goes with the test process at the latest.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent)
        _exit(1);
      close(ready[0]);
      const char taken = QVHandOff::TakeInstanceLock(lock) ? 1 : 0;
      (void)!write(ready[1], &taken, 1);
      close(ready[1]);
      for (;;)
        pause();
    }
    close(ready[1]);
    char taken = 0;
    locked_ = pid_ > 0 && read(ready[0], &taken, 1) == 1 && taken == 1;
    close(ready[0]);
    if (!withSocket) {
      bound_ = true;
      return;
    }

    const std::string path = QVHandOff::SocketPath(folder, name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
      return;
    std::memcpy(address.sun_path, path.data(), path.size());
    unlink(path.c_str());
    socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ >= 0 &&
        bind(socket_, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0) {
      path_ = path;
      bound_ = true;
    }
  }
  ~SilentInstance() {
    End();
    if (socket_ >= 0)
      close(socket_);
    if (!path_.empty())
      unlink(path_.c_str());
  }
  SilentInstance(const SilentInstance &) = delete;
  SilentInstance &operator=(const SilentInstance &) = delete;

  // Whether the child holds the lock and the socket is bound.
  bool Started() const { return locked_ && bound_; }
  pid_t Pid() const { return pid_; }

  // The next datagram sent to the socket, left unanswered; none when none
  // came within the wait.
  std::optional<std::string> NextDatagram(int waitMilliseconds = kWaitLimitMs) {
    pollfd ready{socket_, POLLIN, 0};
    if (socket_ < 0 || poll(&ready, 1, waitMilliseconds) != 1)
      return std::nullopt;
    char buffer[4096];
    const ssize_t n = recv(socket_, buffer, sizeof(buffer), 0);
    return n >= 0 ? std::optional<std::string>(std::string(buffer, static_cast<std::size_t>(n)))
                  : std::nullopt;
  }

  // Kills the child, as an instance is killed, and waits until it has
  // ended: the lock is free. The child's id stays for Pid().
  void End() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
    }
  }

private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool locked_ = false;
  bool bound_ = false;
  int socket_ = -1;
  std::string path_;
};

} // namespace qvtest
