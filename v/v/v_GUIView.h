#pragma once

#include "v/v_RefCounted.h"
#include "v/v_VarMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace v {

// The behaviour switches of a view, by bit number.
struct GUIViewFlag {
  enum Type : int {
    Visible = 0,
    Enabled = 1,
    DrawOutline = 2,
    RoundedCorners = 3,
    DrawShade = 4,
    ShadeInverted = 5,
    DrawHighlight = 6,
    DrawHighlightOutline = 7,
    ClipChildren = 8,
    AcceptsPointer = 9,
    AcceptsScroll = 10,
    Focusable = 11,
    AcceptsKeys = 12,
    TracksHover = 13,
    HoverHighlight = 14,
    FocusScope = 15,
  };
  // Bits 0 to 17 exist.
  static constexpr int COUNT = 18;
  // Visible, Enabled, Focusable, HoverHighlight and bit 17.
  static constexpr std::uint32_t DEFAULTS = 0x24803;
};

// A node of the view tree: named values that tag it, its flag bits, and its
// children in order. Views are reference counted: a parent holds one
// reference to each child; the creator's reference is released by whoever
// adds the view. Main thread only.
//
// This is the part of a view that tree searches and flags need; frames,
// layout, drawing and input come with the view toolkit.
class GUIView : public RefCounted {
public:
  GUIView();
  ~GUIView() override;

  // Sets or clears one flag bit; a bit outside 0..17 is refused with an
  // out-of-range exception.
  virtual void SetFlag(int flag, bool on);
  bool GetFlag(int flag) const;
  std::uint32_t GetFlags() const { return flags_; }

  // Refused (logged at debug priority) when the child already has a parent;
  // otherwise appends it and takes one reference.
  void AddView(GUIView *child);
  // Nothing when the view is not a child; otherwise drops the reference.
  void RemoveView(GUIView *child);
  void RemoveAllViews();
  GUIView *GetParent() const { return parent_; }
  const std::vector<GUIView *> &GetChildren() const { return children_; }

  // Appends every descendant (never this view) whose tags hold the key,
  // depth first in pre-order.
  void FindViewsWithTag(std::vector<GUIView *> &views, const std::string &tag) const;

  // Named values set directly by callers; a view carries a tag when the map
  // holds its key, whatever the value. Also the view's user data.
  VarMap tags;
  std::string name;

private:
  GUIView *parent_ = nullptr;      // holds no reference
  std::vector<GUIView *> children_; // one reference each
  std::uint32_t flags_ = GUIViewFlag::DEFAULTS;
};

} // namespace v
