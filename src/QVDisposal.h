#pragma once

#include "v/v_App.h"
#include "v/v_Event.h"
#include "v/v_EventHandler.h"
#include "v/v_EventQueue.h"

// Deferred deletion of objects taken out of the project model. Documents,
// passes and stages hand a removed pass or parameter to a disposal event on
// the application's event queue; the owner's handler deletes it at the next
// delivery (once per main-loop pass), so views reacting to the removal still
// hold a valid object until then. Without an application there is no main
// loop, and the event delivers at once.
namespace QVDisposal {

template <class Owner, class T>
void Attach(v::Event<T *> &event, Owner *owner, bool (Owner::*handler)(void *, T *&)) {
  if (v::App *app = v::App::GetInstance()) {
    event.SetEventQueue(&app->GetEventQueue());
  }
  event.AddHandler(v::EventHandler<Owner, T *>(owner, handler));
}

// Called by an owner that dies: deletes what still waits for the queue,
// which would otherwise never be delivered and leak.
template <class T> void Flush(v::Event<T *> &event) {
  event.Dispatch();
  event.SetEventQueue(nullptr);
}

} // namespace QVDisposal
