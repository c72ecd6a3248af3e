#pragma once

#include "v/v_GUIView.h"

namespace v {

class GUILabel;

// A titled group: a header row with a title label above a rounded grey box
// into which the owner adds its rows. The section and its box grow with
// their content (WRAP heights). Owners set the title through `titleLabel`
// and add rows to `contentView`.
//
// The three members point at views that the tree owns (the header and the
// box are the section's children, the title the header's); they hold no
// references of their own.
class GUISection : public GUIView {
public:
  GUISection();
  ~GUISection() override;

  GUIView *headerView = nullptr;
  GUILabel *titleLabel = nullptr;
  GUIView *contentView = nullptr;
};

} // namespace v
