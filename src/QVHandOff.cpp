#include "QVHandOff.h"

#include "v/v_Log.h"

#include <Poco/Format.h>
#include <Poco/Path.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Without a lock file we cannot tell; run rather than refuse to start.
    poco_warning(Log(), Poco::format("Cannot open the instance lock '%s': errno %d", path, errno));
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  return true; // fd stays open for the life of the process
}

bool QVHandOff::Send(const std::string &argument, const std::string &socketPath) {
  std::string text = argument;
  if (!text.empty() && text.rfind("--", 0) != 0) {
    Poco::Path path(text);
    if (path.isRelative())
      text = path.makeAbsolute().toString();
  }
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
  const auto fail = [&](const std::string &why) {
    poco_error(Log(),
               Poco::format("Cannot listen for other instances at '%s': %s", socketPath, why));
    if (socket_ >= 0)
      close(socket_);
    socket_ = -1;
    return false;
  };
  if (socket_ >= 0) {
    poco_error(Log(), Poco::format("Cannot listen for other instances at '%s': already listening "
                                   "at '%s'",
                                   socketPath, path_));
    return false;
  }
  sockaddr_un address{};
  if (!SocketAddress(socketPath, address))
    return fail("the path is too long for a socket");
  socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket_ < 0)
    return fail(std::strerror(errno));
  // The kernel tells the sender's user with each datagram.
  const int on = 1;
  if (setsockopt(socket_, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0)
    return fail(std::strerror(errno));
  // A socket left by an instance that ended goes; anything else stays and
  // makes the bind fail.
  struct stat info {};
  if (lstat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
    unlink(socketPath.c_str());
  if (bind(socket_, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
    return fail(std::strerror(errno));
  path_ = socketPath;
  if (chmod(socketPath.c_str(), 0600) != 0) {
    const std::string why = std::strerror(errno);
    unlink(socketPath.c_str());
    return fail(why);
  }
  return true;
}

std::optional<std::string> QVHandOff::Receive() {
  if (socket_ < 0)
    return std::nullopt;
  char buffer[kMaxDatagram];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  iovec part{buffer, sizeof(buffer)};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof(control);
  // MSG_TRUNC makes the kernel report the datagram's real length, so a
  // longer one is recognised instead of being cut into another path.
  const ssize_t n = recvmsg(socket_, &message, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      poco_error(Log(),
                 Poco::format("Hand-off receive failed: %s", std::string(std::strerror(errno))));
    }
    return std::nullopt;
  }
  const ucred *sender = nullptr;
  for (cmsghdr *c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
        c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      sender = reinterpret_cast<const ucred *>(CMSG_DATA(c));
    }
  }
  if (sender == nullptr || sender->uid != getuid()) {
    poco_warning(Log(), sender == nullptr ? std::string("Ignoring hand-off from an unknown sender")
                                          : Poco::format("Ignoring hand-off from user %u",
                                                         static_cast<unsigned>(sender->uid)));
    return std::nullopt;
  }
  if (static_cast<std::size_t>(n) > sizeof(buffer)) {
    poco_warning(Log(), Poco::format("Ignoring hand-off of %z bytes (at most %z)",
                                     static_cast<std::size_t>(n), sizeof(buffer)));
    return std::nullopt;
  }
  return std::string(buffer, static_cast<std::size_t>(n));
}
