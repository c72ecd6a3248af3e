/*
 * Builds the title row of a panel and reports clicks on it. The constructor creates the icons and
 * the label as children, and the setters write through to them. The expanded state has no field of
 * its own: SetExpanded shows one of the two arrows and IsExpanded reads it back. A release inside
 * the row raises clickedEvent but leaves the arrows alone, so the handler has to call SetExpanded.
 */
#include "v/v_GUIPanelHeader.h"

#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITheme.h"

namespace v {

namespace {

// A child icon of the header: added, then held only by the child list.
GUIStandardIcon *AddIcon(GUIView &header, std::int32_t kind, const std::string &name,
                         const glm::vec2 &size, const GUIInsets &margins, bool visible) {
  auto *icon = new GUIStandardIcon(kind);
  icon->name = name;
  icon->SetSize(size);
  icon->SetMargins(margins);
  icon->SetVisible(visible);
  icon->foregroundColor = GUITheme::Instance().GetColor("panelList.header.icon");
  header.AddView(icon);
  // Drops the creation reference; the returned pointer stays good as long as the icon remains a
  // child.
  icon->Release();
  return icon;
}

} // namespace

GUIPanelHeader::GUIPanelHeader(GUIPanelList *owner, const std::string &title) : ownerList(owner) {
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::TracksHover, true);
  SetFlag(GUIViewFlag::DrawShade, true);
  GUITheme &theme = GUITheme::Instance();
  backgroundColor = theme.GetColor("panelList.header.background");
  hoverColor = theme.GetColor("panelList.header.hover");

  auto *row = new GUILayoutHorizontal;
  row->SetPadding({0.0f, 0.0f, 7.0f, 0.0f});
  row->SetSpacing({5.0f, 0.0f});
  row->SetDefaultAlignment({GUIAlignment::LEFT, GUIAlignment::MIDDLE});
  SetLayout(row);

  // The right margin of 1 brings this icon's width of 3 up to the 4 of the down arrow, so the
  // title does not shift when the arrows swap.
  collapsedIcon = AddIcon(*this, GUIStandardIcon::TRIANGLE_RIGHT, "iconClosed", {3.0f, 4.0f},
                          {0.0f, 0.0f, 0.0f, 1.0f}, true);
  expandedIcon =
      AddIcon(*this, GUIStandardIcon::TRIANGLE_DOWN, "iconOpen", {4.0f, 3.0f}, {}, false);
  headerIcon = AddIcon(*this, GUIStandardIcon::NONE, "iconIcon", {5.0f, 5.0f},
                       {0.0f, 0.0f, 2.0f, 0.0f}, false);

  titleLabel = new GUILabel(title);
  titleLabel->name = "label";
  titleLabel->foregroundColor = theme.GetColor("panelList.header.text");
  // Transparent, so the header's own background and hover colour show behind the text.
  titleLabel->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  titleLabel->shadow = true;
  // Titles carry names the user chose: cut at the edge, one could read as
  // another; too long, it ends in "…" instead.
  titleLabel->ellipsis = true;
  titleLabel->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  AddView(titleLabel);
  titleLabel->Release();
}

GUIPanelHeader::~GUIPanelHeader() = default;

void GUIPanelHeader::OnPointerUp(std::uint32_t, std::uint32_t, float x, float y) {
  // The converted point is in the same space as frame: with x 10 and width 200, 210 still counts
  // as inside and 211 does not.
  const glm::vec2 p = ConvertPointFromRoot({x, y});
  if (frame.x <= p.x && p.x <= frame.x + frame.z && frame.y <= p.y && p.y <= frame.y + frame.w)
    clickedEvent.Notify(this, VoidEventArg{});
}

void GUIPanelHeader::SetExpanded(bool expanded) {
  // Both arrows are set together, so one shows and the other hides; IsExpanded relies on this.
  expandedIcon->SetVisible(expanded);
  collapsedIcon->SetVisible(!expanded);
}

bool GUIPanelHeader::IsExpanded() const {
  return expandedIcon->GetFlag(GUIViewFlag::Visible);
}

void GUIPanelHeader::SetIcon(std::int32_t kind) {
  headerIcon->kind = kind;
  headerIcon->SetVisible(kind != 0);
}

void GUIPanelHeader::SetIconColor(const glm::vec4 &color) {
  collapsedIcon->foregroundColor = color;
  expandedIcon->foregroundColor = color;
  // Hidden icons are coloured too, so they show the right colour once they appear.
  headerIcon->foregroundColor = color;
}

glm::vec4 GUIPanelHeader::GetIconColor() const {
  // One icon can answer for the three, since the constructor and SetIconColor give them the same
  // colour.
  return collapsedIcon->foregroundColor;
}

void GUIPanelHeader::SetTitle(const std::string &title) {
  titleLabel->SetText(title);
}

void GUIPanelHeader::SetTitleColor(const glm::vec4 &color) {
  titleLabel->foregroundColor = color;
}

glm::vec4 GUIPanelHeader::GetTitleColor() const {
  return titleLabel->foregroundColor;
}

} // namespace v
