#pragma once

#include "v/v_OSCTCPSocket.h"
#include "v/v_TCPClientSocket.h"

#include <Poco/Net/SocketAddress.h>
#include <Poco/Types.h>

#include <memory>
#include <string>

namespace v {

// OSC over one outgoing TCP connection in the socket's framing mode. The TCP
// socket's events are handled on its own threads (frames decoded where they
// were received); what reaches the owner are this socket's events, on the
// main thread when there is an application: connected, disconnected and a
// receive event per message.
class OSCTCPClientSocket final : public OSCTCPSocket {
public:
  OSCTCPClientSocket(Poco::Net::AddressFamily::Family family, int mode);
  // Disconnects and stops the receive thread.
  ~OSCTCPClientSocket();

  Event<VoidEventArg> connectedEvent;

  void Connect(const std::string &host, Poco::UInt16 port);
  void Connect(const Poco::Net::SocketAddress &address);
  void Disconnect();
  bool IsConnected() const { return tcp_->IsConnected(); }

  // Frames and sends one packet; nothing while disconnected, a send error
  // disconnects.
  void Send(const OSCOutboundPacket &packet);

  bool OnConnectEvent(void *sender, VoidEventArg &arg);
  // Decodes what arrived. `sender` is the TCPClientSocket that raised the
  // event, on its own thread (which may still run while the destructor
  // stops it).
  bool OnDataEvent(void *sender, VoidEventArg &arg);

private:
  std::unique_ptr<TCPClientSocket> tcp_;
};

} // namespace v
