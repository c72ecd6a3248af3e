/*
 * Moves bytes over stream sockets: a block is sent whole, while received bytes pass through a
 * scratch vector into a FIFO buffer whose free space limits each receive. A loop repeats that
 * receive and fires an event each time somebody listens, and two helpers shut a socket down
 * without letting Poco exceptions out.
 */
#include "v/v_SocketUtil.h"

#include "v/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Thread.h>

#include <sys/socket.h>

#include <algorithm>
#include <exception>
#include <limits>

namespace v {

namespace {

// sendBytes takes an int length.
constexpr Poco::UInt32 kMaxChunk = static_cast<Poco::UInt32>(std::numeric_limits<int>::max());

} // namespace

void SendAll(Poco::Net::StreamSocket &socket, const void *bytes, Poco::UInt32 length) {
  const char *data = static_cast<const char *>(bytes);
  Poco::UInt32 sent = 0;
  while (sent < length) {
    const Poco::UInt32 chunk = std::min<Poco::UInt32>(length - sent, kMaxChunk);
    // May take fewer bytes than offered, so the loop goes on from the count returned.
    const int n = socket.sendBytes(data + sent, static_cast<int>(chunk), MSG_NOSIGNAL);
    if (n <= 0) {
      throw Poco::IOException("connection closed while sending");
    }
    sent += static_cast<Poco::UInt32>(n);
  }
}

std::size_t ReceiveIntoBuffer(Poco::Net::StreamSocket &socket, Poco::FIFOBuffer &buffer,
                              std::vector<char> &scratch,
                              const std::function<bool()> &keepWaiting) {
  // Free room cannot exceed the buffer's size, so a scratch this large holds any single receive.
  if (scratch.size() < buffer.size()) {
    scratch.resize(buffer.size());
  }
  std::size_t room = buffer.available();
  while (room == 0) {
    if (!keepWaiting()) {
      return 0;
    }
    // Polls about once a millisecond, asking keepWaiting before each sleep.
    Poco::Thread::sleep(1);
    room = buffer.available();
  }
  // The room is at least 1 here; a receive of length 0 would return 0 and look like a closed peer.
  const int n = socket.receiveBytes(scratch.data(), static_cast<int>(room));
  if (n <= 0) {
    return 0;
  }
  return buffer.write(scratch.data(), static_cast<std::size_t>(n));
}

void ReceiveUntilClosed(Poco::Net::StreamSocket &socket, Poco::FIFOBuffer &buffer,
                        std::vector<char> &scratch, const std::function<bool()> &keepWaiting,
                        Event<VoidEventArg> &dataEvent, void *sender, const char *who) {
  try {
    while (ReceiveIntoBuffer(socket, buffer, scratch, keepWaiting) > 0) {
      // Nobody will ever read what nobody listens to.
      if (dataEvent.HandlerCount() == 0) {
        // Without this the buffer would fill up and the next receive would wait for a reader that
        // does not exist.
        buffer.drain();
        continue;
      }
      // The inner try keeps a handler's exception from reaching the outer catch, which would end
      // the loop.
      try {
        dataEvent.Notify(sender);
      } catch (const std::exception &e) {
        poco_information(GetFrameworkLogger(), Poco::format("%s: data handler failed: '%s'",
                                                            std::string(who), std::string(e.what())));
      }
    }
  } catch (const Poco::Exception &) {
    // A receive error ends the connection like the peer closing it.
  } catch (const std::exception &) {
  }
}

void ShutdownQuietly(Poco::Net::Socket &socket) {
  try {
    socket.impl()->shutdown();
  } catch (const Poco::Exception &) {
  }
}

void ShutdownReceiveQuietly(Poco::Net::Socket &socket) {
  try {
    socket.impl()->shutdownReceive();
  } catch (const Poco::Exception &) {
  }
}

} // namespace v
