#include "v/v_OSCTCPServerSocket.h"

#include "v/v_App.h"
#include "v/v_EventHandler.h"

namespace v {

OSCTCPServerSocket::OSCTCPServerSocket(std::uint16_t port, Poco::Net::AddressFamily::Family family,
                                       int mode)
    : OSCTCPSocket(mode), tcp_(std::make_unique<TCPServerSocket>(port, family)) {
  if (App *app = App::GetInstance()) {
    clientConnectedEvent.SetEventQueue(&app->GetEventQueue());
  }
  tcp_->dataEvent.SetEventQueue(nullptr);
  tcp_->clientConnectedEvent.SetEventQueue(nullptr);
  tcp_->clientDisconnectedEvent.SetEventQueue(nullptr);
  tcp_->dataEvent.AddHandler(
      EventHandler<OSCTCPServerSocket, VoidEventArg>(this, &OSCTCPServerSocket::OnDataEvent));
  tcp_->clientConnectedEvent.AddHandler(EventHandler<OSCTCPServerSocket, Poco::Net::SocketAddress>(
      this, &OSCTCPServerSocket::OnClientConnectEvent));
  tcp_->clientDisconnectedEvent.AddHandler(
      EventHandler<OSCTCPSocket, VoidEventArg>(this, &OSCTCPSocket::OnDisconnectEvent));
}

OSCTCPServerSocket::~OSCTCPServerSocket() {
  tcp_.reset();
}

void OSCTCPServerSocket::Send(const OSCOutboundPacket &packet) {
  std::lock_guard<std::mutex> lock(sendLock_);
  WriteFramedPacket(*tcp_, packet, GetMode(), frame_);
}

bool OSCTCPServerSocket::OnClientConnectEvent(void *, Poco::Net::SocketAddress &address) {
  // On the server thread, before the client's first byte is read.
  ResetDecoder();
  clientConnectedEvent.Notify(this, address);
  return true;
}

bool OSCTCPServerSocket::OnDataEvent(void *sender, VoidEventArg &) {
  // The socket that raised the event, not tcp_: the destructor empties
  // tcp_ before the server thread has ended, and this runs on that thread.
  auto &tcp = *static_cast<TCPServerSocket *>(sender);
  if (!OnReceiveEvent(tcp.GetReceiveBuffer(), tcp.GetClientAddress())) {
    tcp.DropClient();
  }
  return true;
}

} // namespace v
