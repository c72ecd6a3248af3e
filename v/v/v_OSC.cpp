#include "v/v_OSC.h"

#include "v/v_App.h"
#include "v/v_Log.h"

#include <osc/OscException.h>

#include <Poco/Exception.h>
#include <Poco/Format.h>

namespace v {

namespace {

// The OSC library's own size rule, checked before the bytes are copied.
std::size_t CheckedSize(std::size_t size) {
  if (size == 0 || size > 2147483644u || size % 4 != 0) {
    throw osc::MalformedPacketException("invalid packet size");
  }
  return size;
}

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

OSCUDPSocket::OSCUDPSocket(std::uint16_t port, Poco::Net::SocketAddress::Family family) {
  try {
    socket_ = Poco::Net::DatagramSocket(family);
    socket_.bind(Poco::Net::SocketAddress(family, port), true);
    open_ = true;
  } catch (const Poco::Exception &e) {
    poco_warning(GetFrameworkLogger(),
                 Poco::format("v::OSCUDPSocket: Could not bind port %hu: '%s'", port,
                              e.displayText()));
  }
}

OSCUDPSocket::~OSCUDPSocket() {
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

} // namespace v
