#include "v/v_TCPServerSocket.h"

#include "v/v_App.h"
#include "v/v_Log.h"
#include "v/v_SocketUtil.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include <exception>

namespace v {

namespace {

constexpr int kBacklog = 64;

} // namespace

TCPServerSocket::TCPServerSocket(std::uint16_t port, Poco::Net::AddressFamily::Family family)
    : buffer_(kTCPReceiveBufferSize), family_(family) {
  // Handlers run on the main thread unless the owner says otherwise.
  if (App *app = App::GetInstance()) {
    clientConnectedEvent.SetEventQueue(&app->GetEventQueue());
    clientDisconnectedEvent.SetEventQueue(&app->GetEventQueue());
    dataEvent.SetEventQueue(&app->GetEventQueue());
  }
  // The listening socket. It listens before the constructor returns, so
  // a client may connect at once.
  try {
    auto listener = std::make_unique<Poco::Net::ServerSocket>();
    const Poco::Net::SocketAddress address(family, port);
    if (family == Poco::Net::AddressFamily::IPv6) {
      listener->bind6(address, true, false, false);
    } else {
      listener->bind(address, true, false);
    }
    listener->listen(kBacklog);
    listener_ = std::move(listener);
    // The server thread.
    thread_ = std::make_unique<Poco::Thread>("TCPServerSocket");
    thread_->start(*this);
  } catch (const Poco::Exception &e) {
    // A port that cannot be listened on leaves an inert object: no listener, no thread.
    poco_debug(GetFrameworkLogger(), Poco::format("v::TCPServerSocket: could not listen on %hu: '%s'",
                                                  port, e.displayText()));
    listener_.reset();
    thread_.reset();
  }
}

TCPServerSocket::~TCPServerSocket() {
  stopping_.store(true);
  if (listener_) {
    // Wakes the blocked accept (closing alone would not).
    ShutdownQuietly(*listener_);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (client_) {
      ShutdownReceiveQuietly(*client_);
    }
  }
  if (thread_) {
    thread_->join();
  }
  if (listener_) {
    listener_->close();
  }
}

Poco::Net::SocketAddress TCPServerSocket::GetAddress() const {
  if (!listener_) {
    return Poco::Net::SocketAddress();
  }
  try {
    return listener_->address();
  } catch (const Poco::Exception &) {
    return Poco::Net::SocketAddress();
  }
}

Poco::Net::SocketAddress TCPServerSocket::GetClientAddress() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return client_ ? clientAddress_ : Poco::Net::SocketAddress();
}

bool TCPServerSocket::HasClient() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return client_ != nullptr;
}

void TCPServerSocket::Send(const void *bytes, Poco::UInt32 length) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!client_) {
    return;
  }
  try {
    SendAll(*client_, bytes, length);
  } catch (const Poco::Exception &) {
  }
}

void TCPServerSocket::DropClient() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (client_) {
    dropping_.store(true);
    ShutdownQuietly(*client_);
  }
}

void TCPServerSocket::run() {
  // Accept one client at a time until the listener is shut down.
  while (!stopping_.load()) {
    std::shared_ptr<Poco::Net::StreamSocket> client;
    try {
      Poco::Net::SocketAddress address;
      client = std::make_shared<Poco::Net::StreamSocket>(listener_->acceptConnection(address));
      {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        // No byte of an earlier client reaches this one's reader.
        buffer_.drain();
        dropping_.store(false);
        client_ = client;
        clientAddress_ = address;
        // Destruction began between accept and here: end at once.
        if (stopping_.load()) {
          ShutdownReceiveQuietly(*client_);
        }
      }
      clientConnectedEvent.Notify(this, address);
    } catch (const Poco::Exception &) {
      break;
    } catch (const std::exception &e) {
      poco_information(GetFrameworkLogger(),
                       Poco::format("v::TCPServerSocket: connect handler failed: '%s'",
                                    std::string(e.what())));
    }
    if (client) {
      Serve(client);
    }
  }
}

void TCPServerSocket::Serve(const std::shared_ptr<Poco::Net::StreamSocket> &client) {
  // Receive until the client leaves or the connection fails.
  const auto keepWaiting = [this] { return !stopping_.load() && !dropping_.load(); };
  ReceiveUntilClosed(*client, buffer_, scratch_, keepWaiting, dataEvent, this,
                     "v::TCPServerSocket");
  // Gone: the next client may come.
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    client_.reset();
  }
  try {
    clientDisconnectedEvent.Notify(this);
  } catch (const std::exception &) {
  }
}

} // namespace v
