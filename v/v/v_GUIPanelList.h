#pragma once

#include "v/v_Event.h"
#include "v/v_GUITypes.h"
#include "v/v_GUIView.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace v {

class GUIPanelHeader;

// Collapsible panels stacked vertically. Each panel is a plain view holding
// a header ("header") above the caller's content ("content"); a panel is
// expanded exactly when its content has the Visible flag, read when the
// panel is inserted. A header click toggles its panel with an animation of
// the panel's height: ch / 25 + 50 ms under a FIXED height with the panel
// clipped, after which the panel's own size mode and frame come back and
// the next layout pass gives it its final height.
//
// Ownership: panels live in `panelsView`, the list's only child; the list
// keeps no other reference. Indices out of range change nothing.
class GUIPanelList : public GUIView {
public:
  // Every header's content starts indentLevel * 12 + 7 from its left edge.
  explicit GUIPanelList(std::int32_t indentLevel = 0);
  ~GUIPanelList() override;

  // An index at or past the end appends. Takes no reference of its own: the
  // panel holds the header and the content.
  virtual void InsertPanel(std::size_t index, const std::string &title, GUIView *content);
  void AddPanel(const std::string &title, GUIView *content);
  virtual void RemovePanel(std::size_t index);
  virtual void RemoveAllPanels();
  // Shows or hides the whole panel, header and content.
  virtual void SetPanelVisible(std::size_t index, bool visible);
  virtual void SetPanelExpanded(std::size_t index, bool expanded, bool animated);
  virtual void SetPanelTitle(std::size_t index, const std::string &title);
  virtual void SetPanelIcon(std::size_t index, std::int32_t kind);

  std::size_t GetPanelCount() const { return panelsView->children.size(); }
  // -1 when no header's label text equals the title exactly.
  std::int64_t IndexOfPanel(const std::string &title) const;
  std::int64_t IndexOfPanelView(const GUIView *panel) const;
  std::int64_t IndexOfPanelWithContentName(const std::string &contentName) const;
  bool IsPanelExpanded(std::size_t index) const;
  GUIPanelHeader *GetPanelHeader(std::size_t index) const;
  GUIView *GetPanelContent(std::size_t index) const;
  // Replaces the content; the arrows follow the new content's Visible flag.
  // A toggle still animating ends first, on the content it began with.
  void SetPanelContent(std::size_t index, GUIView *content);
  void TogglePanel(std::size_t index, bool animated);

  // The handler of every header's clickedEvent; returns false so that other
  // handlers still run.
  bool OnHeaderClicked(void *sender, VoidEventArg &arg);

  Event<VoidEventArg> panelToggledEvent; // sender: the list
  std::uint64_t lastToggledIndex = 0;
  std::int32_t indentLevel;
  GUIView *panelsView; // the only child, held by the child list

private:
  // A panel's size mode and frames before its animation began. Written only
  // while the panel is not animating, so a toggle during an animation still
  // returns the panel to how it was at rest, not to the animation's
  // temporary FIXED height.
  struct RestState {
    GUISizeMode sizeMode;
    glm::vec4 panelFrame;
    glm::vec4 contentFrame;
  };
  std::unordered_map<const GUIView *, RestState> restStates_;
};

} // namespace v
