#pragma once

#include "v/v_Event.h"

#include <Poco/FIFOBuffer.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>
#include <Poco/Types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace v {

// A TCP listener that serves one client at a time on a thread of its own: it
// accepts a connection, receives from it until it ends, then accepts the
// next; further clients wait in the backlog meanwhile. Events: client
// connected (with the client's address), client disconnected, and data after
// each receive that added bytes to the receive buffer. They are attached to
// the application's event queue when there is an application; an owner may
// detach them to handle them on the server thread.
//
// IPv4 listens on all addresses, IPv6 on all addresses of both families.
// The port is bound with address reuse (a restarted program gets its port
// back from connections still closing) but never with port reuse. A port
// that cannot be bound leaves an inert object. No socket error leaves this
// class.
class TCPServerSocket : private Poco::Runnable {
public:
  // Binds the port (0: a free port), listens and starts serving.
  TCPServerSocket(std::uint16_t port, Poco::Net::AddressFamily::Family family);
  // Stops listening, ends the current client's connection and waits for the
  // thread to end.
  ~TCPServerSocket() override;

  TCPServerSocket(const TCPServerSocket &) = delete;
  TCPServerSocket &operator=(const TCPServerSocket &) = delete;

  Event<Poco::Net::SocketAddress> clientConnectedEvent;
  Event<VoidEventArg> clientDisconnectedEvent;
  Event<VoidEventArg> dataEvent;

  // Whether the port was bound.
  bool IsListening() const { return listener_ != nullptr; }
  // The bound address (port 0 when not listening).
  Poco::Net::SocketAddress GetAddress() const;
  // The current client's address; an empty address without one.
  Poco::Net::SocketAddress GetClientAddress() const;
  bool HasClient() const;

  // Sends every byte to the current client; nothing without one. Errors are
  // swallowed (the receive side notices a connection that ended).
  void Send(const void *bytes, Poco::UInt32 length);
  // Ends the current client's connection (the protocol above found it
  // broken); the server then accepts the next client.
  void DropClient();

  // Filled by the server thread (65536 bytes; it waits while the buffer is
  // full), drained by the data event's handler, and emptied at each accept.
  // A handler on another thread than the server thread holds the buffer's
  // mutex while it reads.
  Poco::FIFOBuffer &GetReceiveBuffer() { return buffer_; }

private:
  void run() override;
  void Serve(const std::shared_ptr<Poco::Net::StreamSocket> &client);

  mutable std::recursive_mutex lock_;
  std::unique_ptr<Poco::Thread> thread_;
  std::unique_ptr<Poco::Net::ServerSocket> listener_;
  std::shared_ptr<Poco::Net::StreamSocket> client_;
  Poco::Net::SocketAddress clientAddress_;
  Poco::FIFOBuffer buffer_;
  std::vector<char> scratch_;
  Poco::Net::AddressFamily::Family family_;
  std::atomic<bool> stopping_{false};
  // Set by DropClient, cleared at each accept.
  std::atomic<bool> dropping_{false};
};

} // namespace v
