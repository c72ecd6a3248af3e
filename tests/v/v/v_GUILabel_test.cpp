// Labels drawn through the 2D renderer on a fake device with the built-in
// font: lazy measuring and auto-width, when the text is clipped, the
// disabled and shadowed colours, and rescaling.

#include "v_Graphics2DTestSupport.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITheme.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

using v::GUILabel;
using v::GUIView;

struct ViewDeleter {
  void operator()(GUIView *view) const { view->Release(); }
};
using LabelPtr = std::unique_ptr<GUILabel, ViewDeleter>;

class LabelDrawing : public g2dtest::Graphics2DTest {
protected:
  // Asks the renderer for the expected width, so no glyph widths are written into the tests. The
  // size of 12 has to agree with the label's default size wherever a label built from text alone
  // is compared with it.
  float Measure(const std::string &text, int size = 12) {
    return g->MeasureText(size, text, v::GUIDefaultFont);
  }
  // Whether any pending command of the renderer is clipped, and to what.
  bool AnyClipped(glm::ivec4 *rect = nullptr) const {
    // Stops at the first clipped command; `rect` is left untouched when there is none.
    for (const auto &c : g->GetCommands()) {
      if (c.clipEnabled) {
        if (rect)
          *rect = c.clipRect;
        return true;
      }
    }
    return false;
  }
};

TEST_F(LabelDrawing, IsBuiltWithTheDefaultsAndTheLabelColours) {
  LabelPtr label(new GUILabel("abc"));
  EXPECT_EQ(label->text, "abc");
  EXPECT_EQ(label->textSize, v::GUIDefaultFontSize);
  EXPECT_EQ(label->font, v::GUIDefaultFont);
  EXPECT_EQ(label->textAlignment,
            (v::GUIAlignment{v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE}));
  // Insets are given as top, bottom, left, right, so this is 2 on the left and 2 on the right. The
  // tests below rely on it: 4 units of a frame's width never go to the text.
  EXPECT_EQ(label->padding, (v::GUIInsets{0, 0, 2, 2}));
  EXPECT_TRUE(label->metricsDirty);
  EXPECT_TRUE(label->clip);
  EXPECT_FALSE(label->autoWidth);
  EXPECT_EQ(label->frame, glm::vec4(0, 0, 100, 10));
  EXPECT_EQ(label->foregroundColor, v::GUITheme::Instance().GetColor("label.text"));
  EXPECT_EQ(label->backgroundColor, v::GUITheme::Instance().GetColor("label.background"));
}

TEST_F(LabelDrawing, AutoWidthIsPaddingPlusMeasuredWidthAtTheNextDrawAndKeptWhenEmptied) {
  LabelPtr label(new GUILabel("abc"));
  // The flag alone changes nothing. The label measures itself in Draw when its metrics are dirty,
  // and only then sets its width to 4 units of padding plus the text.
  label->autoWidth = true;
  EXPECT_EQ(label->frame.z, 100.0f); // nothing happens before a draw
  label->Draw(*g);
  EXPECT_FALSE(label->metricsDirty);
  EXPECT_FLOAT_EQ(label->textWidth, Measure("abc"));
  EXPECT_GT(label->textWidth, 0.0f);
  EXPECT_FLOAT_EQ(label->frame.z, 4 + Measure("abc"));

  label->SetText("abcdefgh");
  EXPECT_TRUE(label->metricsDirty);
  label->Draw(*g);
  EXPECT_FLOAT_EQ(label->frame.z, 4 + Measure("abcdefgh"));

  // An empty text ends the draw before measuring, so the last width stays, no vertices are added
  // and the metrics remain dirty until there is a text to measure.
  const float kept = label->frame.z;
  const std::int32_t vertices = g->GetVertexCount();
  label->SetText("");
  label->Draw(*g);
  EXPECT_EQ(label->frame.z, kept);
  EXPECT_EQ(g->GetVertexCount(), vertices);
  EXPECT_TRUE(label->metricsDirty); // an empty text is not measured

  // Without auto-width the width never follows the text.
  LabelPtr fixed(new GUILabel("a rather long text"));
  fixed->Draw(*g);
  EXPECT_EQ(fixed->frame.z, 100.0f);
}

TEST_F(LabelDrawing, NothingIsDrawnForAnEmptyTextAZeroSizeOrNoRoomInsideThePadding) {
  // `measured` tells how far Draw gets. Without text or size it stops before measuring; with no
  // room left, as in a frame 4 wide with 2 + 2 of padding, it has measured already and the dirty
  // flag is cleared.
  struct Case {
    std::string what, text;
    std::int32_t size;
    glm::vec4 frame;
    bool measured;
  } cases[] = {
      {"empty text", "", 12, {0, 0, 100, 20}, false},
      {"size 0", "abc", 0, {0, 0, 100, 20}, false},
      {"width of the padding alone", "abc", 12, {0, 0, 4, 20}, true},
      {"no height", "abc", 12, {0, 0, 100, 0}, true},
  };
  for (const Case &c : cases) {
    LabelPtr label(new GUILabel(c.text, c.size, {v::GUIAlignment::LEFT, v::GUIAlignment::TOP}));
    label->SetFrame(c.frame);
    // The renderer is not reset between the cases, so the count is compared with the one just
    // before the draw.
    const std::int32_t before = g->GetVertexCount();
    label->Draw(*g);
    EXPECT_EQ(g->GetVertexCount(), before) << c.what;
    EXPECT_EQ(label->metricsDirty, !c.measured) << c.what;
    EXPECT_FALSE(g->IsClipEnabled()) << c.what;
  }
}

TEST_F(LabelDrawing, TheClipIsPushedOnlyWhenTheTextDoesNotFitItsRectangle) {
  const std::string shortText = "abc";
  const std::string longText = "abcdefghijklmnop";
  // The text's room is the frame less 4 units of width. Orientations 1 and 3 run the text along
  // the frame's height: the long text fits a frame 24 x 200 when turned, but not one 100 x 20. The
  // fractions in the frames are there to show the truncation of the clip rectangle.
  struct Case {
    std::string what, text;
    glm::vec4 frame;
    std::int32_t orientation;
    bool clip;
    bool clipped;
  } cases[] = {
      {"fits", shortText, {0, 0, 100, 20}, 0, true, false},
      {"too wide", longText, {0.7f, 0.6f, 30, 20}, 0, true, true},
      {"too wide, clip off", longText, {0.7f, 0.6f, 30, 20}, 0, false, false},
      {"too low for the line", shortText, {0.7f, 0.6f, 100, 5}, 0, true, true},
      {"upside down, too wide", longText, {0.7f, 0.6f, 30, 20}, 2, true, true},
      {"turned, fits the height", longText, {0.7f, 0.6f, 24, 200}, 1, true, false},
      {"turned, too long for the height", longText, {0.7f, 0.6f, 100, 20}, 3, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the commands of the case before, which AnyClipped would otherwise find.
    g->Reset();
    g->Translate({30, 40});
    LabelPtr label(new GUILabel(c.text));
    label->SetFrame(c.frame);
    label->orientation = c.orientation;
    label->clip = c.clip;
    label->Draw(*g);
    // Makes sure that something was drawn, as a label that drew nothing would pass for unclipped.
    EXPECT_GT(g->GetCommands().size(), 0u);
    glm::ivec4 rect;
    EXPECT_EQ(AnyClipped(&rect), c.clipped);
    if (c.clipped) {
      // The text rectangle truncated to integers, then moved by the origin.
      const glm::vec4 r{c.frame.x + 2, c.frame.y, c.frame.z - 4, c.frame.w};
      // For the frame {0.7, 0.6, 30, 20}, x is 2.7, cut to 2 and moved to 32; y is 0.6, cut to 0
      // and moved to 40; the size is 26 x 20.
      EXPECT_EQ(rect, glm::ivec4(static_cast<int>(r.x) + 30, static_cast<int>(r.y) + 40,
                                 static_cast<int>(r.z), static_cast<int>(r.w)));
    }
    EXPECT_FALSE(g->IsClipEnabled()); // popped again
  }
}

TEST_F(LabelDrawing, ADisabledLabelDrawsAtHalfItsAlpha) {
  for (bool enabled : {true, false}) {
    g->Reset();
    LabelPtr label(new GUILabel("abc"));
    label->SetFrame({0, 0, 100, 20});
    label->foregroundColor = {1, 1, 1, 0.8f};
    label->SetFlag(v::GUIViewFlag::Enabled, enabled);
    label->Draw(*g);
    ASSERT_GT(g->GetVertexCount(), 0);
    // Enabled, 0.8 * 255 is 204; disabled, 0.4 * 255 is 102.
    const int expected = static_cast<int>(std::roundf((enabled ? 0.8f : 0.4f) * 255));
    for (int k = 0; k < g->GetVertexCount(); ++k)
      ASSERT_EQ(g->GetVertices()[k].color[3], expected) << "enabled " << enabled;
  }
}

TEST_F(LabelDrawing, AShadowDrawsTheGlyphsFirstOffsetByTheScaleAtMostOne) {
  struct Case {
    float scale;
    float offset;
  } cases[] = {{1.0f, 1.0f}, {2.0f, 1.0f}, {0.5f, 0.5f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scale);
    g->Reset();
    LabelPtr label(new GUILabel("ab"));
    label->SetFrame({0, 0, 200, 40});
    label->scale = c.scale; // the offset only; sizes stay as they are
    label->shadow = true;
    label->shadowColor = {0, 0, 0, 0.5f};
    label->Draw(*g);
    // Each glyph takes four vertices, so 0-7 are the shadow and 8-15 the text. Vertices 0 and 8
    // are the same corner of the first glyph, and their distance is the shadow's offset: the
    // scale, but no more than 1.
    ASSERT_EQ(g->GetVertexCount(), 16); // two glyphs, twice
    const v::Graphics2D::Vertex *v = g->GetVertices();
    EXPECT_EQ(v[0].color[3], 128); // the shadow first
    EXPECT_EQ(v[8].color[3], 255); // then the text
    EXPECT_FLOAT_EQ(v[0].x - v[8].x, c.offset);
    EXPECT_FLOAT_EQ(v[0].y - v[8].y, c.offset);
  }
}

TEST_F(LabelDrawing, RescalingTruncatesTheSizeEachTimeAndScalesThePadding) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Scales are applied one after another to the size already truncated. 13 * 1.5 is 19.5, kept as
  // 19; going back to 1 gives 19 / 1.5 = 12.67, kept as 12, so the round trip loses a unit.
  // Setting 1.5 a second time changes nothing. The padding isn't truncated and returns to 2.
  struct Case {
    std::string what;
    std::int32_t size;
    std::vector<float> scales;
    std::int32_t expectedSize;
    float expectedPaddingLeft;
  } cases[] = {
      {"1 to 1.5", 13, {1.5f}, 19, 3.0f},
      {"1 to 1.5 and back", 13, {1.5f, 1.0f}, 12, 2.0f},
      {"1 to 1.5 twice", 13, {1.5f, 1.5f}, 19, 3.0f},
      {"1 to 2", 12, {2.0f}, 24, 4.0f},
  };
  for (const Case &c : cases) {
    LabelPtr label(new GUILabel("abc", c.size, {v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE}));
    // Drawing first clears the metrics' dirty flag, so finding it set afterwards is the work of
    // SetScale.
    label->Draw(*g);
    for (float s : c.scales)
      label->SetScale(s);
    EXPECT_EQ(label->textSize, c.expectedSize) << c.what;
    EXPECT_FLOAT_EQ(label->padding.left, c.expectedPaddingLeft) << c.what;
    EXPECT_FLOAT_EQ(label->padding.right, c.expectedPaddingLeft) << c.what;
    EXPECT_TRUE(label->metricsDirty) << c.what;
    EXPECT_TRUE(label->widthDirty) << c.what;
  }
  // A scale that is not a number keeps the size (there is no integer to
  // truncate it to) and marks the metrics for measuring.
  LabelPtr label(new GUILabel("abc", 13, {v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE}));
  label->Draw(*g);
  label->SetScale(nan);
  EXPECT_EQ(label->textSize, 13);
  EXPECT_TRUE(label->metricsDirty);
}

TEST_F(LabelDrawing, TheDefaultsAreReadWhenALabelIsBuilt) {
  const std::int32_t size = v::GUIDefaultFontSize, font = v::GUIDefaultFont;
  // These are globals that other tests read too. They are put back straight after the label is
  // built and before it is looked at, so 15 and 3 can only come from values the label took for
  // itself during construction.
  v::GUIDefaultFontSize = 15;
  v::GUIDefaultFont = 3;
  LabelPtr label(static_cast<GUILabel *>(v::FactoryBase<GUIView>::CreateKind("label")));
  v::GUIDefaultFontSize = size;
  v::GUIDefaultFont = font;
  EXPECT_EQ(label->textSize, 15);
  EXPECT_EQ(label->font, 3);
  EXPECT_TRUE(label->text.empty());
}

} // namespace
