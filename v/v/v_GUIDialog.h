#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {

class GUIButton;
class GUILabel;
class GUIStandardIcon;

// The value a dialog's result event carries.
namespace GUIDialogButton {
enum Type : std::int32_t {
  OK = 0,
  Cancel = 1, // also Escape, and any sender that is not one of the three buttons
  Other = 2,
};
} // namespace GUIDialogButton

// A modal box with a title bar, a content area and up to three buttons that
// read Cancel, Other, OK from left to right against the right edge.
//
// A button's release inside it raises resultEvent (sender: the dialog) with
// the button's value, and then, when the dialog is the modal view of the
// current display's GUI, dismisses it: handlers run while the dialog is
// still on screen. Escape does the same with Cancel (the GUI root asks the
// dialog through NotifyResult). A press raises nothing. The dialog stays
// alive as long as its owner holds it and can be presented again.
//
// The member pointers are plain: the children list owns the views. Main
// thread only.
class GUIDialog : public GUIView {
public:
  GUIDialog();
  // The result event goes first (its handlers deleted), then the views.
  ~GUIDialog() override;

  // Draws the shadow while `shadow` is on; the rest comes from the view base.
  void Draw(Graphics2D &g) override;

  // Replaces whatever the content view held with the given view.
  virtual void SetContentView(GUIView *view);
  virtual void SetTitle(const std::string &text);
  // The title-bar icon shows exactly when the kind is not 0 (NONE).
  virtual void SetIcon(std::int32_t kind);
  // The handler of the three buttons' clickedEvent: a release raises the
  // result and dismisses the dialog; a press is ignored. Returns true.
  virtual bool OnButtonClicked(GUIView *sender, bool pressed);

  // 0 OK, 1 Cancel, 2 Other; any other index is ignored with a debug line.
  void SetButtonTitle(std::int32_t index, const std::string &text);

  // The modal view of the current display's GUI, without dismiss on a press
  // outside, with dismiss on Escape.
  void Present();
  // Only while this dialog is that GUI's modal view.
  void Dismiss();

  // Raises the result event with the value; what a button release and
  // Escape share.
  void NotifyResult(GUIDialogButton::Type value);

  Event<GUIDialogButton::Type> resultEvent;
  GUIView *headerView;
  GUIStandardIcon *icon;
  GUILabel *titleLabel;
  GUIView *contentView;
  GUIView *buttonsView;
  GUIButton *okButton;
  GUIButton *cancelButton;
  GUIButton *otherButton;
  bool shadow = true;

private:
  bool OnClicked(void *sender, bool &pressed);
  // Whether this dialog is the current display's modal view.
  bool IsModal() const;
};

} // namespace v
