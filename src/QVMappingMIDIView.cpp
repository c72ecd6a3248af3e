/*
 * Shows the engine's MIDI mappings as rows and, while activity is shown, lights a row when its
 * mapping fires. UpdateList builds the rows and records them in mRows under their mapping ids;
 * OnMappingActivity looks the id up there, stamps the row with the time and turns its highlight
 * on, and Draw turns it off again. Since mRows holds borrowed pointers, it has to be emptied
 * whenever the list drops its rows. Edits go to the engine by id, and its change event leads back
 * to UpdateList.
 */
#include "QVMappingMIDIView.h"

#include "QVMapping.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUIList.h"
#include "v/v_GUIMIDILogView.h"
#include "v/v_GUITextField.h"
#include "v/v_Time.h"

namespace {

using View = QVMappingMIDIView;

constexpr double kActivityMilliseconds = 100.0;

// The four MIDI message types whose first data byte is a note or controller number: note off, note
// on, polyphonic key pressure and control change. The comparison is with the bare type, so the
// channel must not be mixed in: 0x90 matches, 0x91 does not.
bool HasNumber(std::int32_t type) {
  return type == 0x80 || type == 0x90 || type == 0xA0 || type == 0xB0;
}

v::GUITextField *NewNumberField(const std::string &text) {
  auto *field = new v::GUITextField;
  field->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FILL, 1.0f, 1.0f});
  field->SetWidth(35.0f);
  field->SetTextAlignment({v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE});
  field->SetText(text);
  return field;
}

// Type name, channel from 1, and the note or controller number where the
// type has one (a disabled empty field otherwise). Nothing listens to the
// fields.
v::GUIView *NewMessageCell(const v::MIDIMessage &message) {
  auto *cell = new v::GUIView;
  auto *row = new v::GUILayoutHorizontal;
  row->SetSpacing({1.0f, 0.0f});
  cell->SetLayout(row);
  auto *type = new v::GUILabel(v::MIDIMessage::GetTypeName(message.type));
  // The column may be narrower than its preferred width (the list fits
  // its columns to the panel).
  type->ellipsis = true;
  type->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  cell->AddView(type);
  type->Release();
  // Channels are stored from 0: 0 shows as 1, 15 as 16.
  v::GUITextField *channel = NewNumberField(std::to_string(message.channel + 1));
  cell->AddView(channel);
  channel->Release();
  const bool numbered = HasNumber(message.type);
  v::GUITextField *number = NewNumberField(numbered ? std::to_string(message.data1) : "");
  if (!numbered)
    number->SetEnabledRecursive(false);
  cell->AddView(number);
  number->Release();
  return cell;
}

} // namespace

QVMappingMIDIView::QVMappingMIDIView()
    : QVMappingPage(GetEngine() == nullptr || GetEngine()->midiEnabled, true) {
  name = "midi";
  // The monitor listens to the MIDI service once switched on: the
  // application's, which stays unmade while MIDI is switched off.
  mMonitor = new v::GUIMIDILogView(true);
  if (Quorvane *app = Quorvane::GetInstance())
    mMonitor->SetMIDISource([app] { return app->GetMIDI(true); });
  SetMonitor(mMonitor, mMonitor->mLog);
  mMonitor->Release();
  if (QVMapping *engine = GetEngine())
    engine->MIDIMappingsChanged.AddHandler(
        v::EventHandler<QVMappingPage, v::VoidEventArg>(this, &QVMappingPage::OnMappingsChanged));
}

QVMappingMIDIView::~QVMappingMIDIView() {
  if (QVMapping *engine = GetEngine()) {
    engine->MIDIMappingsChanged.RemoveHandler(
        v::EventHandler<QVMappingPage, v::VoidEventArg>(this, &QVMappingPage::OnMappingsChanged));
    // Removed whether or not activity is being shown at this point, so the engine's event keeps no
    // handler to a destroyed view.
    engine->MappingTriggered.RemoveHandler(
        v::EventHandler<View, std::uint64_t>(this, &View::OnMappingActivity));
  }
  mRows.clear();
}

void QVMappingMIDIView::UpdateList() {
  mList->RemoveAllRows();
  // The pointers belonged to the rows just removed; keeping them would let OnMappingActivity or
  // Draw reach views that may be gone.
  mRows.clear();
  QVMapping *engine = GetEngine();
  if (engine == nullptr)
    return;
  for (const auto &entry : engine->GetMIDIByTarget()) {
    for (const auto &record : entry.second) {
      auto *endpoint = new v::GUILabel(record->endpointName.empty() ? "ANY" : record->endpointName);
      v::GUIView *message = NewMessageCell(record->message);
      auto *target = new v::GUILabel(TargetText(*record));
      v::GUIView *mode = NewModePopup(record->mode);
      v::VarMap tags;
      // One id serves twice: as the row's tag, for deleting and mode changes, and as the key in
      // mRows, for the highlight.
      const std::uint64_t id = QVMapping::MappingId(*record);
      tags["hash"] = static_cast<Poco::UInt64>(id);
      mList->AddRow({endpoint, message, target, mode}, tags);
      for (v::GUIView *cell : std::initializer_list<v::GUIView *>{endpoint, message, target, mode})
        cell->Release();
      // The row just added holds the new pop-up (the list re-sorts).
      mRows[id] = mode->parent;
    }
  }
}

bool QVMappingMIDIView::OnMappingActivity(void *, std::uint64_t &id) {
  if (!GetFlag(v::GUIViewFlag::Visible))
    return false;
  auto row = mRows.find(id);
  if (row == mRows.end() || row->second == nullptr)
    return false;
  // A repeated input overwrites the stamp, so the highlight is timed from the latest one.
  row->second->tags["tap"] = v::GetElapsedMilliseconds();
  row->second->SetFlag(v::GUIViewFlag::DrawHighlight, true);
  return false;
}

void QVMappingMIDIView::Draw(v::Graphics2D &g) {
  const double now = v::GetElapsedMilliseconds();
  for (const auto &[id, row] : mRows) {
    if (row == nullptr || !row->GetFlag(v::GUIViewFlag::DrawHighlight))
      continue;
    // Stamped at 5000, a row stays lit in a frame drawn at 5099 and goes dark in one drawn at
    // 5100. This runs before the base draws, so the change shows in the same frame.
    if (now - row->tags.GetDouble("tap", 0.0) >= kActivityMilliseconds)
      row->SetFlag(v::GUIViewFlag::DrawHighlight, false);
  }
  QVMappingPage::Draw(g);
}

void QVMappingMIDIView::SetSourceEnabled(bool enabled) {
  if (QVMapping *engine = GetEngine())
    engine->midiEnabled = enabled;
}

void QVMappingMIDIView::SetActivityShown(bool shown) {
  QVMapping *engine = GetEngine();
  if (engine == nullptr)
    return;
  // One handler value serves both branches. Rows already lit when the box is unticked still go
  // dark, because Draw does not depend on this subscription.
  const v::EventHandler<View, std::uint64_t> handler(this, &View::OnMappingActivity);
  if (shown)
    engine->MappingTriggered.AddHandler(handler);
  else
    engine->MappingTriggered.RemoveHandler(handler);
}

void QVMappingMIDIView::SetMonitorActive(bool active) {
  mMonitor->SetActive(active);
}

void QVMappingMIDIView::RemoveMapping(std::uint64_t id) {
  if (QVMapping *engine = GetEngine())
    engine->RemoveMIDIMapping(id);
}

void QVMappingMIDIView::SetMappingMode(std::uint64_t id, std::int32_t mode) {
  if (QVMapping *engine = GetEngine())
    engine->SetMIDIMappingMode(id, mode);
}
