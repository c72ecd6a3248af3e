#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_MIDIMessage.h"
#include "v/v_MIDIRPNMessage.h"

#include <Poco/SharedPtr.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace v {

class GUILogView;
class MIDI;
class MIDIEndpoint;
class SyntaxHighlightingMIDILog;

// Shows MIDI traffic as text, one line per event, in a log view coloured by
// its own highlighter. While switched on (and built to monitor inputs) it
// watches every open input of the MIDI service: a line for each message it
// receives, for each RPN/NRPN change it decodes, and for each input that
// opens or closes. Owners hand it the messages they send, written as SEND
// lines, and reach the log through mLog for markers and clearing.
//
// The service comes from the monitor's MIDI source, asked each time it
// switches on or off: MIDI::GetInstance unless the owner sets another. A
// source that gives none means MIDI is switched off: switching on then
// writes kSwitchedOffLine instead of watching, and no service is made.
//
// Line form: a kind word padded to 11 characters, "| ", then NAME(value)
// fields separated by single blanks:
//   RECEIVE    | ENDPOINT(Keys) TYPE(NOTE_ON) CHANNEL(1) DATA1(60) DATA2(100)
// Endpoint names come from devices: their control characters show as U+FFFD
// and each is cut at 1,024 code points, so a name never adds markup or lines.
//
// The service's and the inputs' events are queued on the application's event
// queue, so every handler runs on the main thread when the queue is
// delivered; mActiveChangedEvent is not queued. Main thread only.
class GUIMIDILogView : public GUIView {
public:
  // The view fills itself with its log; the monitor starts switched off.
  explicit GUIMIDILogView(bool monitorInputs);
  // Switches off (DISCONNECT lines, handlers detached), then goes.
  ~GUIMIDILogView() override;

  // The line switching on writes while the source gives no service.
  static constexpr const char *kSwitchedOffLine =
      "WARNING    | MIDI is switched off (general.midi.enable)";
  using MIDISource = std::function<MIDI *()>;
  // Where the monitor takes the service; an empty source restores
  // MIDI::GetInstance. Set it while the monitor is off.
  void SetMIDISource(MIDISource source);

  // Switching on: subscribes to the service's endpoint events and to every
  // open input (CONNECT line each, in the service's order) and switches the
  // inputs' RPN/NRPN decoding on. Switching off: unsubscribes (DISCONNECT
  // line each); decoding stays on. Then raises mActiveChangedEvent. The
  // current state again does nothing at all.
  void SetActive(bool active);

  // Writes one RECEIVE or SEND line when the monitor is on and the type and
  // channel filters let the message through. The channel filter does not
  // apply to system-exclusive, quarter-frame, song-position and song-select
  // messages; real-time messages follow channel 0's bit.
  void LogMessage(const std::string &endpointName, const MIDIMessage &message, bool received);

  // Each changes only its member; values outside the member's range are
  // ignored.
  void SetTypeEnabled(std::int32_t type, bool enabled);
  void SetChannelEnabled(std::int32_t channel, bool enabled);
  void SetLogEnabled(std::int32_t bit, bool enabled);
  void SetShowRPN(bool show);
  void SetShowNRPN(bool show);
  void SetShowTimestamps(bool show);

  // Attached by SetActive; each returns false so later handlers still run.
  bool OnEndpointAdded(void *sender, MIDIEndpoint *&endpoint);
  bool OnEndpointRemoved(void *sender, MIDIEndpoint *&endpoint);
  bool OnMessage(void *sender, Poco::SharedPtr<MIDIMessage> &message);
  bool OnRPNMessage(void *sender, MIDIRPNMessage &rpn);

  // Plain decimal, or with mHexadecimal "0x" and at least two upper-case
  // digits (5 gives "0x05", 8192 gives "0x2000").
  std::string FormatNumber(std::int32_t value) const;

  // Raised at the end of every effective SetActive with the new state.
  Event<bool> mActiveChangedEvent;
  bool mActive = false;
  // Subscribe to the service's inputs while on.
  bool mMonitorInputs;
  // Data values in hexadecimal.
  bool mHexadecimal = false;
  // Note numbers of NOTE_ON and NOTE_OFF as names ("C4").
  bool mNoteNames = false;
  // The octave number of note 60 in note names.
  std::int32_t mMiddleCOctave = 4;
  // The child log; the view tree holds it.
  GUILogView *mLog = nullptr;
  // Message types (status values) shown.
  std::bitset<256> mTypeFilter;
  // Bit 0: CONNECT lines; bit 1: DISCONNECT lines; bit 2: received messages
  // and RPN/NRPN lines; bit 3 has no effect (SEND lines follow mActive).
  std::bitset<4> mLogKinds;
  // Channels 0 to 15 shown.
  std::bitset<16> mChannelFilter;
  bool mShowRPN = true;
  bool mShowNRPN = true;

private:
  MIDI *TakeService() const;
  // Joins or leaves the service's endpoint events and every open input.
  void Watch(MIDI &midi);
  void Unwatch(MIDI &midi);
  void Subscribe(MIDIEndpoint &input);
  void Unsubscribe(MIDIEndpoint &input);
  void AddEndpointLine(const char *kind, const MIDIEndpoint &endpoint);
  std::string FormatNote(std::int32_t note) const;

  // Installed in the log for the monitor's lifetime.
  std::unique_ptr<SyntaxHighlightingMIDILog> highlighter_;
  MIDISource source_;
  // Switched on with a service: its events and inputs are watched.
  bool watching_ = false;
};

} // namespace v
