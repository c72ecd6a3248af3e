#pragma once

#include <cstdint>

namespace v {

// Where a parent's layout places a view inside its cell. 0 in either field
// means "none": the layout's own default applies.
struct GUIAlignment {
  enum Horizontal : std::int32_t { LEFT = 1, CENTER = 2, RIGHT = 3 };
  enum Vertical : std::int32_t { TOP = 1, MIDDLE = 2, BOTTOM = 3 };
  static constexpr std::int32_t NONE = 0;

  std::int32_t h = NONE;
  std::int32_t v = NONE;

  bool operator==(const GUIAlignment &) const = default;
};

// How a parent's layout sizes a view: a mode per axis (0 takes the layout's
// default) and, for FILL, the weights that share the free space.
struct GUISizeMode {
  enum Mode : std::int32_t { NONE = 0, FIXED = 1, FILL = 2, WRAP = 3 };

  std::int32_t h = NONE;
  std::int32_t v = NONE;
  float hw = 1.0f;
  float vw = 1.0f;

  bool operator==(const GUISizeMode &) const = default;
};

// Space around or inside a view, in the order views and layouts keep it:
// top, bottom, left, right. A view's margins are what its parent's layout
// keeps around it; a layout's padding is what it keeps inside its view.
struct GUIInsets {
  float top = 0.0f;
  float bottom = 0.0f;
  float left = 0.0f;
  float right = 0.0f;

  bool operator==(const GUIInsets &) const = default;
};

} // namespace v
