/*
 * Draws one of a set of simple symbols, picked by a kind number, with the primitives of the 2D
 * renderer. Draw derives a box from the frame and the scaled insets, prepares the colour and
 * switches on the kind; shapes that several kinds share, and a few longer ones, sit in helper
 * functions. Nearly all sizes are fractions of the box's width, height or smaller side, so a
 * symbol grows with its view. Polylines pass through one shared point buffer, which holds its
 * contents only until the next call of Points.
 */
#include "v/v_GUIStandardIcon.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"
#include "v/v_Time.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace v {

// The kind "standardIcon": an icon of kind NONE.
class standardIconViewFactory final : public KindFactory<GUIView, GUIStandardIcon> {
public:
  using KindFactory::KindFactory;
};

namespace {

standardIconViewFactory gStandardIconFactory("standardIcon");

// End and join styles of the 2D renderer.
constexpr std::int32_t kCapButt = 0;
constexpr std::int32_t kCapFeathered = 1;
constexpr std::int32_t kCapRound = 2;
constexpr std::int32_t kJoinMiter = 0;
constexpr std::int32_t kJoinBevel = 1;
constexpr std::int32_t kJoinRound = 2;

constexpr float kPi = 3.14159265358979f;

// The points of the polyline being drawn, reused from draw to draw so that a
// frame allocates nothing once every kind was drawn (main thread only).
std::vector<glm::vec2> &Points(std::initializer_list<glm::vec2> points) {
  static std::vector<glm::vec2> scratch;
  // `assign` reuses the memory already reserved, but it also overwrites what an earlier returned
  // reference shows, so two results cannot be used side by side.
  scratch.assign(points);
  return scratch;
}

// The drawing box and the sizes every kind is drawn from.
struct Box {
  // The inset area's top-left corner, its size, the smaller of its two sides (`m`) and its centre.
  // Draw fills all of them before any helper runs.
  float x0, y0, w, h, m, cx, cy;
};

// The two arrowheads of REFRESH and the ROTATE kinds: on the right end of the
// horizontal diameter pointing down, on the left end pointing up.
void RightArrowhead(Graphics2D &g, const Box &b, float r, float s, float q,
                    const glm::vec4 &color) {
  // The head is 2 * s wide and s tall, centred on the end of the arc but pulled inwards by q. With
  // r 30, s 10 and q 2.5 its base runs from cx + 17.5 to cx + 37.5.
  g.FillTriangle({b.cx + r - q, b.cy + s / 2}, {b.cx + r - s - q, b.cy - s / 2},
                 {b.cx + r + s - q, b.cy - s / 2}, color);
}

void LeftArrowhead(Graphics2D &g, const Box &b, float r, float s, float q, const glm::vec4 &color,
                   bool pointingUp) {
  // y grows downwards, so the upper apex lies at cy - s / 2.
  const float apexY = pointingUp ? b.cy - s / 2 : b.cy + s / 2;
  const float baseY = pointingUp ? b.cy + s / 2 : b.cy - s / 2;
  g.FillTriangle({b.cx - r + q, apexY}, {b.cx - r - s + q, baseY}, {b.cx - r + s + q, baseY},
                 color);
}

void Speaker(Graphics2D &g, const Box &b, const glm::vec4 &color) {
  g.FillRect({b.x0 + 0.05f * b.w, b.y0 + 0.33f * b.h, 0.33f * b.w, 0.33f * b.h}, color);
  g.FillTriangle({b.x0 + 0.1f * b.w, b.cy}, {b.x0 + 0.45f * b.w, b.y0 + 0.16f * b.h},
                 {b.x0 + 0.45f * b.w, b.y0 + b.h - 0.16f * b.h}, color);
}

// SPEAKER_1 to SPEAKER_3: the waves from the largest down, then the speaker.
void SpeakerWaves(Graphics2D &g, const Box &b, const glm::vec4 &color, int waves) {
  static constexpr float kRadii[] = {0.4f, 0.25f, 0.1f};
  // The loop starts further along the table for fewer waves: one wave draws just radius 0.1, two
  // draw 0.25 and 0.1, three draw them all. Each arc starts at 300 degrees and spans 120, which
  // centres it on 0 degrees.
  for (int i = 3 - waves; i < 3; ++i)
    g.DrawArc({b.cx, b.cy}, kRadii[i] * b.w, 1.0f, 300.0f, 120.0f, color, true);
  Speaker(g, b, color);
}

void Chevron(Graphics2D &g, const glm::vec2 &a, const glm::vec2 &p, const glm::vec2 &c, float m,
             const glm::vec4 &color) {
  g.DrawPolyline(Points({a, p, c}), 0.04f * m, color, kCapRound, kJoinRound);
}

void Spinner(Graphics2D &g, const Box &b, const glm::vec4 &color) {
  // One full cycle takes 800 ms, as 800 * 0.00125 = 1.
  const double t = GetElapsedMilliseconds() * 0.00125;
  for (int i = 0; i < 8; ++i) {
    const double v = t - i / 8.0;
    // Brightness falls from 1 towards 0 as a dot's own phase advances; taking off the floor also
    // brings negative phases into 0..1. At t 0.25 dot 2 has phase 0 and is brightest, dot 1 has
    // 0.875 and dot 3 has 0.125, so the bright spot moves towards higher indices with a fading
    // tail behind it.
    const float k = 1.0f - static_cast<float>(v - std::floor(v));
    const float angle = static_cast<float>(i) * kPi / 4.0f;
    glm::vec4 dot = color;
    dot.a *= k;
    // Dots shrink as they fade, but never below half size: k 0.75 and above gives the full radius,
    // k 0.5 gives 0.75 of it, and k 0.25 and below gives half.
    const float radius = 0.075f * b.h * glm::clamp(k + 0.25f, 0.5f, 1.0f);
    g.FillCircle({b.cx + 0.35f * b.h * std::cos(angle), b.cy + 0.35f * b.h * std::sin(angle)},
                 radius, dot, 0, 0);
  }
}

} // namespace

GUIStandardIcon::GUIStandardIcon() : GUIStandardIcon(NONE) {}

GUIStandardIcon::GUIStandardIcon(std::int32_t kind) : kind(kind) {
  backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  // The theme's colour is read once, at construction; Draw uses the member and does not ask the
  // theme again.
  foregroundColor = GUITheme::Instance().GetColor("icon.color");
}

GUIStandardIcon::~GUIStandardIcon() = default;

void GUIStandardIcon::Draw(Graphics2D &g) {
  // NONE and numbers outside the list of kinds draw nothing.
  if (kind <= NONE || kind >= kTypeCount)
    return;
  Box b;
  b.x0 = frame.x + scale * insets.left;
  b.y0 = frame.y + scale * insets.top;
  // The insets are stored unscaled here, so the scale is applied on each draw: a frame 40 wide at
  // scale 2 with insets of 3 on both sides leaves 40 - 12 = 28.
  b.w = frame.z - scale * (insets.left + insets.right);
  b.h = frame.w - scale * (insets.top + insets.bottom);
  b.m = std::min(b.w, b.h);
  b.cx = b.x0 + b.w / 2;
  b.cy = b.y0 + b.h / 2;
  const float x0 = b.x0, y0 = b.y0, w = b.w, h = b.h, m = b.m, cx = b.cx, cy = b.cy;

  glm::vec4 color = foregroundColor;
  // Only the local copy is dimmed, so the icon is back at full strength once the view is enabled
  // again.
  if (!GetFlag(GUIViewFlag::Enabled))
    color.a *= 0.5f;

  switch (kind) {
  case RECT:
    g.DrawRect({x0, y0, w, h}, 0.1f * m, color);
    break;
  case RECT_FILLED:
    g.FillRect({x0, y0, w, h}, color);
    break;
  case CIRCLE:
    g.DrawCircle({cx, cy}, 0.5f * m, 0.1f * m, color, 0, 0);
    break;
  case CIRCLE_FILLED:
    g.FillCircle({cx, cy}, 0.5f * m, color, 0, 0);
    break;
  case PLUS:
  case MINUS: {
    const float s = 0.1f * m;
    g.FillRect({x0, cy - s / 2, w, s}, color);
    if (kind == PLUS)
      g.FillRect({cx - s / 2, y0, s, h}, color);
    break;
  }
  case CROSS:
    g.DrawLine({x0, y0}, {x0 + w, y0 + h}, 0.1f * m, color, kCapFeathered);
    g.DrawLine({x0, y0 + h}, {x0 + w, y0}, 0.1f * m, color, kCapFeathered);
    break;
  case CHECK:
    g.DrawPolylineJoint({x0, cy}, {cx, y0 + h}, {x0 + w, y0}, 0.1f * m, color, kCapFeathered,
                        kCapFeathered, kJoinMiter);
    break;
  case TRIANGLE_UP:
    g.FillTriangle({x0, y0 + h}, {cx, y0}, {x0 + w, y0 + h}, color);
    break;
  case TRIANGLE_DOWN:
    g.FillTriangle({x0, y0}, {x0 + w, y0}, {cx, y0 + h}, color);
    break;
  case TRIANGLE_LEFT:
    g.FillTriangle({x0, cy}, {x0 + w, y0}, {x0 + w, y0 + h}, color);
    break;
  case TRIANGLE_RIGHT:
    g.FillTriangle({x0, y0}, {x0 + w, cy}, {x0, y0 + h}, color);
    break;
  case BOX_PLUS:
  case BOX_MINUS: {
    const float t = 0.11f * m;
    g.DrawRect({x0, y0, w, h}, t, color);
    // The bars stop 2 * t short of the box's edges: in a box of 100 by 100, t is 11 and the bar
    // runs from 22 to 78.
    g.FillRect({x0 + 2 * t, cy - t / 2, w - 4 * t, t}, color);
    if (kind == BOX_PLUS)
      g.FillRect({cx - t / 2, y0 + 2 * t, t, h - 4 * t}, color);
    break;
  }
  case REFRESH: {
    // With m 100 this gives s 10, r 30 and q 2.5, so the arrowheads reach 30 + 10 - 2.5 = 37.5
    // from the centre and stay inside the box's 50.
    const float s = 0.1f * m, r = 0.5f * m - 2 * s, q = s / 4;
    // The two arcs cover 220 to 350 and 40 to 180 degrees; the gaps between them leave room for
    // the arrowheads at 0 and 180.
    g.DrawArc({cx, cy}, r, s / 2, 220.0f, 130.0f, color, true);
    g.DrawArc({cx, cy}, r, s / 2, 40.0f, 140.0f, color, true);
    RightArrowhead(g, b, r, s, q, color);
    LeftArrowhead(g, b, r, s, q, color, true);
    break;
  }
  case SPEAKER:
    Speaker(g, b, color);
    break;
  case SPEAKER_1:
  case SPEAKER_2:
  case SPEAKER_3:
    // The difference is the number of waves, which relies on SPEAKER and the three kinds after it
    // having consecutive numbers in this order.
    SpeakerWaves(g, b, color, kind - SPEAKER);
    break;
  case WARNING: {
    const float s = 0.1f * m;
    // The outline ends one unit right of its first corner, short of closing.
    g.DrawPolyline(Points({{x0, y0 + h - s}, {cx, y0}, {x0 + w, y0 + h - s}, {x0 + 1, y0 + h - s}}),
                   s, color, kCapRound, kJoinRound);
    // The stroke and dot of the exclamation mark. In a box of 100 by 100, s is 10, the stroke runs
    // from 35 to 58 below the top and the dot is centred at 73, above the base line at 90.
    g.DrawLine({cx, y0 + 3.5f * s}, {cx, y0 + 3.5f * s + 0.23f * h}, s / 2, color, kCapRound);
    g.FillCircle({cx, y0 + 3.5f * s + 0.25f * h + 1.3f * s}, 0.33f * s, color, 0, 0);
    break;
  }
  case DOCUMENT: {
    const float t = 0.04f * m;
    const float x1 = x0 + 0.15f * w, y1 = y0 + 0.05f * h, pw = 0.7f * w, ph = 0.9f * h;
    // One stroke draws the whole page: from the top middle round the left, bottom and right sides,
    // along the slanted corner back to the start, then down and across for the fold. The order of
    // the points matters, as each one is joined to the next.
    g.DrawPolyline(Points({{x1 + pw / 2, y1},
                           {x1, y1},
                           {x1, y1 + ph},
                           {x1 + pw, y1 + ph},
                           {x1 + pw, y1 + 0.33f * ph},
                           {x1 + pw / 2, y1},
                           {x1 + pw / 2, y1 + 0.33f * ph},
                           {x1 + pw, y1 + 0.33f * ph}}),
                   t, color, kCapButt, kJoinBevel);
    break;
  }
  case FOLDER: {
    const float t = 0.04f * m;
    const float x1 = x0 + 0.05f * w, y1 = y0 + 0.25f * h, bw = 0.9f * w, bh = 0.5f * h;
    // The top of the tab. In a box of 100 by 100, y1 is 25 and t is 4, so the tab rises to 25 -
    // 18.75 + 4 = 10.25.
    const float ty = y1 - 0.1875f * h + t;
    // After the body and the tab, the last two points run back along the body's top edge to close
    // it beneath the tab.
    g.DrawPolyline(Points({{x1, y1},
                           {x1, y1 + bh},
                           {x1 + bw, y1 + bh},
                           {x1 + bw, y1},
                           {x1 + 0.4f * bw, y1},
                           {x1 + 0.2f * bw, ty},
                           {x1, ty},
                           {x1, y1},
                           {x1 + 0.4f * bw, y1}}),
                   t, color, kCapButt, kJoinBevel);
    break;
  }
  case SPINNER:
    Spinner(g, b, color);
    break;
  case LOCK: {
    const float t = 0.04f * m, r = 0.33f * 0.7f * w;
    g.FillRoundedRect({x0 + 0.15f * w, cy, 0.7f * w, 0.5f * h}, 1.0f, color);
    // The shackle is a half circle centred a quarter of the height above the body, and the two
    // lines below carry its ends down to the body's top edge at cy.
    g.DrawArc({cx, cy - 0.25f * h}, r, t, 180.0f, 180.0f, color, true);
    g.DrawLine({cx - r + 0.25f, cy - 0.25f * h}, {cx - r + 0.25f, cy}, t / 2, color, kCapButt);
    g.DrawLine({cx + r - 0.25f, cy - 0.25f * h}, {cx + r - 0.25f, cy}, t / 2, color, kCapButt);
    break;
  }
  case ROTATE_LEFT: {
    const float s = 0.1f * m, r = 0.5f * m - 2 * s, q = s / 4;
    // The arc covers three quarters, from 180 degrees round to 90, and the head sits at its start
    // on the left, pointing down into the open quarter. ROTATE_RIGHT mirrors this, with its arc
    // from 90 to 360 and the head on the right.
    g.DrawArc({cx, cy}, r, s / 2, 180.0f, 270.0f, color, true);
    LeftArrowhead(g, b, r, s, q, color, false);
    break;
  }
  case ROTATE_RIGHT: {
    const float s = 0.1f * m, r = 0.5f * m - 2 * s, q = s / 4;
    g.DrawArc({cx, cy}, r, s / 2, 90.0f, 270.0f, color, true);
    RightArrowhead(g, b, r, s, q, color);
    break;
  }
  case SEARCH:
    g.DrawCircle({x0 + 0.33f * w, y0 + 0.33f * h}, 0.33f * m, 0.1f * m, color, 0, 0);
    // In a box of 100 by 100 the lens crosses the diagonal at about 56; the handle starts just
    // outside it at 60 and ends at 90.
    g.DrawLine({x0 + 0.6f * w, y0 + 0.6f * h}, {x0 + 0.9f * w, y0 + 0.9f * h}, 0.1f * m, color,
               kCapRound);
    break;
  case EYE:
    g.FillCircle({cx, cy}, 0.165f * m, color, 0, 0);
    // Across the frame's own width: the insets narrow only the height.
    g.DrawEllipse({frame.x, cy - 0.33f * m, frame.z, 0.66f * m}, 0.05f * m, color, 0, 0);
    break;
  case MENU: {
    // Five equal strips, with bars on the first, third and fifth: a height of 50 puts bars of 10
    // at 0, 20 and 40.
    const float bar = h / 5;
    g.FillRect({x0, y0, w, bar}, color);
    g.FillRect({x0, y0 + 2 * bar, w, bar}, color);
    g.FillRect({x0, y0 + 4 * bar, w, bar}, color);
    break;
  }
  case BARS_LEFT:
  case BARS_RIGHT: {
    const float bar = h / 5, u = w / 3;
    const bool right = kind == BARS_RIGHT;
    g.FillRect({x0, y0, 3 * u, bar}, color);
    // The bars are three, two and one thirds wide. For BARS_RIGHT each shorter bar is moved by the
    // width it lacks, so all three end at x0 + w.
    g.FillRect({right ? x0 + u : x0, y0 + 2 * bar, 2 * u, bar}, color);
    g.FillRect({right ? x0 + 2 * u : x0, y0 + 4 * bar, u, bar}, color);
    break;
  }
  case CHEVRON_DOWN:
    Chevron(g, {x0, cy - 0.2f * h}, {cx, cy + 0.2f * h}, {x0 + w, cy - 0.2f * h}, m, color);
    break;
  case CHEVRON_UP:
    Chevron(g, {x0, cy + 0.2f * h}, {cx, cy - 0.2f * h}, {x0 + w, cy + 0.2f * h}, m, color);
    break;
  case CHEVRON_LEFT:
    // The sideways reach comes from the height, 0.4 * h in total, so a wider box moves the
    // chevron's centre without stretching it.
    Chevron(g, {cx + 0.2f * h, y0}, {cx - 0.2f * h, cy}, {cx + 0.2f * h, y0 + h}, m, color);
    break;
  case CHEVRON_RIGHT:
    Chevron(g, {cx - 0.2f * h, y0}, {cx + 0.2f * h, cy}, {cx - 0.2f * h, y0 + h}, m, color);
    break;
  case BLUETOOTH:
    // A single stroke that crosses itself: lower left to upper right, up to the top, straight down
    // to the bottom, then lower right to upper left. The width is 0.6 * h, whatever the box's own
    // width.
    g.DrawPolyline(Points({{cx - 0.3f * h, cy + 0.25f * h},
                           {cx + 0.3f * h, cy - 0.25f * h},
                           {cx, y0},
                           {cx, y0 + h},
                           {cx + 0.3f * h, cy + 0.25f * h},
                           {cx - 0.3f * h, cy - 0.25f * h}}),
                   0.04f * m, color, kCapFeathered, kJoinMiter);
    break;
  default:
    break;
  }
}

} // namespace v
