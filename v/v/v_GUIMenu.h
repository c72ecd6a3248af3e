#pragma once

#include "v/v_Event.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUIStandardIcon.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace v {

class GUILabel;
class Graphics2D;
class VarMap;

class GUIMenu;

// One entry of a menu: an item row (check mark, title, shortcut, submenu
// arrow) or a separator. The view pointers point into the row, which the
// menu's item container owns; they are null for separators.
struct GUIMenuItem {
  bool enabled = true;
  bool hasSubmenu = false;
  bool separator = false;
  GUIView *row = nullptr;
  GUIStandardIcon *checkIcon = nullptr;  // "dot"
  GUILabel *titleLabel = nullptr;        // "label"
  GUILabel *shortcutLabel = nullptr;     // "shortcut"
  GUIStandardIcon *arrowIcon = nullptr;  // "arrow"
  GUIMenu *submenu = nullptr;            // one reference, held by the menu
};

// A pop-up menu: a column of item rows and separators inside a scroll
// panel, shown in the GUI root's popup layer. An item is chosen by a press
// (or a pressed move) on its row followed by a release there; the menu then
// fires itemChosenEvent once and closes every open popup, its parent menus
// included. Handlers read the choice from `highlightedIndex` (and the name
// with GetItemName); the row is un-highlighted before the event, the index
// is kept for the handler.
//
// Indices are positions in `items`: separators and hidden items count.
// Hidden rows take no height. Views added with AddItemView are not items.
// Setters with an index out of range do nothing; getters give the empty
// answer stated beside them.
//
// Ownership: the rows belong to the item container (the scroll panel's
// content). Each submenu is held with one reference for as long as its item
// exists, so a menu can never call a submenu that was freed.
//
// Rows are rowHeight (25) high, separators separatorHeight (1); the menu is
// 150 wide and wraps its content's height until scrolling is switched on
// (the GUI root does so for a menu taller than itself). Setters called by
// code fire nothing. Main thread only.
class GUIMenu : public GUIScrollPanel {
public:
  GUIMenu();
  ~GUIMenu() override;

  // --- building -------------------------------------------------------------------

  // An item row; `submenu` (may be null) opens beside the row when the row
  // is highlighted, and the item then fires no event of its own.
  void AddSubmenuItem(const std::string &title, GUIMenu *submenu, const std::string &name);
  void AddItem(const std::string &title, const std::string &shortcut, const std::string &name);
  void AddSeparator(const std::string &name);
  // Any view at the end of the column (a slider, say); not an item.
  void AddItemView(GUIView *view);
  // Removing the highlighted item clears the highlight.
  void RemoveItem(std::int32_t index);
  // Views added with AddItemView stay.
  void RemoveAllItems();
  std::int32_t GetItemCount() const { return static_cast<std::int32_t>(items.size()); }

  // --- item properties ------------------------------------------------------------
  // Titles and shortcuts of separators are empty and cannot be set.

  void SetItemTitle(std::int32_t index, const std::string &text);
  std::string GetItemTitle(std::int32_t index) const;
  void SetItemShortcut(std::int32_t index, const std::string &text);
  std::string GetItemShortcut(std::int32_t index) const;
  void SetItemName(std::int32_t index, const std::string &name);
  std::string GetItemName(std::int32_t index) const;
  // The row's tags; null out of range.
  VarMap *GetItemTags(std::int32_t index);
  // A disabled row takes the disabled text colour, shows no hover colour and
  // cannot be chosen; disabling the highlighted item clears the highlight.
  // Separators are left alone.
  void SetItemEnabled(std::int32_t index, bool enabled);
  void SetItemEnabledByName(const std::string &name, bool enabled);
  // False for separators.
  bool IsItemEnabled(std::int32_t index) const;
  // Marks the item with the icon `kind` (callers pass CHECK), or unmarks it.
  void SetItemChecked(std::int32_t index, bool state,
                      std::int32_t kind = GUIStandardIcon::CHECK);
  bool IsItemChecked(std::int32_t index) const;
  // Hiding the highlighted item clears the highlight.
  void SetItemVisibleAt(std::int32_t index, bool visible);
  void SetItemVisible(const std::string &name, bool visible);
  bool IsItemVisible(std::int32_t index) const;
  // The first non-separator item with exactly that title, else -1.
  std::int32_t IndexOfItemWithTitle(const std::string &title) const;
  bool HasItemWithTitle(const std::string &title) const;
  // The first item (separators included) whose row has that name, else -1.
  std::int32_t IndexOfItemWithName(const std::string &name) const;

  // --- appearance -----------------------------------------------------------------
  // Each changes nothing when the value is the current one.

  void SetFont(std::int32_t newFont);
  // Titles take the size, shortcuts two less, and item rows become
  // size / GUIDefaultFontSize x 25 high.
  void SetFontSize(std::int32_t size);
  void SetRowHeight(float height);
  // Enabled items' titles, shortcuts (full alpha), check marks and arrows.
  void SetTextColor(const glm::vec4 &color);
  // The same for disabled items.
  void SetDisabledTextColor(const glm::vec4 &color);
  void SetSeparatorColor(const glm::vec4 &color);

  // --- fitting the titles ---------------------------------------------------------
  // A menu whose titles come from data (file names, sample titles) is made
  // to fit them: `minimum` (in unscaled units, like the width a menu is
  // built with) stays the least width, and each time the GUI shows the menu
  // it widens to its widest visible item: check column, title, shortcut
  // column and arrow, as its rows lay them out. Menus with titles of their
  // own keep their fixed width.
  void FitWidthToItems(float minimum);
  // The width the widest visible item needs with the renderer's fonts,
  // including the scroll panel's insets; 0 without items.
  float MeasureItemsWidth(Graphics2D &g) const;
  // What the GUI calls before it places the menu; nothing unless fitting.
  void FitWidth(Graphics2D &g);

  // --- highlight and scrolling ----------------------------------------------------

  // Highlights the item (row in highlightBackgroundColor, title in
  // highlightTextColor) and, in a scrolling menu, scrolls the least distance
  // that shows the row. Any negative index clears the highlight; an index
  // at or past the item count changes nothing.
  void SetHighlightedItem(std::int32_t index);
  // On: the menu keeps the height it is given and its content scrolls.
  // Off: the menu wraps its content. Lays the menu out at once.
  void SetScrollEnabled(bool enabled);
  bool IsScrollEnabled() const { return scrollEnabled; }
  // The enabled item under a y in the menu's own coordinates, else -1.
  std::int32_t IndexAtY(float y) const;

  // --- input ----------------------------------------------------------------------

  bool IsPopup() override { return true; }
  // Press and pressed move highlight the item under the pointer and open its
  // submenu; a release on an enabled leaf chooses it; a cancel clears the
  // highlight. Hover without a button only shows the rows' hover colour.
  void OnPointerDown(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerMove(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerCancel(std::uint32_t id, std::uint32_t button, float x, float y) override;

  // --- members --------------------------------------------------------------------

  Event<VoidEventArg> itemChosenEvent;
  GUIView *itemContainer = nullptr; // the content view; no reference of its own
  bool scrollEnabled = false;
  bool fitsItems = false;
  float fitMinimumWidth = 0.0f;
  std::int32_t highlightedIndex = -1;
  float rowHeight = 25.0f;
  float separatorHeight = 1.0f;
  std::int32_t font;
  std::int32_t fontSize;
  std::vector<GUIMenuItem> items;
  glm::vec4 highlightBackgroundColor;
  glm::vec4 highlightTextColor;
  glm::vec4 textColor;
  glm::vec4 disabledTextColor;
  glm::vec4 separatorColor;

private:
  bool InRange(std::int32_t index) const {
    return index >= 0 && index < static_cast<std::int32_t>(items.size());
  }
  // Row background clear, title in textColor; the index is left alone.
  void Unhighlight(std::int32_t index);
  // Clears the highlight when it is on `index`.
  void DropHighlightOf(std::int32_t index);
  // Title, shortcut (alpha times shortcutAlpha), check mark and arrow.
  void ColorItem(const GUIMenuItem &item, const glm::vec4 &color, float shortcutAlpha);
  // Highlights the item at a root position and opens its submenu.
  void TrackPointer(float x, float y);
  // Shows the highlighted item's submenu beside its row.
  void OpenSubmenu();
};

} // namespace v
