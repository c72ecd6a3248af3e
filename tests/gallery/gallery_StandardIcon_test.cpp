// The standard icons drawn for real: every kind in a 32 x 32 cell, white on
// black, kind 0 dark and each other kind lit inside its cell; a disabled
// icon at half alpha; the spinner's dots by the framework clock.

#include "gallery_Support.h"

#include "v/v_GUIStandardIcon.h"

#include "qvtest_FakeClock.h"

#include <glm/common.hpp>

#include <cmath>
#include <string>

namespace {

using gallery::GalleryTest;
using v::GUIStandardIcon;

constexpr int kCell = 32;
constexpr int kColumns = 12;
// Cells 40 apart across and 44 down, from (4, 4): gutters of 8 and 12
// between them.
glm::vec2 CellOrigin(int kind) {
  return {4.0f + static_cast<float>(kind % kColumns) * 40.0f,
          4.0f + static_cast<float>(kind / kColumns) * 44.0f};
}

// A pixel counts as lit when it is more than half white.
bool Lit(const glm::vec4 &c) {
  return c.r > 0.5f && c.g > 0.5f && c.b > 0.5f;
}

int CountLit(const qvtest::ViewSnapshot &shot, glm::vec2 origin, int width, int height) {
  int lit = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      lit += Lit(shot.At(origin.x + static_cast<float>(x) + 0.5f,
                         origin.y + static_cast<float>(y) + 0.5f));
  return lit;
}

TEST_F(GalleryTest, EveryIconKindIsLitInItsCellAndKindZeroIsDark) {
  const qvtest::FakeClock clock(0.0);
  for (int kind = 0; kind < GUIStandardIcon::kTypeCount; ++kind) {
    auto *icon = new GUIStandardIcon(kind);
    icon->foregroundColor = gallery::kWhite;
    const glm::vec2 o = CellOrigin(kind);
    Place(icon, {o.x, o.y, kCell, kCell});
  }
  const qvtest::ViewSnapshot shot = Frame("standard_icons");
  ASSERT_TRUE(shot.IsValid());

  // Kind 0 leaves its cell black to the last pixel.
  const glm::vec2 none = CellOrigin(0);
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x)
      ASSERT_TRUE(shot.Probe(none.x + static_cast<float>(x) + 0.5f,
                             none.y + static_cast<float>(y) + 0.5f, gallery::kBlack));
  for (int kind = 1; kind < GUIStandardIcon::kTypeCount; ++kind)
    EXPECT_GE(CountLit(shot, CellOrigin(kind), kCell, kCell), 12) << "kind " << kind;

  // Nothing strays into the middle of the gutters between cells.
  for (int row = 0; row * kColumns < GUIStandardIcon::kTypeCount; ++row) {
    for (int column = 0; column + 1 < kColumns; ++column) {
      const glm::vec2 o = CellOrigin(row * kColumns + column);
      EXPECT_EQ(CountLit(shot, {o.x + kCell + 3, o.y}, 2, kCell), 0)
          << "right of kind " << row * kColumns + column;
    }
  }

  // A few kinds whose shape a probe tells: the filled box and circle are
  // white at their centre, the outlines black there.
  const auto centre = [](int kind) { return CellOrigin(kind) + glm::vec2(16.5f, 16.5f); };
  for (int kind : {GUIStandardIcon::RECT_FILLED, GUIStandardIcon::CIRCLE_FILLED}) {
    const glm::vec2 c = centre(kind);
    EXPECT_TRUE(shot.Probe(c.x, c.y, gallery::kWhite)) << kind;
  }
  for (int kind : {GUIStandardIcon::RECT, GUIStandardIcon::CIRCLE}) {
    const glm::vec2 c = centre(kind);
    EXPECT_TRUE(shot.Probe(c.x, c.y, gallery::kBlack)) << kind;
  }
  // The outline of RECT is 0.1 m = 3.2 thick along each edge.
  const glm::vec2 rect = CellOrigin(GUIStandardIcon::RECT);
  EXPECT_TRUE(shot.Probe(rect.x + 1.5f, rect.y + 16.5f, gallery::kWhite));
  EXPECT_TRUE(shot.Probe(rect.x + 16.5f, rect.y + 30.5f, gallery::kWhite));
  // TRIANGLE_DOWN: lit near the top edge, dark in the bottom corners.
  const glm::vec2 down = CellOrigin(GUIStandardIcon::TRIANGLE_DOWN);
  EXPECT_TRUE(shot.Probe(down.x + 16.5f, down.y + 2.5f, gallery::kWhite));
  EXPECT_TRUE(shot.Probe(down.x + 1.5f, down.y + 30.5f, gallery::kBlack));
}

// Icons that differ only in direction are told apart by their ink: a
// triangle's mass lies towards its base, opposite its point; a chevron's
// point lies on its middle row (column), its ends on the outer ones; the
// rotate arcs carry their arrowhead at the left or the right end of the
// horizontal diameter, where the ink of that row is widest. Drawn 64 units
// large, so the shapes are many pixels across.
TEST_F(GalleryTest, IconsThatDifferInDirectionPointTheirOwnWay) {
  constexpr float kSide = 64.0f;
  const int kinds[] = {GUIStandardIcon::TRIANGLE_LEFT,  GUIStandardIcon::TRIANGLE_RIGHT,
                       GUIStandardIcon::TRIANGLE_UP,    GUIStandardIcon::TRIANGLE_DOWN,
                       GUIStandardIcon::CHEVRON_LEFT,   GUIStandardIcon::CHEVRON_RIGHT,
                       GUIStandardIcon::CHEVRON_UP,     GUIStandardIcon::CHEVRON_DOWN,
                       GUIStandardIcon::ROTATE_LEFT,    GUIStandardIcon::ROTATE_RIGHT};
  const auto cell = [&](int i) {
    return glm::vec4(8.0f + static_cast<float>(i % 5) * 90.0f,
                     8.0f + static_cast<float>(i / 5) * 90.0f, kSide, kSide);
  };
  for (int i = 0; i < 10; ++i) {
    auto *icon = new GUIStandardIcon(kinds[i]);
    icon->foregroundColor = gallery::kWhite;
    Place(icon, cell(i));
  }
  const qvtest::ViewSnapshot shot = Frame("standard_icon_directions");
  ASSERT_TRUE(shot.IsValid());
  const auto ink = [&](int i) { return gallery::Ink(shot, cell(i), gallery::kBlack); };

  // Triangles: the mass sits a good way from the middle, towards the base.
  EXPECT_GT(ink(0).MassOffset().x, 0.1f) << "left: base at the right";
  EXPECT_LT(ink(1).MassOffset().x, -0.1f) << "right: base at the left";
  EXPECT_GT(ink(2).MassOffset().y, 0.1f) << "up: base at the bottom";
  EXPECT_LT(ink(3).MassOffset().y, -0.1f) << "down: base at the top";

  // Chevrons across: on the middle row the point, on the top row the ends.
  const int middle = static_cast<int>(kSide / 2);
  const int top = 4;
  const gallery::Ink left = ink(4), right = ink(5);
  ASSERT_GE(left.RowExtent(middle).x, 0);
  ASSERT_GE(left.RowExtent(top).x, 0);
  EXPECT_LT(left.RowExtent(middle).x, left.RowExtent(top).x) << "left: point at the left";
  EXPECT_GT(right.RowExtent(middle).y, right.RowExtent(top).y) << "right: point at the right";
  // Chevrons up and down: the topmost ink row is the point (narrow) for up,
  // the two ends (far apart) for down.
  const auto topRowWidth = [&](const gallery::Ink &shape) {
    for (int row = 0; row < static_cast<int>(kSide); ++row)
      if (const glm::ivec2 e = shape.RowExtent(row); e.x >= 0)
        return e.y - e.x;
    return -1;
  };
  EXPECT_LT(topRowWidth(ink(6)), 8) << "up: the point on top";
  EXPECT_GT(topRowWidth(ink(7)), 24) << "down: the ends on top";

  // Rotate arcs: around the horizontal diameter the arrowhead's run is
  // wider than the arc's stroke at the other end.
  const auto widestEnds = [&](const gallery::Ink &shape) {
    glm::ivec2 widest{0, 0};
    for (int row = middle - 8; row <= middle + 8; ++row)
      widest = glm::max(widest, shape.RowEndRuns(row));
    return widest;
  };
  const glm::ivec2 rotateLeft = widestEnds(ink(8));
  const glm::ivec2 rotateRight = widestEnds(ink(9));
  EXPECT_GT(rotateLeft.x, rotateLeft.y) << "rotate left: the arrowhead at the left end";
  EXPECT_GT(rotateRight.y, rotateRight.x) << "rotate right: the arrowhead at the right end";
}

TEST_F(GalleryTest, ADisabledIconIsDrawnAtHalfItsAlpha) {
  auto *icon = new GUIStandardIcon(GUIStandardIcon::RECT_FILLED);
  icon->foregroundColor = gallery::kWhite;
  icon->SetFlag(v::GUIViewFlag::Enabled, false);
  Place(icon, {20, 20, 40, 40});
  const qvtest::ViewSnapshot shot = Frame("standard_icon_disabled");
  ASSERT_TRUE(shot.IsValid());
  EXPECT_TRUE(shot.Probe(40, 40, gallery::Over(gallery::kBlack, {1, 1, 1, 0.5f})));
}

// At T = 0 dot 0 (to the right) is whole and opaque; the dot after it
// clockwise is the faintest (k = 1/8) and smallest, the one before it nearly
// whole (k = 7/8). An eighth of a turn's time later the next dot leads.
TEST_F(GalleryTest, SpinnerDotsFadeBehindTheLeadingDotByTheFrameworkClock) {
  qvtest::FakeClock clock(0.0);
  auto *spinner = new GUIStandardIcon(GUIStandardIcon::SPINNER);
  spinner->foregroundColor = gallery::kWhite;
  Place(spinner, {100, 100, 96, 96});
  // Centre (148, 148), dots on a circle of radius 0.35 * 96 = 33.6.
  const auto dot = [](int i) {
    const float a = static_cast<float>(i) * 3.14159265f / 4.0f;
    return glm::vec2(148.0f + 33.6f * std::cos(a), 148.0f + 33.6f * std::sin(a));
  };
  const float loose = 3.0f / 255.0f;
  {
    const qvtest::ViewSnapshot shot = Frame("spinner_t0");
    ASSERT_TRUE(shot.IsValid());
    EXPECT_TRUE(shot.Probe(dot(0).x, dot(0).y, gallery::kWhite, loose));
    EXPECT_TRUE(
        shot.Probe(dot(1).x, dot(1).y, gallery::Over(gallery::kBlack, {1, 1, 1, 0.125f}), loose));
    EXPECT_TRUE(
        shot.Probe(dot(2).x, dot(2).y, gallery::Over(gallery::kBlack, {1, 1, 1, 0.25f}), loose));
    EXPECT_TRUE(
        shot.Probe(dot(7).x, dot(7).y, gallery::Over(gallery::kBlack, {1, 1, 1, 0.875f}), loose));
    // The faint dot is also half the size: 3.6 across its centre, not 7.2.
    EXPECT_TRUE(shot.Probe(dot(1).x + 5.0f, dot(1).y, gallery::kBlack, loose));
    EXPECT_FALSE(shot.Probe(dot(7).x + 5.0f, dot(7).y, gallery::kBlack, loose));
  }
  clock.Set(100.0); // an eighth of the 800 ms turn
  const qvtest::ViewSnapshot later = Frame("spinner_t100");
  ASSERT_TRUE(later.IsValid());
  EXPECT_TRUE(later.Probe(dot(1).x, dot(1).y, gallery::kWhite, loose));
  EXPECT_TRUE(
      later.Probe(dot(0).x, dot(0).y, gallery::Over(gallery::kBlack, {1, 1, 1, 0.875f}), loose));
}

} // namespace
