#pragma once

#include "v/v_Event.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUIView.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <string>

namespace v {

class GUILabel;
class GUIMenu;

// A button that shows the title of the selected choice and, when pressed,
// opens its menu of choices below itself in the main display's GUI. The
// user's choice of an item other than the selected one selects it, marks it
// in the menu and fires selectionChangedEvent once; the select operations
// called by code fire nothing. A button without items opens nothing.
//
// Ownership: the button holds one reference to `menu`, which is not a child
// (it lives in the popup layer while open), so the button passes its scale
// and, at every layout, its width on to it. `titleLabel` and `arrowIcon` are
// children and hold no references of their own.
class GUIPopup : public GUIView {
public:
  GUIPopup();
  ~GUIPopup() override;

  void AddItem(const std::string &title, const std::string &itemName);
  // No items, no selection, an empty title.
  void RemoveAllItems();
  // An index below 0 or at or past the item count selects nothing (-1).
  void SetSelectedIndex(std::int32_t index);
  // The first item with exactly that title (name); none keeps the selection.
  void SelectItemWithTitle(const std::string &title);
  void SelectItemWithName(const std::string &itemName);
  // Empty while nothing is selected.
  std::string GetSelectedTitle() const;
  std::string GetSelectedName() const;

  // The icon kind that marks the selected item (CHECK at first).
  void SetCheckIconKind(std::int32_t kind);
  void SetTextColor(const glm::vec4 &color);
  glm::vec4 GetTextColor() const;
  // The title's size and the menu's.
  void SetFontSize(std::int32_t size);

  void OnPointerDown(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnLayout() override;
  void SetScale(float newScale) override;

  Event<VoidEventArg> selectionChangedEvent;
  std::int32_t selectedIndex = -1;
  GUILabel *titleLabel = nullptr;
  GUIStandardIcon *arrowIcon = nullptr;
  std::int32_t checkIconKind = GUIStandardIcon::CHECK;
  GUIMenu *menu = nullptr; // one reference, released by the destructor

private:
  bool OnMenuSelected(void *sender, VoidEventArg &arg);
};

} // namespace v
