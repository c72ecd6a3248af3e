/*
 * Builds and runs a table out of nested views: a header of clickable cells above a scroll panel
 * whose content view holds one view per row. The header cells' frames are the source of the column
 * widths, and ApplyColumnWidths copies them into the rows. preferredWidths_ runs parallel to the
 * header's children and is kept free of scale and shrinking, so shown widths can be worked out
 * afresh. Input handlers turn presses, drags and keys into a selected index, a column width or a
 * sort order. selectedIndex counts in the order of contentView->children, so a reordering has to
 * move it along.
 */
#include "v/v_GUIList.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIListModelSorter.h"
#include "v/v_GUIListViewHeaderView.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUIScrollbar.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITheme.h"
#include "v/v_Log.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <cmath>

namespace v {

class listViewFactory final : public KindFactory<GUIView, GUIList> {
public:
  using KindFactory::KindFactory;
};

namespace {

// No code in this file names this object; its construction with "list" during static
// initialisation is its whole effect, so it is not a leftover.
listViewFactory gListFactory("list");

using HeaderHandler = EventHandler<GUIList, bool>;

constexpr int kKeyUp = 265;
constexpr int kKeyDown = 264;
constexpr int kKeyPressedOrRepeated = 2;
constexpr float kHeaderHeight = 25.0f;
// Reach to either side of a column's right border, multiplied by the scale where it is used; the
// minimum width below is compared without the scale.
constexpr float kBorderReach = 6.0f;
constexpr float kMinColumnWidth = 50.0f;

const GUISizeMode kFillFill{GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f};

} // namespace

// Stored as a white the renderer need not clamp.
const glm::vec4 GUIList::kSortIndicatorColor{1.0f, 1.0f, 1.0f, 1.0f};

GUIList::GUIList() : fontSize(GUIDefaultFontSize), rowHeight(GUIDefaultFontSize + 10) {
  // The list: header above the scrolling rows.
  foregroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::Focusable, true);
  auto *column = new GUILayoutVertical();
  column->SetSpacing({0.0f, 1.0f});
  column->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::FIXED, 1.0f, 1.0f});
  SetLayout(column);

  // The header: its width follows the columns; no visible hover fill.
  headerView = new GUIListViewHeaderView();
  // Hover tracking is what lets the header view push and pop its resize cursor. The hover colour
  // is set equal to the background so that this tracking changes nothing else on screen.
  headerView->SetFlag(GUIViewFlag::TracksHover, true);
  headerView->SetFlag(GUIViewFlag::DrawShade, true);
  headerView->hoverColor = headerView->backgroundColor;
  auto *cells = new GUILayoutHorizontal();
  cells->SetSpacing({1.0f, 0.0f});
  cells->SetDefaultSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});
  headerView->SetLayout(cells);
  // WRAP lets the header grow past the list's own width when the columns need it; OnLayout then
  // shifts it sideways together with the rows.
  headerView->SetSizeMode({GUISizeMode::WRAP, GUISizeMode::FIXED, 1.0f, 1.0f});
  headerView->SetHeight(kHeaderHeight);
  AddView(headerView);
  // The parent holds a reference by now, so the creator's own is given up. The member stays a
  // plain pointer that is valid as long as the tree keeps the view.
  headerView->Release();

  // The scroll panel and the rows inside it.
  scrollPanel = new GUIScrollPanel();
  scrollPanel->SetSizeMode(kFillFill);
  AddView(scrollPanel);
  scrollPanel->Release();

  contentView = new GUIView();
  contentView->SetSizeMode({GUISizeMode::WRAP, GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *rows = new GUILayoutVertical();
  // This gap is part of the row pitch by which OnPointers turns a height into a row index; it is
  // read from the layout there, so the two cannot drift apart.
  rows->SetSpacing({0.0f, 1.0f});
  rows->SetDefaultSizeMode({GUISizeMode::FIXED, GUISizeMode::NONE, 1.0f, 1.0f});
  contentView->SetLayout(rows);
  scrollPanel->SetContentView(contentView);
  contentView->Release();
}

GUIList::~GUIList() {
  if (sorter != nullptr)
    sorter->Release();
  // The buttons may outlive the list only while someone else holds them.
  for (GUIView *cell : headerView->children) {
    // A freshly built handler is passed, so the event matches it by target and method. Without the
    // removal, a button that outlives the list would call into a destroyed object.
    if (auto *button = dynamic_cast<GUIButton *>(cell->FindView("button")))
      button->clickedEvent.RemoveHandler(HeaderHandler(this, &GUIList::OnHeaderClicked));
  }
}

// --- building ------------------------------------------------------------------

void GUIList::AddColumn(const std::string &title, bool sortable) {
  auto *cell = new GUIView();
  cell->backgroundColor = GUITheme::Instance().GetColor("button.background.off");
  auto *padding = new GUILayoutHorizontal();
  padding->SetPadding({0.0f, 0.0f, 3.0f, 3.0f});
  cell->SetLayout(padding);
  cell->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});
  cell->SetWidth(100.0f);
  // OnHeaderClicked reads this tag back to decide whether a click on the column may sort.
  cell->tags.SetBool("sort", sortable);

  auto *button = new GUIButton();
  // The names "button" and "icon" are lookup keys: the destructor, the fitting code and Sort find
  // these views with FindView, so renaming one here silently disables those steps.
  button->name = "button";
  // A fully transparent button lets the cell's own background show through.
  button->offBackgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  button->UpdateColors();
  button->SetFlag(GUIViewFlag::DrawShade, false);
  button->label->SetText(title);
  button->SetSizeMode(kFillFill);
  button->clickedEvent.AddHandler(HeaderHandler(this, &GUIList::OnHeaderClicked));

  auto *icon = new GUIStandardIcon(GUIStandardIcon::TRIANGLE_DOWN);
  icon->name = "icon";
  icon->foregroundColor = kSortIndicatorColor;
  icon->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FIXED, 1.0f, 1.0f});
  icon->SetAlignment({GUIAlignment::RIGHT, GUIAlignment::MIDDLE});
  icon->SetSize({3.0f, 2.0f});
  icon->SetMargins({0.0f, 0.0f, 5.0f, 5.0f});
  icon->SetVisible(false);
  button->AddView(icon);
  icon->Release();

  cell->AddView(button);
  button->Release();
  headerView->AddView(cell);
  cell->Release();
  // The cell is 100 wide at the current scale, so the stored value is divided by it: at scale 2
  // the entry is 50, which FitColumns and SetFitColumns multiply back to 100.
  preferredWidths_.push_back(100.0f / scale);
  if (fitColumns_)
    FitColumns();
  // Needed even when nothing is sorted: it hides or shows the new indicator and, through
  // ApplyColumnWidths, gives the rows already present an empty label for the new column.
  Sort();
}

void GUIList::SetColumnWidth(std::int32_t column, float width) {
  if (column < 0 || static_cast<std::size_t>(column) >= headerView->children.size())
    return;
  // `width` is in shown units at the current scale. It is stored first because FitColumns works
  // from the stored widths and not from the cells' frames.
  preferredWidths_[static_cast<std::size_t>(column)] = width / scale;
  if (fitColumns_) {
    FitColumns();
    return;
  }
  headerView->children[static_cast<std::size_t>(column)]->SetWidth(width);
  ApplyColumnWidths();
}

void GUIList::SetFitColumns(bool fit) {
  if (fit == fitColumns_)
    return;
  fitColumns_ = fit;
  for (GUIView *cell : headerView->children)
    if (auto *button = dynamic_cast<GUIButton *>(cell->FindView("button")))
      button->label->ellipsis = fit;
  if (fit) {
    FitColumns();
    return;
  }
  // Back at the preferred widths.
  fitFactor_ = 1.0f;
  // The widths come from the stored preferences, not from dividing the shown ones by the old
  // factor, because FitColumns floors what it shows and the lost fractions could not be recovered.
  for (std::size_t i = 0; i < headerView->children.size(); ++i)
    headerView->children[i]->SetWidth(preferredWidths_[i] * scale);
  ApplyColumnWidths();
}

void GUIList::FitColumns() {
  const std::size_t columns = headerView->children.size();
  float wanted = 0.0f;
  for (std::size_t i = 0; i < columns; ++i)
    wanted += preferredWidths_[i] * scale;
  // The room beside a shown vertical bar, less the gaps between the cells.
  float room = frame.z - headerView->layout->spacing.x * static_cast<float>(columns > 0 ? columns - 1 : 0);
  // A vertical bar takes its width from the room only while it is visible.
  const GUIScrollbar *bar = scrollPanel->verticalScrollbar;
  if (bar != nullptr && bar->GetFlag(GUIViewFlag::Visible))
    room -= bar->frame.z;
  // A list not laid out yet (no width) shows the preferred widths.
  fitFactor_ = room > 0.0f && wanted > room ? room / wanted : 1.0f;
  // For example, a list 460 wide with three columns, gaps of 1 and a bar of 8 has 460 - 2 - 8 =
  // 450 of room. Preferred widths of 100, 200 and 300 want 600, so the factor is 0.75 and the
  // cells become 75, 150 and 225. Rounding down keeps the sum from passing the room.
  for (std::size_t i = 0; i < columns; ++i) {
    GUIView *cell = headerView->children[i];
    cell->SetWidth(std::floor(preferredWidths_[i] * scale * fitFactor_));
    if (auto *button = dynamic_cast<GUIButton *>(cell->FindView("button")))
      button->label->ellipsis = true;
  }
  ApplyColumnWidths();
}

void GUIList::AddRow(const std::vector<GUIView *> &cells, const VarMap &rowTags) {
  auto *row = new GUIView();
  row->tags = rowTags;
  row->outlineColor = {1.0f, 1.0f, 0.0f, 0.66f};
  row->SetSizeMode({GUISizeMode::WRAP, GUISizeMode::FIXED, 1.0f, 1.0f});
  auto *layout = new GUILayoutHorizontal();
  // The gap has to equal the one between the header's cells; otherwise each further column would
  // sit more out of line with its title.
  layout->SetSpacing({1.0f, 0.0f});
  layout->SetDefaultSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});
  row->SetLayout(layout);
  contentView->AddView(row);
  row->Release();
  for (GUIView *cell : cells) {
    // A null entry leaves no gap: the cells after it move one column to the left, and the empty
    // labels are appended at the end of the row.
    if (cell != nullptr)
      row->AddView(cell);
  }
  // Only a sorting list moves rows; otherwise the new row alone needs the
  // columns' widths. Sizing every row on each addition made filling a
  // table cost the square of its length.
  if (sortEnabled && sorter != nullptr)
    Sort();
  else
    ApplyColumnWidths(*row);
}

void GUIList::AddRowTexts(const std::vector<std::string> &texts, const VarMap &rowTags) {
  std::vector<GUIView *> cells;
  cells.reserve(texts.size());
  for (const std::string &text : texts)
    cells.push_back(new GUILabel(text));
  // The row takes its own reference to each label, so the ones from `new` are released only after
  // AddRow has returned.
  AddRow(cells, rowTags);
  for (GUIView *cell : cells)
    cell->Release();
}

GUIView *GUIList::GetRow(std::int32_t index) const {
  if (index < 0 || index >= RowCount())
    return nullptr;
  return contentView->children[static_cast<std::size_t>(index)];
}

void GUIList::RemoveAllRows() {
  // The index is reset before the event, so handlers already see -1, while the rows themselves are
  // still there until RemoveAllViews below.
  if (selectedIndex != -1) {
    selectedIndex = -1;
    selectionChangedEvent.Notify(this);
  }
  contentView->RemoveAllViews();
  scrollPanel->horizontalScrollbar->SetValue(0.0f);
  scrollPanel->UpdateScrollbars();
  scrollPanel->verticalScrollbar->SetValue(0.0f);
  scrollPanel->UpdateScrollbars();
  ApplyColumnWidths();
}

// --- sorting and selection -----------------------------------------------------

void GUIList::SetSorter(GUIListModelSorter *newSorter) {
  if (sorter != nullptr && sorter != newSorter)
    sorter->Release();
  // Null is accepted: the list is then without a sorter, and Sort only refreshes the indicators
  // and the widths.
  sorter = newSorter;
  Sort();
}

void GUIList::Sort() {
  // The indicator shows on the sort column only, pointing the sort's way.
  for (std::size_t i = 0; i < headerView->children.size(); ++i) {
    GUIView *button = headerView->children[i]->FindView("button");
    auto *icon = button != nullptr ? dynamic_cast<GUIStandardIcon *>(button->FindView("icon")) : nullptr;
    if (icon == nullptr)
      continue;
    icon->SetVisible(sortEnabled && static_cast<std::int32_t>(i) == sortColumn);
    icon->kind = sortAscending ? GUIStandardIcon::TRIANGLE_UP : GUIStandardIcon::TRIANGLE_DOWN;
  }

  // Reorder, following the selected row through a tag.
  if (sortEnabled && sorter != nullptr) {
    GUIView *selected = GetRow(selectedIndex);
    // The index loses its meaning once the rows are reordered, so the row is marked before the
    // sort and looked up afterwards. The tag is erased again so that the next sort finds no stale
    // mark.
    if (selected != nullptr)
      selected->tags.SetBool("selected", true);
    sorter->Sort(contentView->children, sortColumn, sortAscending);
    // The sorter rearranges the child vector directly, so the layout has to be told that its
    // positions are out of date.
    contentView->layout->valid = false;
    if (selected != nullptr) {
      std::vector<GUIView *> tagged;
      contentView->FindViewsWithTag(tagged, "selected");
      if (!tagged.empty()) {
        GUIView *row = tagged.front();
        row->tags.erase("selected");
        const auto it = std::find(contentView->children.begin(), contentView->children.end(), row);
        const auto position = static_cast<std::int32_t>(it - contentView->children.begin());
        // If the selected row goes from 1 to 4, the index becomes 4 and the event fires; if it
        // stays at 1, nothing fires.
        if (it != contentView->children.end() && position != selectedIndex) {
          // The outline sits on the row itself, so only the index moves.
          selectedIndex = position;
          selectionChangedEvent.Notify(this);
        }
      }
    }
  }

  ApplyColumnWidths();
}

void GUIList::SetSelectedIndex(std::int32_t index) {
  if (index == selectedIndex)
    return;
  // GetRow returns null for -1 or any index out of range, so either step is skipped when there is
  // no such row. The new index is stored as given.
  if (GUIView *old = GetRow(selectedIndex))
    old->SetFlag(GUIViewFlag::DrawOutline, false);
  selectedIndex = index;
  if (GUIView *row = GetRow(selectedIndex))
    row->SetFlag(GUIViewFlag::DrawOutline, true);
}

void GUIList::ApplyColumnWidths() {
  for (GUIView *row : contentView->children)
    ApplyColumnWidths(*row);
}

void GUIList::ApplyColumnWidths(GUIView &row) {
  const std::size_t columns = headerView->children.size();
  row.SetHeight(scale * static_cast<float>(rowHeight));
  for (std::size_t j = 0; j < columns; ++j) {
    // Columns are walked from the left, so at most one label is missing at each step and appending
    // it puts it at index j. Cells beyond the last column are left as they are.
    if (row.children.size() < j + 1) {
      auto *empty = new GUILabel();
      row.AddView(empty);
      empty->Release();
    }
    // The header's frame already includes the scale, so unlike the row height above it is not
    // multiplied again.
    row.children[j]->SetWidth(headerView->children[j]->frame.z);
    if (fitColumns_)
      if (auto *label = dynamic_cast<GUILabel *>(row.children[j]))
        label->ellipsis = true;
  }
}

std::int32_t GUIList::RowCount() const { return static_cast<std::int32_t>(contentView->children.size()); }

void GUIList::SelectByUser(std::int32_t index) {
  SetSelectedIndex(index);
  selectionChangedEvent.Notify(this);
}

// --- input and layout ----------------------------------------------------------

void GUIList::OnPointers(const std::vector<Pointer> &pointers) {
  if (pointers.empty())
    return;
  // Only the first pointer is followed; further ones are ignored.
  const Pointer &pointer = pointers.front();
  const glm::vec2 p = ConvertPointFromRoot({pointer.x, pointer.y});
  const float x = p.x - frame.x;
  const float y = p.y - frame.y;
  const float headerHeight = headerView->frame.w;

  switch (pointer.phase) {
  case 1: // began
    if (y > headerHeight) {
      const float pitch = static_cast<float>(rowHeight) * scale + contentView->layout->spacing.y;
      // With a pitch of 25, a header 25 high and the content scrolled to -50, a press at y = 60
      // gives (60 + 50 - 25) / 25 = 3.4, so row 3. The gap under a row counts as part of it. floor
      // keeps a negative result from being rounded up to row 0.
      std::int32_t row = static_cast<std::int32_t>(std::floor((y - contentView->frame.y - headerHeight) / pitch));
      if (row < 0 || row >= RowCount())
        row = -1;
      if (row == selectedIndex) {
        // The first press of a double click selects the row through the branch below; the second
        // finds it selected already and ends here.
        if (pointer.clickCount == 2)
          rowActivatedEvent.Notify(this);
      } else {
        SelectByUser(row);
      }
    } else {
      // Header cells are placed relative to the header, which sits at the content's x, so the
      // sideways scroll is taken out before comparing.
      const float xc = x - contentView->frame.x;
      resizeColumn = -1;
      for (std::size_t i = 0; i < headerView->children.size(); ++i) {
        const glm::vec4 &cell = headerView->children[i]->frame;
        // At scale 1 a cell from 0 to 100 is caught from 94 to 106, both ends included. The
        // leftmost match wins.
        if (std::fabs(cell.x + cell.z - xc) <= kBorderReach * scale) {
          resizeColumn = static_cast<std::int32_t>(i);
          resizeStartX = x;
          resizeStartWidth = cell.z;
          break;
        }
      }
    }
    break;
  case 2: // moved
    if (resizeColumn >= 0 && static_cast<std::size_t>(resizeColumn) < headerView->children.size()) {
      // Measured from the width and position at the press, so rounding does not add up over many
      // moves. A column 120 wide dragged 90 to the left comes to 30 and is held at 50.
      const float width = std::max(kMinColumnWidth, std::floor(resizeStartWidth + (x - resizeStartX)));
      // While fitting, the width dragged to is what the column shows now:
      // its preferred width is that before the shrink.
      SetColumnWidth(resizeColumn, width / fitFactor_);
    }
    break;
  case 3: // ended
  case 4: // cancelled
    resizeColumn = -1;
    break;
  default:
    break;
  }
}

void GUIList::OnLayout() {
  // The header scrolls sideways with the rows. The column has just put it
  // at the left edge, and moving it marks this list for layout again; the
  // offset is this pass's own result, so the pass stays done. Otherwise a
  // list scrolled sideways would lay itself out on every frame.
  headerView->SetX(contentView->frame.x);
  layout->valid = true;
  // Fitting to a new width changes the header cells, which lays the header
  // out again at the next frame; the same width gives the same cells.
  if (fitColumns_)
    FitColumns();
  else
    ApplyColumnWidths();
}

bool GUIList::OnKey(const Display::KeyEventData &key) {
  if (key.key == kKeyUp || key.key == kKeyDown) {
    // Arrow keys are consumed for any other action too, so keyEvent never sees them.
    if (key.action != kKeyPressedOrRepeated)
      return true;
    // With nothing selected the index is -1: Down gives 0 and selects the first row, while Up
    // gives -2 and is rejected. At either end the selection stays put.
    const std::int32_t next = selectedIndex + (key.key == kKeyUp ? -1 : 1);
    if (next >= 0 && next < RowCount())
      SelectByUser(next);
    return true;
  }
  keyEvent.Notify(this, key);
  return true;
}

bool GUIList::OnHeaderClicked(void *sender, bool &value) {
  if (!sortEnabled || value)
    return true;
  for (std::size_t i = 0; i < headerView->children.size(); ++i) {
    GUIView *cell = headerView->children[i];
    // The button is the first child AddColumn puts in a cell, which is how the sender is traced
    // back to its column.
    if (cell->children.empty() || cell->children.front() != sender)
      continue;
    bool sortable = false;
    try {
      sortable = cell->tags.GetBool("sort", false);
    } catch (const Poco::Exception &e) {
      // An owner stored an empty "sort" value: the column is not sortable.
      poco_debug(Log::GetLogger("v.GUI"),
                 "GUIList: column " + std::to_string(i) + " has an unreadable sort flag: " + e.displayText());
    }
    if (!sortable)
      return true;
    // Changing to another column keeps the current direction; only a repeated click on the same
    // one flips it.
    if (static_cast<std::int32_t>(i) == sortColumn)
      sortAscending = !sortAscending;
    else
      sortColumn = static_cast<std::int32_t>(i);
    Sort();
    return true;
  }
  return true;
}

} // namespace v
