/*
 * Forwards only the text of each log message to a socket opened in the constructor.
 */
#include "v/v_NetworkChannel.h"

#include "v/v_Log.h"

#include <Poco/Message.h>

#include <exception>

namespace v {

NetworkChannel::NetworkChannel(const std::string &host, Poco::UInt16 port)
    : mSocket(Poco::Net::AddressFamily::IPv4) {
  try {
    // Network errors stay inside the socket and leave it unconnected.
    mSocket.Connect(host, port);
  } catch (const std::exception &e) {
    poco_information(GetFrameworkLogger(), e.what());
  }
}

void NetworkChannel::log(const Poco::Message &msg) {
  if (!mSocket.IsConnected())
    return;
  // A copy, because the message is const and the line feed should go out in the same Send.
  std::string line = msg.getText();
  line += '\n';
  mSocket.Send(line.data(), static_cast<Poco::UInt32>(line.size()));
}

} // namespace v
