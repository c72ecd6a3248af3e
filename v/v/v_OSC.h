#pragma once

#include "v/v_Event.h"
#include "v/v_UDPSocket.h"

#include <Poco/Buffer.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/SharedPtr.h>
#include <Poco/Timestamp.h>

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace v {

// One received OSC message. It owns a copy of its bytes, which the parsed
// message points into, so it is shared (never copied) across threads.
class OSCReceivedMessage {
public:
  // Copies the bytes, keeps the sender, stamps now and parses one message.
  // Throws the OSC library's exception for a size that is no OSC element
  // size (zero, or no multiple of four) or bytes that are no message.
  OSCReceivedMessage(const char *bytes, std::size_t size,
                     const Poco::Net::SocketAddress &sender);
  // The same with the time the bytes were received.
  OSCReceivedMessage(const char *bytes, std::size_t size, const Poco::Net::SocketAddress &sender,
                     const Poco::Timestamp &time);
  // The same from a whole datagram, keeping its sender and reception time.
  explicit OSCReceivedMessage(const Poco::SharedPtr<UDPReceivedPacket> &packet);
  OSCReceivedMessage(const OSCReceivedMessage &) = delete;
  OSCReceivedMessage &operator=(const OSCReceivedMessage &) = delete;

  const Poco::Net::SocketAddress &GetSender() const { return sender_; }
  const Poco::Timestamp &GetTime() const { return time_; }
  const osc::ReceivedMessage &GetMessage() const { return message_; }
  std::string GetAddressPattern() const { return message_.AddressPattern(); }

private:
  Poco::Buffer<char> bytes_;
  Poco::Net::SocketAddress sender_;
  Poco::Timestamp time_;
  osc::ReceivedMessage message_;
};

// A fixed buffer with an OSC writer over all of it, reused for every packet:
// Clear the stream, write a message, send Data/Size. Writing past the
// capacity raises the stream's own overflow error.
class OSCOutboundPacket {
public:
  explicit OSCOutboundPacket(std::size_t capacity);
  OSCOutboundPacket(const OSCOutboundPacket &) = delete;
  OSCOutboundPacket &operator=(const OSCOutboundPacket &) = delete;

  osc::OutboundPacketStream &GetStream() { return stream_; }
  const char *Data() const { return stream_.Data(); }
  std::size_t Size() const { return stream_.Size(); }

private:
  Poco::Buffer<char> buffer_;
  osc::OutboundPacketStream stream_;
};

// The base of the OSC transports: their receive event, fired with the socket
// as sender and attached to the application's event queue when there is an
// application, so handlers run on the main thread.
class OSCSocket {
public:
  OSCSocket();
  OSCSocket(const OSCSocket &) = delete;
  OSCSocket &operator=(const OSCSocket &) = delete;

  Event<Poco::SharedPtr<OSCReceivedMessage>> receiveEvent;

  // Fires the receive event once for every message of the bundle, in
  // element order, nested bundles walked in place; all messages carry the
  // sender and the time they were parsed (the bundle's time tag is not
  // used). The library's exception from an element ends the walk and
  // reaches the caller; the messages before it stay delivered.
  virtual void ProcessBundle(const osc::ReceivedBundle &bundle,
                             const Poco::Net::SocketAddress &sender);

protected:
  ~OSCSocket();

  // Delivers one packet: validates its size, walks a bundle or fires one
  // message. The library's exception drops the packet with one information
  // line on the framework channel, "<where>: Exception: '<text>'"; messages
  // of a bundle delivered before the failure stay delivered. A packet nobody
  // listens to is dropped unparsed.
  void DeliverPacket(const char *bytes, std::size_t size, const Poco::Net::SocketAddress &sender,
                     const Poco::Timestamp &time, const char *where);
};

// Whether an OSC packet of `size` bytes may exist: not zero, at most
// 2147483644 and a multiple of four. Throws the OSC library's exception
// otherwise, with its text.
void CheckOSCPacketSize(std::size_t size);

// OSC over UDP: one datagram per packet, no framing. The UDP socket's receive
// thread parses the datagrams and fires the receive event once per message
// (bundles split in order); malformed packets are logged at information
// level on the framework channel and dropped, and while the event has no
// handler packets are dropped unparsed. The port is bound without address
// reuse, so a port another socket holds stays its own: the socket then
// exists without a network socket, receives nothing and sends nothing.
// Send errors are swallowed: a controller that went away is no failure of
// the sender.
class OSCUDPSocket final : public OSCSocket {
public:
  // Binds the family's wildcard address and the port (0: any free port) and
  // starts receiving. The IPv6 wildcard also accepts IPv4 senders.
  OSCUDPSocket(std::uint16_t port, Poco::Net::SocketAddress::Family family);
  // Stops the receive thread and closes the socket; messages already queued
  // on the receive event stay queued.
  ~OSCUDPSocket();

  // Whether the port was bound (then the socket has a local address).
  bool IsOpen() const { return socket_->IsOpen(); }
  // The bound address (port 0 when not open).
  Poco::Net::SocketAddress GetAddress() const { return socket_->GetAddress(); }

  void SendTo(const Poco::Net::SocketAddress &address, const OSCOutboundPacket &packet);
  void SendTo(const std::string &host, std::uint16_t port, const OSCOutboundPacket &packet);

  // The packet handler, on the UDP receive thread; always reports the packet
  // handled.
  bool OnReceiveEvent(void *sender, Poco::SharedPtr<UDPReceivedPacket> &packet);
  // Parses one datagram as the receive thread does (a test's entry: bytes
  // without a network).
  void OnReceive(const char *bytes, std::size_t size, const Poco::Net::SocketAddress &sender);

private:
  std::unique_ptr<UDPSocket> socket_;
};

} // namespace v
