#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {

class GUILabel;
class GUIPanelList;
class GUIStandardIcon;

// The header row of a collapsible panel: a right-pointing arrow while the
// panel is collapsed (a down-pointing one while expanded), an optional icon
// and the title. A pointer released inside the header, bounds included,
// fires clickedEvent; a press that ends outside fires nothing.
class GUIPanelHeader : public GUIView {
public:
  GUIPanelHeader(GUIPanelList *owner, const std::string &title);
  ~GUIPanelHeader() override;

  void OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) override;

  void SetExpanded(bool expanded);
  bool IsExpanded() const;
  // Kind 0 hides the header icon; any other kind shows it.
  void SetIcon(std::int32_t kind);
  void SetIconColor(const glm::vec4 &color);
  glm::vec4 GetIconColor() const;
  void SetTitle(const std::string &title);
  void SetTitleColor(const glm::vec4 &color);
  glm::vec4 GetTitleColor() const;

  Event<VoidEventArg> clickedEvent; // sender: the header
  GUIPanelList *ownerList;          // not owned
  // Children, held by the header's child list.
  GUILabel *titleLabel;
  GUIStandardIcon *collapsedIcon;
  GUIStandardIcon *expandedIcon;
  GUIStandardIcon *headerIcon;
};

} // namespace v
