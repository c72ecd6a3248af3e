#include "qvfuzz_Support.h"
#include "qvfuzz_Targets.h"

#include "QVFileNotification.h"
#include "QVHandOff.h"

#include "v/v_NotificationQueue.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qvfuzz {

namespace {

// Datagrams as large as one UDP datagram can be: far past the receiver's
// limit, and within what a local socket takes at once.
constexpr std::size_t kMaxSent = 65507;

// A listening instance, a sender and the queue the main loop posts to.
struct HandOffWorld {
  HandOffWorld() {
    PrepareProcess();
    // The process's own runtime folder, so parallel runs do not meet.
    path = QVHandOff::SocketPath(QVHandOff::RuntimeFolder("QuorvaneFuzz"), "QuorvaneFuzz");
    if (!receiver.Listen(path)) {
      Fail("the hand-off receiver cannot listen at " + path);
    }
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int buffer = 4 * static_cast<int>(kMaxSent);
    setsockopt(sender, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
    queue.AddObserver(v::NotificationHandler<HandOffWorld, QVFileNotification>(
        this, &HandOffWorld::OnFile));
  }

  void OnFile(QVFileNotification *notification) { opened.push_back(notification->GetPath()); }

  QVHandOff receiver;
  std::string path;
  sockaddr_un address{};
  int sender = -1; // open for the life of the process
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
  if (sendto(world.sender, sent.data(), sent.size(), 0,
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

  // As the main loop: a received path becomes one open request.
  world.opened.clear();
  if (received) {
    world.queue.Post(new QVFileNotification(0, *received, 0));
  }
  world.queue.Dispatch();
  if (world.opened.size() != (received ? 1u : 0u) || (received && world.opened[0] != *received)) {
    Fail("the open request does not carry the received path");
  }
  return 0;
}

} // namespace qvfuzz
