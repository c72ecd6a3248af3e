/*
 * Implements the node of the view tree: input search, drawing, layout invalidation and ownership
 * of children. A frame is relative to the parent, so hit tests subtract origins on the way down,
 * while drawing pushes and translates them. Geometry setters only mark layouts invalid; Render or
 * LayoutIfNeeded applies them later. A parent holds one reference per child, and the child's
 * parent pointer is plain and gets cleared whenever the two part.
 */
#include "v/v_GUIView.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUI.h"
#include "v/v_GUIAnimator.h"
#include "v/v_GUILayout.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"
#include "v/v_Log.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderTarget.h"
#include "v/v_Texture.h"

#include <Poco/Message.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace v {

// The kind "view": a plain view with the default construction.
class viewViewFactory final : public KindFactory<GUIView, GUIView> {
public:
  using KindFactory::KindFactory;
};

namespace {

viewViewFactory gViewFactory("view");

// The limit is inclusive. The check must come before a shift, because shifting by a negative count
// or by the full width of the type is undefined.
void CheckBit(std::int32_t bit, std::int32_t limit) {
  if (bit < 0 || bit > limit)
    throw std::out_of_range("GUIView: flag bit " + std::to_string(bit) + " out of range");
}

// The framework logger's debug line with this file as its source.
void LogDebug(const std::string &text) {
  Poco::Logger &logger = GetFrameworkLogger();
  if (logger.debug())
    logger.log(Poco::Message("v_GUIView", text, Poco::Message::PRIO_DEBUG));
}

constexpr float kCornerRadius = 3.0f;

} // namespace

GUIView *GUIView::hoveredView = nullptr;

GUIView::GUIView()
    : GUIView({0.0f, 0.0f, 100.0f, 10.0f}, GUITheme::Instance().GetColor("default.background")) {}

// The colours are copied from the theme here, so changing the theme later does not recolour
// existing views. Each view starts with a layout of its own; the other methods use it without a
// null test.
GUIView::GUIView(const glm::vec4 &frame, const glm::vec4 &backgroundColor)
    : frame(frame), backgroundColor(backgroundColor),
      foregroundColor(GUITheme::Instance().GetColor("default.foreground")),
      hoverColor(GUITheme::Instance().GetColor("default.hover")),
      outlineColor(GUITheme::Instance().GetColor("default.outline")),
      highlightColor(GUITheme::Instance().GetColor("default.highlight")),
      highlightOutlineColor(GUITheme::Instance().GetColor("default.highlight.outline")),
      layout(new GUILayout) {}

GUIView::~GUIView() {
  // A running animation ends at its target first; its completion may still
  // look at the view.
  GUIAnimator::FinishForDestroyedView(this);
  // The static pointer must not outlive the view it names.
  if (hoveredView == this) {
    hoveredView = nullptr;
    if (Display *display = Display::GetCurrent())
      display->ClearCursors();
  }
  // Applies when the view dies while still listed by its parent. The entry is erased without a
  // Release, since the object is already being destroyed.
  if (parent) {
    auto &siblings = parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it != siblings.end()) {
      GUIView *former = parent;
      parent = nullptr;
      siblings.erase(it);
      former->InvalidateLayouts();
    }
  }
  for (GUIView *child : children) {
    // Cleared before the Release, so a child that others still hold becomes a root instead of
    // pointing at a dead parent.
    child->parent = nullptr;
    child->Release();
  }
  children.clear();
  layout->Release();
}

// --- flags ---------------------------------------------------------------------

void GUIView::SetFlag(std::int32_t bit, bool value) {
  CheckBit(bit, GUIViewFlag::kCount - 1);
  const std::uint32_t mask = 1u << bit;
  flags = value ? (flags | mask) : (flags & ~mask);
}

bool GUIView::GetFlag(std::int32_t bit) const {
  CheckBit(bit, GUIViewFlag::kCount - 1);
  return (flags >> bit) & 1u;
}

void GUIView::ResetFlags() {
  // Bits inside the mask are cleared before the defaults are set; bits outside it keep their value
  // unless a default sets them.
  flags = (flags & ~0x1b73cu) | GUIViewFlag::kDefaults;
}

void GUIView::SetEnabledRecursive(bool enabled) {
  // Overwrites the flag in the whole subtree, so states set on single descendants before are lost.
  SetFlag(GUIViewFlag::Enabled, enabled);
  for (GUIView *child : children)
    child->SetEnabledRecursive(enabled);
}

// --- input ---------------------------------------------------------------------

GUIView *GUIView::HitTest(const glm::vec2 &point, std::int32_t flagBit) {
  // The point is in the parent's coordinates, like the frame. A hidden or disabled view takes its
  // whole subtree out of the search.
  CheckBit(flagBit, GUIViewFlag::Any);
  if (!GetFlag(GUIViewFlag::Visible) || !GetFlag(GUIViewFlag::Enabled))
    return nullptr;
  const glm::vec2 local = ConvertPointToLocal(point);
  // Goes backwards because later children are drawn over earlier ones. Children are asked before
  // this view's own bounds are checked, so a child reaching outside its parent can still be hit.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (GUIView *hit = (*it)->HitTest(local, flagBit))
      return hit;
  }
  // All four edges count as inside: a frame at x 10 with width 100 accepts 10 and 110.
  const bool inside = frame.x <= point.x && point.x <= frame.x + frame.z && frame.y <= point.y &&
                      point.y <= frame.y + frame.w;
  if (!inside)
    return nullptr;
  // Without the wanted flag the view reports no hit, and the caller goes on to the siblings
  // beneath it.
  if (flagBit == GUIViewFlag::Any || GetFlag(flagBit))
    return this;
  return nullptr;
}

void GUIView::OnPointers(const std::vector<Pointer> &pointers) {
  for (const Pointer &p : pointers) {
    const auto id = static_cast<std::uint32_t>(p.id);
    const auto button = static_cast<std::uint32_t>(p.button);
    // Each pointer is passed on in list order; a phase outside 0 to 4 is ignored.
    switch (p.phase) {
    case 0:
      OnPointerHover(id, button, p.x, p.y);
      break;
    case 1:
      OnPointerDown(id, button, p.x, p.y);
      break;
    case 2:
      OnPointerMove(id, button, p.x, p.y);
      break;
    case 3:
      OnPointerUp(id, button, p.x, p.y);
      break;
    case 4:
      OnPointerCancel(id, button, p.x, p.y);
      break;
    default:
      break;
    }
  }
}

// --- drawing -------------------------------------------------------------------

void GUIView::Render(Graphics2D &g) {
  if (!GetFlag(GUIViewFlag::Visible))
    return;
  // Must run before anything is drawn, because applying the layout may still move things.
  if (!layout->valid)
    layout->Apply(*this);

  const bool rounded = GetFlag(GUIViewFlag::RoundedCorners);
  // A copy, so neither hovering nor dimming alters the stored background. The hover colour wins
  // over dimming when both would apply.
  glm::vec4 fill = backgroundColor;
  if (hoveredView == this && GetFlag(GUIViewFlag::HoverHighlight))
    fill = hoverColor;
  else if (!GetFlag(GUIViewFlag::Enabled) && !IsPopup())
    // A disabled view dims its fill; a popup lies over other views, which
    // would show through a dimmed one, so it dims only its contents.
    fill.a *= 0.5f;
  if (fill.a > 0.0f) {
    if (rounded)
      g.FillRoundedRect(frame, kCornerRadius, fill);
    else
      g.FillRect(frame, fill);
  }

  // Read once into a local, so that PushClip and PopClip stay paired even if Draw changes the
  // flag.
  const bool clip = GetFlag(GUIViewFlag::ClipChildren);
  if (clip) {
    // The clip rectangle is given in root coordinates, so the ancestors' origins are added up. A
    // frame at (10.5, 5) in a parent at (20, 30) gives (30.5, 35), cut to (30, 35).
    glm::vec2 origin{frame.x, frame.y};
    for (const GUIView *a = parent; a; a = a->parent)
      origin += glm::vec2{a->frame.x, a->frame.y};
    g.PushClip({static_cast<std::int32_t>(origin.x), static_cast<std::int32_t>(origin.y),
                static_cast<std::int32_t>(frame.z), static_cast<std::int32_t>(frame.w)});
  }
  Draw(g);
  RenderChildren(g);
  if (clip)
    g.PopClip();

  // Decorations lie over the children and are not clipped.
  if (GetFlag(GUIViewFlag::DrawShade)) {
    const glm::vec4 shade{1.0f, 1.0f, 1.0f, 0.05f};
    const glm::vec4 clear{0.0f, 0.0f, 0.0f, 0.0f};
    if (GetFlag(GUIViewFlag::ShadeInverted))
      g.FillRectGradient(frame, clear, clear, shade, shade);
    else
      g.FillRectGradient(frame, shade, shade, clear, clear);
  }
  if (GetFlag(GUIViewFlag::DrawOutline)) {
    if (rounded)
      g.DrawRoundedRect(frame, 1.0f, kCornerRadius, outlineColor);
    else
      g.DrawRect(frame, 1.0f, outlineColor);
  }
  // Comes after the outline, so a translucent highlight tints that as well.
  if (GetFlag(GUIViewFlag::DrawHighlight)) {
    if (rounded)
      g.FillRoundedRect(frame, kCornerRadius, highlightColor);
    else
      g.FillRect(frame, highlightColor);
  }
  if (GetFlag(GUIViewFlag::DrawHighlightOutline)) {
    if (rounded)
      g.DrawRoundedRect(frame, 1.0f, kCornerRadius, highlightOutlineColor);
    else
      g.DrawRect(frame, 1.0f, highlightOutlineColor);
  }
}

void GUIView::RenderChildren(Graphics2D &g) {
  if (!GetFlag(GUIViewFlag::Visible) || children.empty())
    return;
  // Child frames are relative to this view, so its origin is added for the loop and must be popped
  // again for the siblings that follow.
  g.PushOrigin();
  g.Translate({frame.x, frame.y});
  // By index: a child's drawing may not add or remove siblings, but an
  // index never outlives the vector the way an iterator would.
  for (std::size_t i = 0; i < children.size(); ++i)
    children[i]->Render(g);
  g.PopOrigin();
}

void GUIView::SetScale(float newScale) {
  if (newScale != scale) {
    // Scales by the ratio to the present scale, so the scale must never be 0. Going from 1 to 2
    // turns a frame of (10, 10, 100, 20) into (20, 20, 200, 40).
    const float r = newScale / scale;
    // Listeners of frameChanged run in here, while `scale` still holds the old value.
    SetFrame(frame * r);
    const GUIInsets scaled{margins.top * r, margins.bottom * r, margins.left * r,
                           margins.right * r};
    SetMargins(scaled);
    scale = newScale;
  }
  // Runs even if this view's scale is unchanged; each child compares with its own.
  for (GUIView *child : children)
    child->SetScale(newScale);
  layout->SetScale(newScale);
}

void GUIView::RenderToTexture(Texture2D *texture, bool resize, RenderContext *context,
                              Graphics2D *renderer) {
  if (!texture)
    return;
  // Whatever the caller left out comes from the current display; if something is still missing,
  // the texture is left untouched.
  if (!context || !renderer) {
    Display *display = Display::GetCurrent();
    if (!context && display)
      context = display->GetRenderContext();
    if (!renderer && display)
      renderer = display->GetGUI()->GetGraphics();
    if (!context || !renderer) {
      poco_warning(Log::GetLogger("v.GUI"),
                   "RenderToTexture: no render context or 2D renderer to draw with");
      return;
    }
  }
  // Never destroyed: it only describes the target, and each context drops
  // its framebuffer with the context.
  static RenderTarget *target = new RenderTarget;

  // Drawing queued so far belongs to the previous target and has to go out before the switch.
  renderer->Flush();
  const std::int32_t width = texture->GetWidth();
  const std::int32_t height = texture->GetHeight();
  const glm::ivec4 area{0, 0, width, height};

  const RenderContext::Viewport savedContextViewport = context->viewport;
  const glm::ivec4 savedViewport = renderer->GetViewport();
  const float savedPixelScale = renderer->GetPixelScale();

  target->SetColorAttachment(0, texture, true);
  context->PushRenderTarget(target);
  context->viewport = {0, 0, width, height};
  renderer->SetViewport(area);
  renderer->SetPixelScale(1.0f);
  renderer->Reset();

  if (resize) {
    GUIView *savedParent = parent;
    const glm::vec4 savedFrame = frame;
    // Without a parent, the temporary frame does not invalidate the parent's layout, and the
    // ancestors' origins do not shift the clip rectangles.
    parent = nullptr;
    SetFrame({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
    Render(*renderer);
    // Differing frames notify the listeners on both changes and leave the layout invalid, so the
    // next drawing lays the children out for the old size again.
    SetFrame(savedFrame);
    parent = savedParent;
  } else {
    Render(*renderer);
  }

  // Queued drawing must reach the texture before the viewport, scale and target are put back.
  renderer->Flush();
  renderer->SetViewport(savedViewport);
  renderer->SetPixelScale(savedPixelScale);
  context->viewport = savedContextViewport;
  context->PopRenderTarget();
  // The target keeps no pointer to a texture that may die before the next
  // capture.
  target->SetColorAttachment(0, nullptr, false);
}

// --- tree ----------------------------------------------------------------------

bool GUIView::CanAdopt(GUIView *child) const {
  if (!child) {
    LogDebug("v::GUIView::AddView: Adding a null view");
    return false;
  }
  // Adding never moves a view between parents; it has to be removed from the old one first.
  if (child->parent) {
    LogDebug("v::GUIView::AddView: Adding view that already has parent");
    return false;
  }
  // A view inside its own subtree would make every walk of the tree endless.
  for (const GUIView *a = this; a; a = a->parent) {
    if (a == child) {
      LogDebug("v::GUIView::AddView: Adding view to itself or to one of its descendants");
      return false;
    }
  }
  return true;
}

// Expects a child that passed CanAdopt and an index no greater than the number of children.
void GUIView::Adopt(GUIView *child, std::size_t index) {
  // Done while the child has no parent yet, so its frame change does not reach this view's layout.
  child->SetScale(scale);
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), child);
  child->Retain();
  child->parent = this;
  // Called only once list, reference and parent pointer are in place, so the child sees itself
  // fully attached.
  child->OnAttach();
  InvalidateLayouts();
}

void GUIView::AddView(GUIView *child) {
  if (CanAdopt(child))
    Adopt(child, children.size());
}

void GUIView::AddViewFirst(GUIView *child) {
  if (CanAdopt(child))
    Adopt(child, 0);
}

void GUIView::InsertView(std::size_t index, GUIView *child) {
  if (!CanAdopt(child))
    return;
  // An index past the end appends: 10 with three children becomes 3.
  Adopt(child, std::min(index, children.size()));
}

void GUIView::RemoveView(GUIView *child) {
  // Only direct children are removed; a null or foreign pointer is ignored.
  if (std::find(children.begin(), children.end(), child) == children.end())
    return;
  child->parent = nullptr;
  child->OnDetach();
  // Looked up again: OnDetach may have changed the list.
  auto it = std::find(children.begin(), children.end(), child);
  if (it != children.end())
    children.erase(it);
  // May destroy the child, so this has to be its last use here.
  child->Release();
  InvalidateLayouts();
}

void GUIView::RemoveViewAt(std::size_t index) {
  if (index < children.size())
    RemoveView(children[index]);
}

void GUIView::RemoveAllViews() {
  std::vector<GUIView *> removed;
  // The list is emptied before any OnDetach runs, so views added from there land in the fresh list
  // and stay.
  removed.swap(children);
  for (GUIView *child : removed) {
    child->parent = nullptr;
    child->OnDetach();
    child->Release();
  }
  InvalidateLayouts();
}

// Searches direct children only; the first match in list order wins, and null means none.
GUIView *GUIView::FindView(const std::string &childName) const {
  for (GUIView *child : children) {
    if (child->name == childName)
      return child;
  }
  return nullptr;
}

// Covers the whole subtree, each parent before its children, but not this view itself. Results are
// appended to what `out` already holds.
void GUIView::FindViewsWithTag(std::vector<GUIView *> &out, const std::string &tag) const {
  for (GUIView *child : children) {
    if (child->tags.Contains(tag))
      out.push_back(child);
    child->FindViewsWithTag(out, tag);
  }
}

GUI *GUIView::GetGUI() {
  GUIView *root = this;
  while (root->parent)
    root = root->parent;
  // Null when the topmost view is not a GUI, as in a tree that is not attached to one.
  return dynamic_cast<GUI *>(root);
}

bool GUIView::IsVisibleInTree() const {
  // Checks flags only, so a detached view can count as visible too.
  for (const GUIView *a = this; a; a = a->parent) {
    if (!a->GetFlag(GUIViewFlag::Visible))
      return false;
  }
  return true;
}

void GUIView::LayoutIfNeeded() {
  if (!GetFlag(GUIViewFlag::Visible))
    return;
  // Children go first: if one changes its frame while being laid out, it invalidates this layout,
  // which is then applied in the same pass.
  for (std::size_t i = 0; i < children.size(); ++i)
    children[i]->LayoutIfNeeded();
  if (!layout->valid)
    layout->Apply(*this);
}

// --- geometry and layout properties ------------------------------------------------

void GUIView::InvalidateLayouts() {
  layout->valid = false;
  InvalidateParentLayout();
}

void GUIView::InvalidateParentLayout() {
  if (parent)
    parent->layout->valid = false;
}

void GUIView::SetFrame(const glm::vec4 &newFrame) {
  // Setting an equal frame neither notifies nor invalidates anything.
  if (newFrame == frame)
    return;
  frame = newFrame;
  frameChanged.Notify(this);
  InvalidateLayouts();
}

void GUIView::SetSize(const glm::vec2 &size) {
  SetFrame({frame.x, frame.y, size.x, size.y});
}

void GUIView::SetWidth(float width) {
  SetFrame({frame.x, frame.y, width, frame.w});
}

void GUIView::SetHeight(float height) {
  SetFrame({frame.x, frame.y, frame.z, height});
}

// Unlike SetFrame, this does not notify frameChanged; SetX and SetY share that behaviour.
void GUIView::SetPosition(const glm::vec2 &position) {
  if (position.x == frame.x && position.y == frame.y)
    return;
  frame.x = position.x;
  frame.y = position.y;
  InvalidateLayouts();
}

void GUIView::SetX(float x) {
  SetPosition({x, frame.y});
}

void GUIView::SetY(float y) {
  SetPosition({frame.x, y});
}

void GUIView::SetMargins(const GUIInsets &newMargins) {
  if (newMargins == margins)
    return;
  margins = newMargins;
  InvalidateLayouts();
}

void GUIView::SetSizeMode(const GUISizeMode &mode) {
  if (mode == sizeMode)
    return;
  sizeMode = mode;
  InvalidateLayouts();
}

void GUIView::SetAlignment(const GUIAlignment &newAlignment) {
  if (newAlignment == alignment)
    return;
  alignment = newAlignment;
  // Alignment matters only to the layout that places this view, so its own layout stays valid.
  InvalidateParentLayout();
}

void GUIView::SetVisible(bool visible) {
  if (visible == GetFlag(GUIViewFlag::Visible))
    return;
  // Changing the bit through SetFlag alone would leave the parent's layout marked valid.
  SetFlag(GUIViewFlag::Visible, visible);
  InvalidateParentLayout();
}

void GUIView::SetLayout(GUILayout *newLayout) {
  if (newLayout == layout)
    return;
  if (!newLayout) {
    poco_warning(Log::GetLogger("v.GUI"), "SetLayout: null layout refused");
    return;
  }
  // No Retain follows: the view takes over the caller's reference and releases it in its
  // destructor or at the next change of layout.
  layout->Release();
  layout = newLayout;
  layout->SetScale(scale);
  layout->valid = false;
}

// --- coordinates ------------------------------------------------------------------

glm::vec2 GUIView::ConvertPointFromRoot(const glm::vec2 &point) const {
  glm::vec2 p = point;
  // Starts at the parent, so the result is in the same space as this view's frame. With a parent
  // at (20, 30) under a root at (0, 0), the point (25, 35) becomes (5, 5).
  for (const GUIView *a = parent; a; a = a->parent)
    p -= glm::vec2{a->frame.x, a->frame.y};
  return p;
}

glm::vec2 GUIView::ConvertPointToRoot(const glm::vec2 &point) const {
  glm::vec2 p = point;
  // The inverse of ConvertPointFromRoot: the point is expected in the parent's space, so this
  // view's own origin is not added.
  for (const GUIView *a = parent; a; a = a->parent)
    p += glm::vec2{a->frame.x, a->frame.y};
  return p;
}

glm::vec2 GUIView::ConvertPointToLocal(const glm::vec2 &point) const {
  // Goes one level down, from the parent's space into this view's own; ConvertPointToParent goes
  // back.
  return point - glm::vec2{frame.x, frame.y};
}

glm::vec2 GUIView::ConvertPointToParent(const glm::vec2 &point) const {
  return point + glm::vec2{frame.x, frame.y};
}

} // namespace v
