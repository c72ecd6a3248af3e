#pragma once

#include "QVOptionsBindings.h"

#include "v/v_Event.h"
#include "v/v_GUIView.h"

namespace v {
class ConfigNotification;
class GUICheckbox;
} // namespace v

// The Output page of the preferences: how the rendered image shows in the
// window ("output.scaling", "output.filter.min", "output.filter.mag",
// "output.aa", "output.background"), what the external output window shows
// and how ("output.ext.type", "output.ext.scaling",
// "output.ext.background"), and which images texture sharing offers to
// other programs ("output.sharing.server" and its ".output", ".editor" and
// ".combined" switches).
//
// The filter pop-ups store the chosen item's title, "NEAREST" or "LINEAR";
// a stored text no item has (a lower-case one) leaves the shown choice
// unchanged. The three image boxes are enabled only while sharing is on,
// and follow the master box when its change comes back from the store (the
// next frame), never inside the click itself.
class QVOptionsOutputView : public v::GUIView {
public:
  QVOptionsOutputView();
  // Leaves the application's notification queue.
  ~QVOptionsOutputView() override;

  // Stores the value of the control that changed.
  bool OnChange(void *sender, v::VoidEventArg &arg);
  // Shows a changed key in its control without raising the control's
  // event; the master switch also enables or disables the image boxes.
  void OnConfig(v::ConfigNotification *notification);

  // The twelve keys and their controls, owned by the page's tree.
  QVOptionsBindings mControls;
  v::GUICheckbox *mSharingCheckbox = nullptr;
  v::GUICheckbox *mImageCheckboxes[3] = {};
};
