#pragma once

#include "v/v_Event.h"

#include <cstdint>
#include <string>
#include <vector>

namespace v {
class GUIView;
}

// The controls of a preference page, each bound to one key: how its value is
// stored, how a stored value is shown, and which control a sender or a key
// names. Binding a control shows the stored value at once, so controls are
// filled before any handler is attached and building a page writes nothing.
// Showing never raises a control's event. Reads and writes go through
// QVOptionsPage, so an unreadable stored value shows as the default.
//
// Holds plain pointers into the page's tree, which owns the controls.
class QVOptionsBindings {
public:
  enum class Binding : std::int32_t {
    Checkbox,         // v::GUICheckbox, bool: checked
    IntFlagCheckbox,  // v::GUICheckbox, bool: checked; shown as int != 0
    IndexPopup,       // v::GUIPopup, int: selected index (-1 none)
    BoolPopup,        // v::GUIPopup, bool: index != 0
    InverseBoolPopup, // v::GUIPopup, bool: index == 0
    TitlePopup,       // v::GUIPopup, string: the selected item's title; a
                      // stored text no item has keeps the selection
    IntStepper,       // v::GUIStepper<int>, int (shown clamped)
    DoubleStepper,    // v::GUIStepper<double>, double (shown clamped)
    Swatch,           // v::GUIColorChooser, string: RRGGBBAA
  };

  // Shows the stored value in the control and returns it.
  template <class View> View *Bind(const std::string &key, Binding binding, View *view) {
    controls_.push_back({key, binding, view});
    Show(controls_.back());
    return view;
  }
  // Adds the handler to every bound control's value-changed event.
  void Attach(const v::AbstractEventHandler<v::VoidEventArg> &handler) const;
  // Stores the value of the control that is the sender; false when none is.
  bool StoreFrom(const void *sender) const;
  // Shows the key's stored value in its control; false for a key not bound.
  bool ShowKey(const std::string &key) const;
  // The control bound to the key; null when none is.
  v::GUIView *Find(const std::string &key) const;

private:
  struct Control {
    std::string key;
    Binding binding;
    v::GUIView *view;
  };
  static void Show(const Control &control);
  static void Store(const Control &control);
  std::vector<Control> controls_;
};
