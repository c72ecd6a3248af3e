/*
 * Turns presses and pointer moves over a row of title labels into open menus. AddMenu pairs a new
 * label with a retained menu in entries. Both pointer handlers hand their root position to
 * OpenMenuAt, which brings it into the bar's space, lets GetMenuIndexAt pick the title and asks
 * the current display's GUI to show that entry's menu.
 */
#include "v/v_GUIMenubar.h"

#include "v/v_Display.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUI.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUITheme.h"

namespace v {

// The kind "menubar": a bar without menus.
class menubarViewFactory final : public KindFactory<GUIView, GUIMenubar> {
public:
  using KindFactory::KindFactory;
};

namespace {
menubarViewFactory gMenubarFactory("menubar");
} // namespace

GUIMenubar::GUIMenubar() {
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  GUITheme &theme = GUITheme::Instance();
  backgroundColor = theme.GetColor("menubar.background");
  foregroundColor = theme.GetColor("menubar.foreground");
  SetSizeMode({GUISizeMode::FILL, GUISizeMode::FIXED, 1.0f, 1.0f});
  SetHeight(25.0f);
  // Titles take their own widths and the full height.
  auto *line = new GUILayoutHorizontal();
  line->SetDefaultSizeMode({GUISizeMode::NONE, GUISizeMode::FILL, 1.0f, 1.0f});
  SetLayout(line);
}

GUIMenubar::~GUIMenubar() {
  for (auto &entry : entries)
    entry.second->Release();
}

void GUIMenubar::AddMenu(const std::string &title, GUIMenu *menu) {
  if (!menu)
    return;
  auto *label = new GUILabel();
  label->autoWidth = true;
  label->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  label->SetText(title);
  label->padding = {0.0f, 0.0f, 20.0f, 20.0f};
  // The padding was written straight to its field, so the label is marked stale by hand and
  // measures itself again.
  label->metricsDirty = true;
  label->widthDirty = true;
  AddView(label);
  label->Release();
  menu->Retain();
  entries.emplace_back(label, menu);
}

std::int32_t GUIMenubar::GetMenuIndexAt(float x) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // With titles spanning 0 to 60 and 60 to 110, x = 60 lies in both and gives 0, because the
    // lower index is tried first.
    const glm::vec4 &t = entries[i].first->frame;
    if (t.x <= x && x <= t.x + t.z)
      return static_cast<std::int32_t>(i);
  }
  return -1;
}

void GUIMenubar::OpenMenuAt(float x, float y) {
  // The title under the pointer, if any.
  if (entries.empty())
    return;
  const glm::vec2 p = ConvertPointFromRoot({x, y});
  if (p.x < frame.x || p.x > frame.x + frame.z || p.y < frame.y || p.y > frame.y + frame.w)
    return;
  // Title frames count from the bar's left edge: with the bar at 10, a point at 75 is looked up as
  // 65.
  const std::int32_t index = GetMenuIndexAt(p.x - frame.x);
  if (index < 0)
    return;
  Display *display = Display::GetCurrent();
  if (!display)
    return;

  // Below the title, as wide as it, across the bar's height.
  const auto &[label, menu] = entries[static_cast<std::size_t>(index)];
  const glm::vec2 origin = ConvertPointToRoot({frame.x + label->frame.x, frame.y});
  const glm::vec4 anchor{origin.x, origin.y, label->frame.z, frame.w};

  // One menu at a time; the pointer outside it keeps reaching the bar.
  GUI *gui = display->GetGUI();
  // Closing must come first; after ShowPopup it would take down the new menu as well.
  gui->ClosePopups();
  gui->ShowPopup(menu, this, anchor, GUI::kPlaceBelow, true);
}

void GUIMenubar::OnPointerDown(std::uint32_t, std::uint32_t, float x, float y) {
  OpenMenuAt(x, y);
}

void GUIMenubar::OnPointerMove(std::uint32_t, std::uint32_t, float x, float y) {
  OpenMenuAt(x, y);
}

} // namespace v
