#pragma once

#include "v/v_Display.h"
#include "v/v_Event.h"
#include "v/v_GUILayout.h"
#include "v/v_GUITypes.h"
#include "v/v_RefCounted.h"
#include "v/v_VarMap.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace v {

class GUI;
class Graphics2D;
class RenderContext;
class Texture;
class Texture2D;
class GUIButton;
class GUICheckbox;
class GUIColorChooser;
class GUIImage;
class GUILabel;
class GUIPopup;
class GUISlider;
class GUISliderInput;
class GUITextArea;
class GUITextField;

// The behaviour switches of a view, by bit number. Bits 16 and 17 have no
// behaviour; they are kept so that the default word and ResetFlags keep
// their values (the button, tab panel and section clear bit 17 on their inner
// views).
namespace GUIViewFlag {
enum Type : std::int32_t {
  Visible = 0,              // drawn, laid out and hit-tested
  Enabled = 1,              // hit-testable; when off, the background at half alpha
  DrawOutline = 2,          // a 1-unit outline in outlineColor
  RoundedCorners = 3,       // radius 3 for background, outline and highlight
  DrawShade = 4,            // a faint white shade from the top edge down
  ShadeInverted = 5,        // with DrawShade: from the bottom edge up
  DrawHighlight = 6,        // a highlightColor fill over the content
  DrawHighlightOutline = 7, // a 1-unit outline in highlightOutlineColor
  ClipChildren = 8,         // Draw and the children clipped to the frame
  AcceptsPointer = 9,
  AcceptsScroll = 10,
  Focusable = 11,
  AcceptsKeys = 12,
  TracksHover = 13,
  HoverHighlight = 14, // hovered: background in hoverColor
  FocusScope = 15,
  Reserved16 = 16,
  Reserved17 = 17,
  // Not a bit: HitTest's "any view".
  Any = 18,
};
inline constexpr std::int32_t kCount = 18;
// Visible, Enabled, Focusable, HoverHighlight and bit 17.
inline constexpr std::uint32_t kDefaults = 0x24803;
} // namespace GUIViewFlag

// The base of every element of the user interface: a rectangle in its
// parent's coordinate space with child views, a layout that positions them,
// theme colours, flag bits and the virtual operations through which the GUI
// root delivers input and the tree is laid out and drawn.
//
// Ownership: views are reference counted. The creator holds the first
// reference; AddView adds the parent's, so the usual sequence is create, add,
// release. `parent` holds no reference. The view owns one reference to its
// layout.
//
// Geometry setters never lay out: each compares first (an equal value
// changes nothing; a NaN never compares equal), stores, fires frameChanged
// where noted and then clears the `valid` flag of the view's own layout and
// of its parent's ("invalidates"). Layouts run lazily in Render and
// LayoutIfNeeded, children before parents.
//
// Theme colours are copied from the theme at construction; later theme
// changes reach only views built afterwards. Main thread only.
class GUIView : public RefCounted {
public:
  // The process-wide view under the mouse (null when none), kept by the GUI
  // root with one reference; Render fills it with hoverColor.
  static GUIView *hoveredView;

  // Frame {0, 0, 100, 10}, the theme's "default.background" (transparent,
  // so a plain view draws nothing of its own).
  GUIView();
  // frame: {x, y, width, height} in the parent's local space.
  GUIView(const glm::vec4 &frame, const glm::vec4 &backgroundColor);
  // Clears the hovered view when it is this one; leaves a parent that still
  // lists it; drops the children (no OnDetach) and the layout.
  ~GUIView() override;

  // --- flags ------------------------------------------------------------------

  // A bit above 17 throws std::out_of_range.
  virtual void SetFlag(std::int32_t bit, bool value);
  bool GetFlag(std::int32_t bit) const;
  // flags = (flags & ~0x1b73c) | 0x24803: bits 6 and 7 keep their state.
  void ResetFlags();
  // Enabled on this view and then every descendant, pre-order.
  void SetEnabledRecursive(bool enabled);

  // --- input and hooks --------------------------------------------------------

  // The deepest visible, enabled view under `point` (frame space) that has
  // `flagBit` (GUIViewFlag::Any: any view). Children are asked last to first
  // wherever the point lies, so children outside their parent are found;
  // edges are inclusive. A disabled or hidden view answers null for itself
  // and its subtree. A bit above 18 throws std::out_of_range.
  virtual GUIView *HitTest(const glm::vec2 &point, std::int32_t flagBit);
  virtual bool IsPopup() { return false; }
  // Dispatches each pointer by phase to the five handlers below (root
  // coordinates, unchanged); unknown phases are ignored.
  virtual void OnPointers(const std::vector<Pointer> &pointers);
  virtual void OnPointerDown(std::uint32_t, std::uint32_t, float, float) {}
  virtual void OnPointerHover(std::uint32_t, std::uint32_t, float, float) {}
  virtual void OnPointerMove(std::uint32_t, std::uint32_t, float, float) {}
  virtual void OnPointerUp(std::uint32_t, std::uint32_t, float, float) {}
  virtual void OnPointerCancel(std::uint32_t, std::uint32_t, float, float) {}
  // Root coordinates and the wheel deltas.
  virtual void OnScroll(float, float, float, float) {}
  virtual void OnHoverEnter() {}
  virtual void OnHoverExit() {}
  // Removed from its parent, or dismissed as the modal view.
  virtual void OnDetach() {}
  // Added to a parent, or presented as the modal view.
  virtual void OnAttach() {}
  // After the view's layout was applied.
  virtual void OnLayout() {}
  // True when handled.
  virtual bool OnKey(const Display::KeyEventData &) { return false; }
  virtual void OnTextInput(const std::string &) {}
  virtual void OnTextEdit(const std::string &, std::int32_t, std::int32_t) {}
  virtual void OnFocusGained() {}
  virtual void OnFocusLost() {}

  // --- drawing ----------------------------------------------------------------

  // Lays out when needed, fills the background, draws the content and the
  // children (clipped with ClipChildren), then shade, outline, highlight and
  // highlight outline over the children and outside the clip. The renderer's
  // origin is the parent's top-left corner.
  virtual void Render(Graphics2D &g);
  // The view's own content; empty here.
  virtual void Draw(Graphics2D &) {}
  // Renders the children with the origin moved to this view's top-left.
  virtual void RenderChildren(Graphics2D &g);
  // A new scale multiplies frame (with frameChanged) and margins by
  // new / old, unrounded; always, also for an unchanged scale, it passes the
  // scale on to the children and to the layout.
  virtual void SetScale(float newScale);

  // Draws the view into the texture through a process-wide off-screen
  // target. With `resize` the view is drawn as a root of the texture's size
  // and gets its frame and parent back afterwards. A null context or
  // renderer means the current display's (and its GUI's); a null texture,
  // or no context or renderer to be found, draws nothing (the latter logs).
  void RenderToTexture(Texture2D *texture, bool resize, RenderContext *context,
                       Graphics2D *renderer);

  // --- tree ---------------------------------------------------------------------

  // Appends a child: it takes this view's scale, gains a reference, gets
  // its parent and OnAttach, and the layouts of this view and its parent are
  // invalidated. A child that has a parent already (or that is this view or
  // one of its ancestors) is refused with a debug line and nothing changes.
  void AddView(GUIView *child);
  // As AddView, inserted first (drawn behind its siblings).
  void AddViewFirst(GUIView *child);
  // As AddView at the index; an index past the last child appends.
  void InsertView(std::size_t index, GUIView *child);
  // Clears its parent, calls OnDetach and drops this view's reference (which
  // may destroy it). Not a child: nothing happens.
  void RemoveView(GUIView *child);
  void RemoveViewAt(std::size_t index);
  void RemoveAllViews();
  // The first direct child with exactly that name, or null.
  GUIView *FindView(const std::string &childName) const;
  // Appends every descendant (not this view) whose tags hold the key,
  // pre-order.
  void FindViewsWithTag(std::vector<GUIView *> &out, const std::string &tag) const;
  // The topmost ancestor (or this view) when it is a GUI root, else null.
  GUI *GetGUI();
  bool IsVisibleInTree() const;
  // For a visible view: each child's LayoutIfNeeded, then its own layout
  // when not valid.
  void LayoutIfNeeded();

  // --- geometry and layout properties -------------------------------------------
  // See the class comment for what "invalidates" means.

  void SetFrame(const glm::vec4 &newFrame);    // frameChanged
  void SetSize(const glm::vec2 &size);         // frameChanged
  void SetWidth(float width);                  // frameChanged
  void SetHeight(float height);                // frameChanged
  void SetPosition(const glm::vec2 &position); // no event
  void SetX(float x);                          // no event
  void SetY(float y);                          // no event
  void SetMargins(const GUIInsets &newMargins);
  void SetSizeMode(const GUISizeMode &mode);
  // Invalidates only the parent's layout.
  void SetAlignment(const GUIAlignment &newAlignment);
  // Through SetFlag; invalidates only the parent's layout.
  void SetVisible(bool visible);
  // Takes over the caller's reference; the old layout loses this view's.
  // The new one gets the view's scale and is marked not valid. The same
  // layout changes nothing; null is refused with a log line.
  void SetLayout(GUILayout *newLayout);

  // --- coordinates ----------------------------------------------------------------
  // Frame space is the parent's local space; local space has this view's
  // top-left at 0, 0.

  // Root space to frame space.
  glm::vec2 ConvertPointFromRoot(const glm::vec2 &point) const;
  // Frame space to root space.
  glm::vec2 ConvertPointToRoot(const glm::vec2 &point) const;
  // Frame space to local space.
  glm::vec2 ConvertPointToLocal(const glm::vec2 &point) const;
  // Local space to frame space.
  glm::vec2 ConvertPointToParent(const glm::vec2 &point) const;

  // --- property rows ------------------------------------------------------------
  // Simple forms: this view as a container of rows, one per property, each a
  // caption ("label", 90 wide) left of one to four value widgets ("value",
  // "value2" ... "value4") that share the rest. A row is named after its
  // caption and is 24 high (an image row 100, a text-area row 50). Rows and
  // widgets are found with FindView, so the first row of a caption wins.
  // The builders return the new widgets, held by the tree; the updaters do
  // nothing when the row or the widget is missing, or when the widget is not
  // of the kind they update.

  // Size mode {FILL, WRAP} and a vertical layout whose children fill the width.
  void MakeRowContainer();
  // The step every builder takes: the row, its caption and `view` as "value".
  GUIView *AddRow(const std::string &caption, GUIView *view);
  GUIButton *AddButtonRow(const std::string &caption);
  GUICheckbox *AddCheckboxRow(const std::string &caption);
  std::vector<GUICheckbox *> AddCheckboxPairRow(const std::string &caption,
                                                const std::string &text1,
                                                const std::string &text2);
  GUIColorChooser *AddColorChooserRow(const std::string &caption);
  GUIImage *AddImageRow(const std::string &caption);
  GUILabel *AddLabelRow(const std::string &caption);
  std::vector<GUILabel *> AddLabelPairRow(const std::string &caption);
  GUIPopup *AddPopupRow(const std::string &caption, const std::vector<std::string> &titles);
  std::vector<GUIPopup *> AddPopupPairRow(const std::string &caption,
                                          const std::vector<std::string> &titles);
  GUISlider *AddSliderRow(const std::string &caption);
  GUISliderInput *AddSliderInputRow(const std::string &caption);
  GUITextArea *AddTextAreaRow(const std::string &caption);
  GUITextField *AddTextFieldRow(const std::string &caption);
  std::vector<GUITextField *> AddTextFieldPairRow(const std::string &caption);
  std::vector<GUITextField *> AddTextFieldTripleRow(const std::string &caption);
  std::vector<GUITextField *> AddTextFieldQuadRow(const std::string &caption);

  void RemoveRow(const std::string &name);
  void SetRowLabelText(const std::string &name, const std::string &text);
  void SetRowChecked(const std::string &name, bool state);
  void SetRowPopupIndex(const std::string &name, std::int32_t index);
  // Each index only where its pop-up exists.
  void SetRowPopupIndices(const std::string &name, std::int32_t index1, std::int32_t index2);
  void SetRowSliderValue(const std::string &name, float value);
  void SetRowSliderInputValue(const std::string &name, float value);
  void SetRowImageTexture(const std::string &name, Texture *texture);
  void SetRowValueColor(const std::string &name, const glm::vec4 &color);
  // The texts of a row's two fields "value" and "value2" (a pair of text
  // fields, set without an event), or of its two labels (marked for layout
  // and redraw). Each widget only where it exists and is of that kind.
  // Labels are touched only when their text differs, so rows refreshed
  // every frame re-measure only what changed.
  void SetRowTextPair(const std::string &name, const std::string &first,
                      const std::string &second);
  void SetRowLabelPairText(const std::string &name, const std::string &first,
                           const std::string &second);
  // The text of a label row's "value" label.
  void SetRowLabelValueText(const std::string &name, const std::string &text);
  // The text of a row's "value" text field, set without an event.
  void SetRowFieldText(const std::string &name, const std::string &text);

  // --- members ----------------------------------------------------------------------

  // Named values set directly by callers; a view carries a tag when the map
  // holds its key.
  VarMap tags;
  // Fired with the view as sender after SetFrame, SetSize, SetWidth,
  // SetHeight (and scaling) stored a new frame, before invalidating.
  Event<VoidEventArg> frameChanged;
  glm::vec4 frame;                 // x, y, width, height
  GUIView *parent = nullptr;       // no reference
  std::vector<GUIView *> children; // one reference each
  std::string name;
  glm::vec4 backgroundColor;
  glm::vec4 foregroundColor;
  glm::vec4 hoverColor;
  glm::vec4 outlineColor;
  glm::vec4 highlightColor;
  glm::vec4 highlightOutlineColor;
  GUILayout *layout; // one reference, owned
  GUIInsets margins;
  GUISizeMode sizeMode;
  GUIAlignment alignment;
  float scale = 1.0f;
  std::uint32_t flags = GUIViewFlag::kDefaults;

private:
  // Clears `valid` of the own layout and of the parent's.
  void InvalidateLayouts();
  void InvalidateParentLayout();
  // Refuses (with the debug line) a child that cannot be added here.
  bool CanAdopt(GUIView *child) const;
  // The steps of AddView, the child inserted at `index`.
  void Adopt(GUIView *child, std::size_t index);
};

} // namespace v
