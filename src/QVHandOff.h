#pragma once

#include <Poco/Net/DatagramSocket.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Single-instance hand-off: the running instance holds a lock file and
// listens on a loopback UDP port derived from the product name; a second
// start sends its file path there and ends.
class QVHandOff {
public:
  static constexpr std::size_t kMaxDatagram = 255;

  // djb2 of the name (bytes taken as signed), modulo 55500, plus 10035.
  static std::uint16_t Port(const std::string &name);

  // The lock file: $XDG_RUNTIME_DIR/<name>.lock, else a per-user file in
  // /tmp. Opened without following links, mode 0600.
  static std::string LockPath(const std::string &name);

  // Takes the instance lock without waiting; false when another process
  // holds it. The lock is kept until the process ends (the kernel frees it
  // then, even after a crash).
  static bool TakeInstanceLock(const std::string &path);

  // Sends one argument to a running instance on 127.0.0.1; a relative path
  // is made absolute first, since the running instance has another working
  // directory.
  static bool Send(const std::string &argument, std::uint16_t port);

  // Binds the receiving socket on 127.0.0.1, without address or port reuse,
  // so no other socket can share the port while it is held. False, logged,
  // when the port is taken.
  bool Listen(std::uint16_t port);
  // One waiting datagram from a loopback sender, without blocking. Datagrams
  // longer than kMaxDatagram or from another host are dropped with a log line.
  std::optional<std::string> Receive();

private:
  std::unique_ptr<Poco::Net::DatagramSocket> socket_;
};
