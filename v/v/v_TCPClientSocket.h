#pragma once

#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Types.h>

#include <memory>
#include <mutex>
#include <string>

namespace v {

// One outgoing TCP connection. Socket errors never leave this class: a failed
// connect leaves it unconnected, a failed send disconnects it. Every use of
// the socket happens under one recursive lock, so it may be shared between
// threads.
class TCPClientSocket {
public:
  explicit TCPClientSocket(Poco::Net::AddressFamily::Family family);
  ~TCPClientSocket();

  TCPClientSocket(const TCPClientSocket &) = delete;
  TCPClientSocket &operator=(const TCPClientSocket &) = delete;

  // Resolves the host name and connects; an address that cannot be built
  // leaves the socket unconnected.
  void Connect(const std::string &host, Poco::UInt16 port);

  // Drops any current connection, then connects with a one-second time-out.
  void Connect(const Poco::Net::SocketAddress &address);

  // Closes the connection, if any.
  void Disconnect();

  bool IsConnected() const;

  // Sends every byte, blocking until the socket took them. Does nothing while
  // unconnected; a send error disconnects.
  void Send(const void *bytes, Poco::UInt32 length);

private:
  mutable std::recursive_mutex mLock;
  std::unique_ptr<Poco::Net::StreamSocket> mSocket;
  Poco::Net::AddressFamily::Family mFamily;
};

} // namespace v
