#pragma once

#include "v/v_Event.h"
#include "v/v_EventHandler.h"

#include <cstdint>
#include <string>

namespace v {
class GUICheckbox;
class GUITabPanel;
} // namespace v

class QVMappable;

// What the document and pass tab views share: the look of their panels, the
// "editor.tabbar" rule and the boxes in their tab buttons. Main thread only.
namespace QVEditorTabs {

// See-through pages (the output shows behind the code) under a bar darkened
// to a quarter, its selected tab grey; the bar as "editor.tabbar" says.
void Style(v::GUITabPanel &panel);
// The bar shows exactly while "editor.tabbar" is set; a missing key hides
// it, a value that does not convert is logged and changes nothing.
void ApplyTabbar(v::GUITabPanel &panel);
// A 13 x 13 box for the left of a tab button, named `name`, carrying the
// entries the mapping engine's learn mode reads: the target (its address),
// the function and the toggle mode. The caller adds it to the button and
// subscribes to it.
v::GUICheckbox *MakeBox(const std::string &name, const QVMappable *target, std::int8_t function);

// Adds the handler to the event, or removes it.
template <class T>
void Attach(v::Event<T> &event, const v::AbstractEventHandler<T> &handler, bool attach) {
  if (attach)
    event.AddHandler(handler);
  else
    event.RemoveHandler(handler);
}

} // namespace QVEditorTabs
