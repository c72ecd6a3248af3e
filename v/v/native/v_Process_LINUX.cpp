#include "v/native/v_Process_LINUX.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace v::native {

namespace {

// Owns the spawn attributes for one start.
class SpawnActions {
public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions &) = delete;
  SpawnActions &operator=(const SpawnActions &) = delete;
  posix_spawn_file_actions_t *Get() { return &actions_; }

private:
  posix_spawn_file_actions_t actions_;
};

// Starts the program; its standard output goes to outFd, or /dev/null when
// outFd is -1. Returns the process id, or -1.
pid_t Spawn(const std::string &program, const std::vector<std::string> &args, int outFd) {
  std::vector<char *> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &arg : args) {
    argv.push_back(const_cast<char *>(arg.c_str()));
  }
  argv.push_back(nullptr);

  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(actions.Get(), outFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // Dialog programs chatter about their toolkit on standard error.
  posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  pid_t pid = -1;
  // glibc reports a failed exec (program not found) as the result here.
  if (posix_spawnp(&pid, program.c_str(), actions.Get(), nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    return 128 + WTERMSIG(status);
  }
  return -1;
}

} // namespace

int RunProgram(const std::string &program, const std::vector<std::string> &args,
               std::string *output) {
  if (!output) {
    const pid_t pid = Spawn(program, args, -1);
    return pid < 0 ? -1 : Wait(pid);
  }
  output->clear();
  // Close-on-exec, so children started meanwhile by other threads do not
  // keep the pipe open; the child's dup of the write end stays open.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return -1;
  }
  const pid_t pid = Spawn(program, args, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      output->append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  return Wait(pid);
}

bool StartProgram(const std::string &program, const std::vector<std::string> &args) {
  const pid_t pid = Spawn(program, args, -1);
  if (pid < 0) {
    return false;
  }
  std::thread([pid] { Wait(pid); }).detach();
  return true;
}

} // namespace v::native
