#include "v/v_OSC.h"

#include "v/v_App.h"
#include "v/v_Log.h"

#include <osc/OscException.h>

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Timespan.h>

#include <vector>

namespace v {

namespace {

// The OSC library's own size rule, checked before the bytes are copied.
std::size_t CheckedSize(std::size_t size) {
  if (size == 0 || size > 2147483644u || size % 4 != 0) {
    throw osc::MalformedPacketException("invalid packet size");
  }
  return size;
}

// The largest UDP payload; a datagram never exceeds it.
constexpr int kMaxDatagram = 65536;
// How long the receive thread waits for a datagram before it looks at its
// stop flag again.
const Poco::Timespan kPollInterval(0, 50000);

} // namespace

OSCReceivedMessage::OSCReceivedMessage(const char *bytes, std::size_t size,
                                       const Poco::Net::SocketAddress &sender)
    : bytes_(bytes, CheckedSize(size)), sender_(sender),
      message_(osc::ReceivedPacket(bytes_.begin(), static_cast<osc::osc_bundle_element_size_t>(
                                                       bytes_.size()))) {}

OSCOutboundPacket::OSCOutboundPacket(std::size_t capacity)
    : buffer_(capacity), stream_(buffer_.begin(), capacity) {}

OSCSocket::OSCSocket() {
  if (App *app = App::GetInstance()) {
    receiveEvent.SetEventQueue(&app->GetEventQueue());
  }
}

OSCSocket::~OSCSocket() = default;

void OSCSocket::ProcessBundle(const osc::ReceivedBundle &bundle,
                              const Poco::Net::SocketAddress &sender) {
  for (auto it = bundle.ElementsBegin(); it != bundle.ElementsEnd(); ++it) {
    if (it->IsBundle()) {
      ProcessBundle(osc::ReceivedBundle(*it), sender);
    } else {
      Poco::SharedPtr<OSCReceivedMessage> message(
          new OSCReceivedMessage(it->Contents(), static_cast<std::size_t>(it->Size()), sender));
      receiveEvent.Notify(this, message);
    }
  }
}

OSCUDPSocket::OSCUDPSocket(std::uint16_t port, Poco::Net::SocketAddress::Family family) {
  try {
    socket_ = Poco::Net::DatagramSocket(family);
    const Poco::Net::SocketAddress address(family, port);
    if (family == Poco::Net::SocketAddress::IPv6) {
      // Dual stack: IPv4 senders arrive as mapped addresses.
      socket_.impl()->bind6(address, false, false, false);
    } else {
      socket_.bind(address, false);
    }
    open_ = true;
  } catch (const Poco::Exception &e) {
    poco_warning(GetFrameworkLogger(),
                 Poco::format("v::OSCUDPSocket: Could not bind port %hu: '%s'", port,
                              e.displayText()));
  }
  if (open_) {
    thread_.setName("OSCUDPSocket");
    thread_.start(*this);
  }
}

OSCUDPSocket::~OSCUDPSocket() {
  stopping_.store(true);
  if (thread_.isRunning()) {
    thread_.join();
  }
  std::lock_guard<std::mutex> lock(lock_);
  if (open_) {
    socket_.close();
  }
}

Poco::Net::SocketAddress OSCUDPSocket::GetAddress() const {
  std::lock_guard<std::mutex> lock(lock_);
  return open_ ? socket_.address() : Poco::Net::SocketAddress();
}

void OSCUDPSocket::SendTo(const Poco::Net::SocketAddress &address,
                          const OSCOutboundPacket &packet) {
  std::lock_guard<std::mutex> lock(lock_);
  if (!open_) {
    return;
  }
  try {
    socket_.sendTo(packet.Data(), static_cast<int>(packet.Size()), address);
  } catch (const Poco::Exception &) {
  }
}

void OSCUDPSocket::SendTo(const std::string &host, std::uint16_t port,
                          const OSCOutboundPacket &packet) {
  try {
    SendTo(Poco::Net::SocketAddress(host, port), packet);
  } catch (const Poco::Exception &) {
  }
}

void OSCUDPSocket::OnReceive(const char *bytes, std::size_t size,
                             const Poco::Net::SocketAddress &sender) {
  // Nobody listens: not worth parsing.
  if (receiveEvent.HandlerCount() == 0) {
    return;
  }
  try {
    CheckedSize(size);
    if (bytes[0] == '#') {
      const osc::ReceivedPacket packet(bytes, static_cast<osc::osc_bundle_element_size_t>(size));
      ProcessBundle(osc::ReceivedBundle(packet), sender);
    } else {
      Poco::SharedPtr<OSCReceivedMessage> message(new OSCReceivedMessage(bytes, size, sender));
      receiveEvent.Notify(this, message);
    }
  } catch (const osc::Exception &e) {
    Poco::Logger &logger = GetFrameworkLogger();
    if (logger.information()) {
      logger.information(
          Poco::format("v::OSCUDPSocket::OnReceiveEvent: Exception: '%s'", std::string(e.what())));
    }
  }
}

void OSCUDPSocket::run() {
  std::vector<char> buffer(kMaxDatagram);
  while (!stopping_.load()) {
    try {
      if (!socket_.poll(kPollInterval, Poco::Net::Socket::SELECT_READ)) {
        continue;
      }
      Poco::Net::SocketAddress sender;
      const int received = socket_.receiveFrom(buffer.data(), kMaxDatagram, sender);
      // A datagram of 0 bytes carries no packet.
      if (received > 0) {
        OnReceive(buffer.data(), static_cast<std::size_t>(received), sender);
      }
    } catch (const Poco::Exception &e) {
      // An ICMP error from an earlier send shows up here; the socket stays
      // usable.
      poco_debug(GetFrameworkLogger(),
                 Poco::format("v::OSCUDPSocket: receive failed: '%s'", e.displayText()));
    }
  }
}

} // namespace v
