#pragma once

#include "v/v_Event.h"

#include <Poco/Buffer.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/SharedPtr.h>
#include <Poco/Timestamp.h>

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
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

protected:
  ~OSCSocket();
};

// OSC over UDP: one datagram per packet, no framing. A port that cannot be
// bound leaves a socket that sends nothing. Send errors are swallowed: a
// controller that went away is no failure of the sender.
class OSCUDPSocket : public OSCSocket {
public:
  // Binds the family's wildcard address and the port (0: any free port).
  OSCUDPSocket(std::uint16_t port, Poco::Net::SocketAddress::Family family);
  ~OSCUDPSocket();

  // Whether the port was bound.
  bool IsOpen() const { return open_; }
  // The bound address (port 0 when not open).
  Poco::Net::SocketAddress GetAddress() const;

  void SendTo(const Poco::Net::SocketAddress &address, const OSCOutboundPacket &packet);
  void SendTo(const std::string &host, std::uint16_t port, const OSCOutboundPacket &packet);

private:
  mutable std::mutex lock_;
  Poco::Net::DatagramSocket socket_;
  bool open_ = false;
};

} // namespace v
