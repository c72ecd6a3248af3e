/*
 * Builds a pop-up menu as a column of row views, kept in step with a list of entries whose
 * pointers reach into those rows. Pointer input goes through one path: a press or pressed move
 * turns the position into an index, highlights that row and opens its submenu, and a release reads
 * the highlighted index back to fire the event. That index is shared state, so removing, hiding or
 * disabling an entry must correct it before the entry changes. Separators have a row but no labels
 * or icons, so code that touches those parts checks for them first.
 */
#include "v/v_GUIMenu.h"

#include "v/v_Display.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUI.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIScrollbar.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"
#include "v/v_RefCounted.h"

#include <algorithm>
#include <cmath>

namespace v {

// The kind "menu": an empty menu.
class menuViewFactory final : public KindFactory<GUIView, GUIMenu> {
public:
  using KindFactory::KindFactory;
};

namespace {

// Built during static initialization, before main runs, so the kind name needs no explicit setup
// call.
menuViewFactory gMenuFactory("menu");

// Fully transparent, so a row that is not highlighted shows the panel's own background through it.
constexpr glm::vec4 kClear{0.0f, 0.0f, 0.0f, 0.0f};

glm::vec4 HalfAlpha(glm::vec4 c) {
  c.a *= 0.5f;
  return c;
}

// The size is written straight into the field, so both dirty flags are raised here by hand.
// Without them the label could keep measurements taken at the old size.
void SetLabelSize(GUILabel *label, std::int32_t size) {
  label->textSize = size;
  label->metricsDirty = true;
  label->widthDirty = true;
}

void SetLabelFont(GUILabel *label, std::int32_t font) {
  label->font = font;
  label->metricsDirty = true;
  label->widthDirty = true;
}

} // namespace

// The theme's colours are copied into members. Rows added later take their colours from these
// members and do not ask the theme again.
GUIMenu::GUIMenu() : font(GUIDefaultFont), fontSize(GUIDefaultFontSize) {
  GUITheme &theme = GUITheme::Instance();
  highlightBackgroundColor = theme.GetColor("menu.item.background.on");
  highlightTextColor = theme.GetColor("menu.item.text.on");
  textColor = theme.GetColor("menu.item.text.off");
  disabledTextColor = theme.GetColor("menu.item.text.disabled");
  separatorColor = theme.GetColor("menu.item.separator");
  SetFlag(GUIViewFlag::AcceptsPointer, true);

  // The panel's look.
  backgroundColor = theme.GetColor("menu.background");
  SetFlag(GUIViewFlag::RoundedCorners, true);
  SetFlag(GUIViewFlag::DrawShade, true);
  SetFlag(GUIViewFlag::DrawOutline, true);
  outlineColor = {0.5f, 0.5f, 0.5f, 0.5f};

  // Vertical bar only while needed; the height wraps the content.
  SetScrollbarModes(GUIScrollbarMode::AUTO, GUIScrollbarMode::NEVER);
  // The menu and its inner container both wrap their height here. SetScrollEnabled changes the two
  // together, and they must stay paired: a container that filled a wrapping menu would leave
  // neither with a height to start from.
  SetSizeMode({GUISizeMode::NONE, GUISizeMode::WRAP, 1.0f, 1.0f});
  containerView->SetSizeMode({GUISizeMode::FILL, GUISizeMode::WRAP, 1.0f, 1.0f});
  SetWidth(150.0f);

  // The column of rows: each fills the width and keeps its own height.
  itemContainer = new GUIView();
  itemContainer->SetSizeMode({GUISizeMode::FILL, GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *column = new GUILayoutVertical();
  column->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
  itemContainer->SetLayout(column);
  SetContentView(itemContainer);
  itemContainer->Release(); // held by the panel's container from here on
}

// Gives back the one reference per submenu taken in AddSubmenuItem. The rows need nothing here
// because the view tree holds them.
GUIMenu::~GUIMenu() {
  for (GUIMenuItem &item : items) {
    if (item.submenu)
      item.submenu->Release();
  }
}

// --- building ----------------------------------------------------------------------------

void GUIMenu::AddSubmenuItem(const std::string &title, GUIMenu *submenu,
                             const std::string &itemName) {
  GUIMenuItem item;
  item.hasSubmenu = submenu != nullptr;
  item.submenu = submenu;
  // This reference is matched by one Release in RemoveItem, RemoveAllItems or the destructor,
  // whichever drops the entry.
  if (submenu)
    submenu->Retain();

  // The row and its parts follow one ownership pattern: create, add to the parent, then release
  // the creator's reference. The pointers kept in the entry own nothing and are good only while
  // the row stays in the container.
  GUIView *row = new GUIView();
  auto *line = new GUILayoutHorizontal();
  line->SetDefaultSizeMode({GUISizeMode::NONE, GUISizeMode::FILL, 1.0f, 1.0f});
  row->SetLayout(line);
  row->SetHeight(rowHeight);
  row->backgroundColor = kClear;
  row->name = itemName;
  // The GUI's hover tracking fills the row under the mouse.
  row->SetFlag(GUIViewFlag::TracksHover, true);
  // Copied when the row is built, so assigning highlightBackgroundColor later does not by itself
  // change the hover colour of existing rows.
  row->hoverColor = highlightBackgroundColor;
  item.row = row;

  auto *dot = new GUIStandardIcon(GUIStandardIcon::NONE);
  dot->name = "dot";
  dot->foregroundColor = textColor;
  dot->backgroundColor = kClear;
  dot->SetWidth(5.0f);
  dot->SetMargins({10.0f, 10.0f, 7.0f, 5.0f});
  row->AddView(dot);
  dot->Release();
  item.checkIcon = dot;

  auto *label = new GUILabel();
  label->name = "label";
  // The title takes the width left over by the other parts, which pushes the shortcut and arrow to
  // the right edge so that they line up between rows.
  label->SetSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
  label->backgroundColor = kClear;
  label->foregroundColor = textColor;
  label->textSize = fontSize;
  label->font = font;
  label->SetText(title);
  row->AddView(label);
  label->Release();
  item.titleLabel = label;

  auto *shortcut = new GUILabel();
  shortcut->name = "shortcut";
  shortcut->SetSizeMode({GUISizeMode::NONE, GUISizeMode::NONE, 1.0f, 1.0f});
  shortcut->autoWidth = true;
  shortcut->backgroundColor = kClear;
  // The shortcut is drawn fainter than the title: a text alpha of 1.0 gives 0.5 here.
  shortcut->foregroundColor = HalfAlpha(textColor);
  shortcut->textSize = fontSize - 2;
  shortcut->font = font;
  shortcut->SetWidth(5.0f);
  shortcut->textAlignment = {GUIAlignment::RIGHT, GUIAlignment::MIDDLE};
  shortcut->padding = {0.0f, 0.0f, 2.0f, 4.0f};
  row->AddView(shortcut);
  shortcut->Release();
  item.shortcutLabel = shortcut;

  // The arrow is created even without a submenu, so each item row has the same four parts and
  // ColorItem can colour them without null checks. Hiding it below keeps it out of the measured
  // width.
  auto *arrow =
      new GUIStandardIcon(submenu ? GUIStandardIcon::TRIANGLE_RIGHT : GUIStandardIcon::NONE);
  arrow->name = "arrow";
  arrow->foregroundColor = textColor;
  arrow->backgroundColor = kClear;
  arrow->SetWidth(4.0f);
  arrow->SetMargins({10.0f, 10.0f, 7.0f, 7.0f});
  arrow->SetVisible(submenu != nullptr);
  row->AddView(arrow);
  arrow->Release();
  item.arrowIcon = arrow;

  // The entry and its row are appended together, so the order of the list matches the order of the
  // rows on screen. IndexAtY depends on this.
  items.push_back(item);
  itemContainer->AddView(row);
  row->Release();
}

void GUIMenu::FitWidthToItems(float minimum) {
  fitsItems = true;
  fitMinimumWidth = minimum;
}

// Adds up each visible row as its horizontal layout would place it and keeps the largest sum. Text
// is measured afresh, because a title that fills its row has a frame as wide as the menu, not as
// wide as its text.
float GUIMenu::MeasureItemsWidth(Graphics2D &g) const {
  // A label's width is its padding around the measured text (an empty
  // auto-width shortcut keeps the width it has); other parts keep theirs.
  const auto partWidth = [&](const GUIView &part, const GUIMenuItem &item) {
    for (const GUILabel *label : {item.titleLabel, item.shortcutLabel})
      if (&part == label && (label == item.titleLabel || !label->text.empty()))
        return label->padding.left + g.MeasureText(label->textSize, label->text, label->font) +
               label->padding.right;
    return part.frame.z;
  };
  float widest = 0.0f;
  for (const GUIMenuItem &item : items) {
    // Separators must be skipped before the next line, since their rows are built without a
    // layout.
    if (item.separator || !item.row->GetFlag(GUIViewFlag::Visible))
      continue;
    const GUILayout &line = *item.row->layout;
    float need = line.padding.left + line.padding.right;
    int shown = 0;
    for (const GUIView *part : item.row->children) {
      if (!part->GetFlag(GUIViewFlag::Visible))
        continue;
      need += part->margins.left + partWidth(*part, item) + part->margins.right;
      ++shown;
    }
    // Spacing falls between parts, so there is one gap fewer than there are visible parts: a plain
    // item shows three parts and has two gaps. The max keeps a row with no visible parts from
    // subtracting a gap.
    need += static_cast<float>(std::max(shown - 1, 0)) * line.spacing.x;
    widest = std::max(widest, need);
  }
  if (widest == 0.0f)
    return 0.0f;
  // The rows sit inside the scroll container, so its margins and the panel's own padding are added
  // to turn a row width into a menu width.
  const GUIInsets &bars = containerView->margins;
  return widest + bars.left + bars.right + layout->padding.left + layout->padding.right;
}

void GUIMenu::FitWidth(Graphics2D &g) {
  if (!fitsItems)
    return;
  // The minimum is unscaled and is multiplied here, while the measured width is used as it is.
  // With a minimum of 150 and a scale of 1, a measured 183.2 gives 184, and a measured 0 gives
  // 150. Rounding up avoids cutting off a fraction of the text.
  SetWidth(std::ceil(std::max(fitMinimumWidth * scale, MeasureItemsWidth(g))));
}

void GUIMenu::AddItem(const std::string &title, const std::string &shortcut,
                      const std::string &itemName) {
  // The null submenu makes this a plain item. The call has just appended the entry, so
  // items.back() is the new one.
  AddSubmenuItem(title, nullptr, itemName);
  items.back().shortcutLabel->SetText(shortcut);
}

void GUIMenu::AddSeparator(const std::string &itemName) {
  GUIMenuItem item;
  item.separator = true;
  GUIView *row = new GUIView();
  row->name = itemName;
  row->SetHeight(separatorHeight);
  row->backgroundColor = separatorColor;
  item.row = row;
  items.push_back(item);
  itemContainer->AddView(row);
  row->Release();
}

void GUIMenu::AddItemView(GUIView *view) {
  if (view)
    itemContainer->AddView(view);
}

void GUIMenu::RemoveItem(std::int32_t index) {
  // Done while the entry still exists, because clearing the highlight repaints its row. An index
  // out of range never equals the highlighted one, so calling this before the range check is
  // harmless.
  DropHighlightOf(index);
  if (!InRange(index))
    return;
  // A copy, since the erase below destroys the stored entry while its row and submenu are still
  // needed.
  GUIMenuItem item = items[static_cast<std::size_t>(index)];
  items.erase(items.begin() + index);
  // The highlight keeps designating the same item as it moves up.
  if (highlightedIndex > index)
    --highlightedIndex;
  itemContainer->RemoveView(item.row);
  if (item.submenu)
    item.submenu->Release();
}

void GUIMenu::RemoveAllItems() {
  // The highlight is cleared while its row is still there to repaint.
  if (highlightedIndex >= 0)
    Unhighlight(highlightedIndex);
  highlightedIndex = -1;
  while (!items.empty()) {
    // Each entry leaves the list before its row is removed, so the list never holds pointers into
    // a row that may be gone.
    GUIMenuItem item = items.back();
    items.pop_back();
    itemContainer->RemoveView(item.row);
    if (item.submenu)
      item.submenu->Release();
  }
}

// --- item properties -------------------------------------------------------------------------

void GUIMenu::SetItemTitle(std::int32_t index, const std::string &text) {
  // The separator test comes before the label is used, because a separator's titleLabel is null.
  if (InRange(index) && !items[static_cast<std::size_t>(index)].separator)
    items[static_cast<std::size_t>(index)].titleLabel->SetText(text);
}

std::string GUIMenu::GetItemTitle(std::int32_t index) const {
  if (!InRange(index) || items[static_cast<std::size_t>(index)].separator)
    return {};
  return items[static_cast<std::size_t>(index)].titleLabel->text;
}

void GUIMenu::SetItemShortcut(std::int32_t index, const std::string &text) {
  if (InRange(index) && !items[static_cast<std::size_t>(index)].separator)
    items[static_cast<std::size_t>(index)].shortcutLabel->SetText(text);
}

std::string GUIMenu::GetItemShortcut(std::int32_t index) const {
  if (!InRange(index) || items[static_cast<std::size_t>(index)].separator)
    return {};
  return items[static_cast<std::size_t>(index)].shortcutLabel->text;
}

void GUIMenu::SetItemName(std::int32_t index, const std::string &itemName) {
  if (InRange(index))
    items[static_cast<std::size_t>(index)].row->name = itemName;
}

std::string GUIMenu::GetItemName(std::int32_t index) const {
  return InRange(index) ? items[static_cast<std::size_t>(index)].row->name : std::string();
}

VarMap *GUIMenu::GetItemTags(std::int32_t index) {
  // The pointer leads into the row itself, so it must not be kept after the item is removed.
  return InRange(index) ? &items[static_cast<std::size_t>(index)].row->tags : nullptr;
}

void GUIMenu::SetItemEnabled(std::int32_t index, bool enabled) {
  if (!InRange(index))
    return;
  // This must come before the colouring below: clearing the highlight paints the title in
  // textColor, and ColorItem then replaces that with the disabled colour.
  if (!enabled)
    DropHighlightOf(index);
  GUIMenuItem &item = items[static_cast<std::size_t>(index)];
  if (item.separator)
    return;
  item.enabled = enabled;
  item.row->SetFlag(GUIViewFlag::TracksHover, enabled);
  ColorItem(item, enabled ? textColor : disabledTextColor, 0.5f);
}

void GUIMenu::SetItemEnabledByName(const std::string &itemName, bool enabled) {
  // Names need not be unique; with duplicates, the first match alone is changed.
  const std::int32_t index = IndexOfItemWithName(itemName);
  if (index >= 0)
    SetItemEnabled(index, enabled);
}

bool GUIMenu::IsItemEnabled(std::int32_t index) const {
  if (!InRange(index))
    return false;
  const GUIMenuItem &item = items[static_cast<std::size_t>(index)];
  return !item.separator && item.enabled;
}

void GUIMenu::SetItemChecked(std::int32_t index, bool state, std::int32_t kind) {
  // The icon's kind is the only record of the check state, and IsItemChecked reads it back.
  // Passing NONE as the kind therefore leaves the item unchecked even when state is true.
  if (InRange(index) && !items[static_cast<std::size_t>(index)].separator)
    items[static_cast<std::size_t>(index)].checkIcon->kind =
        state ? kind : static_cast<std::int32_t>(GUIStandardIcon::NONE);
}

bool GUIMenu::IsItemChecked(std::int32_t index) const {
  if (!InRange(index))
    return false;
  const GUIMenuItem &item = items[static_cast<std::size_t>(index)];
  return !item.separator && item.checkIcon->kind != GUIStandardIcon::NONE;
}

void GUIMenu::SetItemVisibleAt(std::int32_t index, bool visible) {
  if (!InRange(index))
    return;
  // Without this a hidden row could stay highlighted, and the next release would choose it.
  if (!visible)
    DropHighlightOf(index);
  items[static_cast<std::size_t>(index)].row->SetVisible(visible);
}

void GUIMenu::SetItemVisible(const std::string &itemName, bool visible) {
  const std::int32_t index = IndexOfItemWithName(itemName);
  if (index >= 0)
    SetItemVisibleAt(index, visible);
}

bool GUIMenu::IsItemVisible(std::int32_t index) const {
  return InRange(index) &&
         items[static_cast<std::size_t>(index)].row->GetFlag(GUIViewFlag::Visible);
}

std::int32_t GUIMenu::IndexOfItemWithTitle(const std::string &title) const {
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separator test must come first, as separators have no label to compare.
    if (!items[i].separator && items[i].titleLabel->text == title)
      return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool GUIMenu::HasItemWithTitle(const std::string &title) const {
  return IndexOfItemWithTitle(title) >= 0;
}

std::int32_t GUIMenu::IndexOfItemWithName(const std::string &itemName) const {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].row->name == itemName)
      return static_cast<std::int32_t>(i);
  }
  return -1;
}

// --- appearance --------------------------------------------------------------------------------

void GUIMenu::SetFont(std::int32_t newFont) {
  if (newFont == font)
    return;
  font = newFont;
  for (GUIMenuItem &item : items) {
    if (item.separator)
      continue;
    // Labels are updated in place. Rows added later pick up the new font from the member, so both
    // kinds end up alike.
    SetLabelFont(item.titleLabel, font);
    SetLabelFont(item.shortcutLabel, font);
  }
}

void GUIMenu::SetFontSize(std::int32_t size) {
  if (size == fontSize)
    return;
  fontSize = size;
  for (GUIMenuItem &item : items) {
    if (item.separator)
      continue;
    SetLabelSize(item.titleLabel, size);
    SetLabelSize(item.shortcutLabel, size - 2);
  }
  // Row height grows in proportion to the text: the default size gives 25, and one and a half
  // times the default gives 37.5. This replaces any height set earlier through SetRowHeight.
  SetRowHeight(static_cast<float>(size) / static_cast<float>(GUIDefaultFontSize) * 25.0f);
}

void GUIMenu::SetRowHeight(float height) {
  if (height == rowHeight)
    return;
  rowHeight = height;
  for (GUIMenuItem &item : items) {
    if (!item.separator)
      item.row->SetHeight(height);
  }
}

void GUIMenu::SetTextColor(const glm::vec4 &color) {
  if (color == textColor)
    return;
  textColor = color;
  for (const GUIMenuItem &item : items) {
    // Disabled items are passed over so that they keep their own colour; SetItemEnabled applies
    // textColor when they are enabled again.
    if (!item.separator && item.enabled)
      ColorItem(item, color, 1.0f);
  }
}

void GUIMenu::SetDisabledTextColor(const glm::vec4 &color) {
  if (color == disabledTextColor)
    return;
  disabledTextColor = color;
  for (const GUIMenuItem &item : items) {
    if (!item.separator && !item.enabled)
      ColorItem(item, color, 1.0f);
  }
}

void GUIMenu::SetSeparatorColor(const glm::vec4 &color) {
  if (color == separatorColor)
    return;
  separatorColor = color;
  for (const GUIMenuItem &item : items) {
    if (item.separator)
      item.row->backgroundColor = color;
  }
}

// Uses all four parts without checking them, so callers must rule out separators first.
void GUIMenu::ColorItem(const GUIMenuItem &item, const glm::vec4 &color, float shortcutAlpha) {
  glm::vec4 shortcut = color;
  shortcut.a *= shortcutAlpha;
  item.titleLabel->foregroundColor = color;
  item.shortcutLabel->foregroundColor = shortcut;
  item.checkIcon->foregroundColor = color;
  item.arrowIcon->foregroundColor = color;
}

// --- highlight and scrolling -----------------------------------------------------------------

void GUIMenu::Unhighlight(std::int32_t index) {
  if (!InRange(index))
    return;
  GUIMenuItem &item = items[static_cast<std::size_t>(index)];
  item.row->backgroundColor = kClear;
  if (item.titleLabel)
    item.titleLabel->foregroundColor = textColor;
}

void GUIMenu::DropHighlightOf(std::int32_t index) {
  // The test for a negative index keeps -1 from matching a highlight that is already empty.
  if (index >= 0 && index == highlightedIndex) {
    Unhighlight(index);
    highlightedIndex = -1;
  }
}

void GUIMenu::SetHighlightedItem(std::int32_t index) {
  // Every negative index means none, so the index never names a row that
  // does not exist.
  if (index < 0)
    index = -1;
  // Pointer moves call this repeatedly, so staying on the same row ends here without repainting or
  // scrolling.
  if (index == highlightedIndex || index >= GetItemCount())
    return;
  if (highlightedIndex >= 0)
    Unhighlight(highlightedIndex);
  highlightedIndex = index;
  if (index < 0)
    return;

  GUIMenuItem &item = items[static_cast<std::size_t>(index)];
  item.row->backgroundColor = highlightBackgroundColor;
  if (item.titleLabel)
    item.titleLabel->foregroundColor = highlightTextColor;

  // In a scrolling menu, the least scroll that shows the whole row.
  if (!scrollEnabled || !verticalScrollbar->GetFlag(GUIViewFlag::Visible))
    return;
  // A row's position is relative to the content, whose own y turns negative as it scrolls. The sum
  // is where the row's top now lies in the visible area.
  const float top = contentView->frame.y + item.row->frame.y;
  float shift = 0.0f;
  if (top < 0.0f) {
    shift = top;
  } else {
    const float bottom = top + item.row->frame.w;
    if (bottom > frame.w)
      shift = bottom - frame.w;
  }
  // The distance the content can travel. When the content fits, it is zero or less, and the check
  // below prevents dividing by it.
  const float range = contentView->frame.w - containerView->frame.w;
  if (shift == 0.0f || range <= 0.0f)
    return;
  // The scrollbar's value is a fraction of that distance, so pixels are converted. With content
  // 500 high in a container and menu 200 high, a row whose bottom is at 230 gives a shift of 30
  // over a range of 300, and the value rises by 0.1.
  verticalScrollbar->SetValue(verticalScrollbar->value + shift / range);
  UpdateScrollbars();
}

void GUIMenu::SetScrollEnabled(bool enabled) {
  if (enabled == scrollEnabled)
    return;
  scrollEnabled = enabled;
  if (enabled) {
    // A fixed height with a filling container lets the content be taller than the area showing it,
    // which is what gives the scrollbar a range.
    SetSizeMode({GUISizeMode::NONE, GUISizeMode::FIXED, 1.0f, 1.0f});
    containerView->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  } else {
    SetSizeMode({GUISizeMode::NONE, GUISizeMode::WRAP, 1.0f, 1.0f});
    containerView->SetSizeMode({GUISizeMode::FILL, GUISizeMode::WRAP, 1.0f, 1.0f});
  }
  LayoutIfNeeded();
}

// Walks down the visible rows, adding heights from the scrolled top of the content. With rows 25,
// 1 and 25 high and no scroll, the running bottoms are 25, 26 and 51, so y 30 gives index 2 and y
// 25.5 hits the separator and gives -1.
std::int32_t GUIMenu::IndexAtY(float y) const {
  float s = contentView->frame.y;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const GUIMenuItem &item = items[i];
    if (!item.row->GetFlag(GUIViewFlag::Visible))
      continue;
    s += item.row->frame.w;
    if (y < s)
      return item.enabled && !item.separator ? static_cast<std::int32_t>(i) : -1;
  }
  return -1;
}

// --- input -------------------------------------------------------------------------------------

void GUIMenu::TrackPointer(float x, float y) {
  // The converted point is in the space that frame is expressed in, so frame.y is subtracted to
  // get the menu's own y. OpenSubmenu adds frame back before converting the other way.
  const glm::vec2 p = ConvertPointFromRoot({x, y});
  SetHighlightedItem(IndexAtY(p.y - frame.y));
  OpenSubmenu();
}

void GUIMenu::OpenSubmenu() {
  if (highlightedIndex < 0)
    return;
  const GUIMenuItem &item = items[static_cast<std::size_t>(highlightedIndex)];
  if (!item.submenu)
    return;
  GUI *gui = Display::GetCurrentGUI();
  if (!gui)
    return;
  // The row's top as it is drawn (the container and the scrolled content
  // lie between the menu and its rows), in root coordinates.
  const float rowTop = containerView->frame.y + contentView->frame.y + item.row->frame.y;
  // With the container at 4, the content scrolled to -50 and the row at 100, the row's top lies 54
  // below the menu's top. Leaving out the scroll offset would place the submenu beside the wrong
  // row.
  const glm::vec2 origin = ConvertPointToRoot({frame.x, frame.y + rowTop});
  // The anchor is a rectangle as wide as the menu and one row high, so the submenu is placed
  // against the menu's side at the level of its row.
  gui->ShowPopup(item.submenu, this, {origin.x, origin.y, frame.z, rowHeight}, GUI::kPlaceBeside,
                 false);
}

void GUIMenu::OnPointerDown(std::uint32_t, std::uint32_t, float x, float y) {
  TrackPointer(x, y);
}

void GUIMenu::OnPointerMove(std::uint32_t, std::uint32_t, float x, float y) {
  TrackPointer(x, y);
}

void GUIMenu::OnPointerUp(std::uint32_t, std::uint32_t, float, float) {
  if (highlightedIndex < 0)
    return;
  // A release on a submenu's row keeps the popups open and fires nothing, so the user can go on
  // into the submenu.
  if (items[static_cast<std::size_t>(highlightedIndex)].submenu) {
    OpenSubmenu();
    return;
  }
  // Closing the popups may drop the last reference to this menu.
  ScopedRetain self(this);
  Unhighlight(highlightedIndex);
  // Handlers run before the popups close, while highlightedIndex still points at the chosen item.
  // The GUI is looked up only afterwards, and closing is skipped if there is none.
  itemChosenEvent.Notify(this);
  if (GUI *gui = Display::GetCurrentGUI())
    gui->ClosePopups();
}

void GUIMenu::OnPointerCancel(std::uint32_t, std::uint32_t, float, float) {
  // Unlike a release, a cancel also resets the index, so a later release without a new press finds
  // nothing to choose.
  if (highlightedIndex != -1) {
    Unhighlight(highlightedIndex);
    highlightedIndex = -1;
  }
}

} // namespace v
