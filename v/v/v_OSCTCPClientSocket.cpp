/*
 * Connects a TCP socket's events to the OSC decoder and sends framed packets back through it.
 * Incoming bytes go from the data event through the base's decoder to the receive event; a connect
 * resets that decoder first. Outgoing packets share one framing scratch under the send lock.
 */
#include "v/v_OSCTCPClientSocket.h"

#include "v/v_App.h"
#include "v/v_EventHandler.h"

namespace v {

namespace {

using Handler = EventHandler<OSCTCPClientSocket, VoidEventArg>;

} // namespace

OSCTCPClientSocket::OSCTCPClientSocket(Poco::Net::AddressFamily::Family family, int mode)
    : OSCTCPSocket(mode), tcp_(std::make_unique<TCPClientSocket>(family)) {
  if (App *app = App::GetInstance()) {
    connectedEvent.SetEventQueue(&app->GetEventQueue());
  }
  tcp_->dataEvent.SetEventQueue(nullptr);
  tcp_->connectedEvent.SetEventQueue(nullptr);
  tcp_->disconnectedEvent.SetEventQueue(nullptr);
  tcp_->dataEvent.AddHandler(Handler(this, &OSCTCPClientSocket::OnDataEvent));
  tcp_->connectedEvent.AddHandler(Handler(this, &OSCTCPClientSocket::OnConnectEvent));
  tcp_->disconnectedEvent.AddHandler(
      EventHandler<OSCTCPSocket, VoidEventArg>(this, &OSCTCPSocket::OnDisconnectEvent));
}

OSCTCPClientSocket::~OSCTCPClientSocket() {
  // Ended here, while the events and decoder its handlers reach through this object still exist.
  tcp_.reset();
}

void OSCTCPClientSocket::Connect(const std::string &host, Poco::UInt16 port) {
  tcp_->Connect(host, port);
}

void OSCTCPClientSocket::Connect(const Poco::Net::SocketAddress &address) {
  tcp_->Connect(address);
}

void OSCTCPClientSocket::Disconnect() {
  tcp_->Disconnect();
}

void OSCTCPClientSocket::Send(const OSCOutboundPacket &packet) {
  std::lock_guard<std::mutex> lock(sendLock_);
  WriteFramedPacket(*tcp_, packet, GetMode(), frame_);
}

// Without the reset, a partial SLIP packet from the last connection would prefix the new one's
// first packet, and a discard state left by a protocol error would swallow all its data.
bool OSCTCPClientSocket::OnConnectEvent(void *, VoidEventArg &) {
  // Fired before the new connection's receive thread starts.
  ResetDecoder();
  connectedEvent.Notify(this);
  return true;
}

bool OSCTCPClientSocket::OnDataEvent(void *sender, VoidEventArg &) {
  // The socket that raised the event, not tcp_: the destructor empties
  // tcp_ before the receive thread has ended, and this runs on that thread.
  auto &tcp = *static_cast<TCPClientSocket *>(sender);
  // False means broken framing, already logged and the buffer drained.
  if (!OnReceiveEvent(tcp.GetReceiveBuffer(), tcp.GetPeerAddress())) {
    tcp.Disconnect();
  }
  return true;
}

} // namespace v
