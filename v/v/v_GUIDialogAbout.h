#pragma once

#include "v/v_GUIView.h"

#include <vector>

namespace v {

// The frame of an about box: a black 644 x 387 panel with a grey header band
// over a content area, shown as the modal view and taken down by a press on
// it, a press outside it or Escape. Subclasses fill the parts they find by
// view name: "headerContentLeft", "headerContentRight" (right-aligned at the
// top) and "content".
class GUIDialogAbout : public GUIView {
public:
  GUIDialogAbout();
  ~GUIDialogAbout() override;

  // A batch that holds a press dismisses the modal view. Other phases do
  // nothing: the release of the closing click is still captured by this box
  // and must not take down the modal view shown after it.
  void OnPointers(const std::vector<Pointer> &pointers) override;
  void Draw(Graphics2D &g) override;

  // The modal view of the current display's GUI, dismissed by a press
  // outside it and by Escape.
  virtual void Present();
  // Dismisses whichever view is that GUI's modal view.
  virtual void Dismiss();
};

} // namespace v
