/*
 * Builds the MIDI page, keeps its port lists in step with the MIDI service, and passes clicks
 * back. Each rebuild reads the endpoints from the service and makes a named check box for each one
 * that is not virtual. A click goes the other way: the box's parent list and name lead back to an
 * endpoint, whose flag is then set. The virtual input box alone works through the preference
 * store. The constructor must create both lists before the first rebuild, and the destructor takes
 * back the handlers the constructor added.
 */
#include "QVOptionsMIDIView.h"

#include "QVOptionsPage.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUISection.h"
#include "v/v_MIDI.h"
#include "v/v_MIDIEndpoint.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

#include <vector>

using namespace QVOptionsPage;

namespace {

using View = QVOptionsMIDIView;
using ChangeHandler = v::EventHandler<View, v::VoidEventArg>;
using EndpointHandler = v::EventHandler<View, v::MIDIEndpoint *>;
using ConfigHandler = v::NotificationHandler<View, v::ConfigNotification>;

// Null without an application, or when GetMIDI itself returns null, so callers test the result.
// The destructor is the one caller that passes false: tearing the page down is no reason to ask
// for a service.
v::MIDI *Service(bool create) {
  Quorvane *app = Quorvane::GetInstance();
  return app != nullptr ? app->GetMIDI(create) : nullptr;
}

// A titled section beside its sibling holding a scrolled list; the list.
v::GUIView *AddPortList(v::GUIView &row, QVStringId title, v::GUISection *&section) {
  section = AddSection(row, QVText(title));
  auto *scroll = Add(*section->contentView, new v::GUIScrollPanel());
  // The panel keeps a height of 150 while the list inside wraps its content, so a long list
  // scrolls instead of stretching the page.
  scroll->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  scroll->SetHeight(150.0f);
  auto *list = new v::GUIView();
  list->SetFlag(v::GUIViewFlag::ClipChildren, true);
  list->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *layout = new v::GUILayoutVertical();
  layout->SetSpacing({0.0f, 3.0f});
  layout->SetPadding({1.0f, 1.0f, 1.0f, 1.0f});
  layout->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  list->SetLayout(layout);
  scroll->SetContentView(list);
  // Drops the creation reference only after the panel has been given the list. From here the
  // returned pointer relies on the panel keeping the list.
  list->Release();
  return list;
}

const v::GUIAlignment kNoneAlignment{v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE};

// A list without a port says so, so that an empty box does not look like
// one that failed to fill.
void ShowNoneIfEmpty(v::GUIView &list, QVStringId text) {
  // Any child counts, the line itself included, so a second call on an unchanged list does not add
  // the line twice.
  if (!list.children.empty())
    return;
  v::GUILabel *none = AddLabel(list, QVText(text), 100.0f, 15.0f, kNoneAlignment);
  none->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  none->textSize = v::GUIDefaultFontSize - 1;
}

} // namespace

QVOptionsMIDIView::QVOptionsMIDIView() {
  // The frame and the program's own virtual input.
  SetUpFrame(*this);
  v::GUISection *section = AddSection(*this, QVText(kVirtualPorts));
  mVirtualInputCheckbox =
      AddCheckbox(*section->contentView, QVText(kCreateMIDIInput), 200.0f, 18.0f);
  // Set on the field before the handler joins, so showing the stored value does not write it back.
  mVirtualInputCheckbox->isChecked = ReadBool(v::Pref::MappingMidiInputPort);
  mVirtualInputCheckbox->toggledEvent.AddHandler(ChangeHandler(this, &View::OnChange));

  // Inputs and outputs side by side; only the inputs show.
  v::GUIView *row =
      AddRowView(*this, {v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f}, {2.0f, 0.0f});
  row->layout->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  mInputsList = AddPortList(*row, kInputs, section);
  mOutputsList = AddPortList(*row, kOutputs, section);
  // The second AddPortList call overwrote section, so this hides the outputs. Swapping the two
  // calls would hide the inputs instead.
  section->SetVisible(false);

  // The ports now, and whenever they change.
  UpdateEndpoints();
  if (v::MIDI *midi = Service(true)) {
    const EndpointHandler changed(this, &View::OnEndpointsChanged);
    // One handler serves the three events. The destructor builds it again from the same object and
    // method in order to remove it.
    midi->EndpointAddedEvent.AddHandler(changed);
    midi->EndpointRemovedEvent.AddHandler(changed);
    midi->EndpointChangedEvent.AddHandler(changed);
  }
  if (v::NotificationQueue *queue = Queue())
    queue->AddObserver(ConfigHandler(this, &View::OnConfig));
}

QVOptionsMIDIView::~QVOptionsMIDIView() {
  if (v::MIDI *midi = Service(false)) {
    const EndpointHandler changed(this, &View::OnEndpointsChanged);
    midi->EndpointAddedEvent.RemoveHandler(changed);
    midi->EndpointRemovedEvent.RemoveHandler(changed);
    midi->EndpointChangedEvent.RemoveHandler(changed);
  }
  if (v::NotificationQueue *queue = Queue())
    queue->RemoveObserver(ConfigHandler(this, &View::OnConfig));
}

// Needs both lists to exist. The new state is read from the service each time, so nothing has to
// be carried over from the old boxes.
void QVOptionsMIDIView::UpdateEndpoints() {
  v::MIDI *midi = Service(true);
  if (midi == nullptr) {
    ShowNoneIfEmpty(*mInputsList, kNoMIDIInputs);
    ShowNoneIfEmpty(*mOutputsList, kNoMIDIOutputs);
    return;
  }
  const ChangeHandler change(this, &View::OnChange);
  const std::pair<v::GUIView *, std::vector<v::MIDIEndpoint *>> lists[] = {
      {mInputsList, midi->GetInputs()},
      {mOutputsList, midi->GetOutputs()},
  };
  for (const auto &[list, endpoints] : lists) {
    // Removes the old boxes and any "none" line alike, so the check at the end sees only what this
    // pass added.
    list->RemoveAllViews();
    for (const v::MIDIEndpoint *endpoint : endpoints) {
      // Skipped before a box is made: with two inputs of which one is virtual the list gets one
      // box, and with only the virtual one it gets the "none" line.
      if (endpoint->IsVirtual())
        continue;
      v::GUICheckbox *box = AddCheckbox(*list, endpoint->GetName(), 100.0f, 15.0f);
      box->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
      box->fontSize = v::GUIDefaultFontSize - 1;
      // OnChange looks the endpoint up by this name, so it must stay the exact endpoint name even
      // if the visible title is ever changed.
      box->name = endpoint->GetName();
      // Copied before the handler is added, so a rebuild never switches a port.
      box->isChecked = endpoint->enabled.load();
      box->toggledEvent.AddHandler(change);
    }
  }
  ShowNoneIfEmpty(*mInputsList, kNoMIDIInputs);
  ShowNoneIfEmpty(*mOutputsList, kNoMIDIOutputs);
}

// Every sender other than the virtual input box is cast to a check box, so this handler may be
// attached to check boxes only.
bool QVOptionsMIDIView::OnChange(void *sender, v::VoidEventArg &) {
  if (sender == mVirtualInputCheckbox) {
    WriteBool(v::Pref::MappingMidiInputPort, mVirtualInputCheckbox->isChecked);
    return true;
  }
  v::MIDI *midi = Service(true);
  auto *box = static_cast<v::GUICheckbox *>(sender);
  if (midi == nullptr || box == nullptr)
    return true;
  // The parent list decides the direction, because the name alone does not tell an input from an
  // output. The boxes must therefore stay direct children of their list.
  v::MIDIEndpoint *endpoint =
      box->parent == mInputsList ? midi->FindInput(box->name) : midi->FindOutput(box->name);
  if (endpoint != nullptr)
    endpoint->enabled.exchange(box->isChecked);
  return true;
}

// Reads the value from the store again rather than from the notification, and ignores every other
// key.
void QVOptionsMIDIView::OnConfig(v::ConfigNotification *notification) {
  if (notification != nullptr && notification->GetKey() == v::Pref::MappingMidiInputPort)
    mVirtualInputCheckbox->SetChecked(ReadBool(v::Pref::MappingMidiInputPort));
}

bool QVOptionsMIDIView::OnEndpointsChanged(void *, v::MIDIEndpoint *&) {
  UpdateEndpoints();
  return false;
}
