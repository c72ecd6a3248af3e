#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <glm/vec2.hpp>

namespace v {

// A two-dimensional pad: `value` is a point in the unit square (x to the
// right, y downwards from the top edge), set by pressing and dragging
// anywhere on the pad and shown as a cross-hair. Owners read and write
// `value` directly; a pad without width (height) keeps that coordinate.
class GUIXY : public GUIView {
public:
  GUIXY();
  ~GUIXY() override;

  // All three jump the point to the pointer and fire valueChangedEvent, so
  // the release reports the final point once more.
  void OnPointerDown(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerMove(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void Draw(Graphics2D &g) override;

  Event<VoidEventArg> valueChangedEvent;
  glm::vec2 value{0.5f, 0.5f};

private:
  void SetFromPointer(float x, float y);
};

} // namespace v
