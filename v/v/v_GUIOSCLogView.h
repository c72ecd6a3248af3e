#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <Poco/SharedPtr.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v {

class GUILogView;
class OSCReceivedMessage;
class OSCUDPSocket;
class SyntaxHighlightingOSCLog;
class ZeroConfAdvertiser;

// Shows OSC traffic as text, one line per message, in a log view coloured by
// its own highlighter. While switched on it listens to the receive events of
// the sockets its owner hands it (not owned; absent entries are skipped) and
// writes a RECEIVE line for every message with one field per argument, and a
// CONNECT or DISCONNECT line per socket with a local address whenever
// monitoring is switched on or off. In listening mode it also opens a socket
// of its own on mPort (IPv6 wildcard, IPv4 accepted) while it is on,
// advertised when mAdvertise is set.
//
//   RECEIVE    | ENDPOINT(192.168.1.20:57120) ADDRESS(/pad) INT32(3) STRING(on) BOOL(TRUE)
//
// Addresses and strings come from the network: their control characters
// show as U+FFFD and each is cut at 1,024 code points, so a message never
// adds markup or lines. A message whose arguments the OSC library refuses
// to read writes no line.
//
// Receive events are queued on the application's event queue, so OnMessage
// runs on the main thread; mActiveChangedEvent is not queued. Main thread.
class GUIOSCLogView : public GUIView {
public:
  // The view fills itself with its log; the monitor starts switched off.
  explicit GUIOSCLogView(bool listen);
  // Switches off (handlers detached, DISCONNECT lines, listening socket and
  // advertisement closed), then goes.
  ~GUIOSCLogView() override;

  // Switching on or off: the listening socket first (listening mode), then
  // for each socket in order the handler and its CONNECT or DISCONNECT line;
  // then raises mActiveChangedEvent. The current state again does nothing.
  void SetActive(bool active);

  // Each switches the monitor off, changes the list and switches it back to
  // its state, so a change while on writes DISCONNECT lines for the old
  // list, then CONNECT lines for the new one.
  void AddSocket(OSCUDPSocket *socket);
  // Removes the first entry equal to the socket.
  void RemoveSocket(OSCUDPSocket *socket);
  void ClearSockets();

  // Writes one RECEIVE or SEND line when the monitor is on, the line's kind
  // is enabled (bit 2 or 3 of mLogKinds) and the address passes
  // mAddressFilter.
  void LogMessage(const OSCReceivedMessage &message, bool received);

  // A new value is stored and the listening socket reopened; the same value
  // does nothing.
  void SetPort(std::int32_t port);
  void SetAdvertise(bool advertise);
  void SetLogEnabled(std::int32_t bit, bool enabled);
  void SetShowTimestamps(bool show);

  // Listening mode only: closes the listening socket (DISCONNECT line when
  // bit 1 is set) and its advertisement, and while the monitor is on and the
  // port lies in 1 to 65535 opens a new one (CONNECT line when bit 0 is set).
  void UpdateListenSocket();

  // The receive events' handler; writes a RECEIVE line when bit 2 is set.
  // Returns false so other handlers still receive the message.
  bool OnMessage(void *sender, Poco::SharedPtr<OSCReceivedMessage> &message);

  // Raised at the end of every effective SetActive with the new state.
  Event<bool> mActiveChangedEvent;
  bool mActive = false;
  // The child log; the view tree holds it.
  GUILogView *mLog = nullptr;
  // Bit 0: CONNECT line of the listening socket; bit 1: its DISCONNECT
  // line; bit 2: RECEIVE lines; bit 3: SEND lines.
  std::bitset<4> mLogKinds;
  // When not empty, only messages whose address contains it are written.
  std::string mAddressFilter;
  // Monitored sockets in the order added; not owned.
  std::vector<OSCUDPSocket *> mSockets;
  bool mListen;
  bool mAdvertise = false;
  std::int32_t mPort = 8000;
  // Owned; exist only in listening mode while the monitor is on.
  OSCUDPSocket *mListenSocket = nullptr;
  ZeroConfAdvertiser *mAdvertiser = nullptr;

private:
  // Installed in the log for the monitor's lifetime.
  std::unique_ptr<SyntaxHighlightingOSCLog> highlighter_;
};

} // namespace v
