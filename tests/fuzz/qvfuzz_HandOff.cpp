#include "qvfuzz_Support.h"
#include "qvfuzz_Targets.h"

#include "QVFileNotification.h"
#include "QVHandOff.h"

#include "v/v_NotificationQueue.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qvfuzz {

namespace {

// Datagrams as large as one UDP datagram can be: far past the receiver's
// limit, and within what a local socket takes at once.
constexpr std::size_t kMaxSent = 65507;

// A listening instance, two senders and the queue the main loop posts to.
struct HandOffWorld {
  HandOffWorld() {
    PrepareProcess();
    // The process's own runtime folder, so parallel runs do not meet.
    const std::string folder = QVHandOff::RuntimeFolder("QuorvaneFuzz");
    path = QVHandOff::SocketPath(folder, "QuorvaneFuzz");
    if (!receiver.Listen(path)) {
      Fail("the hand-off receiver cannot listen at " + path);
    }
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    int buffer = 4 * static_cast<int>(kMaxSent);
    for (int *sender : {&unbound, &waiting}) {
      *sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      setsockopt(*sender, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
    }
    // The waiting start's socket, where the answer comes.
    const std::string answers = folder + "QuorvaneFuzz.answers";
    unlink(answers.c_str());
    sockaddr_un own{};
    own.sun_family = AF_UNIX;
    std::memcpy(own.sun_path, answers.data(), answers.size());
    if (bind(waiting, reinterpret_cast<const sockaddr *>(&own), sizeof(own)) != 0) {
      Fail("the waiting sender cannot bind at " + answers);
    }
    queue.AddObserver(v::NotificationHandler<HandOffWorld, QVFileNotification>(
        this, &HandOffWorld::OnFile));
  }

  void OnFile(QVFileNotification *notification) { opened.push_back(notification->GetPath()); }

  QVHandOff receiver;
  std::string path;
  sockaddr_un address{};
  // Open for the life of the process.
  int unbound = -1;
  int waiting = -1;
  v::NotificationQueue queue;
  std::vector<std::string> opened;
};

HandOffWorld &World() {
  static HandOffWorld world;
  return world;
}

} // namespace

void SetUpHandOff() {
  World();
}

int HandOff(const std::uint8_t *data, std::size_t size) {
  HandOffWorld &world = World();
  const std::size_t length = std::min(size, kMaxSent);
  const std::string sent(reinterpret_cast<const char *>(data), length);
  for (const int sender : {world.unbound, world.waiting}) {
    if (sendto(sender, sent.data(), sent.size(), 0,
               reinterpret_cast<const sockaddr *>(&world.address),
               sizeof(world.address)) != static_cast<ssize_t>(sent.size())) {
      Fail("the datagram could not be sent");
    }

    // A local socket delivers during the send, but give the kernel a moment.
    std::optional<std::string> received;
    for (int i = 0; i < 100 && !received; ++i) {
      received = world.receiver.Receive();
      if (received || length > QVHandOff::kMaxDatagram) {
        break;
      }
      usleep(1000);
    }
    if (length <= QVHandOff::kMaxDatagram) {
      if (!received || *received != sent) {
        Fail("a datagram within the limit did not arrive whole");
      }
    } else if (received) {
      Fail("an overlong datagram was passed on (cut) instead of dropped");
    }
    if (world.receiver.Receive()) {
      Fail("one datagram was received twice");
    }

    // The waiting sender's answer: the datagram, once, and only for one
    // that was taken.
    char answer[QVHandOff::kMaxDatagram + 1];
    const ssize_t answered = recv(world.waiting, answer, sizeof(answer), MSG_DONTWAIT);
    if (sender == world.waiting && received &&
        (answered < 0 || std::string(answer, static_cast<std::size_t>(answered)) != sent)) {
      Fail("a datagram taken from a waiting sender was not answered with itself");
    }
    if ((sender != world.waiting || !received) && answered >= 0) {
      Fail("an answer came for a datagram that was not taken or asked none");
    }
    if (recv(world.waiting, answer, sizeof(answer), MSG_DONTWAIT) >= 0) {
      Fail("one datagram was answered twice");
    }

    // As the main loop: a received path becomes one open request; an empty
    // one asks only whether the instance answers.
    world.opened.clear();
    const bool opens = received && !received->empty();
    if (opens) {
      world.queue.Post(new QVFileNotification(0, *received, 0));
    }
    world.queue.Dispatch();
    if (world.opened.size() != (opens ? 1u : 0u) || (opens && world.opened[0] != *received)) {
      Fail("the open request does not carry the received path");
    }
  }
  return 0;
}

} // namespace qvfuzz
