// Text of the 2D renderer: UTF-8 layout into glyph quads with the inline
// escapes (colour, italics, size), placement by orientation and alignment,
// copying the quads into the batch, and measuring, caret and character hit
// tests.
//
// Sections: code points and escapes; glyphs and metrics; layout; drawing;
// measuring and hit tests.

#include "v/v_Graphics2D.h"

#include "v/v_GUITheme.h"
#include "v/v_Graphics2DFont.h"
#include "v/v_Graphics2DResources.h"

#include <Poco/NumberParser.h>

#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace v {

// --- code points and escapes --------------------------------------------------------

namespace {

// The same character opens and closes an escape. The payload sits between the two, so ESC, "i",
// ESC switches italics.
constexpr std::uint32_t kEscape = 27;
constexpr std::uint32_t kReplacement = 0xFFFD;
// tan(10 degrees): the shear of italics.
constexpr float kItalicShear = 0.17633049f;

// Callers answer Invalid differently: LayoutOnce shows a replacement glyph, MeasureText and
// GetCursorIndexAt give 0, and GetCharacterIndexAt stops with what it has counted.
enum class Decode { Ok, Invalid, End };

// The next code point; an invalid sequence leaves `it` where it was.
Decode Next(const char *&it, const char *end, std::uint32_t &code) {
  if (it == end)
    return Decode::End;
  utf8::uint32_t cp = 0;
  if (utf8::internal::validate_next(it, end, cp) != utf8::internal::UTF8_OK)
    return Decode::Invalid;
  code = cp;
  return Decode::Ok;
}

// Turns a size in layout units into whole device pixels, rounding down: size 13 at scale 1.5 is
// 19.5 and becomes 19. A result of 0 means there is nothing to draw or measure.
std::int32_t DevicePixels(std::int32_t size, float scale) {
  const float pixels = static_cast<float>(size) * scale;
  // Written as a negated comparison so that NaN lands here too, along with zero and negative
  // sizes.
  if (!(pixels > 0.0f))
    return 0;
  // The cap comes before the cast because converting a float beyond the integer's range is
  // undefined behaviour.
  return pixels >= 1e6f ? 1000000 : static_cast<std::int32_t>(pixels);
}

// The state that escapes change while a text is laid out.
struct Pen {
  std::uint8_t color[4];
  // Counted in device pixels, after scaling, so the delta of a size escape is in device pixels as
  // well.
  std::int32_t pixelSize;
  bool italics = false;
};

// Applies one escape payload (each code point taken as its low byte).
void ApplyEscape(const std::string &payload, const std::uint8_t callColor[4],
                 std::int32_t callSize, Pen &pen) {
  // Two escape characters in a row give an empty payload, which changes nothing. The check also
  // keeps payload[0] meaningful.
  if (payload.empty())
    return;
  switch (payload[0]) {
  case 'c':
    // A lone "c" goes back to the colour of the call. Nine characters are the "c" plus eight
    // handed to ColorFromHex; other lengths leave the colour alone.
    if (payload.size() == 1) {
      std::copy(callColor, callColor + 4, pen.color);
    } else if (payload.size() == 9) {
      Graphics2D::PackColor(ColorFromHex(payload.substr(1)), pen.color);
    }
    return;
  case 'i':
    pen.italics = !pen.italics;
    return;
  case 's':
    // A lone "s" restores the call's size; with a number it changes the current size, so deltas
    // add up. From 20, "s-8" gives 12, a following "s4" gives 16, and "s" returns to 20.
    if (payload.size() == 1) {
      pen.pixelSize = callSize;
    } else {
      int delta = 0;
      if (Poco::NumberParser::tryParse(payload.substr(1), delta, ',')) {
        // Text from outside (shader sources, file names, peers) must not ask
        // for enormous glyphs: the size stays within a sane range.
        const std::int64_t ceiling =
            std::max<std::int64_t>(Graphics2D::kMaxEscapedPixelSize, callSize);
        // The sum is taken in 64 bits because a parsed delta near the int limit would overflow 32.
        // The ceiling is never below callSize, so a call that starts out large is not shrunk by a
        // small delta.
        pen.pixelSize = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(pen.pixelSize) + delta, 1, ceiling));
      }
    }
    return;
  default:
    return;
  }
}

} // namespace

// --- glyphs and metrics ----------------------------------------------------------------

const Glyph *Graphics2D::GetGlyph(Graphics2DFont *font, std::int32_t pixelSize,
                                  std::uint32_t code) {
  // The requested font wins, then the fallbacks in list order at the same pixel size, and last the
  // requested font's own question mark. Even that can be null, so callers test the result and skip
  // the character.
  if (const Glyph *glyph = resources_.GetGlyph(font, pixelSize, code))
    return glyph;
  for (std::int32_t id : resources_.GetFallbackFonts()) {
    Graphics2DFont *fallback = resources_.GetFont(id);
    if (!fallback)
      continue;
    if (const Glyph *glyph = resources_.GetGlyph(fallback, pixelSize, code))
      return glyph;
  }
  return resources_.GetGlyph(font, pixelSize, '?');
}

bool Graphics2D::HasGlyph(std::uint32_t code, std::int32_t fontId, bool includeFallbacks) const {
  // Surrogates and values past the end of Unicode are not characters, so they are refused before a
  // font is asked.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return false;
  const Graphics2DFont *font = resources_.GetFont(fontId);
  if (!font)
    return false;
  if (resources_.HasGlyph(font, code))
    return true;
  if (!includeFallbacks)
    return false;
  for (std::int32_t id : resources_.GetFallbackFonts()) {
    if (id != fontId && resources_.HasGlyph(resources_.GetFont(id), code))
      return true;
  }
  return false;
}

// Null means an unknown font or a size that comes to less than one device pixel. The getters below
// turn that into 0, and the measuring functions use it as their early exit.
const FontMetrics *Graphics2D::MetricsFor(std::int32_t size, std::int32_t fontId) {
  Graphics2DFont *font = resources_.GetFont(fontId);
  const std::int32_t pixels = DevicePixels(size, pixelScale_);
  if (!font || pixels < 1)
    return nullptr;
  return resources_.GetFontMetrics(font, pixels);
}

float Graphics2D::GetFontLineHeight(std::int32_t size, std::int32_t fontId) {
  const FontMetrics *m = MetricsFor(size, fontId);
  // Metrics are looked up at the device size and scaled back to layout units. With a scale of 2
  // and its inverse 0.5, size 12 is looked up at 24 pixels, and a line height of 30 there is
  // returned as 15.
  return m ? m->lineHeight * inversePixelScale_ : 0.0f;
}

float Graphics2D::GetFontLineGap(std::int32_t size, std::int32_t fontId) {
  const FontMetrics *m = MetricsFor(size, fontId);
  return m ? m->lineGap * inversePixelScale_ : 0.0f;
}

float Graphics2D::GetFontAscender(std::int32_t size, std::int32_t fontId) {
  const FontMetrics *m = MetricsFor(size, fontId);
  return m ? m->ascender * inversePixelScale_ : 0.0f;
}

float Graphics2D::GetFontDescender(std::int32_t size, std::int32_t fontId) {
  const FontMetrics *m = MetricsFor(size, fontId);
  return m ? m->descender * inversePixelScale_ : 0.0f;
}

bool Graphics2D::IsFontFixedWidth(std::int32_t fontId) const {
  const Graphics2DFont *font = resources_.GetFont(fontId);
  return font && font->IsFixedWidth();
}

// --- layout ---------------------------------------------------------------------------

void Graphics2D::LayoutText(std::vector<Vertex> &vertices, float &width, std::int32_t size,
                            const glm::vec4 &color, const std::string &text,
                            std::int32_t fontId, std::int32_t orientation, float maxWidth) {
  Graphics2DFont *font = resources_.GetFont(fontId);
  // Leaves without touching width, so the caller has to initialise it, as LayoutForDrawing does.
  if (text.empty() || !font)
    return;
  // Quads are appended, so a second pass must cut back to this point and not to zero, or earlier
  // content of the vector would be lost.
  const std::size_t start = vertices.size();
  // A glyph that did not fit empties the atlas, and the quads laid out
  // before it would point at pixels that new glyphs overwrite: lay the text
  // out once more into the emptied atlas.
  if (!LayoutOnce(vertices, width, size, color, text, font, orientation, maxWidth)) {
    vertices.resize(start);
    LayoutOnce(vertices, width, size, color, text, font, orientation, maxWidth);
  }
}

// Makes one pass over the text, appending four vertices per glyph relative to a baseline origin of
// (0, 0) with y growing downwards. False reports that the atlas was reset on the way, which makes
// the earlier texture coordinates stale. The font must not be null.
bool Graphics2D::LayoutOnce(std::vector<Vertex> &vertices, float &width, std::int32_t size,
                            const glm::vec4 &color, const std::string &text,
                            Graphics2DFont *font, std::int32_t orientation, float maxWidth) {
  // Read before the first glyph lookup, since a lookup is what can raise the count.
  const std::uint64_t resets = resources_.GetResetCount();
  // Cleared here so that a repeated pass does not add to the width of the first.
  width = 0.0f;
  std::uint8_t callColor[4];
  PackColor(color, callColor);
  const std::int32_t callSize = DevicePixels(size, pixelScale_);
  Pen pen;
  std::copy(callColor, callColor + 4, pen.color);
  pen.pixelSize = callSize;
  float x = 0.0f, y = 0.0f;
  const float s = inversePixelScale_;
  std::string payload;

  const char *it = text.data();
  const char *end = it + text.size();
  for (;;) {
    std::uint32_t code = 0;
    const Decode d = Next(it, end, code);
    if (d == Decode::End)
      break;
    // Next did not move, so the step of one byte is also what keeps the loop from spinning. A
    // three-byte sequence cut after two bytes therefore shows two replacement characters.
    if (d == Decode::Invalid) {
      // A broken byte shows as the replacement character; the rest is kept.
      ++it;
      code = kReplacement;
    }
    if (code == kEscape) {
      payload.clear();
      bool closed = false;
      for (;;) {
        std::uint32_t p = 0;
        const Decode pd = Next(it, end, p);
        if (pd == Decode::End)
          break;
        if (pd == Decode::Invalid) {
          ++it;
          p = kReplacement;
        }
        if (p == kEscape) {
          closed = true;
          break;
        }
        payload.push_back(static_cast<char>(p & 0xFF));
      }
      if (!closed)
        break; // the text ends inside the sequence
      ApplyEscape(payload, callColor, callSize, pen);
      continue;
    }
    // Skips the glyph but keeps reading, because a later size escape can lift the size to 1 or
    // more.
    if (pen.pixelSize < 1)
      continue;
    const Glyph *glyph = GetGlyph(font, pen.pixelSize, code);
    if (!glyph)
      continue;
    const float advance = glyph->advanceX * s;
    // A maxWidth of 0 or less means no limit. Otherwise the text ends before the first glyph that
    // would pass it: with advances of 10 and a limit of 25, two glyphs are kept and width stays
    // 20.
    if (maxWidth > 0.0f && maxWidth < width + advance)
      break;
    width += advance;
    // Only the two top corners are moved by this amount, which slants the glyph while its bottom
    // edge stays put. A height of 20 at s = 1 moves them by about 3.5.
    const float e = pen.italics ? s * kItalicShear * static_cast<float>(glyph->height) : 0.0f;
    const float l = static_cast<float>(glyph->left) * s;
    const float r = static_cast<float>(glyph->left + glyph->width) * s;
    const float t = static_cast<float>(glyph->top) * s;
    // The part below the baseline: a glyph 10 high with top 8 reaches 2 below it.
    const float b = static_cast<float>(glyph->height - glyph->top) * s;
    const std::uint8_t *c = pen.color;
    auto vertex = [&](float vx, float vy, float u, float v) {
      return Vertex{vx, vy, {c[0], c[1], c[2], c[3]}, u, v};
    };
    const float s0 = glyph->s0, s1 = glyph->s1, t0 = glyph->t0, t1 = glyph->t1;
    // Orientation 0 reads to the right, 1 downwards, 2 to the left upside down, and 3 upwards. The
    // corner order is top left, top right, bottom left, bottom right for 0 and 2, while 1 and 3
    // swap the middle two. DrawGlyphQuads depends on these orders.
    switch (orientation) {
    case 0:
      vertices.push_back(vertex(x + l + e, y - t, s0, t0));
      vertices.push_back(vertex(x + r + e, y - t, s1, t0));
      vertices.push_back(vertex(x + l, y + b, s0, t1));
      vertices.push_back(vertex(x + r, y + b, s1, t1));
      x += glyph->advanceX * s;
      y += glyph->advanceY * s;
      break;
    case 1:
      vertices.push_back(vertex(x + t, y + l + e, s0, t0));
      vertices.push_back(vertex(x - b, y + l, s0, t1));
      vertices.push_back(vertex(x + t, y + r + e, s1, t0));
      vertices.push_back(vertex(x - b, y + r, s1, t1));
      x += glyph->advanceY * s;
      y += glyph->advanceX * s;
      break;
    case 2:
      vertices.push_back(vertex(x - l - e, y + t, s0, t0));
      vertices.push_back(vertex(x - r - e, y + t, s1, t0));
      vertices.push_back(vertex(x - l, y - b, s0, t1));
      vertices.push_back(vertex(x - r, y - b, s1, t1));
      x -= glyph->advanceX * s;
      y -= glyph->advanceY * s;
      break;
    case 3:
      vertices.push_back(vertex(x - t, y - l - e, s0, t0));
      vertices.push_back(vertex(x + b, y - l, s0, t1));
      vertices.push_back(vertex(x - t, y - r - e, s1, t0));
      vertices.push_back(vertex(x + b, y - r, s1, t1));
      x -= glyph->advanceY * s;
      y -= glyph->advanceX * s;
      break;
    default:
      // No placement: the quad is kept but has no area.
      vertices.push_back(vertex(0, 0, s0, t0));
      vertices.push_back(vertex(0, 0, s1, t0));
      vertices.push_back(vertex(0, 0, s0, t1));
      vertices.push_back(vertex(0, 0, s1, t1));
      break;
    }
  }
  return resources_.GetResetCount() == resets;
}

// Fills the shared glyphVertices_, which the next call overwrites, so the quads must be drawn
// before another text is laid out. False means that no quad came out.
bool Graphics2D::LayoutForDrawing(std::int32_t size, const glm::vec4 &color,
                                  const std::string &text, std::int32_t fontId,
                                  std::int32_t orientation, float maxWidth, float &width) {
  glyphVertices_.clear();
  width = 0.0f;
  LayoutText(glyphVertices_, width, size, color, text, fontId, orientation, maxWidth);
  return !glyphVertices_.empty();
}

// --- drawing ---------------------------------------------------------------------------

void Graphics2D::DrawGlyphQuads(float x, float y, const glm::vec4 *colorOverride, bool cullLeft) {
  // Exact, because each orientation branch of the layout pushes four vertices per glyph.
  const std::size_t total = glyphVertices_.size() / 4;
  std::uint8_t override[4] = {0, 0, 0, 0};
  if (colorOverride)
    PackColor(*colorOverride, override);
  const bool cull = cullLeft && clipEnabled_;
  const auto clipLeft = static_cast<float>(clipRect_.x);
  std::size_t g = 0;
  while (g < total) {
    // A glyph needs six indices and four vertices, and the scarcer of the two decides. With 20
    // indices and 40 vertices left, three glyphs fit and the rest wait for the next round.
    const std::int32_t room =
        std::min((indexLimit_ - indexCount_) / 6, (vertexLimit_ - vertexCount_) / 4);
    if (room <= 0) {
      // With no command queued, a flush has nothing to submit, and going on would repeat this
      // round forever.
      if (commands_.empty())
        return; // limits too small for even one glyph
      Flush();
      continue;
    }
    std::int32_t written = 0;
    {
      // The inner block ends the writer's lifetime before AddBatch is called.
      Writer w(*this);
      for (; g < total && written < room; ++g) {
        const Vertex *q = &glyphVertices_[g * 4];
        // Vertex 1 is the top right corner in orientation 0, the furthest right even when slanted.
        // In orientations 1 and 3 it is a bottom corner, so callers ask for this cull only with
        // orientation 0.
        if (cull && clipLeft > x + q[1].x)
          continue;
        Vertex *out = w.v + 4 * written;
        for (int k = 0; k < 4; ++k) {
          out[k] = q[k];
          out[k].x += x;
          out[k].y += y;
          if (colorOverride)
            std::copy(override, override + 4, out[k].color);
        }
        // Vertices 1 and 2 form the shared diagonal. Both corner orders of the layout put top
        // right and bottom left there, so one pattern covers the quad in either case.
        static constexpr std::uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
        // Indices are 16 bits wide: a base plus offset beyond 65535 would wrap and point at other
        // vertices.
        const auto base = static_cast<std::uint16_t>(w.base + 4 * written);
        for (int k = 0; k < 6; ++k)
          w.i[6 * written + k] = static_cast<std::uint16_t>(base + kQuad[k]);
        ++written;
      }
    }
    // A round can cull all that was left and write nothing; then no empty batch is added.
    if (written > 0)
      AddBatch(4 * written, 6 * written, nullptr, nullptr);
  }
}

namespace {

// The baseline origin of text placed in a rectangle.
glm::vec2 PlaceText(const glm::vec4 &rect, const glm::vec2 &origin, std::int32_t orientation,
                    std::int32_t hAlign, std::int32_t vAlign, float width, float ascender,
                    float lineHeight) {
  // Rounded here and again on return, so that neither a fractional rectangle nor centring leaves
  // the origin between whole units.
  glm::vec2 p{std::roundf(rect.x + origin.x), std::roundf(rect.y + origin.y)};
  const float w = rect.z, h = rect.w, a = ascender, lh = lineHeight;
  // Offset in the reading direction: 2 centres, 3 aligns to the end, other values to the start.
  // Text wider than the extent gets a negative offset when centred, so width 40 in 30 starts 5
  // early and overhangs both sides equally.
  auto along = [&](float extent) {
    return hAlign == 2 ? (extent - width) / 2 : hAlign == 3 ? extent - width : 0.0f;
  };
  auto across = [&](float extent) {
    return vAlign == 2 ? (extent - lh) / 2 : vAlign == 3 ? extent - lh : 0.0f;
  };
  // For a 100 by 20 rectangle, width 40, ascender 12, line height 16 and both alignments 2, the
  // offsets are 30 along and 2 across. Orientation 0 then adds (30, 14), and orientation 2 adds
  // (70, 6), as it counts from the opposite corner.
  switch (orientation) {
  case 0:
    p.x += along(w);
    p.y += a + across(h);
    break;
  case 1:
    p.y += along(h);
    p.x += w - a - across(w);
    break;
  case 2:
    p.x += w - along(w);
    p.y += h - a - across(h);
    break;
  case 3:
    p.y += h - along(h);
    p.x += a + across(w);
    break;
  default:
    break;
  }
  return {std::roundf(p.x), std::roundf(p.y)};
}

} // namespace

// Sets p only when it returns true. The text is not cut to the rectangle, since the layout gets no
// width limit.
bool Graphics2D::LayoutInRect(const glm::vec4 &rect, std::int32_t size, const glm::vec4 &color,
                              std::int32_t hAlign, std::int32_t vAlign, const std::string &text,
                              std::int32_t fontId, std::int32_t orientation, glm::vec2 &p) {
  // Tested first, so text in a culled rectangle costs no layout.
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return false;
  float width = 0.0f;
  if (!LayoutForDrawing(size, color, text, fontId, orientation, 0.0f, width))
    return false;
  // These are the metrics of the call's size, so size escapes inside the text do not shift the
  // baseline.
  const FontMetrics *m = MetricsFor(size, fontId);
  if (!m)
    return false;
  const float s = inversePixelScale_;
  p = PlaceText(rect, origin_, orientation, hAlign, vAlign, width, m->ascender * s,
                m->lineHeight * s);
  return true;
}

void Graphics2D::DrawText(const glm::vec4 &rect, std::int32_t size, const glm::vec4 &color,
                          std::int32_t hAlign, std::int32_t vAlign, const std::string &text,
                          std::int32_t fontId, std::int32_t orientation) {
  glm::vec2 p;
  if (LayoutInRect(rect, size, color, hAlign, vAlign, text, fontId, orientation, p))
    DrawGlyphQuads(p.x, p.y, nullptr, false);
}

void Graphics2D::DrawTextShadowed(const glm::vec4 &rect, std::int32_t size,
                                  const glm::vec4 &color, std::int32_t hAlign,
                                  std::int32_t vAlign, const std::string &text,
                                  std::int32_t fontId, std::int32_t orientation,
                                  const glm::vec2 &shadowOffset, const glm::vec4 *shadowColor) {
  glm::vec2 p;
  if (!LayoutInRect(rect, size, color, hAlign, vAlign, text, fontId, orientation, p))
    return;
  // The shadow goes first so that the text is drawn over it. Without a shadowColor it takes the
  // colours of the glyphs themselves.
  DrawGlyphQuads(p.x + shadowOffset.x, p.y + shadowOffset.y, shadowColor, false);
  DrawGlyphQuads(p.x, p.y, nullptr, false);
}

std::int32_t Graphics2D::DrawTextAt(const glm::vec2 &position, std::int32_t size,
                                    const glm::vec4 &color, const std::string &text,
                                    std::int32_t fontId, std::int32_t orientation,
                                    float maxWidth) {
  float width = 0.0f;
  if (!LayoutForDrawing(size, color, text, fontId, orientation, maxWidth, width))
    return 0;
  // The position is the baseline origin itself; unlike in PlaceText, no ascender is added.
  const glm::vec2 p{std::roundf(origin_.x + position.x), std::roundf(position.y + origin_.y)};
  DrawGlyphQuads(p.x, p.y, nullptr, orientation == 0);
  // Counts the quads laid out, including those culled at the left edge. With maxWidth set, this
  // tells how many glyphs fitted.
  return static_cast<std::int32_t>(glyphVertices_.size() / 4);
}

std::int32_t Graphics2D::DrawTextAtShadowed(const glm::vec2 &position, std::int32_t size,
                                            const glm::vec4 &color, const std::string &text,
                                            std::int32_t fontId, std::int32_t orientation,
                                            const glm::vec2 &shadowOffset,
                                            const glm::vec4 *shadowColor, float maxWidth) {
  float width = 0.0f;
  if (!LayoutForDrawing(size, color, text, fontId, orientation, maxWidth, width))
    return 0;
  const glm::vec2 p{std::roundf(origin_.x + position.x), std::roundf(position.y + origin_.y)};
  DrawGlyphQuads(p.x + shadowOffset.x, p.y + shadowOffset.y, shadowColor, orientation == 0);
  DrawGlyphQuads(p.x, p.y, nullptr, orientation == 0);
  // One layout serves both draws, so shadow quads are not counted a second time.
  return static_cast<std::int32_t>(glyphVertices_.size() / 4);
}

// --- measuring and hit tests -------------------------------------------------------------

float Graphics2D::MeasureText(std::int32_t size, const std::string &text, std::int32_t fontId) {
  Graphics2DFont *font = resources_.GetFont(fontId);
  if (text.empty() || !font || !MetricsFor(size, fontId))
    return 0.0f;
  const std::int32_t pixels = DevicePixels(size, pixelScale_);
  const float s = inversePixelScale_;
  float sum = 0.0f;
  bool hidden = false;
  const char *it = text.data();
  const char *end = it + text.size();
  for (;;) {
    std::uint32_t code = 0;
    const Decode d = Next(it, end, code);
    if (d == Decode::End)
      break;
    if (d == Decode::Invalid)
      return 0.0f;
    if (code == kEscape) {
      // Flips at both ends of an escape. If the closing one is absent, the rest stays hidden, just
      // as LayoutOnce drops it.
      hidden = !hidden;
      continue;
    }
    if (hidden)
      continue;
    if (const Glyph *glyph = GetGlyph(font, pixels, code))
      sum += glyph->advanceX * s;
  }
  return sum;
}

// Finds the caret position for x as an index in code points. Escape characters and payloads count
// too, because the loop header also increments on continue: with ESC, "i", ESC, "A", a caret
// before the A is 3 and one after it is 4.
std::int64_t Graphics2D::GetCursorIndexAt(std::int32_t size, float x, const std::string &text,
                                          std::int32_t fontId) {
  Graphics2DFont *font = resources_.GetFont(fontId);
  if (text.empty() || x <= 0.0f || !font || !MetricsFor(size, fontId))
    return 0;
  const std::int32_t pixels = DevicePixels(size, pixelScale_);
  const float s = inversePixelScale_;
  float sum = 0.0f;
  std::int64_t count = 0;
  bool hidden = false;
  const char *it = text.data();
  const char *end = it + text.size();
  for (;; ++count) {
    std::uint32_t code = 0;
    const Decode d = Next(it, end, code);
    if (d == Decode::End)
      break;
    if (d == Decode::Invalid)
      return 0;
    if (code == kEscape) {
      hidden = !hidden;
      continue;
    }
    if (hidden)
      continue;
    const Glyph *glyph = GetGlyph(font, pixels, code);
    if (!glyph)
      continue;
    const float advance = glyph->advanceX * s;
    // Just under half, so a hit on the exact middle goes after the glyph. With advances of 10, x =
    // 4 gives 0 and x = 5 gives 1.
    if (x <= sum + 0.49f * advance)
      return count;
    sum += advance;
  }
  return count;
}

// Counts visible glyphs up to x and returns their total width. Unlike GetCursorIndexAt, it leaves
// escapes and characters without a glyph out of the count. If the text ends first, found stays
// false while count and width hold what was passed.
void Graphics2D::GetCharacterIndexAt(std::int32_t size, std::string_view text, float x,
                                     std::uint64_t &count, float &width, bool &found,
                                     std::int32_t mode, std::int32_t fontId) {
  count = 0;
  width = 0.0f;
  found = false;
  Graphics2DFont *font = resources_.GetFont(fontId);
  if (text.empty() || !font || !MetricsFor(size, fontId))
    return;
  const std::int32_t pixels = DevicePixels(size, pixelScale_);
  const float s = inversePixelScale_;
  bool hidden = false;
  const char *it = text.data();
  const char *end = it + text.size();
  for (;;) {
    std::uint32_t code = 0;
    if (Next(it, end, code) != Decode::Ok)
      return; // the end, or invalid UTF-8: what was found so far stands
    if (code == kEscape) {
      hidden = !hidden;
      continue;
    }
    if (hidden)
      continue;
    const Glyph *glyph = GetGlyph(font, pixels, code);
    if (!glyph)
      continue;
    const float d = glyph->advanceX * s;
    // With three advances of 10 and x = 25, mode 0 counts the glyphs wholly before x (2, width
    // 20), mode 1 includes the one that reaches x (3, width 30), and mode 2 takes the nearer edge.
    // Other modes count nothing.
    switch (mode) {
    case 0:
      if (x >= width + d) {
        ++count;
        width += d;
        break;
      }
      found = true;
      return;
    case 1:
      ++count;
      width += d;
      if (width >= x) {
        found = true;
        return;
      }
      break;
    case 2:
      if (width + d < x) {
        ++count;
        width += d;
        break;
      }
      // A tie stays on the left edge: between 20 and 30, x = 25 gives 20 and x = 26 gives 30.
      if (x - width > width + d - x) {
        ++count;
        width += d;
      }
      found = true;
      return;
    default:
      break;
    }
  }
}

} // namespace v
