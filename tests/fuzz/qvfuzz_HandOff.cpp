#include "qvfuzz_Support.h"
#include "qvfuzz_Targets.h"

#include "QVFileNotification.h"
#include "QVHandOff.h"

#include "v/v_NotificationQueue.h"

#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>

#include <algorithm>
#include <optional>
#include <unistd.h>

namespace qvfuzz {

namespace {

// The largest payload one UDP datagram can carry over IPv4.
constexpr std::size_t kMaxUDPPayload = 65507;

// A listening instance, a sender and the queue the main loop posts to.
struct HandOffWorld {
  HandOffWorld() : sender(Poco::Net::SocketAddress::IPv4) {
    PrepareProcess();
    // A port of its own per process, so parallel runs do not meet.
    for (int attempt = 0; attempt < 200 && port == 0; ++attempt) {
      const auto candidate = static_cast<std::uint16_t>(20000 + (getpid() + attempt * 97) % 40000);
      if (receiver.Listen(candidate)) {
        port = candidate;
      }
    }
    if (port == 0) {
      Fail("no free loopback port for the hand-off receiver");
    }
    queue.AddObserver(v::NotificationHandler<HandOffWorld, QVFileNotification>(
        this, &HandOffWorld::OnFile));
  }

  void OnFile(QVFileNotification *notification) { opened.push_back(notification->GetPath()); }

  QVHandOff receiver;
  std::uint16_t port = 0;
  Poco::Net::DatagramSocket sender;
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
  const std::size_t length = std::min(size, kMaxUDPPayload);
  const std::string sent(reinterpret_cast<const char *>(data), length);
  world.sender.sendTo(sent.data(), static_cast<int>(sent.size()),
                      Poco::Net::SocketAddress("127.0.0.1", world.port));

  // Loopback delivers during the send, but give the kernel a moment.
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
