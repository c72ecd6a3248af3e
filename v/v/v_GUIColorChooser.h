#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <cstdint>

#include <glm/vec4.hpp>

namespace v {

class GUIColorChooserDialog;

// A swatch of one colour, its background colour (over a checkerboard while
// the colour is translucent). A press opens its dialog as a popup below the
// swatch in the main display's GUI; every edit there flows back at once.
//
// colorChangedEvent fires when the dialog changed the colour to one that
// differs from the swatch's; closedEvent fires once each time the dialog is
// taken off screen (after a last colorChangedEvent when the colour then
// differs). SetColor changes both silently. Owners read the colour from
// `backgroundColor` and reach the dialog for SetAlphaEditable.
// Main thread only.
class GUIColorChooser : public GUIView {
public:
  // Opaque red; a 180 x 225 dialog with the same colour.
  GUIColorChooser();
  // Stops listening to the dialog and releases it.
  ~GUIColorChooser() override;

  void SetColor(const glm::vec4 &color);

  void OnPointerDown(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void Draw(Graphics2D &g) override;

  bool OnDialogChanged(void *sender, VoidEventArg &arg);
  bool OnDialogClosed(void *sender, VoidEventArg &arg);

  Event<VoidEventArg> colorChangedEvent; // sender: the swatch
  Event<VoidEventArg> closedEvent;       // sender: the swatch
  // Holds the creation reference; not a child of the swatch (the popup
  // layer holds it while it is shown).
  GUIColorChooserDialog *dialog = nullptr;

private:
  // Copies the dialog's colour when it differs; true when it did.
  bool TakeDialogColor();
};

} // namespace v
