#include "v/v_GUILabel.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"
#include "v/v_Text.h"

#include <algorithm>
#include <cmath>

namespace v {

std::int32_t GUIDefaultFontSize = 12;
std::int32_t GUIDefaultFont = 1;

// The kind "label": an empty label of the default size.
class labelViewFactory final : public KindFactory<GUIView, GUILabel> {
public:
  using KindFactory::KindFactory;
};

namespace {
labelViewFactory gLabelFactory("label");
} // namespace

GUILabel::GUILabel() : GUILabel(std::string()) {}

GUILabel::GUILabel(const std::string &text)
    : GUILabel(text, GUIDefaultFontSize, {GUIAlignment::LEFT, GUIAlignment::MIDDLE}) {}

GUILabel::GUILabel(const std::string &text, std::int32_t textSize,
                   const GUIAlignment &textAlignment)
    : textSize(textSize), font(GUIDefaultFont), text(text), textAlignment(textAlignment) {
  foregroundColor = GUITheme::Instance().GetColor("label.text");
  backgroundColor = GUITheme::Instance().GetColor("label.background");
}

GUILabel::~GUILabel() = default;

void GUILabel::SetText(const std::string &newText) {
  if (&newText != &text)
    text = newText;
  metricsDirty = true;
  widthDirty = true;
}

void GUILabel::Draw(Graphics2D &g) {
  if (text.empty() || textSize == 0)
    return;
  if (metricsDirty) {
    metricsDirty = false;
    lineHeight = g.GetFontLineHeight(textSize, font);
    textWidth = g.MeasureText(textSize, text, font);
    shortFor_ = -1.0f;
  }
  if (autoWidth && widthDirty) {
    widthDirty = false;
    SetWidth(padding.left + textWidth + padding.right);
  }

  const glm::vec4 rect{frame.x + padding.left, frame.y + padding.top,
                       frame.z - padding.left - padding.right,
                       frame.w - padding.top - padding.bottom};
  if (rect.z <= 0.0f || rect.w <= 0.0f)
    return;

  // Across the run is the rectangle's width for upright text and its
  // height for text turned a quarter.
  const bool upright = orientation == 0 || orientation == 2;
  const float along = upright ? rect.z : rect.w;
  const float across = upright ? rect.w : rect.z;
  // Too wide and shortened: the short text fits, so only its height may
  // still need the clip.
  const bool shortened = ellipsis && upright && textWidth > along;
  if (shortened && shortFor_ != along) {
    shortText_ = ShortenText(g, textSize, font, text, along);
    shortFor_ = along;
  }
  const std::string &shown = shortened ? shortText_ : text;
  const bool clipped = clip && ((!shortened && textWidth > along) || lineHeight > across);
  if (clipped)
    g.PushClipLocal({static_cast<std::int32_t>(rect.x), static_cast<std::int32_t>(rect.y),
                     static_cast<std::int32_t>(rect.z), static_cast<std::int32_t>(rect.w)});

  glm::vec4 color = foregroundColor;
  if (!GetFlag(GUIViewFlag::Enabled))
    color.a *= 0.5f;
  if (shadow) {
    const float s = std::min(scale, 1.0f);
    g.DrawTextShadowed(rect, textSize, color, textAlignment.h, textAlignment.v, shown, font,
                       orientation, {s, s}, &shadowColor);
  } else {
    g.DrawText(rect, textSize, color, textAlignment.h, textAlignment.v, shown, font, orientation);
  }

  if (clipped)
    g.PopClip();
}

std::string GUILabel::ShortenText(Graphics2D &g, std::int32_t textSize, std::int32_t font,
                                  const std::string &text, float width, bool keepEnd) {
  static const std::string kEllipsis = "\xE2\x80\xA6"; // U+2026
  const float room = width - g.MeasureText(textSize, kEllipsis, font);
  const std::uint64_t length = Utf8Length(text);
  const auto kept = [&](std::uint64_t count) {
    return keepEnd ? Utf8Substring(text, length - count, count) : Utf8Substring(text, 0, count);
  };
  // The most code points at the kept end that fit beside the ellipsis.
  std::uint64_t low = 0;
  std::uint64_t high = length;
  while (low < high) {
    const std::uint64_t middle = (low + high + 1) / 2;
    if (g.MeasureText(textSize, kept(middle), font) <= room)
      low = middle;
    else
      high = middle - 1;
  }
  return keepEnd ? kEllipsis + kept(low) : kept(low) + kEllipsis;
}

void GUILabel::SetScale(float newScale) {
  if (newScale != scale) {
    const float r = newScale / scale;
    const float size = static_cast<float>(textSize) * r;
    // A scale that is not a number (or absurdly large) leaves the size
    // alone: there is no integer to truncate it to.
    if (std::isfinite(size) && std::fabs(size) < 2.0e9f)
      textSize = static_cast<std::int32_t>(size);
    padding = {padding.top * r, padding.bottom * r, padding.left * r, padding.right * r};
    metricsDirty = true;
    widthDirty = true;
  }
  GUIView::SetScale(newScale);
}

} // namespace v
