// Standard icons through the 2D renderer on a fake device: which kinds draw,
// where their drawing box lies, and their colour. What each icon looks like
// is checked on real OpenGL in the gallery.

#include "v_Graphics2DTestSupport.h"

#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITheme.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using v::GUIStandardIcon;
using v::GUIView;

struct ViewDeleter {
  void operator()(GUIView *view) const { view->Release(); }
};
using IconPtr = std::unique_ptr<GUIStandardIcon, ViewDeleter>;

struct Bounds {
  glm::vec2 min{std::numeric_limits<float>::max()};
  glm::vec2 max{std::numeric_limits<float>::lowest()};
  int maxAlpha = 0;
  int vertices = 0;
};

class IconDrawing : public g2dtest::Graphics2DTest {
protected:
  // Draws the icon afresh and returns the extent of the vertices that carry
  // colour (the fringes of anti-aliased edges fade to nothing outside it).
  Bounds Draw(GUIStandardIcon &icon) {
    g->Reset();
    icon.Draw(*g);
    Bounds b;
    b.vertices = g->GetVertexCount();
    for (int k = 0; k < b.vertices; ++k) {
      const v::Graphics2D::Vertex &v = g->GetVertices()[k];
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << "kind " << icon.kind;
      b.maxAlpha = std::max(b.maxAlpha, static_cast<int>(v.color[3]));
      if (v.color[3] == 0)
        continue;
      b.min = glm::min(b.min, glm::vec2(v.x, v.y));
      b.max = glm::max(b.max, glm::vec2(v.x, v.y));
    }
    return b;
  }
};

TEST_F(IconDrawing, IsBuiltTransparentInTheIconColourWithoutInsets) {
  IconPtr icon(new GUIStandardIcon);
  EXPECT_EQ(icon->kind, GUIStandardIcon::NONE);
  EXPECT_EQ(icon->insets, v::GUIInsets{});
  EXPECT_EQ(icon->frame, glm::vec4(0, 0, 100, 10));
  EXPECT_EQ(icon->backgroundColor, glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(icon->foregroundColor, v::GUITheme::Instance().GetColor("icon.color"));
  IconPtr check(new GUIStandardIcon(GUIStandardIcon::CHECK));
  EXPECT_EQ(check->kind, 8);
}

TEST_F(IconDrawing, KindsOutsideOneToThirtySixDrawNothing) {
  for (std::int32_t kind : {0, -1, 37, 1000, std::numeric_limits<std::int32_t>::min()}) {
    IconPtr icon(new GUIStandardIcon(kind));
    icon->SetFrame({10, 20, 32, 32});
    EXPECT_EQ(Draw(*icon).vertices, 0) << kind;
  }
}

// Every kind draws inside its frame, give or take its stroke's caps and
// joins, in the foreground colour, at half alpha when disabled.
TEST_F(IconDrawing, EveryKindDrawsInsideItsFrameInItsColour) {
  const glm::vec4 frame{10, 20, 64, 48};
  const float margin = 0.1f * 48 + 1.5f;
  for (std::int32_t kind = 1; kind < GUIStandardIcon::kTypeCount; ++kind) {
    SCOPED_TRACE(kind);
    IconPtr icon(new GUIStandardIcon(kind));
    icon->SetFrame(frame);
    icon->foregroundColor = {1, 1, 1, 0.8f};
    const Bounds b = Draw(*icon);
    ASSERT_GT(b.vertices, 0);
    EXPECT_GE(b.min.x, frame.x - margin);
    EXPECT_GE(b.min.y, frame.y - margin);
    EXPECT_LE(b.max.x, frame.x + frame.z + margin);
    EXPECT_LE(b.max.y, frame.y + frame.w + margin);
    // No icon is a speck: each spans at least a third of the box's smaller
    // side one way or the other.
    EXPECT_GE(std::max(b.max.x - b.min.x, b.max.y - b.min.y), frame.w / 3);

    // The spinner's dots fade with the clock; the others show the colour.
    if (kind != GUIStandardIcon::SPINNER) {
      EXPECT_EQ(b.maxAlpha, 204);
    }
    icon->SetFlag(v::GUIViewFlag::Enabled, false);
    const Bounds disabled = Draw(*icon);
    if (kind != GUIStandardIcon::SPINNER) {
      EXPECT_EQ(disabled.maxAlpha, 102);
    } else {
      EXPECT_LE(disabled.maxAlpha, 102);
    }
  }
}

TEST_F(IconDrawing, InsetsAreScaledWithTheView) {
  struct Case {
    float scale;
    v::GUIInsets insets;
    glm::vec4 box;
  } cases[] = {
      {1.0f, {}, {10, 20, 40, 30}},
      {2.0f, {2, 2, 2, 2}, {14, 24, 32, 22}},
      {1.0f, {1, 3, 4, 6}, {14, 21, 30, 26}},
  };
  for (const Case &c : cases) {
    IconPtr icon(new GUIStandardIcon(GUIStandardIcon::RECT_FILLED));
    icon->scale = c.scale; // the frame stays as given
    icon->SetFrame({10, 20, 40, 30});
    icon->insets = c.insets;
    const Bounds b = Draw(*icon);
    EXPECT_NEAR(b.min.x, c.box.x, 1e-4f) << c.scale;
    EXPECT_NEAR(b.min.y, c.box.y, 1e-4f) << c.scale;
    EXPECT_NEAR(b.max.x, c.box.x + c.box.z, 1e-4f) << c.scale;
    EXPECT_NEAR(b.max.y, c.box.y + c.box.w, 1e-4f) << c.scale;
  }
}

TEST_F(IconDrawing, TheEyeSpansTheWholeFrameWidthWhateverItsSideInsets) {
  IconPtr eye(new GUIStandardIcon(GUIStandardIcon::EYE));
  eye->SetFrame({10, 20, 60, 40});
  const Bounds plain = Draw(*eye);
  eye->insets = {0, 0, 10, 10};
  const Bounds inset = Draw(*eye);
  EXPECT_NEAR(inset.min.x, plain.min.x, 0.5f);
  EXPECT_NEAR(inset.max.x, plain.max.x, 0.5f);
  EXPECT_LE(inset.min.x, 11.0f);
  EXPECT_GE(inset.max.x, 69.0f);
  // Its height follows the inset box: top and bottom insets shrink it.
  eye->insets = {10, 10, 0, 0};
  const Bounds shorter = Draw(*eye);
  EXPECT_LT(shorter.max.y - shorter.min.y, plain.max.y - plain.min.y - 5);
}

} // namespace
