#include "QVHandOff.h"

#include "v/v_Log.h"

#include <Poco/Format.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Path.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

std::uint16_t QVHandOff::Port(const std::string &name) {
  std::uint32_t hash = 5381;
  for (char c : name)
    hash = hash * 33u +
           static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  return static_cast<std::uint16_t>(hash % 55500u + 10035u);
}

std::string QVHandOff::LockPath(const std::string &name) {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0')
    return Poco::Path(runtime).makeDirectory().setFileName(name + ".lock").toString();
  return Poco::format("/tmp/%s-%u.lock", name, static_cast<unsigned>(getuid()));
}

bool QVHandOff::TakeInstanceLock(const std::string &path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Without a lock file we cannot tell; run rather than refuse to start.
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("Cannot open the instance lock '%s': errno %d", path, errno));
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  return true; // fd stays open for the life of the process
}

bool QVHandOff::Send(const std::string &argument, std::uint16_t port) {
  std::string text = argument;
  if (!text.empty() && text.rfind("--", 0) != 0) {
    Poco::Path path(text);
    if (path.isRelative())
      text = path.makeAbsolute().toString();
  }
  try {
    Poco::Net::DatagramSocket socket(Poco::Net::SocketAddress::IPv4);
    socket.sendTo(text.data(), static_cast<int>(text.size()),
                  Poco::Net::SocketAddress("127.0.0.1", port));
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

bool QVHandOff::Listen(std::uint16_t port) {
  try {
    socket_ = std::make_unique<Poco::Net::DatagramSocket>(Poco::Net::SocketAddress::IPv4);
    // No address or port reuse: with it, another local process could bind
    // the same port after us and take the paths meant for this instance.
    // The instance lock already keeps a second instance from listening.
    socket_->bind(Poco::Net::SocketAddress("127.0.0.1", port), false, false);
    return true;
  } catch (const std::exception &e) {
    poco_error(v::Log::GetLogger("qv"),
               Poco::format("Cannot listen for other instances on port %hu: %s", port,
                            std::string(e.what())));
    socket_.reset();
    return false;
  }
}

std::optional<std::string> QVHandOff::Receive() {
  if (!socket_)
    return std::nullopt;
  try {
    if (!socket_->poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ))
      return std::nullopt;
    char buffer[kMaxDatagram];
    Poco::Net::SocketAddress sender;
    // MSG_TRUNC makes the kernel report the datagram's real length, so a
    // longer one is recognised instead of being cut into another path.
    const int n = socket_->receiveFrom(buffer, static_cast<int>(sizeof(buffer)), sender, MSG_TRUNC);
    if (!sender.host().isLoopback()) {
      poco_warning(v::Log::GetLogger("qv"),
                   Poco::format("Ignoring hand-off from '%s'", sender.toString()));
      return std::nullopt;
    }
    if (n < 0 || static_cast<std::size_t>(n) > sizeof(buffer)) {
      poco_warning(v::Log::GetLogger("qv"),
                   Poco::format("Ignoring hand-off of %d bytes (at most %z)", n, sizeof(buffer)));
      return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(n));
  } catch (const std::exception &e) {
    poco_error(v::Log::GetLogger("qv"),
               Poco::format("Hand-off receive failed: %s", std::string(e.what())));
    return std::nullopt;
  }
}
