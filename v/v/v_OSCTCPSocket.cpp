#include "v/v_OSCTCPSocket.h"

#include "v/v_App.h"
#include "v/v_Log.h"
#include "v/v_SocketUtil.h"
#include "v/v_TCPClientSocket.h"
#include "v/v_TCPServerSocket.h"

#include <Poco/Format.h>
#include <Poco/Timestamp.h>

#include <cstdint>

namespace v {

namespace {

constexpr unsigned char kEnd = 0xC0;
constexpr unsigned char kEsc = 0xDB;
constexpr unsigned char kEscEnd = 0xDC;
constexpr unsigned char kEscEsc = 0xDD;

const char *const kWhere = "v::OSCTCPSocket::OnReceiveEvent";

void LogProtocolError(const std::string &what) {
  Poco::Logger &logger = GetFrameworkLogger();
  if (logger.information()) {
    logger.information(Poco::format("%s: Protocol error: '%s'; closing the connection",
                                    std::string(kWhere), what));
  }
}

} // namespace

OSCTCPSocket::OSCTCPSocket(int mode) : mode_(mode) {
  // Decoding never allocates per packet.
  slip_.reserve(kMaxPacketSize);
  if (App *app = App::GetInstance()) {
    disconnectedEvent.SetEventQueue(&app->GetEventQueue());
  }
}

OSCTCPSocket::~OSCTCPSocket() = default;

bool OSCTCPSocket::OnDisconnectEvent(void *, VoidEventArg &) {
  disconnectedEvent.Notify(this);
  return true;
}

void OSCTCPSocket::ResetDecoder() {
  slip_.clear();
  slipEscape_ = false;
  discarding_ = false;
}

bool OSCTCPSocket::OnReceiveEvent(Poco::FIFOBuffer &buffer, const Poco::Net::SocketAddress &sender) {
  // Held while the bytes are read in place: a writer on another thread
  // would otherwise move them.
  Poco::Mutex::ScopedLock lock(buffer.mutex());
  if (discarding_) {
    buffer.drain();
    return true;
  }
  const bool ok = mode_ == kModeLengthBigEndian || mode_ == kModeLengthLittleEndian
                      ? DecodeLengthPrefixed(buffer, sender)
                      : DecodeSLIP(buffer, sender);
  if (!ok) {
    buffer.drain();
    ResetDecoder();
    discarding_ = true;
  }
  return ok;
}

bool OSCTCPSocket::DecodeLengthPrefixed(Poco::FIFOBuffer &buffer,
                                        const Poco::Net::SocketAddress &sender) {
  const char *data = buffer.begin();
  const std::size_t used = buffer.used();
  std::size_t pos = 0;
  bool ok = true;
  while (used - pos >= 8) {
    // The length, left in place until its packet is complete.
    const auto *p = reinterpret_cast<const unsigned char *>(data + pos);
    const std::uint32_t length =
        mode_ == kModeLengthBigEndian
            ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                  (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3])
            : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                  (std::uint32_t(p[1]) << 8) | std::uint32_t(p[0]);
    // A frame that can never fit would stall the connection for good.
    if (length > kMaxPacketSize) {
      LogProtocolError(Poco::format("frame length %u exceeds %z bytes", length, kMaxPacketSize));
      ok = false;
      break;
    }
    // Wait for the rest.
    if (used - pos - 4 < length) {
      break;
    }
    // Deliver in place.
    DeliverPacket(data + pos + 4, length, sender, Poco::Timestamp(), kWhere);
    // A zero length was reported as the library's error; it says nothing
    // about where the next frame starts.
    if (length == 0) {
      pos = used;
      break;
    }
    pos += 4 + length;
  }
  // Consumed frames leave at once, not one by one: each drain would move
  // the rest of the buffer.
  if (pos > 0) {
    buffer.drain(pos);
  }
  return ok;
}

bool OSCTCPSocket::DecodeSLIP(Poco::FIFOBuffer &buffer, const Poco::Net::SocketAddress &sender) {
  // Decodes every buffered byte once: the partial packet and a trailing
  // escape wait in the decoder, not in the buffer.
  const std::size_t count = buffer.used();
  const auto *p = reinterpret_cast<const unsigned char *>(buffer.begin());
  const auto append = [this](const unsigned char *from, std::size_t n) {
    if (slip_.size() + n > kMaxPacketSize) {
      LogProtocolError(Poco::format("SLIP frame exceeds %z bytes", kMaxPacketSize));
      return false;
    }
    slip_.insert(slip_.end(), from, from + n);
    return true;
  };
  std::size_t i = 0;
  while (i < count) {
    if (slipEscape_) {
      slipEscape_ = false;
      if (p[i] == kEscEnd || p[i] == kEscEsc) {
        const unsigned char decoded = p[i] == kEscEnd ? kEnd : kEsc;
        if (!append(&decoded, 1)) {
          return false;
        }
        ++i;
        continue;
      }
      // A stray escape is dropped; the byte after it counts as usual.
    }
    if (p[i] == kEnd) {
      // An END with nothing before it opens a frame.
      if (!slip_.empty()) {
        DeliverPacket(slip_.data(), slip_.size(), sender, Poco::Timestamp(), kWhere);
        slip_.clear();
      }
      ++i;
    } else if (p[i] == kEsc) {
      slipEscape_ = true;
      ++i;
    } else {
      // A run of plain bytes goes in at once.
      std::size_t end = i + 1;
      while (end < count && p[end] != kEnd && p[end] != kEsc) {
        ++end;
      }
      if (!append(p + i, end - i)) {
        return false;
      }
      i = end;
    }
  }
  buffer.drain();
  return true;
}

void FrameOSCPacket(const OSCOutboundPacket &packet, int mode, std::vector<char> &frame) {
  frame.clear();
  const std::size_t size = packet.Size();
  if (size == 0) {
    return;
  }
  const auto *data = reinterpret_cast<const unsigned char *>(packet.Data());
  if (mode == OSCTCPSocket::kModeLengthBigEndian || mode == OSCTCPSocket::kModeLengthLittleEndian) {
    const auto n = static_cast<std::uint32_t>(size);
    const unsigned char be[4] = {static_cast<unsigned char>(n >> 24),
                                 static_cast<unsigned char>(n >> 16),
                                 static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    for (int i = 0; i < 4; ++i) {
      frame.push_back(static_cast<char>(mode == OSCTCPSocket::kModeLengthBigEndian ? be[i]
                                                                                   : be[3 - i]));
    }
    frame.insert(frame.end(), packet.Data(), packet.Data() + size);
    return;
  }
  frame.push_back(static_cast<char>(kEnd));
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == kEnd) {
      frame.push_back(static_cast<char>(kEsc));
      frame.push_back(static_cast<char>(kEscEnd));
    } else if (data[i] == kEsc) {
      frame.push_back(static_cast<char>(kEsc));
      frame.push_back(static_cast<char>(kEscEsc));
    } else {
      frame.push_back(static_cast<char>(data[i]));
    }
  }
  frame.push_back(static_cast<char>(kEnd));
}

void WriteFramedPacket(TCPClientSocket &socket, const OSCOutboundPacket &packet, int mode,
                       std::vector<char> &frame) {
  FrameOSCPacket(packet, mode, frame);
  if (!frame.empty()) {
    socket.Send(frame.data(), static_cast<Poco::UInt32>(frame.size()));
  }
}

void WriteFramedPacket(TCPServerSocket &socket, const OSCOutboundPacket &packet, int mode,
                       std::vector<char> &frame) {
  FrameOSCPacket(packet, mode, frame);
  if (!frame.empty()) {
    socket.Send(frame.data(), static_cast<Poco::UInt32>(frame.size()));
  }
}

} // namespace v
