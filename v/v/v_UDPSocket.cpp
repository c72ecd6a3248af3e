#include "v/v_UDPSocket.h"

#include "v/v_App.h"
#include "v/v_Log.h"
#include "v/v_SocketUtil.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Net/NetException.h>

#include <array>
#include <exception>

namespace v {

namespace {

// The largest datagram payload there is.
constexpr int kMaxDatagram = 65536;

} // namespace

UDPReceivedPacket::UDPReceivedPacket(const char *bytes, std::size_t length,
                                     const Poco::Net::SocketAddress &sender)
    : data(bytes, length), sender(sender) {}

Poco::Net::SocketAddress DestinationFor(Poco::Net::SocketAddress::Family family,
                                        const Poco::Net::SocketAddress &address) {
  if (family != Poco::Net::SocketAddress::IPv6 ||
      address.family() != Poco::Net::SocketAddress::IPv4) {
    return address;
  }
  return Poco::Net::SocketAddress(
      Poco::Net::IPAddress("::FFFF:" + address.host().toString()), address.port());
}

std::string AddressText(const Poco::Net::SocketAddress &address) {
  const Poco::Net::IPAddress host = address.host();
  if (host.family() != Poco::Net::IPAddress::IPv6 || !host.isIPv4Mapped())
    return address.toString();
  // The last four bytes of a mapped address are the IPv4 address.
  const auto *bytes = static_cast<const unsigned char *>(host.addr());
  const Poco::Net::IPAddress ipv4(bytes + 12, 4);
  return Poco::Net::SocketAddress(ipv4, address.port()).toString();
}

UDPSocket::UDPSocket(std::uint16_t port, Poco::Net::SocketAddress::Family family)
    : UDPSocket(Poco::Net::SocketAddress(family, port)) {}

UDPSocket::UDPSocket(const Poco::Net::SocketAddress &address) : family_(address.family()) {
  // Handlers run on the main thread unless the owner says otherwise.
  if (App *app = App::GetInstance()) {
    packetEvent.SetEventQueue(&app->GetEventQueue());
  }
  // Socket: dual-stack for IPv6, broadcast on, no address or port reuse.
  try {
    auto socket = std::make_unique<Poco::Net::MulticastSocket>(family_);
    if (family_ == Poco::Net::SocketAddress::IPv6) {
      socket->setOption(IPPROTO_IPV6, IPV6_V6ONLY, 0);
      socket->impl()->bind6(address, false, false, false);
    } else {
      socket->impl()->bind(address, false, false);
    }
    socket->setBroadcast(true);
    socket_ = std::move(socket);
    // The receive thread.
    thread_ = std::make_unique<Poco::Thread>("UDPSocket");
    thread_->start(*this);
  } catch (const Poco::Exception &e) {
    // An inert object: no socket, no thread.
    poco_debug(GetFrameworkLogger(), Poco::format("v::UDPSocket: could not open %s: '%s'",
                                                  address.toString(), e.displayText()));
    socket_.reset();
    thread_.reset();
  }
}

UDPSocket::~UDPSocket() {
  if (socket_) {
    stopping_.store(true);
    // A blocked receive does not return when another thread closes the
    // descriptor; shutting the socket down does wake it (and reports "not
    // connected" for an unconnected datagram socket, which changes nothing).
    ShutdownQuietly(*socket_);
  }
  if (thread_) {
    thread_->join();
  }
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (socket_) {
    socket_->close();
  }
}

Poco::Net::SocketAddress UDPSocket::GetAddress() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!socket_) {
    return Poco::Net::SocketAddress();
  }
  try {
    return socket_->address();
  } catch (const Poco::Exception &) {
    return Poco::Net::SocketAddress();
  }
}

void UDPSocket::SendTo(const std::string &host, std::uint16_t port, const void *bytes,
                       std::size_t length) {
  try {
    SendTo(Poco::Net::SocketAddress(host, port), bytes, length);
  } catch (const Poco::Exception &) {
  }
}

void UDPSocket::SendTo(const Poco::Net::SocketAddress &address, const void *bytes,
                       std::size_t length) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!socket_ || length > static_cast<std::size_t>(kMaxDatagram)) {
    return;
  }
  try {
    socket_->sendTo(bytes, static_cast<int>(length), DestinationFor(family_, address));
  } catch (const Poco::Exception &) {
  }
}

void UDPSocket::run() {
  if (!socket_) {
    return;
  }
  std::array<char, kMaxDatagram> buffer;
  while (!stopping_.load()) {
    try {
      Poco::Net::SocketAddress sender;
      const int received = socket_->receiveFrom(buffer.data(), kMaxDatagram, sender);
      if (received < 0 || stopping_.load()) {
        break;
      }
      // A zero-length datagram carries nothing; nobody listening: not
      // worth a copy.
      if (received == 0 || packetEvent.HandlerCount() == 0) {
        continue;
      }
      Poco::SharedPtr<UDPReceivedPacket> packet(
          new UDPReceivedPacket(buffer.data(), static_cast<std::size_t>(received), sender));
      packetEvent.Notify(this, packet);
    } catch (const Poco::Net::ConnectionResetException &) {
      // A port-unreachable report about an earlier send; the socket is fine.
    } catch (const Poco::Net::ConnectionRefusedException &) {
    } catch (const Poco::Exception &) {
      break;
    } catch (const std::exception &e) {
      // A handler on this thread failed; the thread must not end the process.
      poco_information(GetFrameworkLogger(),
                       Poco::format("v::UDPSocket: packet handler failed: '%s'",
                                    std::string(e.what())));
    }
  }
}

} // namespace v
