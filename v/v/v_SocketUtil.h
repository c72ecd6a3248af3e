#pragma once

#include "v/v_Event.h"

#include <Poco/FIFOBuffer.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Types.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace v {

// The receive buffer of the TCP sockets: what one receive may add, and so
// the largest frame a protocol above them can wait for.
constexpr std::size_t kTCPReceiveBufferSize = 65536;

// Sends every byte, blocking until the socket took them; a peer that went
// away is a Poco exception, never SIGPIPE.
void SendAll(Poco::Net::StreamSocket &socket, const void *bytes, Poco::UInt32 length);

// One receive into the free space of `buffer` (through `scratch`, which the
// buffer's reader never sees half written). While the buffer is full it
// waits for its reader as long as `keepWaiting` holds. Returns the number of
// bytes added; 0 when the peer closed, the socket was shut down or waiting
// was given up. Receive errors are Poco exceptions.
std::size_t ReceiveIntoBuffer(Poco::Net::StreamSocket &socket, Poco::FIFOBuffer &buffer,
                              std::vector<char> &scratch, const std::function<bool()> &keepWaiting);

// The receive loop of a TCP connection: receives into `buffer` and fires
// `dataEvent` (sender: `sender`) after each receive, until the peer closes,
// the socket is shut down, a receive fails or waiting for room is given up.
// Bytes nobody listens to are dropped at once. A handler's exception is
// logged ("<who>: data handler failed") and the loop goes on.
void ReceiveUntilClosed(Poco::Net::StreamSocket &socket, Poco::FIFOBuffer &buffer,
                        std::vector<char> &scratch, const std::function<bool()> &keepWaiting,
                        Event<VoidEventArg> &dataEvent, void *sender, const char *who);

// Wakes a thread blocked in a receive (or accept) on the socket: closing the
// descriptor from another thread does not. Errors are ignored.
void ShutdownQuietly(Poco::Net::Socket &socket);
void ShutdownReceiveQuietly(Poco::Net::Socket &socket);

} // namespace v
