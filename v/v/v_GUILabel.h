#pragma once

#include "v/v_GUITypes.h"
#include "v/v_GUIView.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <string>

namespace v {

// The text size and font id of labels, menus, dialogs and check boxes built
// without explicit values. Process-wide; the application may change them
// during start-up, before it builds views.
extern std::int32_t GUIDefaultFontSize; // 12
extern std::int32_t GUIDefaultFont;     // 1, the renderer's built-in font

// One run of UTF-8 text drawn inside the view's frame, inset by `padding`,
// with a size, a font, an alignment and a quarter-turn orientation.
//
// The text's line height and width are a cache measured at the next draw:
// whatever changes the text, size, font or scale sets `metricsDirty` (and
// `widthDirty`, which makes an auto-width label take left padding + text
// width + right padding as its width at that draw). SetText and SetScale do
// so; code that writes the members directly sets the flags itself. An empty
// text (or a size of 0) is neither measured nor drawn, so an auto-width label
// whose text becomes empty keeps its width.
//
// Text that does not fit its rectangle is clipped to it while `clip` is set;
// text that fits is drawn without touching the clip stack. With `ellipsis`
// set, upright text too wide for its rectangle shows as the most of its
// start that fits followed by "…", so a cut never looks like the whole text.
class GUILabel : public GUIView {
public:
  // Empty text, GUIDefaultFontSize, aligned {LEFT, MIDDLE}.
  GUILabel();
  // GUIDefaultFontSize, aligned {LEFT, MIDDLE}.
  explicit GUILabel(const std::string &text);
  GUILabel(const std::string &text, std::int32_t textSize, const GUIAlignment &textAlignment);
  ~GUILabel() override;

  void SetText(const std::string &newText);

  void Draw(Graphics2D &g) override;
  // A new scale also scales the text size (truncated each time, so repeated
  // rescaling accumulates the loss) and the padding.
  void SetScale(float newScale) override;

  bool metricsDirty = true;
  float lineHeight = 0.0f;
  float textWidth = 0.0f;
  std::int32_t textSize;
  std::int32_t font;
  std::string text;
  // Where the text sits inside its rectangle (the view's own `alignment` is
  // where its parent's layout puts the view).
  GUIAlignment textAlignment;
  // Quarter turns: 0 normal, 1 and 3 vertical, 2 upside down.
  std::int32_t orientation = 0;
  GUIInsets padding{0.0f, 0.0f, 2.0f, 2.0f};
  bool autoWidth = false;
  bool clip = true;
  bool ellipsis = false;
  bool widthDirty = true;
  // Draws the glyphs once more, offset down and right, in shadowColor
  // beneath the text.
  bool shadow = false;
  glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.11f};

  // The most of the text's start that fits the width beside "…", followed
  // by "…" (just "…" when no code point fits); with `keepEnd`, "…" and the
  // most of its end instead (a path's file name).
  static std::string ShortenText(Graphics2D &g, std::int32_t textSize, std::int32_t font,
                                 const std::string &text, float width, bool keepEnd = false);

private:
  // The shortened text of `ellipsis`, made for a run `shortFor_` long (-1
  // once the text or its metrics changed).
  std::string shortText_;
  float shortFor_ = -1.0f;
};

} // namespace v
