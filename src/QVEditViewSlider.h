#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <string>

namespace v {
class GUIButton;
class GUIMenu;
class GUISlider;
class GUITextField;
} // namespace v

// What the float and integer value sliders share: one property row
// ("Control") holding a ticked slider track and a menu button that opens
// the "Range" popup, where the bounds are typed into a "Start" and an "End"
// field. The slider position (0..1) is mapped onto the bounds by the
// derived widget, which also parses and writes the bounds.
//
// valueChangedEvent fires when the slider moved, after a bound was typed
// and when SetRange set new bounds; rangeChangedEvent fires after a bound
// was typed, before valueChangedEvent. Both have the widget as sender.
//
// Ownership: the row and its views belong to the view tree. The range menu
// is no child: the widget holds one reference to it (the GUI's popup layer
// another while it is open). Main thread only.
class QVEditViewSlider : public v::GUIView {
public:
  // Takes its handlers off its controls and the range fields, which live
  // in the menu and may outlive the widget while the popup is open.
  ~QVEditViewSlider() override;

  // The caption of the widget's row (empty lines the track up with a value
  // field above it).
  void SetLabelText(const std::string &text);

  // The slider, the start field or the end field changed; returns true.
  virtual bool OnControlChanged(void *sender, v::VoidEventArg &arg) = 0;
  // The menu button: on its release inside, the range menu opens beside it
  // in the editor display's GUI (the widget's own GUI without one).
  bool OnMenuButton(void *sender, bool &pressed);

  v::Event<v::VoidEventArg> valueChangedEvent;
  v::Event<v::VoidEventArg> rangeChangedEvent;

  v::GUISlider *mSlider = nullptr;     // child of the row
  v::GUIButton *mMenuButton = nullptr; // child of the row
  v::GUIMenu *mRangeMenu = nullptr;    // one reference, released by the destructor
  v::GUITextField *mStartField = nullptr;
  v::GUITextField *mEndField = nullptr;

protected:
  // The fields start with the texts of the initial bounds.
  QVEditViewSlider(const std::string &startText, const std::string &endText);

  // The slider position of an offset from the minimum over the range's
  // width; 0 for an empty range, which has no positions.
  static float Position(double offset, double width);
};
