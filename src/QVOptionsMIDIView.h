#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

namespace v {
class ConfigNotification;
class GUICheckbox;
class MIDIEndpoint;
} // namespace v

// The MIDI page of the preferences: the program's own virtual input port
// ("mapping.midi.input.port", which the application acts on) and one check
// box per MIDI input port of the service, through which the user switches
// a port on or off. Port switches are not preferences: a check box sets its
// endpoint's `enabled` flag, the port service opens or closes the port at
// its next refresh and keeps the state in its device set-up.
//
// The lists are rebuilt whole on every endpoint added, removed or changed;
// the program's own virtual ports are never listed. The outputs list is
// built and kept current but hidden. A check box carries its endpoint's
// name as its view name, never a pointer: a click that comes after its
// port went away finds nothing and changes nothing. With MIDI switched off
// ("general.midi.enable") the lists hold no box. A list without a box
// holds the line "No MIDI inputs" (or outputs) line instead.
class QVOptionsMIDIView : public v::GUIView {
public:
  QVOptionsMIDIView();
  // Leaves the service's three endpoint events and the application's
  // notification queue.
  ~QVOptionsMIDIView() override;

  // Rebuilds both lists from the service; without one, keeps their boxes.
  void UpdateEndpoints();

  // The virtual-port box stores its key; an endpoint box switches its port.
  bool OnChange(void *sender, v::VoidEventArg &arg);
  void OnConfig(v::ConfigNotification *notification);
  // Rebuilds the lists; returns false so that other handlers still run.
  bool OnEndpointsChanged(void *sender, v::MIDIEndpoint *&endpoint);

  v::GUICheckbox *mVirtualInputCheckbox = nullptr;
  v::GUIView *mInputsList = nullptr;
  v::GUIView *mOutputsList = nullptr;
};
