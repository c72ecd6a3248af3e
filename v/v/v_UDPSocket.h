#pragma once

#include "v/v_Event.h"

#include <Poco/Buffer.h>
#include <Poco/Net/MulticastSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Runnable.h>
#include <Poco/SharedPtr.h>
#include <Poco/Thread.h>
#include <Poco/Timestamp.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace v {

// One received datagram: an owned copy of its bytes, its sender and the
// wall-clock time it arrived. Shared, never copied.
class UDPReceivedPacket {
public:
  UDPReceivedPacket(const char *bytes, std::size_t length, const Poco::Net::SocketAddress &sender);
  UDPReceivedPacket(const UDPReceivedPacket &) = delete;
  UDPReceivedPacket &operator=(const UDPReceivedPacket &) = delete;

  const char *Data() const { return data.begin(); }
  std::size_t Size() const { return data.size(); }

  Poco::Buffer<char> data;
  Poco::Net::SocketAddress sender;
  Poco::Timestamp time;
};

// A UDP endpoint that receives datagrams on a thread of its own and reports
// each as one packet event (sender: the socket). The packet event is attached
// to the application's event queue when there is an application, so handlers
// run on the main thread; an owner may detach it to handle packets on the
// receive thread. A datagram is copied to the heap only while the event has
// a handler; zero-length datagrams are skipped.
//
// An IPv6 socket is dual-stack: IPv4 senders arrive as [::ffff:a.b.c.d]:p and
// IPv4 destinations are sent to in that mapped form. Broadcast is on. The
// port is bound without address or port reuse, so a second socket (or a
// second process) cannot share it and silently take part of its datagrams;
// a port that cannot be bound leaves the object without a socket: it never
// receives and its sends do nothing. No socket error leaves this class.
class UDPSocket : private Poco::Runnable {
public:
  // Binds the address (port 0: a free port) and starts receiving.
  explicit UDPSocket(const Poco::Net::SocketAddress &address);
  // The same on the family's wildcard address.
  UDPSocket(std::uint16_t port, Poco::Net::SocketAddress::Family family);
  UDPSocket(const UDPSocket &) = delete;
  UDPSocket &operator=(const UDPSocket &) = delete;
  // Wakes the receive thread, waits for it to end, then closes the socket.
  ~UDPSocket() override;

  Event<Poco::SharedPtr<UDPReceivedPacket>> packetEvent;

  // Whether the address was bound.
  bool IsOpen() const { return socket_ != nullptr; }
  // The bound address (port 0 without a socket).
  Poco::Net::SocketAddress GetAddress() const;

  // Resolves host and port and sends one datagram; failures are swallowed.
  void SendTo(const std::string &host, std::uint16_t port, const void *bytes, std::size_t length);
  // Sends one datagram; failures are swallowed.
  void SendTo(const Poco::Net::SocketAddress &address, const void *bytes, std::size_t length);

private:
  void run() override;

  // Guards the socket during sends.
  mutable std::recursive_mutex lock_;
  std::unique_ptr<Poco::Thread> thread_;
  std::unique_ptr<Poco::Net::MulticastSocket> socket_;
  Poco::Net::SocketAddress::Family family_;
  std::atomic<bool> stopping_{false};
};

// The address to give a socket of `family` for `address`: an IPv4 address is
// mapped (::ffff:a.b.c.d, same port) for an IPv6 socket; others unchanged.
Poco::Net::SocketAddress DestinationFor(Poco::Net::SocketAddress::Family family,
                                        const Poco::Net::SocketAddress &address);

// The address as a user reads it: an IPv4 sender that reached a dual-stack
// socket (::ffff:a.b.c.d) is shown as a.b.c.d:port, as it was sent from;
// others as Poco writes them ([::1]:port, a.b.c.d:port).
std::string AddressText(const Poco::Net::SocketAddress &address);

} // namespace v
