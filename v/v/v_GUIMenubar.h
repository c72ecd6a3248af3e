#pragma once

#include "v/v_GUIView.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace v {

class GUILabel;
class GUIMenu;

// A horizontal bar of menu titles inside the window. A press on a title, or
// a pressed move over one, closes the open popups and opens that title's
// menu below it with the bar as owner and forwarding on, so the pointer
// that stays down outside the menu keeps reaching the bar and the open menu
// follows it from title to title. A press where no title is changes nothing.
//
// Ownership: the title labels are the bar's children. Each menu is held with
// one reference for the bar's lifetime, so a bar never opens a menu that was
// freed. Entries are only added.
class GUIMenubar : public GUIView {
public:
  GUIMenubar();
  ~GUIMenubar() override;

  // A title as wide as its text plus 20 on each side, at its next draw.
  void AddMenu(const std::string &title, GUIMenu *menu);
  // The first entry whose title spans x (from the bar's left edge, edges
  // inclusive), else -1.
  std::int32_t GetMenuIndexAt(float x) const;
  std::size_t GetMenuCount() const { return entries.size(); }
  GUILabel *GetTitle(std::size_t index) const { return entries[index].first; }
  GUIMenu *GetMenu(std::size_t index) const { return entries[index].second; }

  void OnPointerDown(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerMove(std::uint32_t id, std::uint32_t button, float x, float y) override;

private:
  // Opens the menu of the title under a root position.
  void OpenMenuAt(float x, float y);

  std::vector<std::pair<GUILabel *, GUIMenu *>> entries; // menus: one reference each
};

} // namespace v
