#pragma once

#include "v/v_OSCTCPSocket.h"
#include "v/v_TCPServerSocket.h"

#include <Poco/Net/SocketAddress.h>

#include <cstdint>
#include <memory>

namespace v {

// OSC over TCP from one client at a time, in the socket's framing mode. The
// TCP server's events are handled on its thread (frames decoded where they
// were received); what reaches the owner are this socket's events, on the
// main thread when there is an application: client connected (with its
// address), disconnected and a receive event per message. A client that
// breaks the framing is dropped and the next one accepted.
class OSCTCPServerSocket final : public OSCTCPSocket {
public:
  // Listens on the port (0: a free port) of the family's wildcard address.
  OSCTCPServerSocket(std::uint16_t port, Poco::Net::AddressFamily::Family family, int mode);
  ~OSCTCPServerSocket();

  Event<Poco::Net::SocketAddress> clientConnectedEvent;

  bool IsListening() const { return tcp_->IsListening(); }
  Poco::Net::SocketAddress GetAddress() const { return tcp_->GetAddress(); }

  // Frames and sends one packet to the current client; nothing without one.
  void Send(const OSCOutboundPacket &packet);

  bool OnClientConnectEvent(void *sender, Poco::Net::SocketAddress &address);
  // Decodes what arrived. `sender` is the TCPServerSocket that raised the
  // event, on its own thread (which may still run while the destructor
  // stops it).
  bool OnDataEvent(void *sender, VoidEventArg &arg);

private:
  std::unique_ptr<TCPServerSocket> tcp_;
};

} // namespace v
