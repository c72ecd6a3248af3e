#include "v/v_TCPClientSocket.h"

#include "v/v_App.h"
#include "v/v_Log.h"
#include "v/v_SocketUtil.h"
#include "v/v_UDPSocket.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Timespan.h>

#include <exception>

namespace v {

namespace {

const Poco::Timespan kConnectTimeout(1, 0);

} // namespace

TCPClientSocket::TCPClientSocket(Poco::Net::AddressFamily::Family family)
    : buffer_(kTCPReceiveBufferSize), family_(family) {
  if (App *app = App::GetInstance()) {
    connectedEvent.SetEventQueue(&app->GetEventQueue());
    disconnectedEvent.SetEventQueue(&app->GetEventQueue());
    dataEvent.SetEventQueue(&app->GetEventQueue());
  }
}

TCPClientSocket::~TCPClientSocket() {
  {
    std::lock_guard<std::mutex> lock(threadsLock_);
    closing_ = true;
  }
  // A handler on the receive thread may be connecting again right now, and
  // start the next receive thread after this has looked: each round ends
  // the connection there is and joins the threads started so far, until a
  // round finds none (none starts once closing_ is set).
  do {
    Disconnect();
  } while (JoinFinishedThreads());
}

void TCPClientSocket::Connect(const std::string &host, Poco::UInt16 port) {
  Poco::Net::SocketAddress address;
  try {
    // An IPv4 socket can only reach an IPv4 address, so "localhost" must not
    // resolve to ::1 for it.
    address = family_ == Poco::Net::AddressFamily::IPv4
                  ? Poco::Net::SocketAddress(Poco::Net::AddressFamily::IPv4, host, port)
                  : Poco::Net::SocketAddress(host, port);
  } catch (const Poco::Exception &) {
    // No connection can come of it: one disconnected event, the old
    // connection's when there was one.
    if (IsConnected()) {
      Disconnect();
    } else {
      disconnectedEvent.Notify(this);
    }
    return;
  }
  Connect(address);
}

void TCPClientSocket::Connect(const Poco::Net::SocketAddress &address) {
  // The old connection ends first, its thread with it.
  Disconnect();
  JoinFinishedThreads();
  // A new socket (dual-stack for IPv6), connected within the time-out.
  bool connected = false;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    try {
      auto socket = std::make_shared<Poco::Net::StreamSocket>(family_);
      if (family_ == Poco::Net::AddressFamily::IPv6) {
        socket->setOption(IPPROTO_IPV6, IPV6_V6ONLY, 0);
      }
      socket->connect(DestinationFor(family_, address), kConnectTimeout);
      // No byte of an earlier peer reaches the new one's reader.
      buffer_.drain();
      socket_ = socket;
      threadSocket_ = socket;
      connected = true;
    } catch (const Poco::Exception &) {
    }
  }
  if (!connected) {
    disconnectedEvent.Notify(this);
    return;
  }
  // Connected, then receiving.
  connectedEvent.Notify(this);
  bool receiving = false;
  {
    std::lock_guard<std::mutex> lock(threadsLock_);
    if (!closing_) {
      try {
        thread_ = std::make_unique<Poco::Thread>("TCPClientSocket");
        thread_->start(*this);
        receiving = true;
      } catch (const Poco::Exception &) {
        thread_.reset();
      }
    }
  }
  if (!receiving) {
    // No thread (or the socket is being destroyed): no connection either.
    Disconnect();
  }
}

bool TCPClientSocket::JoinFinishedThreads() {
  std::vector<std::unique_ptr<Poco::Thread>> joining;
  {
    std::lock_guard<std::mutex> lock(threadsLock_);
    if (thread_) {
      retired_.push_back(std::move(thread_));
    }
    Poco::Thread *self = Poco::Thread::current();
    for (auto it = retired_.begin(); it != retired_.end();) {
      if (it->get() == self) {
        ++it;
        continue;
      }
      joining.push_back(std::move(*it));
      it = retired_.erase(it);
    }
  }
  // Outside the lock: a thread being joined may be connecting again.
  for (auto &thread : joining) {
    thread->join();
  }
  return !joining.empty();
}

void TCPClientSocket::Disconnect() {
  DisconnectIfCurrent(nullptr);
}

void TCPClientSocket::DisconnectIfCurrent(const Poco::Net::StreamSocket *only) {
  std::shared_ptr<Poco::Net::StreamSocket> closing;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!socket_ || (only && socket_.get() != only)) {
      return;
    }
    closing.swap(socket_);
    // Wakes the receive thread, which holds the socket until it has left
    // the receive call; the descriptor closes with the last holder.
    ShutdownQuietly(*closing);
  }
  closing.reset();
  disconnectedEvent.Notify(this);
}

bool TCPClientSocket::IsConnected() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return socket_ != nullptr;
}

Poco::Net::SocketAddress TCPClientSocket::GetPeerAddress() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!socket_) {
    return Poco::Net::SocketAddress();
  }
  try {
    return socket_->peerAddress();
  } catch (const Poco::Exception &) {
    return Poco::Net::SocketAddress();
  }
}

void TCPClientSocket::Send(const void *bytes, Poco::UInt32 length) {
  const Poco::Net::StreamSocket *failed = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!socket_) {
      return;
    }
    try {
      SendAll(*socket_, bytes, length);
    } catch (const Poco::Exception &) {
      failed = socket_.get();
    }
  }
  // Outside the lock: a disconnected handler may connect again, which waits
  // for the receive thread, which may be waiting for this lock.
  if (failed) {
    DisconnectIfCurrent(failed);
  }
}

void TCPClientSocket::run() {
  std::shared_ptr<Poco::Net::StreamSocket> socket;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    socket.swap(threadSocket_);
  }
  if (!socket) {
    return;
  }
  const auto stillCurrent = [&] {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return socket_ == socket;
  };
  ReceiveUntilClosed(*socket, buffer_, scratch_, stillCurrent, dataEvent, this,
                     "v::TCPClientSocket");
  DisconnectIfCurrent(socket.get());
}

} // namespace v
