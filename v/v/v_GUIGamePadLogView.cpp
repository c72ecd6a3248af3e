/*
 * Turns game-pad events into text lines in a child log view. SetActive is the switch: it creates
 * one adapter per available slot and subscribes the five handlers, or deletes the adapters again.
 * Each handler checks the filter bitsets, builds a line from the adapter that sent the event and
 * adds it to the log. The highlighter belongs to this view and is only lent to the log.
 */
#include "v/v_GUIGamePadLogView.h"

#include "v/v_EventHandler.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUILogView.h"
#include "v/v_GamePad.h"
#include "v/v_GamePadRawEventAdapter.h"
#include "v/v_SyntaxHighlightingGamePadLog.h"
#include "v/v_Text.h"

namespace v {

namespace {

using VoidHandler = EventHandler<GUIGamePadLogView, VoidEventArg>;
using InputHandler = EventHandler<GUIGamePadLogView, GamePadInput::Type>;
using IndexHandler = EventHandler<GUIGamePadLogView, std::uint64_t>;

std::string Endpoint(const GamePadRawEventAdapter &adapter) {
  return "ENDPOINT(" + Utf8LogField(adapter.GetName()) + ")";
}

} // namespace

GUIGamePadLogView::GUIGamePadLogView()
    : highlighter_(std::make_unique<SyntaxHighlightingGamePadLog>()) {
  // Everything is enabled at first; the setters below switch single kinds off.
  mInputFilter.set();
  mRawKinds.set();
  mLogKinds.set();
  auto *column = new GUILayoutVertical;
  column->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  SetLayout(column);
  mLog = new GUILogView;
  mLog->mHighlighter = highlighter_.get();
  AddView(mLog);
  mLog->Release();
}

GUIGamePadLogView::~GUIGamePadLogView() {
  // Needs the log still in place, since it may write DISCONNECT lines. If the monitor was on,
  // listeners of mActiveChangedEvent are also told.
  SetActive(false);
  // The highlighter is destroyed with this class's members, before the base class lets go of its
  // children, so the log must not keep the pointer.
  mLog->mHighlighter = nullptr;
}

void GUIGamePadLogView::SetGamePadSource(GamePadSource source) {
  source_ = std::move(source);
}

void GUIGamePadLogView::SetActive(bool active) {
  // Without this test a second switch-on would replace the adapters without deleting the first
  // ones.
  if (active == mActive) {
    return;
  }
  mActive = active;
  if (mActive) {
    // Only a source that was set can give null here; the fallback is the address of a reference.
    GamePads *pads = source_ ? source_() : &GamePads::GetInstance();
    if (pads == nullptr) {
      mLog->AddLine(kSwitchedOffLine, Poco::Timestamp());
    }
    for (std::size_t slot = 0; pads != nullptr && slot < mAdapters.size(); ++slot) {
      // A slot without a record keeps its null entry, which is why the loops below test each
      // adapter.
      if (GamePad *record = pads->GetGamePad(static_cast<int>(slot))) {
        mAdapters[slot] = new GamePadRawEventAdapter(*record);
      }
    }
    for (GamePadRawEventAdapter *adapter : mAdapters) {
      if (!adapter) {
        continue;
      }
      // These subscriptions are not removed one by one: the events are part of the adapter and go
      // with it at switch-off.
      adapter->connectedEvent.AddHandler(VoidHandler(this, &GUIGamePadLogView::OnConnected));
      adapter->disconnectedEvent.AddHandler(VoidHandler(this, &GUIGamePadLogView::OnDisconnected));
      adapter->inputEvent.AddHandler(InputHandler(this, &GUIGamePadLogView::OnInput));
      adapter->buttonEvent.AddHandler(IndexHandler(this, &GUIGamePadLogView::OnRawButton));
      adapter->axisEvent.AddHandler(IndexHandler(this, &GUIGamePadLogView::OnRawAxis));
    }
  } else {
    // Iterates by reference so that the reset to null reaches the array; a copy would leave
    // deleted pointers in it.
    for (GamePadRawEventAdapter *&adapter : mAdapters) {
      if (!adapter) {
        continue;
      }
      const GamePad *record = adapter->GetRecord();
      if (record && record->IsConnected()) {
        // Written directly instead of through OnDisconnected, so the filter does not apply, and
        // before the delete because Endpoint reads the adapter.
        mLog->AddLine("DISCONNECT | " + Endpoint(*adapter), Poco::Timestamp());
      }
      // The handlers run inside an adapter's update, so switching off from one of them would
      // delete the adapter still at work.
      delete adapter;
      adapter = nullptr;
    }
  }
  bool state = mActive;
  // Comes last, so listeners find the adapters already created or gone. They get a local copy and
  // cannot change mActive through it.
  mActiveChangedEvent.Notify(this, state);
}

bool GUIGamePadLogView::OnConnected(void *sender, VoidEventArg &) {
  const auto *adapter = static_cast<GamePadRawEventAdapter *>(sender);
  if (!adapter || !mLogKinds[0]) {
    return false;
  }
  // Tags are padded to the ten letters of DISCONNECT, so the bars line up in all lines.
  std::string line = "CONNECT    | " + Endpoint(*adapter);
  const GamePad *record = adapter->GetRecord();
  if (record && !record->IsGamepad()) {
    line += " WARNING(No controller mapping found for GUID '" + Utf8LogField(adapter->GetGUID()) +
            "')";
  }
  mLog->AddLine(line, Poco::Timestamp());
  return false;
}

bool GUIGamePadLogView::OnDisconnected(void *sender, VoidEventArg &) {
  const auto *adapter = static_cast<GamePadRawEventAdapter *>(sender);
  if (adapter && mLogKinds[1]) {
    mLog->AddLine("DISCONNECT | " + Endpoint(*adapter), Poco::Timestamp());
  }
  return false;
}

bool GUIGamePadLogView::OnInput(void *sender, GamePadInput::Type &type) {
  const auto *adapter = static_cast<GamePadRawEventAdapter *>(sender);
  const int index = static_cast<int>(type);
  // The range test must come before the lookup, because operator[] on a bitset does not check its
  // index: a type of 22 stops at the size test.
  if (!adapter || !mLogKinds[2] || index < 0 || index >= static_cast<int>(mInputFilter.size()) ||
      !mInputFilter[static_cast<std::size_t>(index)]) {
    return false;
  }
  mLog->AddLine("INPUT      | " + Endpoint(*adapter) + " TYPE(" + GamePadInput::GetName(type) +
                    ") VALUE(" + FloatToText(adapter->GetValue(type)) + ")",
                Poco::Timestamp());
  return false;
}

bool GUIGamePadLogView::OnRawButton(void *sender, std::uint64_t &index) {
  const auto *adapter = static_cast<GamePadRawEventAdapter *>(sender);
  // Needs two switches, the INPUT kind and the raw button kind, so SetLogEnabled(2, false)
  // silences raw and mapped lines together. The event carries only the index; the value is read
  // from the adapter.
  if (adapter && mLogKinds[2] && mRawKinds[0]) {
    mLog->AddLine("INPUT      | " + Endpoint(*adapter) + " TYPE(BUTTON " + std::to_string(index) +
                      ") VALUE(" + std::to_string(adapter->GetRawButton(index)) + ")",
                  Poco::Timestamp());
  }
  return false;
}

bool GUIGamePadLogView::OnRawAxis(void *sender, std::uint64_t &index) {
  const auto *adapter = static_cast<GamePadRawEventAdapter *>(sender);
  // Same double test as for buttons, with bit 1 of mRawKinds for axes.
  if (adapter && mLogKinds[2] && mRawKinds[1]) {
    mLog->AddLine("INPUT      | " + Endpoint(*adapter) + " TYPE(AXIS " + std::to_string(index) +
                      ") VALUE(" + FloatToText(adapter->GetRawAxis(index)) + ")",
                  Poco::Timestamp());
  }
  return false;
}

void GUIGamePadLogView::SetRawEnabled(std::int32_t bit, bool enabled) {
  // Checked while still signed, before the cast: -1 would otherwise become a huge position.
  if (bit >= 0 && bit < static_cast<std::int32_t>(mRawKinds.size())) {
    mRawKinds[static_cast<std::size_t>(bit)] = enabled;
  }
}

void GUIGamePadLogView::SetInputEnabled(std::int32_t type, bool enabled) {
  if (type >= 0 && type < static_cast<std::int32_t>(mInputFilter.size())) {
    mInputFilter[static_cast<std::size_t>(type)] = enabled;
  }
}

// Affects lines still to come, not those already in the log. Clearing bit 1 does not stop the
// DISCONNECT lines of a switch-off.
void GUIGamePadLogView::SetLogEnabled(std::int32_t bit, bool enabled) {
  if (bit >= 0 && bit < static_cast<std::int32_t>(mLogKinds.size())) {
    mLogKinds[static_cast<std::size_t>(bit)] = enabled;
  }
}

void GUIGamePadLogView::SetShowTimestamps(bool show) {
  mLog->mShowTimestamps = show;
}

} // namespace v
