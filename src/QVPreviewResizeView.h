#pragma once

#include "v/v_GUIView.h"

#include <glm/vec2.hpp>

#include <cstdint>

// The drag handle under a preview: any button dragging it sets the
// preview's height to its height at the press plus the vertical movement,
// kept within 50..500; the width stays. Hovering shows the resize cursor
// across the handle's longer side.
class QVPreviewResizeView : public v::GUIView {
public:
  static constexpr float kMinimumHeight = 50.0f;
  static constexpr float kMaximumHeight = 500.0f;

  // The target is not retained: the owner places the handle beside it in
  // the same container, so both go together. Null: the handle ignores
  // pointers.
  explicit QVPreviewResizeView(v::GUIView *target);
  ~QVPreviewResizeView() override;

  void OnPointerDown(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerMove(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnHoverEnter() override;
  void OnHoverExit() override;
  void Draw(v::Graphics2D &g) override;

  v::GUIView *const target;

private:
  glm::vec2 pressPoint_{0.0f, 0.0f};
  glm::vec2 startSize_{0.0f, 0.0f};
};
