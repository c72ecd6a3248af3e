#include "v/v_TCPClientSocket.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using Poco::Net::SocketAddress;

// A listening socket on 127.0.0.1 with a free port.
struct LoopbackServer {
  Poco::Net::ServerSocket socket{SocketAddress("127.0.0.1", 0)};
  Poco::UInt16 Port() const { return socket.address().port(); }

  Poco::Net::StreamSocket Accept() {
    EXPECT_TRUE(socket.poll(Poco::Timespan(5, 0), Poco::Net::Socket::SELECT_READ));
    Poco::Net::StreamSocket peer = socket.acceptConnection();
    peer.setReceiveTimeout(Poco::Timespan(5, 0));
    return peer;
  }
};

std::string ReceiveExactly(Poco::Net::StreamSocket &peer, std::size_t size) {
  std::string data;
  char buffer[4096];
  while (data.size() < size) {
    int n = peer.receiveBytes(buffer, sizeof(buffer));
    if (n <= 0)
      break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

// A port on 127.0.0.1 that nobody listens on.
Poco::UInt16 ClosedPort() {
  Poco::Net::ServerSocket probe(SocketAddress("127.0.0.1", 0));
  Poco::UInt16 port = probe.address().port();
  probe.close();
  return port;
}

TEST(TCPClientSocketTest, ConnectSendAndDisconnect) {
  LoopbackServer server;
  v::TCPClientSocket client(Poco::Net::AddressFamily::IPv4);
  EXPECT_FALSE(client.IsConnected());

  client.Connect("localhost", server.Port());
  ASSERT_TRUE(client.IsConnected());
  Poco::Net::StreamSocket peer = server.Accept();

  std::string big(300000, 'q'); // more than one socket buffer
  big[0] = 'a';
  big.back() = 'z';
  client.Send(big.data(), static_cast<Poco::UInt32>(big.size()));
  EXPECT_EQ(ReceiveExactly(peer, big.size()), big);

  client.Disconnect();
  EXPECT_FALSE(client.IsConnected());
  char byte;
  EXPECT_EQ(peer.receiveBytes(&byte, 1), 0) << "the peer sees the connection end";
  client.Disconnect(); // again: nothing to do
}

TEST(TCPClientSocketTest, ReconnectingDropsTheOldConnectionFirst) {
  LoopbackServer server;
  v::TCPClientSocket client(Poco::Net::AddressFamily::IPv4);
  client.Connect(SocketAddress("127.0.0.1", server.Port()));
  Poco::Net::StreamSocket first = server.Accept();
  client.Connect(SocketAddress("127.0.0.1", server.Port()));
  Poco::Net::StreamSocket second = server.Accept();
  ASSERT_TRUE(client.IsConnected());

  char byte;
  EXPECT_EQ(first.receiveBytes(&byte, 1), 0);
  client.Send("x", 1);
  EXPECT_EQ(ReceiveExactly(second, 1), "x");
}

TEST(TCPClientSocketTest, FailuresLeaveItUnconnectedWithoutRaising) {
  v::TCPClientSocket client(Poco::Net::AddressFamily::IPv4);
  EXPECT_NO_THROW(client.Connect("127.0.0.1", ClosedPort()));
  EXPECT_FALSE(client.IsConnected());
  EXPECT_NO_THROW(client.Connect("not an address", 1234));
  EXPECT_FALSE(client.IsConnected());
  EXPECT_NO_THROW(client.Send("ignored", 7));
}

TEST(TCPClientSocketTest, SendErrorAfterThePeerLeftDisconnects) {
  LoopbackServer server;
  v::TCPClientSocket client(Poco::Net::AddressFamily::IPv4);
  client.Connect("127.0.0.1", server.Port());
  server.Accept().close();

  // The first sends may still be taken by the local stack; a later one fails
  // (without SIGPIPE ending the process) and drops the connection.
  const std::string line(1024, 'l');
  for (int i = 0; i < 1000 && client.IsConnected(); ++i)
    client.Send(line.data(), static_cast<Poco::UInt32>(line.size()));
  EXPECT_FALSE(client.IsConnected());
}

} // namespace
