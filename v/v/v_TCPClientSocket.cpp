#include "v/v_TCPClientSocket.h"

#include <Poco/Exception.h>
#include <Poco/Timespan.h>

#include <sys/socket.h>

#include <algorithm>
#include <limits>

namespace v {

namespace {

const Poco::Timespan kConnectTimeout(1, 0);

// A peer that went away must end in a send error, not in SIGPIPE ending the
// whole process.
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

// sendBytes takes an int length.
constexpr Poco::UInt32 kMaxChunk = static_cast<Poco::UInt32>(std::numeric_limits<int>::max());

} // namespace

TCPClientSocket::TCPClientSocket(Poco::Net::AddressFamily::Family family) : mFamily(family) {}

TCPClientSocket::~TCPClientSocket() {
  Disconnect();
}

void TCPClientSocket::Connect(const std::string &host, Poco::UInt16 port) {
  Poco::Net::SocketAddress address;
  try {
    // An IPv4 socket can only reach an IPv4 address, so "localhost" must not
    // resolve to ::1 for it.
    address = mFamily == Poco::Net::AddressFamily::IPv4
                  ? Poco::Net::SocketAddress(Poco::Net::AddressFamily::IPv4, host, port)
                  : Poco::Net::SocketAddress(host, port);
  } catch (const Poco::Exception &) {
    Disconnect();
    return;
  }
  Connect(address);
}

void TCPClientSocket::Connect(const Poco::Net::SocketAddress &address) {
  Disconnect();
  std::lock_guard<std::recursive_mutex> lock(mLock);
  try {
    mSocket = std::make_unique<Poco::Net::StreamSocket>(mFamily);
    mSocket->connect(address, kConnectTimeout);
  } catch (const Poco::Exception &) {
    mSocket.reset();
  }
}

void TCPClientSocket::Disconnect() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (!mSocket)
    return;
  try {
    mSocket->close();
  } catch (const Poco::Exception &) {
    // The connection is gone either way.
  }
  mSocket.reset();
}

bool TCPClientSocket::IsConnected() const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mSocket != nullptr;
}

void TCPClientSocket::Send(const void *bytes, Poco::UInt32 length) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (!mSocket)
    return;
  const char *data = static_cast<const char *>(bytes);
  Poco::UInt32 sent = 0;
  try {
    while (sent < length) {
      Poco::UInt32 chunk = std::min<Poco::UInt32>(length - sent, kMaxChunk);
      int n = mSocket->sendBytes(data + sent, static_cast<int>(chunk), kSendFlags);
      if (n <= 0)
        throw Poco::IOException("connection closed while sending");
      sent += static_cast<Poco::UInt32>(n);
    }
  } catch (const Poco::Exception &) {
    Disconnect();
  }
}

} // namespace v
