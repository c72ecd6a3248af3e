/*
 * Turns MIDI endpoints coming and going, and the messages they deliver, into lines of text in a
 * child log view. SetActive joins or leaves the MIDI service; while joined, each input's events
 * lead to OnMessage or OnRPNMessage. Filters for line kind, type and channel are checked when a
 * line is about to be written, so changing one affects later lines only. LogMessage also takes
 * messages directly from an owner, which is how SEND lines arise.
 */
#include "v/v_GUIMIDILogView.h"

#include "v/v_EventHandler.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUILogView.h"
#include "v/v_MIDI.h"
#include "v/v_MIDIEndpoint.h"
#include "v/v_MIDINoteNames.h"
#include "v/v_SyntaxHighlightingMIDILog.h"
#include "v/v_Text.h"

#include <Poco/String.h>

#include <cstdio>

namespace v {

namespace {

using MessageHandler = EventHandler<GUIMIDILogView, Poco::SharedPtr<MIDIMessage>>;
using RPNHandler = EventHandler<GUIMIDILogView, MIDIRPNMessage>;
using EndpointHandler = EventHandler<GUIMIDILogView, MIDIEndpoint *>;


} // namespace

GUIMIDILogView::GUIMIDILogView(bool monitorInputs)
    : mMonitorInputs(monitorInputs), highlighter_(std::make_unique<SyntaxHighlightingMIDILog>()) {
  mTypeFilter.set();
  mLogKinds.set();
  mChannelFilter.set();
  auto *column = new GUILayoutVertical;
  column->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  SetLayout(column);
  mLog = new GUILogView;
  // The log gets only a plain pointer; highlighter_ keeps ownership, which is why the destructor
  // has to clear it.
  mLog->mHighlighter = highlighter_.get();
  AddView(mLog);
  mLog->Release();
}

GUIMIDILogView::~GUIMIDILogView() {
  // Done first, while the log still exists, because leaving the service can write DISCONNECT lines
  // and must take this object's handlers off the events.
  SetActive(false);
  // The log may outlive the monitor in someone else's hands.
  mLog->mHighlighter = nullptr;
}

// Change the source only while switched off: switching off asks it again and has to get the same
// service that was joined.
void GUIMIDILogView::SetMIDISource(MIDISource source) {
  source_ = std::move(source);
}

// The result may be null, so callers test it.
MIDI *GUIMIDILogView::TakeService() const {
  return source_ ? source_() : MIDI::GetInstance();
}

void GUIMIDILogView::SetActive(bool active) {
  if (active == mActive) {
    return;
  }
  // Set before the inputs are joined, because LogMessage drops whatever arrives while this is
  // false.
  mActive = active;
  if (mMonitorInputs && mActive) {
    if (MIDI *midi = TakeService()) {
      Watch(*midi);
      // Kept apart from mActive: without a service the monitor is active but has joined nothing,
      // and switching off must then leave nothing.
      watching_ = true;
    } else {
      mLog->AddLine(kSwitchedOffLine, Poco::Timestamp());
    }
  } else if (watching_) {
    // Switching off leaves only what switching on joined.
    watching_ = false;
    if (MIDI *midi = TakeService()) {
      Unwatch(*midi);
    }
  }
  // Handlers are given a copy, so nothing they do to the value can reach mActive.
  bool state = mActive;
  mActiveChangedEvent.Notify(this, state);
}

void GUIMIDILogView::Watch(MIDI &midi) {
  // The handlers go on before the present inputs are walked, so an input announced from here on is
  // noticed.
  midi.EndpointAddedEvent.AddHandler(EndpointHandler(this, &GUIMIDILogView::OnEndpointAdded));
  midi.EndpointRemovedEvent.AddHandler(EndpointHandler(this, &GUIMIDILogView::OnEndpointRemoved));
  for (MIDIEndpoint *input : midi.GetInputs()) {
    if (mLogKinds[0]) {
      AddEndpointLine("CONNECT    | ", *input);
    }
    // The kind filter hides the line only; the input is subscribed either way, so its messages
    // appear even with CONNECT lines off.
    Subscribe(*input);
  }
}

void GUIMIDILogView::Unwatch(MIDI &midi) {
  midi.EndpointAddedEvent.RemoveHandler(EndpointHandler(this, &GUIMIDILogView::OnEndpointAdded));
  midi.EndpointRemovedEvent.RemoveHandler(
      EndpointHandler(this, &GUIMIDILogView::OnEndpointRemoved));
  for (MIDIEndpoint *input : midi.GetInputs()) {
    if (mLogKinds[1]) {
      AddEndpointLine("DISCONNECT | ", *input);
    }
    Unsubscribe(*input);
  }
}

void GUIMIDILogView::Subscribe(MIDIEndpoint &input) {
  input.MessageEvent.AddHandler(MessageHandler(this, &GUIMIDILogView::OnMessage));
  input.RPNMessageEvent.AddHandler(RPNHandler(this, &GUIMIDILogView::OnRPNMessage));
  // Switched on for each input taken up; Unsubscribe leaves the flag as it is.
  input.rpnDetection.store(true);
}

void GUIMIDILogView::Unsubscribe(MIDIEndpoint &input) {
  input.MessageEvent.RemoveHandler(MessageHandler(this, &GUIMIDILogView::OnMessage));
  input.RPNMessageEvent.RemoveHandler(RPNHandler(this, &GUIMIDILogView::OnRPNMessage));
}

void GUIMIDILogView::AddEndpointLine(const char *kind, const MIDIEndpoint &endpoint) {
  mLog->AddLine(std::string(kind) + "ENDPOINT(" + Utf8LogField(endpoint.GetName()) + ")",
                Poco::Timestamp());
}

bool GUIMIDILogView::OnEndpointAdded(void *, MIDIEndpoint *&endpoint) {
  if (!endpoint || !endpoint->IsInput()) {
    return false;
  }
  if (mMonitorInputs) {
    // Announced again (or already taken up when switching on): one
    // subscription and one CONNECT line only.
    const std::size_t before = endpoint->MessageEvent.HandlerCount();
    endpoint->MessageEvent.AddHandler(MessageHandler(this, &GUIMIDILogView::OnMessage));
    // An equal handler is not added twice, so an unchanged count means this input was taken up
    // before.
    if (endpoint->MessageEvent.HandlerCount() == before) {
      return false;
    }
    // This offers the message handler once more, which changes nothing; the RPN handler and the
    // detection flag are what it adds.
    Subscribe(*endpoint);
  }
  if (mLogKinds[0]) {
    AddEndpointLine("CONNECT    | ", *endpoint);
  }
  return false;
}

bool GUIMIDILogView::OnEndpointRemoved(void *, MIDIEndpoint *&endpoint) {
  if (endpoint && endpoint->IsInput() && mLogKinds[1]) {
    AddEndpointLine("DISCONNECT | ", *endpoint);
  }
  return false;
}

bool GUIMIDILogView::OnMessage(void *sender, Poco::SharedPtr<MIDIMessage> &message) {
  if (mLogKinds[2] && sender && !message.isNull()) {
    // The cast relies on the event being raised with the endpoint itself as sender, so attach this
    // handler to endpoint events only.
    LogMessage(static_cast<MIDIEndpoint *>(sender)->GetName(), *message, true);
  }
  return false;
}

bool GUIMIDILogView::OnRPNMessage(void *sender, MIDIRPNMessage &rpn) {
  if (!mLogKinds[2] || !sender) {
    return false;
  }
  // The range test also keeps the index valid; a channel outside 0 to 15 passes unfiltered.
  if (rpn.channel >= 0 && rpn.channel <= 15 && !mChannelFilter[static_cast<std::size_t>(rpn.channel)]) {
    return false;
  }
  if (rpn.nrpn ? !mShowNRPN : !mShowRPN) {
    return false;
  }
  // The blank after VALUE is part of the line.
  const std::string line =
      "RECEIVE    | ENDPOINT(" + Utf8LogField(static_cast<MIDIEndpoint *>(sender)->GetName()) +
      ") TYPE(" + (rpn.nrpn ? "NRPN" : "RPN") + ") CHANNEL(" + std::to_string(rpn.channel + 1) +
      ") PARAMETER(" + std::to_string(rpn.parameter) + ") VALUE(" + std::to_string(rpn.value) +
      ") ";
  mLog->AddLine(line, Poco::Timestamp());
  return false;
}

void GUIMIDILogView::LogMessage(const std::string &endpointName, const MIDIMessage &message,
                                bool received) {
  if (!mActive) {
    return;
  }
  const std::int32_t type = message.type;
  // Only status values have a filter bit; anything else is shown as UNKNOWN.
  if (type >= 0 && type <= 255 && !mTypeFilter[static_cast<std::size_t>(type)]) {
    return;
  }
  // System messages carry channel 0, so real-time and tune-request messages
  // follow channel 0's bit; the four with data ignore the filter.
  const bool channelFiltered = !(type >= 0xF0 && type <= 0xF3);
  if (channelFiltered && message.channel >= 0 && message.channel <= 15 &&
      !mChannelFilter[static_cast<std::size_t>(message.channel)]) {
    return;
  }

  std::string line = received ? "RECEIVE    | " : "SEND       | ";
  line += "ENDPOINT(" + Utf8LogField(endpointName) + ") ";
  line += "TYPE(" + MIDIMessage::GetTypeName(type) + ") ";
  // Channels count from 0 internally and from 1 in the log, so channel 0 reads CHANNEL(1).
  const std::string channel = "CHANNEL(" + std::to_string(message.channel + 1) + ") ";
  // With note names and hexadecimal off, type 0x90 on channel 0 with data 60 and 100 ends in
  // "CHANNEL(1) DATA1(60) DATA2(100)". Types without a case get no data field.
  switch (type) {
  case 0x80:
  case 0x90:
    line += channel + "DATA1(" + FormatNote(message.data1) + ") DATA2(" +
            FormatNumber(message.data2) + ") ";
    break;
  case 0xA0:
  case 0xB0:
    line += channel + "DATA1(" + FormatNumber(message.data1) + ") DATA2(" +
            FormatNumber(message.data2) + ") ";
    break;
  case 0xC0:
  case 0xD0:
  case 0xE0:
    line += channel + "DATA(" + FormatNumber(message.data1) + ") ";
    break;
  // The payload is always hexadecimal, whatever mHexadecimal says.
  case 0xF0:
    line += "DATA(" + ToHexString(message.data) + ") ";
    break;
  case 0xF1:
  case 0xF2:
  case 0xF3:
    line += "DATA(" + FormatNumber(message.data1) + ") ";
    break;
  default:
    break;
  }
  // Blank, tab, line feed, vertical tab, form feed, carriage return.
  Poco::trimRightInPlace(line);
  // A received message keeps its own time; a sent one is stamped with the moment of logging.
  mLog->AddLine(line, received ? message.timestamp : Poco::Timestamp());
}

std::string GUIMIDILogView::FormatNote(std::int32_t note) const {
  if (!mNoteNames) {
    return FormatNumber(note);
  }
  // Floor division, so that a negative number (only an owner's SEND line can
  // carry one) still names a note.
  const std::int32_t name = ((note % 12) + 12) % 12;
  // Note 60 gives 60 / 12 = 5, and the 5 cancels out, so its octave is mMiddleCOctave itself. With
  // that set to 4, note -1 has name index 11 and octave -12 / 12 + 4 - 5 = -2.
  const std::int32_t octave = (note - name) / 12 + mMiddleCOctave - 5;
  return MIDINoteNames[static_cast<std::size_t>(name)] + std::to_string(octave);
}

std::string GUIMIDILogView::FormatNumber(std::int32_t value) const {
  if (!mHexadecimal) {
    return std::to_string(value);
  }
  // Large enough for any value: -1 prints as 0xFFFFFFFF, ten characters and the terminator. Small
  // values are padded to two digits, so 5 becomes 0x05.
  char text[16];
  std::snprintf(text, sizeof(text), "0x%02X", static_cast<unsigned>(value));
  return text;
}

void GUIMIDILogView::SetTypeEnabled(std::int32_t type, bool enabled) {
  if (type >= 0 && type <= 255) {
    mTypeFilter[static_cast<std::size_t>(type)] = enabled;
  }
}

void GUIMIDILogView::SetChannelEnabled(std::int32_t channel, bool enabled) {
  if (channel >= 0 && channel <= 15) {
    mChannelFilter[static_cast<std::size_t>(channel)] = enabled;
  }
}

// Bit 0 stands for CONNECT lines, 1 for DISCONNECT and 2 for received messages; any other index
// has no effect on what is written here. SEND lines do not consult these bits.
void GUIMIDILogView::SetLogEnabled(std::int32_t bit, bool enabled) {
  if (bit >= 0 && bit < static_cast<std::int32_t>(mLogKinds.size())) {
    mLogKinds[static_cast<std::size_t>(bit)] = enabled;
  }
}

void GUIMIDILogView::SetShowRPN(bool show) {
  mShowRPN = show;
}

void GUIMIDILogView::SetShowNRPN(bool show) {
  mShowNRPN = show;
}

void GUIMIDILogView::SetShowTimestamps(bool show) {
  // The time is written into the text as a line is added, so lines already in the log do not
  // change.
  mLog->mShowTimestamps = show;
}

} // namespace v
