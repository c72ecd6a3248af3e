#pragma once

// What the tests of the application's views share: views held for a test,
// a committed text field, a popup picked as the user picks it, a popup's
// titles, a button clicked, and a counter of an event's deliveries.

#include "v/v_Event.h"
#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITextField.h"
#include "v/v_GUIView.h"

#include <memory>
#include <string>
#include <vector>

namespace viewtest {

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};
// A view the test holds by its creation reference.
template <class View> using Held = std::unique_ptr<View, ViewDeleter>;

// The text typed over the field's whole text, then the field left: the
// commit a user makes.
inline void Commit(v::GUITextField &field, const std::string &text) {
  field.OnFocusGained();
  field.SelectAll();
  field.DeleteBackward();
  field.OnTextInput(text);
  field.OnFocusLost();
}

// An item chosen in the popup's menu (the selection event fires).
inline void Pick(v::GUIPopup &popup, std::int32_t index) {
  popup.SetSelectedIndex(index);
  popup.selectionChangedEvent.Notify(&popup);
}
inline void Pick(v::GUIPopup &popup, const std::string &title) {
  popup.SelectItemWithTitle(title);
  popup.selectionChangedEvent.Notify(&popup);
}

// The application's confirmation menu as start-up builds it: a disabled
// title, a separator and "OK" (item 2). One reference for the caller.
inline v::GUIMenu *NewConfirmMenu() {
  auto *menu = new v::GUIMenu;
  menu->AddItem("Confirm...", "", "");
  menu->SetItemEnabled(0, false);
  menu->AddSeparator("");
  menu->AddItem("OK", "", "");
  return menu;
}

// The titles of the popup's items, in order.
inline std::vector<std::string> Titles(const v::GUIPopup &popup) {
  std::vector<std::string> titles;
  for (std::int32_t i = 0; i < popup.menu->GetItemCount(); ++i)
    titles.push_back(popup.menu->GetItemTitle(i));
  return titles;
}

// A click released inside the button: its event with true, then false.
inline void Click(v::GUIButton &button) {
  bool pressed = true;
  button.clickedEvent.Notify(&button, pressed);
  pressed = false;
  button.clickedEvent.Notify(&button, pressed);
}

// Counts the deliveries of an event while it lives.
class EventCount {
public:
  explicit EventCount(v::Event<v::VoidEventArg> &event) : event_(event) {
    event_.AddHandler(v::EventHandler<EventCount, v::VoidEventArg>(this, &EventCount::On));
  }
  ~EventCount() {
    event_.RemoveHandler(v::EventHandler<EventCount, v::VoidEventArg>(this, &EventCount::On));
  }
  EventCount(const EventCount &) = delete;
  EventCount &operator=(const EventCount &) = delete;

  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
  int count = 0;

private:
  v::Event<v::VoidEventArg> &event_;
};

} // namespace viewtest
