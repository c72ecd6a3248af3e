#pragma once

#include "v/v_Event.h"
#include "v/v_OSC.h"

#include <Poco/FIFOBuffer.h>
#include <Poco/Net/SocketAddress.h>

#include <cstddef>
#include <mutex>
#include <vector>

namespace v {

class TCPClientSocket;
class TCPServerSocket;

// OSC over a TCP stream, which has no packet boundaries of its own. The
// framing mode, fixed at construction:
//   0      each packet preceded by its length, 32-bit big-endian
//   2      each packet preceded by its length, 32-bit little-endian
//   other  double-ended SLIP: 0xC0 before and after each packet, inside it
//          0xC0 written as 0xDB 0xDC and 0xDB as 0xDB 0xDD
// Received packets end as the same receive events as UDP ones; the
// disconnected event follows the end of each connection. Both are attached
// to the application's event queue when there is an application.
//
// A peer is untrusted: a malformed packet is logged and dropped, and a frame
// that could never fit the 65536-byte receive buffer (a length above 65532,
// a SLIP frame that grows past that) is a protocol error: one log line, and
// the connection ends rather than waiting forever.
class OSCTCPSocket : public OSCSocket {
public:
  static constexpr int kModeLengthBigEndian = 0;
  static constexpr int kModeLengthLittleEndian = 2;
  static constexpr int kModeSLIP = 1;
  // The largest packet a frame may carry.
  static constexpr std::size_t kMaxPacketSize = 65532;

  explicit OSCTCPSocket(int mode);

  Event<VoidEventArg> disconnectedEvent;

  int GetMode() const { return mode_; }

  // Fires the disconnected event.
  bool OnDisconnectEvent(void *sender, VoidEventArg &arg);

  // Takes every complete packet out of the receive buffer and delivers it,
  // with `sender`; a partial frame stays for the next call. Returns false on
  // a protocol error (logged; the caller ends the connection). Runs on the
  // TCP socket's receive thread, the buffer's only reader.
  bool OnReceiveEvent(Poco::FIFOBuffer &buffer, const Poco::Net::SocketAddress &sender);

protected:
  // Owners destroy the concrete socket.
  ~OSCTCPSocket();

  // Forgets a partial frame: a new connection starts clean.
  void ResetDecoder();

  // Serialises sends, which share the framing scratch.
  std::mutex sendLock_;
  // Reused for every outgoing frame.
  std::vector<char> frame_;

private:
  bool DecodeLengthPrefixed(Poco::FIFOBuffer &buffer, const Poco::Net::SocketAddress &sender);
  bool DecodeSLIP(Poco::FIFOBuffer &buffer, const Poco::Net::SocketAddress &sender);

  int mode_;
  // The SLIP packet decoded so far, kept across receives, and whether its
  // last byte was an escape.
  std::vector<char> slip_;
  bool slipEscape_ = false;
  // After a protocol error the rest of the connection is noise: dropped
  // until the next connection begins.
  bool discarding_ = false;
};

// Frames one packet for `mode` into `frame` (empty for an empty packet).
void FrameOSCPacket(const OSCOutboundPacket &packet, int mode, std::vector<char> &frame);

// Frames one packet and sends it as one write (length and packet together,
// so a small frame never waits for the peer's delayed acknowledgement);
// nothing for an empty packet.
void WriteFramedPacket(TCPClientSocket &socket, const OSCOutboundPacket &packet, int mode,
                       std::vector<char> &frame);
void WriteFramedPacket(TCPServerSocket &socket, const OSCOutboundPacket &packet, int mode,
                       std::vector<char> &frame);

} // namespace v
