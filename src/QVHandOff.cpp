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
#include <utility>
#include <vector>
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

// A path as the running instance must read it: made absolute when it is
// relative, since that instance has another working directory.
std::string AbsolutePath(const std::string &file) {
  if (file.empty())
    return file;
  Poco::Path path(file);
  return path.isRelative() ? path.makeAbsolute().toString() : file;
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

// One datagram a start hands over, and how far it got.
struct Handed {
  std::string text;
  // Past what a hand-over takes: never sent.
  bool tooLong = false;
  bool sent = false;
  bool answered = false;
};

// The socket a waiting start binds for the instance's answers: in the
// abstract namespace, under a name the kernel chooses, so it fits wherever
// the instance's own socket fits (a folder name that leaves the instance's
// socket room may leave none for a longer name beside it), and nothing is
// left in the folder if the start is killed. No file mode guards it: an
// answer counts only when the kernel says this user sent it.
class AnswerSocket {
public:
  AnswerSocket() {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    // An address of the family alone asks the kernel for a name.
    const sa_family_t family = AF_UNIX;
    if (fd_ < 0 || setsockopt(fd_, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0 ||
        bind(fd_, reinterpret_cast<const sockaddr *>(&family), sizeof(family)) != 0) {
      why_ = std::strerror(errno);
      if (fd_ >= 0)
        close(fd_);
      fd_ = -1;
    }
  }
  ~AnswerSocket() {
    if (fd_ >= 0)
      close(fd_);
  }
  AnswerSocket(const AnswerSocket &) = delete;
  AnswerSocket &operator=(const AnswerSocket &) = delete;

  int Fd() const { return fd_; }
  const std::string &Why() const { return why_; }

  // Marks what has been answered: a datagram sent back, by this user, is
  // the answer to the first one of that text sent and not yet answered.
  // Anything else waiting is read and passed over.
  void Collect(std::vector<Handed> &handed) {
    char buffer[QVHandOff::kMaxDatagram];
    Datagram datagram;
    while (fd_ >= 0 && ReadDatagram(fd_, buffer, sizeof(buffer), datagram)) {
      if (datagram.sender == nullptr || datagram.sender->uid != getuid())
        continue;
      for (Handed &one : handed) {
        if (one.sent && !one.answered &&
            static_cast<std::size_t>(datagram.length) == one.text.size() &&
            std::memcmp(buffer, one.text.data(), one.text.size()) == 0) {
          one.answered = true;
          break;
        }
      }
    }
  }
  // From here on the instance cannot answer: its answer fails, and it drops
  // the datagram. An answer that came before still waits to be read.
  void StopWaiting() {
    if (fd_ >= 0)
      shutdown(fd_, SHUT_RD);
  }

private:
  std::string why_;
  int fd_ = -1;
};

// "'a'", "'a' and 'b'", "'a', 'b' and 'c'".
std::string QuotedList(const std::vector<std::string> &texts) {
  std::string list;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0)
      list += i + 1 == texts.size() ? " and " : ", ";
    list += "'" + texts[i] + "'";
  }
  return list;
}

// "'a' was", "'a' and 'b' were".
std::string WasOrWere(const std::vector<std::string> &texts) {
  return QuotedList(texts) + (texts.size() == 1 ? " was" : " were");
}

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
                                     const std::vector<std::string> &files, int waitMilliseconds) {
  using Clock = std::chrono::steady_clock;
  Arrival arrival;
  const std::string lockPath = LockPath(folder, name);
  const int lock = OpenLockFile(lockPath);
  // Without a lock file we cannot tell; run rather than refuse to start.
  if (lock < 0 || LockAndName(lock, lockPath))
    return arrival; // the lock stays with this process for its life
  arrival.holder = LockHolder(lockPath);

  // What is handed over, in order: each file, or with none one empty
  // datagram that asks only whether the instance answers. An empty name is
  // no file, and no datagram of its own.
  std::vector<Handed> handed;
  for (const std::string &file : files) {
    if (file.empty())
      continue;
    Handed one;
    one.text = AbsolutePath(file);
    one.tooLong = one.text.size() > kMaxDatagram;
    handed.push_back(std::move(one));
  }
  const bool asking = handed.empty();
  if (asking)
    handed.emplace_back();

  // Why nothing can be handed over at all; the wait for the holder to go
  // is the same.
  std::string refused;
  sockaddr_un address{};
  AnswerSocket answers;
  if (!SocketAddress(SocketPath(folder, name), address))
    refused = "its socket path is too long";
  else if (answers.Fd() < 0)
    refused = "this start cannot wait for an answer: " + answers.Why();

  const auto end = Clock::now() + std::chrono::milliseconds(waitMilliseconds);
  // The reason the last datagram could not be queued; 0 once one was.
  int sendError = 0;
  const auto allAnswered = [&handed] {
    return std::all_of(handed.begin(), handed.end(),
                       [](const Handed &one) { return one.tooLong || one.answered; });
  };
  for (;;) {
    // In order, each until it is queued (an instance still starting binds
    // its socket late, one that found it removed binds it again, a full
    // queue empties); once queued a datagram is not sent twice, or a busy
    // instance would open the file as often.
    for (Handed &one : handed) {
      if (!refused.empty())
        break;
      if (one.sent || one.tooLong)
        continue;
      one.sent = sendto(answers.Fd(), one.text.data(), one.text.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr *>(&address),
                        sizeof(address)) == static_cast<ssize_t>(one.text.size());
      sendError = one.sent ? 0 : errno;
      if (!one.sent)
        break;
    }
    answers.Collect(handed);
    if (allAnswered())
      break;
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
    pollfd ready{answers.Fd(), POLLIN, 0};
    poll(&ready, 1, static_cast<int>(std::min<long long>(left, kPollMilliseconds)));
  }
  if (!allAnswered()) {
    answers.StopWaiting();
    answers.Collect(handed);
  }
  close(lock);
  if (arrival.holder == 0)
    arrival.holder = LockHolder(lockPath);
  const std::string running =
      Poco::format("%s is already running (%s)", name, ProcessText(arrival.holder));
  if (allAnswered() &&
      !std::any_of(handed.begin(), handed.end(), [](const Handed &one) { return one.tooLong; })) {
    arrival.outcome = asking ? Arrival::Outcome::ANSWERED : Arrival::Outcome::HANDED_OVER;
    if (asking)
      arrival.message = running + ".";
    return arrival;
  }

  arrival.outcome = Arrival::Outcome::NOT_TAKEN;
  // Taken, too long to send, and lost: never queued or never answered.
  std::vector<std::string> taken, tooLong, lost;
  bool unsent = false;
  for (const Handed &one : handed) {
    (one.answered ? taken : one.tooLong ? tooLong : lost).push_back(one.text);
    unsent = unsent || (!one.answered && !one.tooLong && !one.sent);
  }
  // Datagrams go in order, so those never queued share the last reason;
  // a queue that stays full is an instance that does not read.
  const bool noSocket = unsent && (sendError == ENOENT || sendError == ECONNREFUSED);
  const bool full = sendError == EAGAIN || sendError == EWOULDBLOCK || sendError == ENOBUFS;
  if (refused.empty() && unsent && !noSocket && !full)
    refused = "its socket cannot be reached: " + std::string(std::strerror(sendError));
  std::string &message = arrival.message;
  message = running;
  if (lost.empty()) {
    message += ".";
  } else if (!refused.empty()) {
    message += asking ? " but cannot be asked whether it answers: " + refused + "."
                      : "; " + WasOrWere(lost) + " not handed over: " + refused + ".";
  } else if (noSocket) {
    message += " but has no hand-off socket" +
               (asking ? std::string() : ": " + WasOrWere(lost) + " not handed over") +
               ". It makes one once it is up, and again when it finds it removed; start again "
               "in a moment.";
  } else {
    const std::string waited = SecondsText(waitMilliseconds);
    const std::string why = "a long frame may be holding its window, or it is still starting";
    message +=
        asking ? Poco::format(" but did not answer within %s: %s.", waited, why)
               : Poco::format(" but did not take %s within %s: %s.", QuotedList(lost), waited, why);
  }
  if (!tooLong.empty()) {
    message += Poco::format(" %s not handed over: longer than the %z bytes a hand-over takes.",
                            WasOrWere(tooLong), kMaxDatagram);
  }
  // With several files, what came of them all.
  if (handed.size() > 1) {
    message +=
        taken.empty() ? " Nothing was handed over." : " Only " + WasOrWere(taken) + " handed over.";
  }
  return arrival;
}

bool QVHandOff::Send(const std::string &path, const std::string &socketPath) {
  const std::string text = AbsolutePath(path);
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
  if (retired_ >= 0)
    close(retired_);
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
  nextCheck_ =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSocketCheckMilliseconds);
  return true;
}

void QVHandOff::ListenAgainIfGone() {
  struct stat info {};
  if (lstat(path_.c_str(), &info) == 0 || errno != ENOENT)
    return;
  std::string why;
  const int fd = BindSocket(path_, why);
  if (fd < 0) {
    if (!listenAgainFailed_) {
      poco_error(Log(), Poco::format("The hand-off socket '%s' was removed and cannot be made "
                                     "again: %s",
                                     path_, why));
    }
    listenAgainFailed_ = true;
    return;
  }
  listenAgainFailed_ = false;
  poco_warning(Log(), Poco::format("The hand-off socket '%s' was removed; made it again", path_));
  // Only the newest retired socket is kept: one older still could hold
  // only what was sent more than a check ago, and has been read since.
  if (retired_ >= 0)
    close(retired_);
  retired_ = socket_;
  socket_ = fd;
}

std::optional<std::string> QVHandOff::Receive() {
  if (socket_ < 0)
    return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  if (now >= nextCheck_) {
    nextCheck_ = now + std::chrono::milliseconds(kSocketCheckMilliseconds);
    ListenAgainIfGone();
  }
  if (retired_ >= 0) {
    // One datagram a call, as from the socket itself.
    bool empty = false;
    std::optional<std::string> text = ReceiveFrom(retired_, empty);
    if (!empty)
      return text;
    // Nothing more can reach it: its file is gone.
    close(retired_);
    retired_ = -1;
  }
  bool empty = false;
  return ReceiveFrom(socket_, empty);
}

std::optional<std::string> QVHandOff::ReceiveFrom(int fd, bool &empty) {
  char buffer[kMaxDatagram];
  Datagram datagram;
  if (!ReadDatagram(fd, buffer, sizeof(buffer), datagram)) {
    empty = errno == EAGAIN || errno == EWOULDBLOCK;
    if (!empty && errno != EINTR) {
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
  if (WaitsForAnswer(datagram) && sendto(fd, buffer, n, MSG_DONTWAIT | MSG_NOSIGNAL,
                                         reinterpret_cast<const sockaddr *>(&datagram.from),
                                         datagram.fromLength) != static_cast<ssize_t>(n)) {
    poco_warning(Log(), Poco::format("Ignoring hand-off of '%s': its sender no longer waits for "
                                     "the answer (%s)",
                                     text, std::string(std::strerror(errno))));
    return std::nullopt;
  }
  return text;
}
