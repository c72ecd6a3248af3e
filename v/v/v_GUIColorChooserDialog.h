#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <array>
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace v {

class GUISlider;
class GUITextField;

// The editor of one RGBA colour, shown as a popup by its swatch
// (GUIColorChooser): a hue/lightness field picked with the pointer, a slider
// and a decimal entry (0..255) per channel, and a hexadecimal entry.
//
// Every user edit (slider, committed entry, pick) changes `color`, brings
// every control up to date and fires colorChangedEvent; SetColor changes
// the colour silently. A decimal entry that is not a non-negative integer
// (',' may group thousands) is rewritten with the current channel and
// changes nothing; values above 255 read as 255. A hex entry the colour
// parser refuses gives (0, 0, 0, 0). While the alpha row is hidden, hex
// entries keep alpha at 1 and the hex entry shows six digits.
//
// A press inside the colour field starts a pick drag: the pointer's colour
// is taken at every move and on release, and the main display's cursor is
// hidden (only the pick marker shows) until the release or cancel.
// closedEvent fires whenever the dialog leaves its parent (the popup layer);
// a pick drag still under way then ends and the cursor comes back.
// Control pointers are owned by the tree. Main thread only.
class GUIColorChooserDialog : public GUIView {
public:
  // 0.3 grey, rows 20 high under a field that takes the rest of the height;
  // the colour is opaque white.
  GUIColorChooserDialog();
  ~GUIColorChooserDialog() override;

  // Stores the colour and updates the controls; fires nothing.
  void SetColor(const glm::vec4 &newColor);
  // Show or hide the rows "editAlpha" and "editHex" (only on a change). The
  // hex text length follows at the next UpdateControls.
  void SetAlphaEditable(bool editable);
  void SetHexEditable(bool editable);
  // Sliders, decimal entries and the hex entry from `color`; fires nothing.
  void UpdateControls();
  // Takes the colour of the field at the point (dialog-local coordinates,
  // clamped to the field), keeps alpha, updates and fires colorChangedEvent.
  void PickColorAt(float x, float y);

  bool OnSliderChanged(void *sender, VoidEventArg &arg);
  bool OnFieldCommitted(void *sender, VoidEventArg &arg);

  void OnPointerDown(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerMove(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerCancel(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnDetach() override;
  void Draw(Graphics2D &g) override;

  // The field colour at fx, fy (each 0..1 across the field from its
  // top-left): the hue position fx x 18 / pi sixths of the circle, the
  // lightness 1 - fy, full saturation. Alpha is 1.
  static glm::vec4 FieldColor(float fx, float fy);

  Event<VoidEventArg> colorChangedEvent; // sender: the dialog, after each user edit
  Event<VoidEventArg> closedEvent;       // sender: the dialog, when it left its parent
  glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  GUIView *colorField = nullptr;               // its frame is the pick field
  std::array<GUISlider *, 4> channelSliders{}; // red, green, blue, alpha
  std::array<GUITextField *, 4> channelFields{};
  GUITextField *hexField = nullptr;
  bool alphaEditable = true;
  bool hexEditable = true;
  // A pick drag is under way (press inside the field until release/cancel).
  bool dragging = false;
  glm::vec2 fieldPoint{0.0f, 0.0f}; // the last pick, each 0..1

private:
  // A root-space pointer position in the dialog's local space.
  glm::vec2 LocalPoint(float x, float y) const;
};

} // namespace v
