#include "QVHandOff.h"

#include "v/native/v_ProcessIdentity_LINUX.h"
#include "v/v_Log.h"

#include <Poco/Format.h>
#include <Poco/Path.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

Poco::Logger &Log() {
  return v::Log::GetLogger("qv");
}

// The socket address of a path; false when the path does not fit.
bool SocketAddress(const std::string &path, sockaddr_un &address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path))
    return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// The argument as the running instance must read it: a relative path made
// absolute, since that instance has another working directory; options
// ("--...") and an empty argument as they are.
std::string AbsoluteArgument(const std::string &argument) {
  if (argument.empty() || argument.rfind("--", 0) == 0)
    return argument;
  Poco::Path path(argument);
  return path.isRelative() ? path.makeAbsolute().toString() : argument;
}

// A datagram socket bound at the path with mode 0600, the kernel telling
// the sender's user with each datagram; a socket left there by a process
// that ended is replaced, anything else stays and makes the bind fail.
// -1, with `why`, when it cannot be had.
int BindSocket(const std::string &path, std::string &why) {
  const auto fail = [&why](int fd, int error) {
    why = std::strerror(error);
    if (fd >= 0)
      close(fd);
    return -1;
  };
  sockaddr_un address{};
  if (!SocketAddress(path, address)) {
    why = "the path is too long for a socket";
    return -1;
  }
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return fail(fd, errno);
  const int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0)
    return fail(fd, errno);
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
    unlink(path.c_str());
  if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
    return fail(fd, errno);
  if (chmod(path.c_str(), 0600) != 0) {
    const int error = errno;
    unlink(path.c_str());
    return fail(fd, error);
  }
  return fd;
}

// One datagram read without blocking: its bytes (at most `size` kept, the
// real length reported), its sender's address and the sender's user as the
// kernel tells it.
struct Datagram {
  ssize_t length = -1;
  sockaddr_un from{};
  socklen_t fromLength = 0;
  const ucred *sender = nullptr;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
};

bool ReadDatagram(int fd, char *buffer, std::size_t size, Datagram &datagram) {
  iovec part{buffer, size};
  msghdr message{};
  message.msg_name = &datagram.from;
  message.msg_namelen = sizeof(datagram.from);
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = datagram.control;
  message.msg_controllen = sizeof(datagram.control);
  // MSG_TRUNC makes the kernel report the datagram's real length, so a
  // longer one is recognised instead of being cut into another path.
  datagram.length = recvmsg(fd, &message, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
  if (datagram.length < 0)
    return false;
  datagram.fromLength = message.msg_namelen;
  datagram.sender = nullptr;
  for (cmsghdr *c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
        c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      datagram.sender = reinterpret_cast<const ucred *>(CMSG_DATA(c));
    }
  }
  return true;
}

// Whether the sender bound a socket of its own, where it waits for the
// answer (an unbound sender's address is the family alone).
bool WaitsForAnswer(const Datagram &datagram) {
  return datagram.fromLength > offsetof(sockaddr_un, sun_path);
}

// Opens (making it) the instance lock file; -1 when it cannot.
int OpenLockFile(const std::string &path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    poco_warning(Log(), Poco::format("Cannot open the instance lock '%s': errno %d", path, errno));
  }
  return fd;
}

// Takes the lock of an open lock file without waiting and names this
// process in the file; false when another open file holds the lock.
bool LockAndName(int fd, const std::string &path) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    return false;
  // Written over the last holder's name and then cut to length, so that a
  // reader sees one whole name or the other, never a mix of both.
  const std::string name = v::native::GetProcessTag(v::native::GetCurrentProcessIdentity()) + "\n";
  if (pwrite(fd, name.data(), name.size(), 0) != static_cast<ssize_t>(name.size()) ||
      ftruncate(fd, static_cast<off_t>(name.size())) != 0) {
    poco_warning(Log(), Poco::format("Cannot name this process in the instance lock '%s': %s", path,
                                     std::string(std::strerror(errno))));
  }
  return true;
}

// "process 1234", or that the lock file named none.
std::string ProcessText(std::int64_t pid) {
  return pid > 0 ? "process " + std::to_string(pid) : std::string("process id unknown");
}

// Milliseconds as seconds with one decimal: "2.5 s".
std::string SecondsText(int milliseconds) {
  return Poco::format("%d.%d s", milliseconds / 1000, milliseconds % 1000 / 100);
}

// The socket a waiting start binds for the instance's answer, beside the
// instance's own in the user's private folder and named by this process;
// it goes when the start stops waiting.
class AnswerSocket {
public:
  AnswerSocket(const std::string &folder, const std::string &name)
      : path_(folder + name + "." + std::to_string(getpid())) {
    fd_ = BindSocket(path_, why_);
  }
  ~AnswerSocket() {
    if (fd_ >= 0) {
      close(fd_);
      unlink(path_.c_str());
    }
  }
  AnswerSocket(const AnswerSocket &) = delete;
  AnswerSocket &operator=(const AnswerSocket &) = delete;

  int Fd() const { return fd_; }
  const std::string &Why() const { return why_; }

  // Whether the answer to `text` has come: the datagram sent back, by this
  // user. Anything else waiting is read and passed over.
  bool Answered(const std::string &text) {
    char buffer[QVHandOff::kMaxDatagram];
    Datagram datagram;
    while (fd_ >= 0 && ReadDatagram(fd_, buffer, sizeof(buffer), datagram)) {
      if (datagram.sender != nullptr && datagram.sender->uid == getuid() &&
          static_cast<std::size_t>(datagram.length) == text.size() &&
          std::memcmp(buffer, text.data(), text.size()) == 0)
        return true;
    }
    return false;
  }
  // From here on the instance cannot answer: its answer fails, and it drops
  // the datagram. An answer that came before still waits to be read.
  void StopWaiting() {
    if (fd_ >= 0) {
      unlink(path_.c_str());
      shutdown(fd_, SHUT_RD);
    }
  }

private:
  std::string path_;
  std::string why_;
  int fd_ = -1;
};

} // namespace

std::string QVHandOff::RuntimeFolder(const std::string &name) {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0')
    return Poco::Path(runtime).makeDirectory().toString();
  // Any user may create names in /tmp, so the folder is taken only when this
  // user made it and no one else can enter it: another user could otherwise
  // have put it there first and read or answer what is sent through it.
  const std::string folder = Poco::format("/tmp/%s-%u", name, static_cast<unsigned>(getuid()));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    poco_warning(Log(), Poco::format("Cannot make the runtime folder '%s': %s", folder,
                                     std::string(std::strerror(errno))));
    return std::string();
  }
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 077) != 0) {
    poco_warning(Log(), Poco::format("The runtime folder '%s' is not this user's private folder; "
                                     "no hand-off between instances.",
                                     folder));
    return std::string();
  }
  return folder + "/";
}

std::string QVHandOff::LockPath(const std::string &folder, const std::string &name) {
  return folder + name + ".lock";
}

std::string QVHandOff::SocketPath(const std::string &folder, const std::string &name) {
  return folder + name + ".sock";
}

bool QVHandOff::TakeInstanceLock(const std::string &path) {
  const int fd = OpenLockFile(path);
  // Without a lock file we cannot tell; run rather than refuse to start.
  if (fd < 0)
    return true;
  if (!LockAndName(fd, path)) {
    close(fd);
    return false;
  }
  return true; // fd stays open for the life of the process
}

std::int64_t QVHandOff::LockHolder(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return 0;
  // A name is two decimal numbers and a line feed: anything longer is not
  // one, and only that much is read.
  char buffer[48];
  struct stat info {};
  const ssize_t n =
      fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? pread(fd, buffer, sizeof(buffer), 0) : -1;
  close(fd);
  if (n <= 0)
    return 0;
  const void *end = std::memchr(buffer, '\n', static_cast<std::size_t>(n));
  v::native::ProcessIdentity holder;
  if (end == nullptr ||
      !v::native::ParseProcessTag(
          std::string(buffer, static_cast<std::size_t>(static_cast<const char *>(end) - buffer)),
          holder))
    return 0;
  return holder.pid;
}

int QVHandOff::WaitMilliseconds() {
#ifdef QV_TEST_HOOKS
  if (const char *wait = std::getenv("QV_TEST_HANDOFF_WAIT")) {
    const int milliseconds = std::atoi(wait);
    if (milliseconds > 0)
      return milliseconds;
  }
#endif
  return kWaitMilliseconds;
}

QVHandOff::Arrival QVHandOff::Arrive(const std::string &folder, const std::string &name,
                                     const std::optional<std::string> &argument,
                                     int waitMilliseconds) {
  using Clock = std::chrono::steady_clock;
  Arrival arrival;
  const std::string lockPath = LockPath(folder, name);
  const int lock = OpenLockFile(lockPath);
  // Without a lock file we cannot tell; run rather than refuse to start.
  if (lock < 0 || LockAndName(lock, lockPath))
    return arrival; // the lock stays with this process for its life
  arrival.holder = LockHolder(lockPath);
  const std::string text = argument ? AbsoluteArgument(*argument) : std::string();

  // Why the argument cannot be handed over; the wait for the holder to go
  // is the same.
  std::string refused;
  sockaddr_un address{};
  AnswerSocket answers(folder, name);
  if (text.size() > kMaxDatagram)
    refused = Poco::format("it is longer than the %z bytes a hand-over takes", kMaxDatagram);
  else if (!SocketAddress(SocketPath(folder, name), address))
    refused = "the instance's socket path is too long";
  else if (answers.Fd() < 0)
    refused = "this start cannot wait for an answer: " + answers.Why();

  const auto end = Clock::now() + std::chrono::milliseconds(waitMilliseconds);
  bool sent = false;
  bool answered = false;
  for (;;) {
    // Until the datagram is queued (an instance still starting binds its
    // socket late), each round tries again; once queued it is not sent
    // twice, or a busy instance would open the file as often.
    if (refused.empty() && !sent) {
      sent = sendto(answers.Fd(), text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr *>(&address),
                    sizeof(address)) == static_cast<ssize_t>(text.size());
    }
    if (sent && answers.Answered(text)) {
      answered = true;
      break;
    }
    if (LockAndName(lock, lockPath)) {
      arrival.message = Poco::format(
          "%s (%s) ended while this start waited for it; this start runs in its place.", name,
          ProcessText(arrival.holder));
      return arrival;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0)
      break;
    pollfd ready{sent ? answers.Fd() : -1, POLLIN, 0};
    poll(&ready, 1, static_cast<int>(std::min<long long>(left, kPollMilliseconds)));
  }
  if (!answered) {
    answers.StopWaiting();
    answered = sent && answers.Answered(text);
  }
  close(lock);
  if (arrival.holder == 0)
    arrival.holder = LockHolder(lockPath);
  const std::string holder = ProcessText(arrival.holder);
  if (answered) {
    arrival.outcome = text.empty() ? Arrival::Outcome::ANSWERED : Arrival::Outcome::HANDED_OVER;
    if (text.empty())
      arrival.message = Poco::format("%s is already running (%s).", name, holder);
    return arrival;
  }
  arrival.outcome = Arrival::Outcome::NOT_TAKEN;
  const std::string waited = SecondsText(waitMilliseconds);
  const std::string why = "a long frame may be holding its window, or it is still starting";
  if (!refused.empty()) {
    arrival.message = Poco::format("%s is already running (%s); '%s' was not handed over: %s.",
                                   name, holder, text, refused);
  } else if (text.empty()) {
    arrival.message = Poco::format("%s is already running (%s) but did not answer within %s: %s.",
                                   name, holder, waited, why);
  } else {
    arrival.message =
        Poco::format("%s is already running (%s) but did not take '%s' within %s: %s. Nothing "
                     "was handed over; start again once its window answers.",
                     name, holder, text, waited, why);
  }
  return arrival;
}

bool QVHandOff::Send(const std::string &argument, const std::string &socketPath) {
  const std::string text = AbsoluteArgument(argument);
  sockaddr_un address{};
  if (!SocketAddress(socketPath, address))
    return false;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  // A receiver whose queue is full does not hold the second start up.
  const ssize_t sent = sendto(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr *>(&address), sizeof(address));
  close(fd);
  return sent == static_cast<ssize_t>(text.size());
}

QVHandOff::~QVHandOff() {
  if (socket_ >= 0) {
    close(socket_);
    unlink(path_.c_str());
  }
}

bool QVHandOff::Listen(const std::string &socketPath) {
  if (socket_ >= 0) {
    poco_error(Log(), Poco::format("Cannot listen for other instances at '%s': already listening "
                                   "at '%s'",
                                   socketPath, path_));
    return false;
  }
  std::string why;
  socket_ = BindSocket(socketPath, why);
  if (socket_ < 0) {
    poco_error(Log(),
               Poco::format("Cannot listen for other instances at '%s': %s", socketPath, why));
    return false;
  }
  path_ = socketPath;
  return true;
}

std::optional<std::string> QVHandOff::Receive() {
  if (socket_ < 0)
    return std::nullopt;
  char buffer[kMaxDatagram];
  Datagram datagram;
  if (!ReadDatagram(socket_, buffer, sizeof(buffer), datagram)) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      poco_error(Log(),
                 Poco::format("Hand-off receive failed: %s", std::string(std::strerror(errno))));
    }
    return std::nullopt;
  }
  const ucred *sender = datagram.sender;
  if (sender == nullptr || sender->uid != getuid()) {
    poco_warning(Log(), sender == nullptr ? std::string("Ignoring hand-off from an unknown sender")
                                          : Poco::format("Ignoring hand-off from user %u",
                                                         static_cast<unsigned>(sender->uid)));
    return std::nullopt;
  }
  const auto n = static_cast<std::size_t>(datagram.length);
  if (n > sizeof(buffer)) {
    poco_warning(Log(),
                 Poco::format("Ignoring hand-off of %z bytes (at most %z)", n, sizeof(buffer)));
    return std::nullopt;
  }
  std::string text(buffer, n);
  // The answer goes first: a start that has stopped waiting has told its
  // user that nothing was taken, and what it sent is dropped.
  if (WaitsForAnswer(datagram) && sendto(socket_, buffer, n, MSG_DONTWAIT | MSG_NOSIGNAL,
                                         reinterpret_cast<const sockaddr *>(&datagram.from),
                                         datagram.fromLength) != static_cast<ssize_t>(n)) {
    poco_warning(Log(), Poco::format("Ignoring hand-off of '%s': its sender no longer waits for "
                                     "the answer (%s)",
                                     text, std::string(std::strerror(errno))));
    return std::nullopt;
  }
  return text;
}
