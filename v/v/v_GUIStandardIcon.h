#pragma once

#include "v/v_GUITypes.h"
#include "v/v_GUIView.h"

#include <cstdint>

namespace v {

// One of 36 small vector icons drawn with the 2D renderer from rectangles,
// circles, triangles, lines, polylines and arcs placed at fixed fractions of
// the drawing box: the frame inset by `insets` times the view's scale. The
// icon is drawn in the foreground colour ("icon.color"), at half its alpha
// when the view is disabled, over a transparent background. Owners change
// `kind`, `insets` and the colour directly; the next draw uses them.
//
// SPINNER turns once every 800 ms by the framework clock: it keeps no state
// and moves only because the GUI is drawn every frame.
class GUIStandardIcon : public GUIView {
public:
  // The kinds by the numbers owners store; any other number draws nothing.
  enum Type : std::int32_t {
    NONE = 0,
    RECT = 1,
    RECT_FILLED = 2,
    CIRCLE = 3,
    CIRCLE_FILLED = 4,
    PLUS = 5,
    MINUS = 6,
    CROSS = 7,
    CHECK = 8,
    TRIANGLE_UP = 9,
    TRIANGLE_DOWN = 10,
    TRIANGLE_LEFT = 11,
    TRIANGLE_RIGHT = 12,
    BOX_PLUS = 13,
    BOX_MINUS = 14,
    REFRESH = 15,
    SPEAKER = 16,
    SPEAKER_1 = 17,
    SPEAKER_2 = 18,
    SPEAKER_3 = 19,
    WARNING = 20,
    DOCUMENT = 21,
    FOLDER = 22,
    SPINNER = 23,
    LOCK = 24,
    ROTATE_LEFT = 25,
    ROTATE_RIGHT = 26,
    SEARCH = 27,
    EYE = 28,
    MENU = 29,
    BARS_LEFT = 30,
    BARS_RIGHT = 31,
    CHEVRON_DOWN = 32,
    CHEVRON_UP = 33,
    CHEVRON_LEFT = 34,
    CHEVRON_RIGHT = 35,
    BLUETOOTH = 36,
  };
  static constexpr std::int32_t kTypeCount = 37; // NONE included

  // Kind NONE.
  GUIStandardIcon();
  explicit GUIStandardIcon(std::int32_t kind);
  ~GUIStandardIcon() override;

  void Draw(Graphics2D &g) override;

  std::int32_t kind;
  // Unscaled distances by which the drawing box is smaller than the frame.
  GUIInsets insets;
};

} // namespace v
