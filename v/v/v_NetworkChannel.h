#pragma once

#include "v/v_TCPClientSocket.h"

#include <Poco/Channel.h>
#include <Poco/Types.h>

#include <string>

namespace v {

// Sends each formatted log line, ended by one line feed, to a log server over
// TCP (IPv4). It connects once, when built; while unconnected, and after a
// send error, messages are dropped and it never reconnects.
//
// The lines go over the network in clear text and carry user paths, so
// nothing creates this channel by default; add it only on purpose.
class NetworkChannel : public Poco::Channel {
public:
  NetworkChannel(const std::string &host, Poco::UInt16 port);

  void log(const Poco::Message &msg) override;

protected:
  ~NetworkChannel() override = default;

private:
  TCPClientSocket mSocket;
};

} // namespace v
