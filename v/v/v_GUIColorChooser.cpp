/*
 * Shows one colour and keeps it in step with a popup dialog that edits it. The swatch's
 * backgroundColor and the dialog's color are two copies: SetColor writes both, and the dialog's
 * events bring edits back through TakeDialogColor, which decides whether owners are told. The
 * dialog is created with the swatch and reused for each press, so its handlers stay attached until
 * the destructor removes them.
 */
#include "v/v_GUIColorChooser.h"

#include "v/v_App.h"
#include "v/v_Display.h"
#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUI.h"
#include "v/v_GUIColorChooserDialog.h"
#include "v/v_Graphics2D.h"

namespace v {

// The kind "colorChooser": an opaque red swatch.
class colorChooserViewFactory final : public KindFactory<GUIView, GUIColorChooser> {
public:
  using KindFactory::KindFactory;
};

namespace {

colorChooserViewFactory gColorChooserFactory("colorChooser");

constexpr float kCornerRadius = 3.0f;
constexpr float kCheckerCell = 5.0f;
constexpr float kOutlineGrow = 0.33f;

using SwatchHandler = EventHandler<GUIColorChooser, VoidEventArg>;

// The application's first display's GUI; without an application (or before
// its first window) the current display's.
GUI *MainGUI() {
  Display *display = nullptr;
  if (App *app = App::GetInstance(); app && !app->GetDisplays().empty())
    display = app->GetDisplays().front();
  else
    display = Display::GetCurrent();
  return display ? display->GetGUI() : nullptr;
}

} // namespace

GUIColorChooser::GUIColorChooser() {
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::DrawShade, true);
  backgroundColor = {1.0f, 0.0f, 0.0f, 1.0f};
  dialog = new GUIColorChooserDialog;
  // Starts both copies equal, so closing an unedited dialog reports no colour change.
  dialog->SetColor(backgroundColor);
  dialog->SetSize({180.0f, 225.0f});
  dialog->colorChangedEvent.AddHandler(SwatchHandler(this, &GUIColorChooser::OnDialogChanged));
  dialog->closedEvent.AddHandler(SwatchHandler(this, &GUIColorChooser::OnDialogClosed));
}

GUIColorChooser::~GUIColorChooser() {
  // The popup layer may still hold the dialog: it must not call back into
  // a swatch that is gone.
  dialog->colorChangedEvent.RemoveHandler(SwatchHandler(this, &GUIColorChooser::OnDialogChanged));
  dialog->closedEvent.RemoveHandler(SwatchHandler(this, &GUIColorChooser::OnDialogClosed));
  // Comes after the handlers are removed, since this may be the last reference and the pointer
  // must not be used afterwards.
  dialog->Release();
  colorChangedEvent.RemoveAllHandlers();
  closedEvent.RemoveAllHandlers();
}

void GUIColorChooser::SetColor(const glm::vec4 &color) {
  backgroundColor = color;
  dialog->SetColor(color);
}

void GUIColorChooser::OnPointerDown(std::uint32_t, std::uint32_t, float, float) {
  GUI *gui = MainGUI();
  if (!gui)
    return;
  // The popup is anchored in root coordinates; only the corner is converted, and the width and
  // height pass through unchanged.
  const glm::vec2 origin = ConvertPointToRoot({frame.x, frame.y});
  gui->ShowPopup(dialog, this, {origin.x, origin.y, frame.z, frame.w}, GUI::kPlaceBelow, false);
}

void GUIColorChooser::Draw(Graphics2D &g) {
  const bool rounded = GetFlag(GUIViewFlag::RoundedCorners);
  auto fill = [&](const glm::vec4 &color) {
    if (rounded)
      g.FillRoundedRect(frame, kCornerRadius, color);
    else
      g.FillRect(frame, color);
  };
  // A translucent colour is painted last, over black and the checkerboard, so that its alpha lets
  // the pattern show through. An opaque colour skips all three steps.
  if (backgroundColor.a < 1.0f) {
    fill({0.0f, 0.0f, 0.0f, 1.0f});
    g.DrawCheckerBoard(frame, kCheckerCell * scale);
    fill(backgroundColor);
  }
  if (rounded && GetFlag(GUIViewFlag::DrawOutline)) {
    // Grows the frame by 0.33 on each side, so a 40 x 20 swatch gets a 40.66 x 20.66 outline.
    const glm::vec4 around{frame.x - kOutlineGrow, frame.y - kOutlineGrow,
                           frame.z + 2.0f * kOutlineGrow, frame.w + 2.0f * kOutlineGrow};
    g.DrawRoundedRect(around, 1.0f, kCornerRadius, outlineColor);
  }
}

bool GUIColorChooser::TakeDialogColor() {
  // Exact comparison works because the swatch's value is a plain copy of the dialog's. Once an
  // edit has been taken over, a second call returns false, and closing then fires closedEvent
  // alone.
  if (dialog->color == backgroundColor)
    return false;
  backgroundColor = dialog->color;
  return true;
}

bool GUIColorChooser::OnDialogChanged(void *, VoidEventArg &) {
  if (TakeDialogColor())
    colorChangedEvent.Notify(this);
  return true;
}

bool GUIColorChooser::OnDialogClosed(void *, VoidEventArg &) {
  // Any last difference is reported before closedEvent, so an owner acting on the close already
  // has the final colour.
  if (TakeDialogColor())
    colorChangedEvent.Notify(this);
  closedEvent.Notify(this);
  return true;
}

} // namespace v
