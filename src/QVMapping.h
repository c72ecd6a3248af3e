#pragma once

#include "QVMappable.h"
#include "QVMappingEventHelper.h"

#include "v/v_Event.h"
#include "v/v_GamePadInput.h"
#include "v/v_MIDIMessage.h"
#include "v/v_OSC.h"

#include <Poco/Logger.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/SharedPtr.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {
class GUI;
class GUIView;
class MIDI;
class MIDIEndpoint;
} // namespace v

class QVMappingView;

// How a control drives its function.
struct QVMappingMode {
  enum Type : std::int32_t {
    // The control's normalised value is applied as it comes.
    DIRECT = 0,
    // A value of 1.0 or more flips the function between 0 and 1; smaller
    // values are ignored.
    TOGGLE = 1,
  };
};

// What a mapping drives.
struct QVMappingTarget {
  QVMappable *target = nullptr; // not owned
  QVMappableFunction function = -1;
  QVMappingMode::Type mode = QVMappingMode::DIRECT;
};

// A MIDI control: the learned message of one input port. Feedback goes to
// the output port of the same name.
struct QVMIDIMappingKey {
  // Its value field (data2 or data1, see QVMapping) doubles as the last raw
  // value received.
  v::MIDIMessage message;
  std::string endpointName;
  bool inputEnabled = true;
  bool feedbackEnabled = false;
};

// An OSC control: one address from one peer; feedback is sent to the peer.
struct QVOSCMappingKey {
  std::string address;
  Poco::Net::SocketAddress peer;
  // The last applied value; 2.0, which no normalised input equals, until the
  // first input after learning.
  float lastValue = 2.0f;
  bool inputEnabled = true;
  bool feedbackEnabled = false;
};

// A game-pad control: one input of the pad of that name. No feedback.
struct QVGamePadMappingKey {
  std::string gamePadName;
  std::int32_t input = 0; // v::GamePadInput::Type
  float lastValue = 2.0f;
};

struct QVMIDIMapping : QVMappingTarget, QVMIDIMappingKey {};
struct QVOSCMapping : QVMappingTarget, QVOSCMappingKey {};
struct QVGamePadMapping : QVMappingTarget, QVGamePadMappingKey {};

// The input mapping engine: ties a control of an outside device (a MIDI
// message of one input port, an OSC address from one peer, one input of one
// game pad) to one function of one QVMappable and drives the function with
// the control's value; sends the current values of mapped functions back to
// MIDI outputs and OSC peers (feedback). One per application; mappings live
// only while the program runs.
//
// Mappings are learned: with learn mode on, the user picks a view tagged
// "tag_map_target" (its tags hold the target pointer under "tag_map_target",
// the function id under "tag_map_function" and optionally a mode under
// "tag_map_mode"), then moves a control. In learn mode input never drives a
// target; each input adds a mapping to the picked view's target, when a view
// is picked.
//
// Each record sits in two tables of its source: by the hash of its input key
// and by the hash of its (target, function) pair, so every input is matched
// by one look-up and every value change of a target by one look-up per
// source. An input whose raw value equals the one stored in the record calls
// nothing on the target. The enable flags gate only the application of
// input; learning, feedback and output synchronisation ignore them.
//
// Everything runs on the main thread: device events reach the handlers
// through the application's event queue. No locks. The engine subscribes to
// nothing by itself; its owner attaches the handlers. Only the three debug
// lines of adding a mapping are logged.
class QVMapping {
public:
  template <class R> using Table = std::unordered_map<std::uint64_t, std::vector<Poco::SharedPtr<R>>>;
  using MIDISource = std::function<v::MIDI *()>;

  QVMapping();
  // Sends nothing and detaches no handler: the engine lives as long as the
  // process, and targets drop their own mappings when they die.
  ~QVMapping();
  QVMapping(const QVMapping &) = delete;
  QVMapping &operator=(const QVMapping &) = delete;

  // Hashes ----------------------------------------------------------------
  // All on unsigned 64-bit values with wrap-around, every one from seed 0.
  static std::uint64_t HashInt(std::int64_t value);
  static std::uint64_t HashString(const std::string &text);
  static std::uint64_t Combine(std::uint64_t seed, std::uint64_t hash);
  // Type, channel and port; the note or controller number for 0x80 to 0xB0.
  static std::uint64_t KeyHash(const QVMIDIMappingKey &key);
  static std::uint64_t KeyHash(const v::MIDIMessage &message, const std::string &endpointName);
  // Address, then the peer's text form ("127.0.0.1:9000").
  static std::uint64_t KeyHash(const QVOSCMappingKey &key);
  static std::uint64_t KeyHash(const QVGamePadMappingKey &key);
  static std::uint64_t PairHash(const QVMappable *target, QVMappableFunction function);
  static std::uint64_t MappingId(std::uint64_t pairHash, std::uint64_t keyHash);
  // The id by which the mapping panel names a record.
  static std::uint64_t MappingId(const QVMIDIMapping &record);
  static std::uint64_t MappingId(const QVOSCMapping &record);
  static std::uint64_t MappingId(const QVGamePadMapping &record);

  // MIDI values -------------------------------------------------------------
  // data2 for 0x80 to 0xB0, data1 for 0xC0 to 0xE0 and 0xF1 to 0xF3, else 0.
  static std::int32_t GetRawValue(const v::MIDIMessage &message);
  // Stores the raw value where GetRawValue reads it.
  static void SetRawValue(v::MIDIMessage &message, std::int32_t value);
  // The raw value over its full scale (16383 for pitch bend, else 127).
  static float GetNormalizedValue(const v::MIDIMessage &message);
  // value * 127 to the nearest integer, halves away from zero. A value that
  // is not finite (a float whose range has min equal to max) gives 0.
  static std::int32_t ToMIDIValue(float value);

  // Services ------------------------------------------------------------------
  // Where feedback reaches the MIDI service; none (the default) sends no MIDI.
  void SetMIDISource(MIDISource source) { midiSource_ = std::move(source); }
  // The GUI root whose views learn mode highlights and picks; not owned.
  void SetGUI(v::GUI *gui) { gui_ = gui; }
  // The panel that shows the feedback sent; not owned.
  void SetMappingView(QVMappingView *view) { mappingView_ = view; }
  QVMappingView *GetMappingView() const { return mappingView_; }
  // The socket OSC feedback leaves by; not owned. Nothing is sent without.
  // Its owner clears it before the socket goes; a change fires
  // OSCSocketChanged with the new socket (none included).
  void SetOSCSocket(v::OSCUDPSocket *socket);
  v::OSCUDPSocket *GetOSCSocket() const { return oscSocket; }

  // Mappings --------------------------------------------------------------------
  // Learning calls these. Nothing changes (and nothing fires) when a record
  // of the same key and the same (target, function) exists.
  void AddMIDIMapping(const QVMIDIMappingKey &key, const QVMappingTarget &target);
  void AddOSCMapping(const QVOSCMappingKey &key, const QVMappingTarget &target);
  void AddGamePadMapping(const QVGamePadMappingKey &key, const QVMappingTarget &target);

  // Remove every record of the source with that id from both tables, keeping
  // the order of the rest, then fire the source's changed event (also when
  // nothing matched).
  void RemoveMIDIMapping(std::uint64_t id);
  void RemoveOSCMapping(std::uint64_t id);
  void RemoveGamePadMapping(std::uint64_t id);
  // Set the mode of every record of the source with that id, then fire.
  void SetMIDIMappingMode(std::uint64_t id, int mode);
  void SetOSCMappingMode(std::uint64_t id, int mode);
  void SetGamePadMappingMode(std::uint64_t id, int mode);

  // Drops every record of the target from all six tables, then fires the
  // three changed events. Passes and parameters call it when they are taken
  // out of their list and when they die.
  void RemoveMappings(const QVMappable *target);
  void RemoveMIDIMappings(const QVMappable *target);
  void RemoveOSCMappings(const QVMappable *target);
  void RemoveGamePadMappings(const QVMappable *target);
  // ResetOutputs, then detaches the value-change handler from every target
  // and empties the tables; fires nothing.
  void RemoveAllMappings();

  // The tables, for the mapping panel, which lists the records and switches
  // their input and feedback flags; it adds and removes records only through
  // the operations above.
  Table<QVMIDIMapping> &GetMIDIByInput() { return midiByInput; }
  Table<QVOSCMapping> &GetOSCByInput() { return oscByInput; }
  const Table<QVMIDIMapping> &GetMIDIByInput() const { return midiByInput; }
  const Table<QVMIDIMapping> &GetMIDIByTarget() const { return midiByTarget; }
  const Table<QVOSCMapping> &GetOSCByInput() const { return oscByInput; }
  const Table<QVOSCMapping> &GetOSCByTarget() const { return oscByTarget; }
  const Table<QVGamePadMapping> &GetGamePadByInput() const { return gamePadByInput; }
  const Table<QVGamePadMapping> &GetGamePadByTarget() const { return gamePadByTarget; }

  // Outputs ------------------------------------------------------------------------
  // Send the current value of every mapped function (the Reset forms send 0)
  // whatever the records' feedback flags. MIDI goes only to the output named
  // by each record's port name; an empty argument to SendMIDIOutputs means
  // every record.
  void SendOutputs();
  void SendMIDIOutputs(const std::string &portName);
  void SendOSCOutputs();
  void ResetOutputs();
  void ResetMIDIOutputs();
  void ResetOSCOutputs();

  // Learn mode ------------------------------------------------------------------------
  // One flag for every source: a change fires LearnModeChanged with the new
  // state, after the views are highlighted and the outputs sent.
  void SetLearnMode(bool on);
  bool IsLearnMode() const { return learnMode; }
  v::GUIView *GetLearnView() const { return learnView; }

  // The first target of the current document with that mapping name: the
  // document's parameters, then per pass the pass, its parameters and the
  // parameters of its stages in stage order. Null without a document.
  QVMappable *FindMappable(const std::string &name) const;

  QVMappingEventHelper &GetDocumentObserver() { return documentObserver; }

  // Handlers (false lets delivery continue, unless said otherwise) ---------------------
  // An output gets the current values; an input gets OnMIDIMessage attached.
  bool OnMIDIEndpoint(void *sender, v::MIDIEndpoint *&endpoint);
  // Sender: the input port.
  bool OnMIDIMessage(void *sender, Poco::SharedPtr<v::MIDIMessage> &message);
  bool OnOSCMessage(void *sender, Poco::SharedPtr<v::OSCReceivedMessage> &message);
  // Sender: the v::GamePadEventAdapter whose input changed.
  bool OnGamePadInput(void *sender, v::GamePadInput::Type &input);
  // Makes the view the learn target; true: the pick is consumed.
  bool OnViewPicked(void *sender, v::GUIView *&view);
  // Feedback; sender: the QVMappable.
  bool OnMappableValueChanged(void *sender, QVMappableFunction &function);
  // The document's passes or parameters changed; true.
  bool RefreshLearnTargets(void *sender, v::VoidEventArg &);

  v::Event<v::VoidEventArg> MIDIMappingsChanged;
  // The id of a MIDI mapping that just applied a value.
  v::Event<std::uint64_t> MappingTriggered;
  v::Event<v::VoidEventArg> OSCMappingsChanged;
  v::Event<v::VoidEventArg> GamePadMappingsChanged;
  // Learn mode switched on or off (synchronous); every page's Learn button
  // follows it.
  v::Event<bool> LearnModeChanged;
  // The engine's OSC socket was replaced (synchronous); the views that watch
  // it follow.
  v::Event<v::OSCUDPSocket *> OSCSocketChanged;

  // Written by the mapping panel's switches.
  bool midiEnabled = true;
  bool oscEnabled = true;
  bool gamePadEnabled = true;

private:
  // The picked view's target, or false when it names none.
  bool ReadLearnTarget(QVMappingTarget &target) const;
  // The value a record applies for an input of normalised value v, or false
  // when the record skips it (TOGGLE below 1.0).
  static bool ValueToApply(const QVMappingTarget &record, float v, float &value);
  void AttachValueHandler(QVMappable *target);
  void DetachValueHandler(QVMappable *target);
  void SendOSC(const QVOSCMapping &record, float value, bool log);
  void ForgetLearnView();
  v::MIDI *GetMIDI() const;
  static Poco::Logger &Logger();

  bool learnMode = false;
  v::GUIView *learnView = nullptr; // not owned
  Table<QVMIDIMapping> midiByInput;
  Table<QVMIDIMapping> midiByTarget;
  Table<QVOSCMapping> oscByInput;
  Table<QVOSCMapping> oscByTarget;
  Table<QVGamePadMapping> gamePadByInput;
  Table<QVGamePadMapping> gamePadByTarget;
  QVMappingEventHelper documentObserver;
  v::OSCUDPSocket *oscSocket = nullptr; // not owned
  v::OSCOutboundPacket oscPacket;
  MIDISource midiSource_;
  v::GUI *gui_ = nullptr;
  QVMappingView *mappingView_ = nullptr;
};
