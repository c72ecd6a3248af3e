#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Single-instance hand-off, per user: the running instance holds a lock file
// in the user's runtime folder and receives datagrams on a Unix socket beside
// it; a second start of the same user sends its file path there and ends.
// Nothing crosses between users: the folder is the user's own, the socket
// file is the user's alone (mode 0600), and the receiver drops every
// datagram whose sender the kernel reports as another user.
//
// A datagram is the raw UTF-8 bytes of one argument, nothing before or after
// them; the receiver takes at most kMaxDatagram bytes and drops (never cuts)
// a longer one.
class QVHandOff {
public:
  static constexpr std::size_t kMaxDatagram = 255;

  // The user's runtime folder with a trailing "/": $XDG_RUNTIME_DIR when it
  // is set, else /tmp/<name>-<uid>, made with mode 0700 and taken only when
  // it is a folder (not a link) of this user that no one else may enter.
  // Empty, with a log line, when there is none to be had.
  static std::string RuntimeFolder(const std::string &name);
  // The lock file and the socket of the instance in a runtime folder.
  static std::string LockPath(const std::string &folder, const std::string &name);
  static std::string SocketPath(const std::string &folder, const std::string &name);

  // Takes the instance lock without waiting; false when another process
  // holds it. The lock is kept until the process ends (the kernel frees it
  // then, even after a crash).
  static bool TakeInstanceLock(const std::string &path);

  // Sends one argument to the instance listening on the socket, without
  // waiting; a relative path is made absolute first, since the running
  // instance has another working directory. False when nothing listens.
  static bool Send(const std::string &argument, const std::string &socketPath);

  QVHandOff() = default;
  ~QVHandOff();
  QVHandOff(const QVHandOff &) = delete;
  QVHandOff &operator=(const QVHandOff &) = delete;

  // Binds the receiving socket at the path (a socket left there by an
  // instance that ended is replaced; the instance lock says none runs) with
  // mode 0600. False, logged, when it cannot.
  bool Listen(const std::string &socketPath);
  // One waiting datagram of this user, without blocking. Datagrams longer
  // than kMaxDatagram, or from another user, are dropped with a log line.
  std::optional<std::string> Receive();

private:
  int socket_ = -1;
  std::string path_;
};
