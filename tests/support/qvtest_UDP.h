#pragma once

// UDP ports for tests that listen or check who listens.

#include <Poco/Exception.h>
#include <Poco/Net/DatagramSocket.h>

#include <cstdint>

namespace qvtest {

// A UDP port nobody holds at the moment of asking (the system's choice).
inline std::uint16_t FreeUDPPort() {
  Poco::Net::DatagramSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0), false);
  return probe.address().port();
}

// Whether this process can take the port on every IPv4 address, without
// address reuse: false while another socket listens there.
inline bool CanBindUDP(std::uint16_t port) {
  try {
    Poco::Net::DatagramSocket socket(Poco::Net::SocketAddress("0.0.0.0", port), false);
    return true;
  } catch (const Poco::Exception &) {
    return false;
  }
}

} // namespace qvtest
