#pragma once

#include "QVMappingPage.h"

#include <Poco/Net/SocketAddress.h>

#include <cstdint>
#include <string>

namespace v {
class GUIOSCLogView;
class OSCUDPSocket;
} // namespace v

// The OSC page of the mapping panel: the engine's OSC mappings, one row
// each (ENDPOINT: the sender's address and port as the socket reports it;
// MESSAGE: the OSC address; TARGET; MODE), in the order of the engine's
// table (header clicks do not sort). "Enabled" writes the engine's OSC
// flag; "Show Activity" shows nothing for OSC. The monitor (the code font)
// opens no socket of its own: it watches the engine's socket, follows the
// engine when that socket is replaced or removed, and shows the feedback
// the engine sends (LogSentMessage).
class QVMappingOSCView : public QVMappingPage {
public:
  QVMappingOSCView();
  ~QVMappingOSCView() override;

  void UpdateList() override;
  // "SEND       | ENDPOINT(%s) ADDRESS(%s) FLOAT(%s)" with the target's
  // text form, the address and the value's shortest text, written only
  // while the monitor is on and logs sent messages (bit 3).
  void LogSentMessage(const Poco::Net::SocketAddress &target, const std::string &address,
                      float value);

  // The engine's socket changed: the monitor lets go of the old one first.
  bool OnOSCSocketChanged(void *sender, v::OSCUDPSocket *&socket);

  v::GUIOSCLogView *mMonitor = nullptr;
  // The engine's socket the monitor watches; not owned.
  v::OSCUDPSocket *mWatchedSocket = nullptr;

protected:
  void SetSourceEnabled(bool enabled) override;
  void SetMonitorActive(bool active) override;
  void RemoveMapping(std::uint64_t id) override;
  void SetMappingMode(std::uint64_t id, std::int32_t mode) override;
};
