#include "v/v_OSC.h"

#include "v/v_App.h"
#include "v/v_EventHandler.h"
#include "v/v_Log.h"

#include <osc/OscException.h>

#include <Poco/Exception.h>
#include <Poco/Format.h>

namespace v {

namespace {

// The size rule, checked before the bytes are copied.
std::size_t CheckedSize(std::size_t size) {
  CheckOSCPacketSize(size);
  return size;
}

std::int32_t ReadInt32(const char *p) {
  const auto *u = reinterpret_cast<const unsigned char *>(p);
  return static_cast<std::int32_t>((std::uint32_t{u[0]} << 24) | (std::uint32_t{u[1]} << 16) |
                                   (std::uint32_t{u[2]} << 8) | std::uint32_t{u[3]});
}

// The element sizes of a bundle and of the bundles nested in it, checked
// before the OSC library walks them: it adds each size to its position in
// 32 bits, so an element of size -4 leaves the position where it is and its
// walk never ends (the receive thread spins and no OSC arrives any more),
// and other negative sizes move it backwards out of the packet.
void CheckBundleElements(const char *bytes, std::size_t size) {
  constexpr std::size_t kHead = 16; // "#bundle\0" and the time tag
  if (size < kHead)
    return; // the library refuses it with its own text
  std::size_t at = kHead;
  while (at + 4 <= size) {
    const std::int32_t element = ReadInt32(bytes + at);
    if (!osc::IsValidElementSizeValue(element) || !osc::IsMultipleOf4(element) ||
        static_cast<std::size_t>(element) > size - at - 4)
      throw osc::MalformedBundleException("invalid bundle element size");
    const char *contents = bytes + at + 4;
    if (element > 0 && contents[0] == '#')
      CheckBundleElements(contents, static_cast<std::size_t>(element));
    at += 4 + static_cast<std::size_t>(element);
  }
}

// The blobs of a parsed message lie inside its bytes. The library takes a
// blob whose size runs past the message's end and hands out that size, so
// whoever reads the blob would read past the buffer.
void CheckBlobs(const osc::ReceivedMessage &message, const char *end) {
  for (auto it = message.ArgumentsBegin(); it != message.ArgumentsEnd(); ++it) {
    if (!it->IsBlob())
      continue;
    const void *data = nullptr;
    osc::osc_bundle_element_size_t size = 0;
    it->AsBlob(data, size); // throws for a negative size
    if (static_cast<const char *>(data) > end ||
        static_cast<std::size_t>(size) > static_cast<std::size_t>(end - static_cast<const char *>(data)))
      throw osc::MalformedMessageException("blob exceeds message size");
  }
}

} // namespace

void CheckOSCPacketSize(std::size_t size) {
  if (size > 2147483644u) {
    throw osc::MalformedPacketException("invalid packet size");
  }
  // The library's own rule and texts; the bytes are not looked at.
  static const char kNone = 0;
  const osc::ReceivedPacket checked(&kNone, static_cast<osc::osc_bundle_element_size_t>(size));
  (void)checked;
}

OSCReceivedMessage::OSCReceivedMessage(const char *bytes, std::size_t size,
                                       const Poco::Net::SocketAddress &sender)
    : bytes_(bytes, CheckedSize(size)), sender_(sender),
      message_(osc::ReceivedPacket(bytes_.begin(), static_cast<osc::osc_bundle_element_size_t>(
                                                       bytes_.size()))) {
  CheckBlobs(message_, bytes_.end());
}

OSCReceivedMessage::OSCReceivedMessage(const char *bytes, std::size_t size,
                                       const Poco::Net::SocketAddress &sender,
                                       const Poco::Timestamp &time)
    : OSCReceivedMessage(bytes, size, sender) {
  time_ = time;
}

OSCReceivedMessage::OSCReceivedMessage(const Poco::SharedPtr<UDPReceivedPacket> &packet)
    : OSCReceivedMessage(packet->Data(), packet->Size(), packet->sender, packet->time) {}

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
      // Checked with the outermost bundle.
      ProcessBundle(osc::ReceivedBundle(*it), sender);
    } else {
      Poco::SharedPtr<OSCReceivedMessage> message(
          new OSCReceivedMessage(it->Contents(), static_cast<std::size_t>(it->Size()), sender));
      receiveEvent.Notify(this, message);
    }
  }
}

void OSCSocket::DeliverPacket(const char *bytes, std::size_t size,
                              const Poco::Net::SocketAddress &sender, const Poco::Timestamp &time,
                              const char *where) {
  // Nobody listens: not worth parsing.
  if (receiveEvent.HandlerCount() == 0) {
    return;
  }
  try {
    CheckOSCPacketSize(size);
    if (bytes[0] == '#') {
      CheckBundleElements(bytes, size);
      const osc::ReceivedPacket packet(bytes, static_cast<osc::osc_bundle_element_size_t>(size));
      ProcessBundle(osc::ReceivedBundle(packet), sender);
    } else {
      Poco::SharedPtr<OSCReceivedMessage> message(
          new OSCReceivedMessage(bytes, size, sender, time));
      receiveEvent.Notify(this, message);
    }
  } catch (const osc::Exception &e) {
    Poco::Logger &logger = GetFrameworkLogger();
    if (logger.information()) {
      logger.information(Poco::format("%s: Exception: '%s'", std::string(where),
                                      std::string(e.what())));
    }
  }
}

OSCUDPSocket::OSCUDPSocket(std::uint16_t port, Poco::Net::SocketAddress::Family family)
    : socket_(std::make_unique<UDPSocket>(port, family)) {
  // Parsed on the receive thread; only the messages travel to the main
  // thread.
  socket_->packetEvent.SetEventQueue(nullptr);
  socket_->packetEvent.AddHandler(
      EventHandler<OSCUDPSocket, Poco::SharedPtr<UDPReceivedPacket>>(this,
                                                                     &OSCUDPSocket::OnReceiveEvent));
  if (!socket_->IsOpen()) {
    poco_warning(GetFrameworkLogger(),
                 Poco::format("v::OSCUDPSocket: Could not bind port %hu", port));
  }
}

OSCUDPSocket::~OSCUDPSocket() {
  socket_.reset();
}

void OSCUDPSocket::SendTo(const Poco::Net::SocketAddress &address,
                          const OSCOutboundPacket &packet) {
  socket_->SendTo(address, packet.Data(), packet.Size());
}

void OSCUDPSocket::SendTo(const std::string &host, std::uint16_t port,
                          const OSCOutboundPacket &packet) {
  socket_->SendTo(host, port, packet.Data(), packet.Size());
}

bool OSCUDPSocket::OnReceiveEvent(void *, Poco::SharedPtr<UDPReceivedPacket> &packet) {
  DeliverPacket(packet->Data(), packet->Size(), packet->sender, packet->time,
                "v::OSCUDPSocket::OnReceiveEvent");
  return true;
}

void OSCUDPSocket::OnReceive(const char *bytes, std::size_t size,
                             const Poco::Net::SocketAddress &sender) {
  if (receiveEvent.HandlerCount() == 0 || size == 0) {
    return;
  }
  Poco::SharedPtr<UDPReceivedPacket> packet(new UDPReceivedPacket(bytes, size, sender));
  OnReceiveEvent(socket_.get(), packet);
}

} // namespace v
