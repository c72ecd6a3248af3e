/*
 * Writes OSC messages and socket state changes as lines of a child log view. SetActive attaches
 * OnMessage to the sockets in mSockets or detaches it, and has UpdateListenSocket rebuild the
 * view's own socket. An arriving message goes through OnMessage to LogMessage, which checks
 * mActive, the line kinds and the address filter before it formats the arguments. The methods that
 * change the socket list switch monitoring off around the change, so handlers are attached and
 * detached against the same list.
 */
#include "v/v_GUIOSCLogView.h"

#include "v/v_EventHandler.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUILogView.h"
#include "v/v_OSC.h"
#include "v/v_UDPSocket.h"
#include "v/v_SyntaxHighlightingOSCLog.h"
#include "v/v_Text.h"
#include "v/v_ZeroConf.h"

#include <osc/OscException.h>

#include <algorithm>
#include <Poco/String.h>

#include <cstdio>

namespace v {

namespace {

using MessageHandler = EventHandler<GUIOSCLogView, Poco::SharedPtr<OSCReceivedMessage>>;


// The four bytes of a 32-bit argument, most significant first.
std::string FourBytes(const char *format, std::uint32_t word) {
  char text[32];
  // The word 0x903C7F00 in the MIDI format becomes "MIDI(90 3C 7F 00) ", 18 characters, which fits
  // the buffer with its closing null.
  std::snprintf(text, sizeof(text), format, (word >> 24) & 0xFFu, (word >> 16) & 0xFFu,
                (word >> 8) & 0xFFu, word & 0xFFu);
  return text;
}

// The text of each argument, each followed by a blank; the library's
// exception reaches the caller.
std::string ArgumentsText(const osc::ReceivedMessage &message) {
  std::string text;
  for (auto it = message.ArgumentsBegin(); it != message.ArgumentsEnd(); ++it) {
    switch (it->TypeTag()) {
    case 'T':
      text += "BOOL(TRUE) ";
      break;
    case 'F':
      text += "BOOL(FALSE) ";
      break;
    case 'N':
      text += "NIL ";
      break;
    case 'I':
      text += "INFINITUM ";
      break;
    case 'i':
      text += "INT32(" + std::to_string(it->AsInt32()) + ") ";
      break;
    case 'h':
      text += "INT64(" + std::to_string(static_cast<long long>(it->AsInt64())) + ") ";
      break;
    case 'f':
      text += "FLOAT(" + FloatToText(it->AsFloat()) + ") ";
      break;
    case 'd':
      text += "DOUBLE(" + DoubleToText(it->AsDouble()) + ") ";
      break;
    case 'c':
      // The cast to signed char gives the same number whether or not the platform's char is
      // signed: byte 0xFF prints as -1, 'A' as 65.
      text += "CHAR(" + std::to_string(static_cast<int>(static_cast<signed char>(it->AsChar()))) +
              ") ";
      break;
    case 's':
      text += "STRING(" + Utf8LogField(it->AsString()) + ") ";
      break;
    case 'S':
      text += "SYMBOL(" + Utf8LogField(it->AsSymbol()) + ") ";
      break;
    case 't':
      text += "TIMETAG(" + std::to_string(static_cast<unsigned long long>(it->AsTimeTag())) + ") ";
      break;
    case 'm':
      text += FourBytes("MIDI(%02X %02X %02X %02X) ", it->AsMidiMessage());
      break;
    case 'r':
      text += FourBytes("RGBA(%02X%02X%02X%02X) ", it->AsRgbaColor());
      break;
    case 'b': {
      const void *data = nullptr;
      osc::osc_bundle_element_size_t size = 0;
      it->AsBlob(data, size);
      // The string is built with its size because a blob may contain zero bytes, which would
      // otherwise end it early.
      text += "BLOB(" +
              ToHexString(std::string(static_cast<const char *>(data), static_cast<std::size_t>(size))) +
              ") ";
      break;
    }
    default:
      // Array brackets and anything else write nothing.
      break;
    }
  }
  return text;
}

std::string LocalAddress(const OSCUDPSocket &socket) {
  return socket.GetAddress().toString();
}

} // namespace

GUIOSCLogView::GUIOSCLogView(bool listen)
    : mListen(listen), highlighter_(std::make_unique<SyntaxHighlightingOSCLog>()) {
  // A bitset starts with its bits clear; setting them enables the four line kinds from the start.
  mLogKinds.set();
  auto *column = new GUILayoutVertical;
  column->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  SetLayout(column);
  mLog = new GUILogView;
  // The log only borrows the highlighter, which highlighter_ owns, so the destructor must take
  // this pointer back.
  mLog->mHighlighter = highlighter_.get();
  AddView(mLog);
  mLog->Release();
}

GUIOSCLogView::~GUIOSCLogView() {
  // Comes first because switching off still writes lines to the log. If monitoring was on,
  // mActiveChangedEvent is raised from here, so its handlers run during destruction.
  SetActive(false);
  // highlighter_ is destroyed before the base class and its children, so the log must not keep
  // pointing at it.
  mLog->mHighlighter = nullptr;
}

void GUIOSCLogView::SetActive(bool active) {
  if (active == mActive) {
    return;
  }
  // Set before UpdateListenSocket, which reads mActive to decide whether to open a new socket.
  mActive = active;
  if (mListen) {
    UpdateListenSocket();
  }
  // Built anew on each call, so the handler removed on switching off is a different object from
  // the one added; removal has to match it by target and method.
  const MessageHandler handler(this, &GUIOSCLogView::OnMessage);
  for (OSCUDPSocket *socket : mSockets) {
    // The mapping engine hands over a socket it may never have made.
    if (!socket) {
      continue;
    }
    if (mActive) {
      socket->receiveEvent.AddHandler(handler);
    } else {
      socket->receiveEvent.RemoveHandler(handler);
    }
    // The handler is attached to a closed socket too; only the line is left out. These lines do
    // not consult mLogKinds.
    if (socket->IsOpen()) {
      mLog->AddLine(std::string(mActive ? "CONNECT    | " : "DISCONNECT | ") + "ENDPOINT(" +
                        LocalAddress(*socket) + ")",
                    Poco::Timestamp());
    }
  }
  // Handlers get a copy, so one that writes to its argument cannot change mActive.
  bool state = mActive;
  mActiveChangedEvent.Notify(this, state);
}

void GUIOSCLogView::AddSocket(OSCUDPSocket *socket) {
  const bool wasActive = mActive;
  // Does nothing when the monitor is already off, and then neither does the call that restores the
  // state; the list just grows.
  SetActive(false);
  mSockets.push_back(socket);
  SetActive(wasActive);
}

void GUIOSCLogView::RemoveSocket(OSCUDPSocket *socket) {
  const bool wasActive = mActive;
  SetActive(false);
  auto it = std::find(mSockets.begin(), mSockets.end(), socket);
  // A socket that is not in the list leaves it as it was, but an active monitor still goes through
  // the off and on cycle with its lines.
  if (it != mSockets.end()) {
    mSockets.erase(it);
  }
  SetActive(wasActive);
}

void GUIOSCLogView::ClearSockets() {
  const bool wasActive = mActive;
  SetActive(false);
  // By now the handlers are detached; clearing earlier would lose the pointers needed to detach
  // them.
  mSockets.clear();
  SetActive(wasActive);
}

void GUIOSCLogView::UpdateListenSocket() {
  if (!mListen) {
    return;
  }
  if (mListenSocket) {
    mListenSocket->receiveEvent.RemoveAllHandlers();
    // The line is written before the socket is deleted, because its address is read from it.
    if (mListenSocket->IsOpen() && mLogKinds[1]) {
      mLog->AddLine("DISCONNECT | ENDPOINT(" + LocalAddress(*mListenSocket) + ")",
                    Poco::Timestamp());
    }
  }
  // The advertisement goes before the socket, so it does not outlive the port it announces.
  delete mAdvertiser;
  mAdvertiser = nullptr;
  delete mListenSocket;
  mListenSocket = nullptr;
  // The range check protects the cast below: 70000 cut to 16 bits would open port 4464 instead.
  if (mActive && mPort >= 1 && mPort <= 65535) {
    mListenSocket =
        new OSCUDPSocket(static_cast<std::uint16_t>(mPort), Poco::Net::SocketAddress::IPv6);
    mListenSocket->receiveEvent.AddHandler(MessageHandler(this, &GUIOSCLogView::OnMessage));
    if (mAdvertise) {
      mAdvertiser = new ZeroConfAdvertiser("_osc._udp.", mPort, "", "", {});
      mAdvertiser->Start();
    }
  }
  if (mListenSocket && mListenSocket->IsOpen() && mLogKinds[0]) {
    mLog->AddLine("CONNECT    | ENDPOINT(" + LocalAddress(*mListenSocket) + ")", Poco::Timestamp());
  }
}

bool GUIOSCLogView::OnMessage(void *, Poco::SharedPtr<OSCReceivedMessage> &message) {
  if (mLogKinds[2] && !message.isNull()) {
    LogMessage(*message, true);
  }
  return false;
}

void GUIOSCLogView::LogMessage(const OSCReceivedMessage &message, bool received) {
  // Holds for direct callers as well as for OnMessage: while monitoring is off no line is written,
  // even when the kind's bit is set.
  if (!mActive || !mLogKinds[received ? 2 : 3]) {
    return;
  }
  const std::string address = message.GetAddressPattern();
  // A plain, case-sensitive substring search: the filter "pad" lets through both "/pad/1" and
  // "/keypad".
  if (!mAddressFilter.empty() && address.find(mAddressFilter) == std::string::npos) {
    return;
  }
  std::string line = received ? "RECEIVE    | " : "SEND       | ";
  line += "ENDPOINT(" + AddressText(message.GetSender()) + ") ";
  line += "ADDRESS(" + Utf8LogField(address) + ") ";
  // A message the library parsed can still refuse an argument; such a
  // message writes no line rather than half of one.
  try {
    line += ArgumentsText(message.GetMessage());
  } catch (const osc::Exception &) {
    return;
  }
  // Blank, tab, line feed, vertical tab, form feed, carriage return.
  Poco::trimRightInPlace(line);
  // A received message keeps its own time, which can be earlier than now because events are
  // queued; a sent one is stamped here.
  mLog->AddLine(line, received ? message.GetTime() : Poco::Timestamp());
}

void GUIOSCLogView::SetPort(std::int32_t port) {
  if (port == mPort) {
    return;
  }
  mPort = port;
  // While monitoring is off the call opens nothing; the stored port is used at the next switch to
  // on.
  UpdateListenSocket();
}

void GUIOSCLogView::SetAdvertise(bool advertise) {
  if (advertise == mAdvertise) {
    return;
  }
  mAdvertise = advertise;
  // The whole socket is reopened, not just the advertisement, so an open one also writes its
  // DISCONNECT and CONNECT lines if enabled.
  UpdateListenSocket();
}

void GUIOSCLogView::SetLogEnabled(std::int32_t bit, bool enabled) {
  // Bits outside 0 to 3 are ignored, as the bitset's index operator does not check its range.
  if (bit >= 0 && bit < static_cast<std::int32_t>(mLogKinds.size())) {
    mLogKinds[static_cast<std::size_t>(bit)] = enabled;
  }
}

void GUIOSCLogView::SetShowTimestamps(bool show) {
  mLog->mShowTimestamps = show;
}

} // namespace v
