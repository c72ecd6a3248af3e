/*
 * Edits one colour through a pick field, four channel sliders, four number entries and a hex
 * entry. The member color is the single source: each accepted edit writes it, has UpdateControls
 * refresh the controls from it, and then fires colorChangedEvent, so listeners find colour and
 * controls in agreement. Pointer handlers convert root points to dialog coordinates and pass them
 * to PickColorAt. The dragging flag ties a pick to one hidden cursor, so each path that ends a
 * drag clears the flag and pops the cursor.
 */
#include "v/v_GUIColorChooserDialog.h"

#include "v/v_App.h"
#include "v/v_Display.h"
#include "v/v_EventHandler.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"

#include <Poco/NumberParser.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace v {

namespace {

constexpr float kRowHeight = 20.0f;
constexpr float kCaptionWidth = 15.0f;
constexpr float kEntryWidth = 35.0f;
constexpr float kShadowRadius = 2.0f;
constexpr glm::vec4 kTransparent{0.0f, 0.0f, 0.0f, 0.0f};
const char *const kChannelCaptions[] = {"R", "G", "B", "A"};

using DialogHandler = EventHandler<GUIColorChooserDialog, VoidEventArg>;

// The application's first display; without an application (or before its
// first window) the current display.
Display *MainDisplay() {
  if (App *app = App::GetInstance(); app && !app->GetDisplays().empty())
    return app->GetDisplays().front();
  return Display::GetCurrent();
}

std::string ChannelText(float channel) {
  // Rounds to the nearest step rather than truncating: 0.5 gives 127.5 and reads "128". A typed
  // value such as 128, stored as 128/255, therefore reads back unchanged.
  return std::to_string(static_cast<int>(std::roundf(channel * 255.0f)));
}

// The caller receives the creation reference and must hand it on, as AddChild does.
GUILabel *Caption(const char *text) {
  auto *label = new GUILabel(text);
  label->backgroundColor = kTransparent;
  label->SetWidth(kCaptionWidth);
  return label;
}

// A transparent row 20 high whose children keep their width and span its
// height.
GUIView *NewRow(GUIView &dialog, const char *name) {
  auto *row = new GUIView;
  row->backgroundColor = kTransparent;
  row->SetHeight(kRowHeight);
  if (name)
    row->name = name;
  auto *line = new GUILayoutHorizontal;
  line->SetSpacing({3.0f, 0.0f});
  line->SetDefaultSizeMode({GUISizeMode::NONE, GUISizeMode::FILL, 1.0f, 1.0f});
  row->SetLayout(line);
  dialog.AddView(row);
  // The dialog holds the row from here on, so the returned pointer is borrowed.
  row->Release();
  return row;
}

// Gives the creation reference up to the parent; the returned pointer is good while the child
// stays in the tree.
template <class T> T *AddChild(GUIView &parent, T *child) {
  parent.AddView(child);
  child->Release();
  return child;
}

} // namespace

GUIColorChooserDialog::GUIColorChooserDialog() {
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::FocusScope, true);
  SetFlag(GUIViewFlag::DrawShade, true);
  backgroundColor = {0.3f, 0.3f, 0.3f, 1.0f};
  auto *column = new GUILayoutVertical;
  column->SetPadding({5.0f, 5.0f, 5.0f, 5.0f});
  column->SetSpacing({0.0f, 5.0f});
  column->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
  SetLayout(column);

  // The pick field takes the height the rows leave; it draws nothing itself.
  colorField = AddChild(*this, new GUIView);
  colorField->backgroundColor = kTransparent;
  colorField->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});

  // The index is also the component of color (red, green, blue, alpha), so captions, sliders,
  // fields and the event handlers rely on this one order.
  for (std::size_t i = 0; i < 4; ++i) {
    // SetAlphaEditable finds the row by this name; the colour rows are never looked up and stay
    // unnamed.
    GUIView *row = NewRow(*this, i == 3 ? "editAlpha" : nullptr);
    AddChild(*row, Caption(kChannelCaptions[i]));
    GUISlider *slider = AddChild(*row, new GUISlider);
    slider->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
    if (i == 3)
      slider->SetValue(1.0f);
    slider->valueChangedEvent.AddHandler(DialogHandler(this, &GUIColorChooserDialog::OnSliderChanged));
    channelSliders[i] = slider;
    GUITextField *entry = AddChild(*row, new GUITextField);
    entry->SetWidth(kEntryWidth);
    entry->SetTextAlignment({GUIAlignment::RIGHT, GUIAlignment::MIDDLE});
    entry->mEditEndedEvent.AddHandler(DialogHandler(this, &GUIColorChooserDialog::OnFieldCommitted));
    channelFields[i] = entry;
  }

  GUIView *hexRow = NewRow(*this, "editHex");
  AddChild(*hexRow, Caption("#"));
  hexField = AddChild(*hexRow, new GUITextField);
  hexField->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  hexField->SetHeight(kRowHeight);
  hexField->SetTextAlignment({GUIAlignment::LEFT, GUIAlignment::MIDDLE});
  hexField->mEditEndedEvent.AddHandler(DialogHandler(this, &GUIColorChooserDialog::OnFieldCommitted));
  // So the hex entry ends where the sliders end.
  GUIView *spacer = AddChild(*hexRow, new GUIView);
  spacer->backgroundColor = kTransparent;
  spacer->SetWidth(kEntryWidth);

  // Has to come after the rows are built, because it writes to each slider, each field and the hex
  // entry.
  UpdateControls();
}

GUIColorChooserDialog::~GUIColorChooserDialog() {
  colorChangedEvent.RemoveAllHandlers();
  closedEvent.RemoveAllHandlers();
}

// Sends no colorChangedEvent of its own, so an owner can push a colour in without being told of it
// as an edit.
void GUIColorChooserDialog::SetColor(const glm::vec4 &newColor) {
  color = newColor;
  UpdateControls();
}

void GUIColorChooserDialog::SetAlphaEditable(bool editable) {
  if (editable == alphaEditable)
    return;
  alphaEditable = editable;
  // Only the row's visibility changes; the alpha in color is kept.
  if (GUIView *row = FindView("editAlpha"))
    row->SetVisible(editable);
}

void GUIColorChooserDialog::SetHexEditable(bool editable) {
  if (editable == hexEditable)
    return;
  hexEditable = editable;
  if (GUIView *row = FindView("editHex"))
    row->SetVisible(editable);
}

void GUIColorChooserDialog::UpdateControls() {
  for (std::size_t i = 0; i < 4; ++i) {
    const auto c = static_cast<glm::length_t>(i);
    channelSliders[i]->SetValue(color[c]);
    channelFields[i]->SetText(ChannelText(color[c]));
  }
  // The first six digits carry red, green and blue, the next two alpha, which is left out while it
  // cannot be edited.
  hexField->SetText(ColorToHex(color).substr(0, alphaEditable ? 8 : 6));
}

// Computes a fully saturated HSL colour with hue running across and lightness running from white
// at the top to black at the bottom. At fx 0, fy 0.5 the three channels come out as 1, 0, 0, pure
// red; at fx 1 the hue is about 5.73 and blue rises to about 0.27.
glm::vec4 GUIColorChooserDialog::FieldColor(float fx, float fy) {
  // The hue scale is fx x 18 / pi sixths, not 6 x fx: the right edge sits
  // just short of a full turn, a red with some blue.
  const float h = fx * 18.0f / std::numbers::pi_v<float>;
  const float lightness = 1.0f - fy;
  // The spread between channels is 1 at half lightness and 0 at white and black. At fy 0.25
  // lightness is 0.75 and the spread 0.5, so channels run from 0.5 to 1.
  const float chroma = 1.0f - std::fabs(2.0f * lightness - 1.0f);
  glm::vec4 out{0.0f, 0.0f, 0.0f, 1.0f};
  const float offsets[3] = {0.0f, 4.0f, 2.0f}; // red, green, blue
  for (int k = 0; k < 3; ++k) {
    const float t = h + offsets[k];
    // Wraps the shifted hue into 0 to 6: 9.73 becomes 3.73.
    const float m = t - std::floor(t / 6.0f) * 6.0f;
    const float s = std::clamp(std::fabs(m - 3.0f) - 1.0f, 0.0f, 1.0f);
    out[k] = (s - 0.5f) * chroma + lightness;
  }
  return out;
}

// Takes a point in dialog coordinates, the space of colorField's frame. Clamping makes a point
// outside the field pick the nearest edge: with the field at x 5 and 170 wide, x 200 gives fx 1.
void GUIColorChooserDialog::PickColorAt(float x, float y) {
  const glm::vec4 &field = colorField->frame;
  // A field without extent picks its top-left edge rather than a NaN.
  const float fx = field.z > 0.0f ? std::clamp((x - field.x) / field.z, 0.0f, 1.0f) : 0.0f;
  const float fy = field.w > 0.0f ? std::clamp((y - field.y) / field.w, 0.0f, 1.0f) : 0.0f;
  // Kept for Draw, which places the marker from it; the position could not be recovered from
  // color, since the whole top edge is white.
  fieldPoint = {fx, fy};
  const glm::vec4 picked = FieldColor(fx, fy);
  // FieldColor always returns alpha 1, so the current alpha is carried over here.
  color = {picked.r, picked.g, picked.b, color.a};
  UpdateControls();
  colorChangedEvent.Notify(this);
}

bool GUIColorChooserDialog::OnSliderChanged(void *sender, VoidEventArg &) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (sender == channelSliders[i]) {
      color[static_cast<glm::length_t>(i)] = channelSliders[i]->value;
      // Brings the number and hex entries in line before listeners hear of the change.
      UpdateControls();
      colorChangedEvent.Notify(this);
      break;
    }
  }
  return true;
}

bool GUIColorChooserDialog::OnFieldCommitted(void *sender, VoidEventArg &) {
  if (sender == hexField) {
    color = ColorFromHex(hexField->GetText());
    // With alpha locked the hex entry shows no alpha digits, so a committed value counts as
    // opaque.
    if (!alphaEditable)
      color.a = 1.0f;
    UpdateControls();
    colorChangedEvent.Notify(this);
    return true;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    if (sender != channelFields[i])
      continue;
    const auto c = static_cast<glm::length_t>(i);
    int value = 0;
    // The comma is accepted as a thousands separator. "300" is capped to 255 and stored as 1.0,
    // while "-5" or "abc" takes the other branch.
    if (Poco::NumberParser::tryParse(channelFields[i]->GetText(), value, ',') && value >= 0) {
      color[c] = static_cast<float>(std::min(value, 255)) / 255.0f;
      UpdateControls();
      colorChangedEvent.Notify(this);
    } else {
      // Rejected text is replaced by the channel's current value, and no event fires.
      channelFields[i]->SetText(ChannelText(color[c]));
    }
    break;
  }
  return true;
}

glm::vec2 GUIColorChooserDialog::LocalPoint(float x, float y) const {
  const glm::vec2 p = ConvertPointFromRoot({x, y});
  // Child frames are relative to the dialog's corner, so that corner is subtracted: a converted
  // point of (110, 60) with the dialog at (100, 50) becomes (10, 10).
  return {p.x - frame.x, p.y - frame.y};
}

void GUIColorChooserDialog::OnPointerDown(std::uint32_t, std::uint32_t, float x, float y) {
  // A second press during a drag is ignored, which keeps one cursor push matched by one pop.
  if (dragging)
    return;
  const glm::vec2 p = LocalPoint(x, y);
  const glm::vec4 &field = colorField->frame;
  const bool inside =
      field.x <= p.x && p.x <= field.x + field.z && field.y <= p.y && p.y <= field.y + field.w;
  if (!inside)
    return;
  PickColorAt(p.x, p.y);
  dragging = true;
  // Only the pick marker shows where the pointer is.
  if (Display *display = MainDisplay())
    display->PushCursor(Display::CURSOR_NONE);
}

void GUIColorChooserDialog::OnPointerMove(std::uint32_t, std::uint32_t, float x, float y) {
  // The field is not tested again, so a drag that leaves it goes on picking along its edge.
  if (!dragging)
    return;
  const glm::vec2 p = LocalPoint(x, y);
  PickColorAt(p.x, p.y);
}

void GUIColorChooserDialog::OnPointerUp(std::uint32_t, std::uint32_t, float x, float y) {
  if (!dragging)
    return;
  const glm::vec2 p = LocalPoint(x, y);
  // The release point counts as a last pick, with its own event, before the drag ends.
  PickColorAt(p.x, p.y);
  dragging = false;
  if (Display *display = MainDisplay())
    display->PopCursor();
}

void GUIColorChooserDialog::OnPointerCancel(std::uint32_t, std::uint32_t, float, float) {
  if (!dragging)
    return;
  // Ends the drag without another pick; the colour of the last move stays.
  dragging = false;
  if (Display *display = MainDisplay())
    display->PopCursor();
}

void GUIColorChooserDialog::OnDetach() {
  // A popup closed in the middle of a pick drag would otherwise leave the
  // cursor hidden: its release no longer reaches the dialog.
  if (dragging) {
    dragging = false;
    if (Display *display = MainDisplay())
      display->PopCursor();
  }
  // Fires on each detach, dragging or not, and after the cursor is restored.
  closedEvent.Notify(this);
}

void GUIColorChooserDialog::Draw(Graphics2D &g) {
  // The shadow is drawn before the origin moves because frame is in the parent's coordinates; the
  // field's frame below needs the dialog's corner as origin.
  g.DrawShadow(frame, kShadowRadius);
  g.PushOrigin();
  g.Translate({frame.x, frame.y});
  const glm::vec4 &field = colorField->frame;
  g.DrawColorSpace(field);
  if (dragging) {
    // Maps the stored fraction back onto the field: (0.5, 0.25) in a 170 x 80 field at (5, 5)
    // lands at (90, 25).
    const glm::vec2 marker{field.x + field.z * fieldPoint.x, field.y + field.w * fieldPoint.y};
    g.FillCircle(marker, 6.0f * scale, {0.0f, 0.0f, 0.0f, 1.0f}, 0, 0);
    // The smaller disc leaves a black ring 2 wide at scale 1, and its alpha is fixed at 1 so that
    // the marker stays visible for a transparent colour.
    g.FillCircle(marker, 4.0f * scale, {color.r, color.g, color.b, 1.0f}, 0, 0);
  }
  g.PopOrigin();
}

} // namespace v
