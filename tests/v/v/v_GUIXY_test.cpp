// The XY pad: every pointer phase jumps the point and reports it; the
// cross-hair it draws.

#include "v/v_GUIXY.h"

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUITheme.h"

#include "v_GUIWidgetTestSupport.h"
#include "v_Graphics2DTestSupport.h"

#include <vector>

namespace {

using v::GUIXY;
using widgettest::Held;
using widgettest::Near;

// Calls the pad's pointer methods directly, with coordinates that count from the origin of the
// root view, and reads back the two rectangles that Draw leaves in the vertex buffer. The log
// copies value out of the sender at the moment of the event, so a test can compare the sequence of
// reported points and not just the last one. Both the down and the up add a point, even when the
// second equals the first.
struct EventLog {
  bool OnChanged(void *sender, v::VoidEventArg &) {
    points.push_back(static_cast<GUIXY *>(sender)->value);
    return false;
  }
  std::vector<glm::vec2> points;
};

TEST(GUIXY, StartsCentredWithTheSliderColours) {
  Held<GUIXY> pad(new GUIXY());
  EXPECT_EQ(pad->value, glm::vec2(0.5f, 0.5f));
  EXPECT_TRUE(pad->GetFlag(v::GUIViewFlag::AcceptsPointer));
  EXPECT_TRUE(pad->GetFlag(v::GUIViewFlag::DrawShade));
  EXPECT_TRUE(pad->GetFlag(v::GUIViewFlag::ShadeInverted));
  EXPECT_EQ(pad->foregroundColor, v::GUITheme::Instance().GetColor("slider.value"));
  EXPECT_EQ(pad->backgroundColor, v::GUITheme::Instance().GetColor("slider.background"));
  EXPECT_EQ(v::FactoryBase<v::GUIView>::GetKindName(*pad), "xy");
}

TEST(GUIXY, EveryPhaseJumpsThePointAndReportsIt) {
  Held<v::GUIView> root(new v::GUIView({0, 0, 400, 400}, {0, 0, 0, 0}));
  auto *pad = new GUIXY();
  pad->SetFrame({40, 20, 100, 80});
  root->AddView(pad);
  // The root now holds the pad, so the pointer stays usable after the creation reference is
  // dropped.
  pad->Release();
  EventLog log;
  pad->valueChangedEvent.AddHandler(
      v::EventHandler<EventLog, v::VoidEventArg>(&log, &EventLog::OnChanged));

  // Right edge, three quarters down; released there: reported twice.
  pad->OnPointerDown(0, 0, 140, 80);
  // The point is relative to the frame: (140 - 40) / 100 = 1 and (80 - 20) / 80 = 0.75.
  pad->OnPointerUp(0, 0, 140, 80);
  // Dragged out beyond the top-left: clamped.
  pad->OnPointerMove(0, 0, 0, 0);
  EXPECT_EQ(log.points, (std::vector<glm::vec2>{{1, 0.75f}, {1, 0.75f}, {0, 0}}));
}

TEST(GUIXY, SideWithoutLengthKeepsItsCoordinate) {
  Held<GUIXY> pad(new GUIXY());
  pad->SetFrame({0, 0, 0, 50});
  // With a width of 0 there is nothing to divide by, so x stays at its initial 0.5 while y becomes
  // 10 / 50 = 0.2.
  pad->OnPointerDown(0, 0, 10, 10);
  EXPECT_EQ(pad->value, glm::vec2(0.5f, 0.2f));
}

class XYDraw : public g2dtest::Graphics2DTest {};

TEST_F(XYDraw, CrossHairMeetsAtThePoint) {
  struct Case {
    const char *what;
    bool enabled;
    float alpha;
  };
  for (const Case &c : {Case{"enabled", true, 1.0f}, Case{"disabled", false, 0.5f}}) {
    // Starts the vertex count afresh, since Quads would otherwise also return the lines of the
    // case before.
    g->Reset();
    Held<GUIXY> pad(new GUIXY());
    pad->SetFrame({10, 20, 100, 80});
    pad->value = {0.25f, 0.5f};
    pad->foregroundColor = {0, 1, 0, 1};
    pad->SetFlag(v::GUIViewFlag::Enabled, c.enabled);
    pad->Draw(*g);
    const auto quads = widgettest::Quads(*g);
    ASSERT_EQ(quads.size(), 2u) << c.what;
    // The vertical line stands at 10 + 0.25 * 100 = 35 and the horizontal one at 20 + 0.5 * 80 =
    // 60, each one unit thick.
    EXPECT_TRUE(Near(quads[0].rect, {35, 20, 1, 80})) << c.what;
    EXPECT_TRUE(Near(quads[1].rect, {10, 60, 100, 1})) << c.what;
    EXPECT_TRUE(Near(quads[0].topLeft, widgettest::Packed({0, 1, 0, c.alpha}))) << c.what;
    EXPECT_EQ(g->GetOrigin(), glm::vec2(0, 0)) << c.what;
  }
}

} // namespace
