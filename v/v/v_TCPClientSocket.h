#pragma once

#include "v/v_Event.h"

#include <Poco/FIFOBuffer.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>
#include <Poco/Types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace v {

// One outgoing TCP connection with a receive thread of its own. Each
// connection state change is an event: connected after a successful connect,
// disconnected after every disconnect and every failed connect; the data
// event follows each receive that added bytes to the receive buffer. The
// events are attached to the application's event queue when there is an
// application (handlers on the main thread); an owner may detach them to
// handle them on the thread that raises them (the receive thread, or the
// caller of Connect, Disconnect and Send).
//
// Socket errors never leave this class: a failed connect is a disconnected
// event, a failed send disconnects, a receive error or the peer closing ends
// the receive thread with a disconnect. Every use of the socket happens under
// one recursive lock, so it may be shared between threads.
class TCPClientSocket : private Poco::Runnable {
public:
  explicit TCPClientSocket(Poco::Net::AddressFamily::Family family);
  // Disconnects and waits for the receive thread to end.
  ~TCPClientSocket() override;

  TCPClientSocket(const TCPClientSocket &) = delete;
  TCPClientSocket &operator=(const TCPClientSocket &) = delete;

  Event<VoidEventArg> connectedEvent;
  Event<VoidEventArg> disconnectedEvent;
  Event<VoidEventArg> dataEvent;

  // Resolves the host name and connects; an address that cannot be built is
  // a disconnected event.
  void Connect(const std::string &host, Poco::UInt16 port);

  // Drops any current connection (its disconnected event first), waits for
  // its receive thread unless called on it, then connects with a one-second
  // time-out. The receive buffer starts empty for every connection.
  void Connect(const Poco::Net::SocketAddress &address);

  // Closes the connection and fires the disconnected event; nothing (and no
  // event) without a connection.
  void Disconnect();

  bool IsConnected() const;

  // The peer of the current connection; an empty address while disconnected.
  Poco::Net::SocketAddress GetPeerAddress() const;

  // Sends every byte, blocking until the socket took them. Does nothing while
  // unconnected; a send error disconnects.
  void Send(const void *bytes, Poco::UInt32 length);

  // Filled by the receive thread (65536 bytes; it waits while the buffer is
  // full), drained by the data event's handler. A handler on another thread
  // than the receive thread holds the buffer's mutex while it reads.
  Poco::FIFOBuffer &GetReceiveBuffer() { return buffer_; }

private:
  void run() override;
  // Disconnects only when `socket` is still the current connection: the
  // receive thread of an old connection must not end a new one.
  void DisconnectIfCurrent(const Poco::Net::StreamSocket *socket);
  // Joins the receive threads that ended or are ending, except the caller's;
  // whether there was any.
  bool JoinFinishedThreads();

  mutable std::recursive_mutex lock_;
  // Guards thread_, retired_ and closing_: a data handler may connect
  // again on the receive thread while another thread destroys the socket.
  std::mutex threadsLock_;
  std::unique_ptr<Poco::Thread> thread_;
  // Threads of earlier connections that could not be joined yet (Connect
  // was called on them).
  std::vector<std::unique_ptr<Poco::Thread>> retired_;
  // Set by the destructor: no receive thread starts after it.
  bool closing_ = false;
  // Shared with the receive thread, which keeps the socket alive until it
  // has left its receive call.
  std::shared_ptr<Poco::Net::StreamSocket> socket_;
  // The socket the next receive thread serves; set before it starts.
  std::shared_ptr<Poco::Net::StreamSocket> threadSocket_;
  Poco::FIFOBuffer buffer_;
  std::vector<char> scratch_;
  Poco::Net::AddressFamily::Family family_;
};

} // namespace v
