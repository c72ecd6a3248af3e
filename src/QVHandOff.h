#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Single-instance hand-off, per user: the running instance holds a lock file
// in the user's runtime folder, with its process named in it, and receives
// datagrams on a Unix socket beside it; a second start of the same user sends
// the paths of its files there, waits for the instance to answer each, and
// ends.
// Nothing crosses between users: the folder is the user's own, the socket
// file is the user's alone (mode 0600), the receiver drops every datagram
// whose sender the kernel reports as another user, and a sender takes an
// answer only from its own user.
//
// A datagram is the raw UTF-8 bytes of one path, nothing before or after
// them; the receiver takes at most kMaxDatagram bytes and drops (never cuts)
// a longer one. An empty datagram hands nothing over: a start without a
// file asks only whether the instance answers. A start with several files
// sends one datagram for each, in order. A sender that bound a socket of
// its own waits for an answer on it, the datagram sent back unchanged; the
// receiver answers before it takes the datagram and drops one whose sender
// has stopped waiting, so a start that says a file was not taken is right.
// A datagram from an unbound sender is taken unanswered.
class QVHandOff {
public:
  static constexpr std::size_t kMaxDatagram = 255;
  // How long a start that finds the lock held waits, at most, for the
  // running instance to answer or for the lock's holder to go.
  // The instance reads its socket once a pass of its main loop, after the
  // frame: a frame within the program's slow-frame limit (2 s) still lets
  // it answer in time, and the half second on top covers the rest of the
  // pass on a busy machine. A holder that was killed lets go of the lock
  // once its threads have ended and its memory is unmapped: about 30 ms for
  // this program with a small document on a machine at load 20, more with
  // large textures or a busier machine. The same wait covers that many
  // times over, and the lock is tried every kPollMilliseconds, so a start
  // after a kill begins as soon as it is free.
  static constexpr int kWaitMilliseconds = 2500;
  static constexpr int kPollMilliseconds = 20;
  // The wait a start of the program uses: kWaitMilliseconds, or in a build
  // whose tests are built QV_TEST_HANDOFF_WAIT (milliseconds) when set, so
  // that the end-to-end tests' starts do not depend on how fast a loaded
  // machine lets the instance answer or a killed one go.
  static int WaitMilliseconds();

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
  // then, even after a crash), and the lock file names this process
  // (LockHolder) while it holds it.
  static bool TakeInstanceLock(const std::string &path);
  // The process id the lock file names: that of the process holding the
  // lock while one does. 0 when the file names none (no file, not yet
  // written, not this program's); what is read is bounded and checked.
  static std::int64_t LockHolder(const std::string &path);

  // What a start did about the instance lock.
  struct Arrival {
    enum class Outcome {
      // This start holds the lock: none held it, or its holder went while
      // this start waited. It runs as the instance.
      FIRST,
      // The running instance took every file.
      HANDED_OVER,
      // There was no file to hand over; the running instance answered.
      ANSWERED,
      // The holder neither answered nor went within the wait, or a file
      // cannot be handed over: some or all of them were not taken.
      NOT_TAKEN,
    };
    Outcome outcome = Outcome::FIRST;
    // The process the lock file named when this start found the lock held;
    // 0 when the lock was free or the file named none.
    std::int64_t holder = 0;
    // What to tell the user: why nothing was taken (NOT_TAKEN), that the
    // program already runs (ANSWERED), or that this start runs in place of
    // a holder that went (FIRST with a holder). Empty otherwise.
    std::string message;
  };
  // Takes the instance lock in the runtime folder or hands the files (none:
  // one empty datagram) to the instance that holds it, relative paths made
  // absolute, since that instance has another working directory, waiting
  // at most `waitMilliseconds` for its answers. A datagram that cannot be
  // queued (the socket not there, or full) is tried again until the wait
  // ends. While it waits, the lock is tried again: a holder that goes (an
  // instance killed a moment before) leaves this start the first. `name`
  // names the lock, the socket and the program in the messages.
  static Arrival Arrive(const std::string &folder, const std::string &name,
                        const std::vector<std::string> &files,
                        int waitMilliseconds = kWaitMilliseconds);

  // Sends one path to the instance listening on the socket, without
  // waiting and without asking for an answer; a relative path is made
  // absolute first. False when nothing listens.
  static bool Send(const std::string &path, const std::string &socketPath);

  QVHandOff() = default;
  ~QVHandOff();
  QVHandOff(const QVHandOff &) = delete;
  QVHandOff &operator=(const QVHandOff &) = delete;

  // How often, at most, a listening instance looks whether its socket file
  // is still there.
  static constexpr int kSocketCheckMilliseconds = 1000;

  // Binds the receiving socket at the path (a socket left there by an
  // instance that ended is replaced; the instance lock says none runs) with
  // mode 0600. False, logged, when it cannot.
  bool Listen(const std::string &socketPath);
  // One waiting datagram of this user, without blocking, answered first
  // when its sender waits for an answer; an empty one comes as an empty
  // text, which asks nothing to be opened. Datagrams longer than
  // kMaxDatagram, from another user, or whose sender no longer waits are
  // dropped with a log line.
  // Once every kSocketCheckMilliseconds it also looks whether the socket
  // file is still there, and binds a new one when it was removed (a
  // cleaner, a user tidying the folder), so that later starts reach this
  // instance again; what reached the old one is still read. Between those
  // looks a call costs one read of the socket and allocates nothing unless
  // a datagram came.
  std::optional<std::string> Receive();

private:
  void ListenAgainIfGone();
  // One datagram of the socket; `empty` when none was waiting.
  std::optional<std::string> ReceiveFrom(int fd, bool &empty);

  int socket_ = -1;
  // The socket whose file was removed, read until it is empty.
  int retired_ = -1;
  std::string path_;
  std::chrono::steady_clock::time_point nextCheck_{};
  // Binding anew failed at the last look: said once, not every second.
  bool listenAgainFailed_ = false;
};
