/*
 * Checks the conversion between colors and hex strings in both directions and the theme's color
 * lookup by key, where an unknown key gives the same transparent black as a string that does not
 * parse.
 */
#include "v/v_GUITheme.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HexCase {
  std::string text;
  glm::vec4 color;
};

TEST(ColorFromHex, Forms) {
  // A byte maps to its value over 255, so hex 80 is about 0.502, not 0.5.
  const float h80 = 128.0f / 255.0f;
  const float h40 = 64.0f / 255.0f;
  // Two digits are a grey, four a grey with alpha, six RGB and eight RGBA; without alpha digits
  // the color is opaque. One leading # is allowed.
  const HexCase cases[] = {
      {"#80", {h80, h80, h80, 1}},
      {"80", {h80, h80, h80, 1}},
      {"8040", {h80, h80, h80, h40}},
      {"#ff0000", {1, 0, 0, 1}},
      {"FF000080", {1, 0, 0, h80}},
      {"", {0, 0, 0, 0}},
      {"#", {0, 0, 0, 0}},
      {"8", {0, 0, 0, 0}},
      {"808", {0, 0, 0, 0}},
      {"80808", {0, 0, 0, 0}},
      {"8080808", {0, 0, 0, 0}},
      {"8080808080", {0, 0, 0, 0}},
      {"FFGG00", {0, 0, 0, 0}},
      {"##FF00FF", {0, 0, 0, 0}},
      // The hex parser accepts a leading blank or plus sign before one digit,
      // but no trailing blank.
      {" f", {15.0f / 255, 15.0f / 255, 15.0f / 255, 1}},
      {"+f", {15.0f / 255, 15.0f / 255, 15.0f / 255, 1}},
      {"f ", {0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    const glm::vec4 got = v::ColorFromHex(c.text);
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(got[i], c.color[i]) << "'" << c.text << "' channel " << i;
  }
}

TEST(ColorToHex, RoundsHalfAwayAndDoesNotClamp) {
  EXPECT_EQ(v::ColorToHex({1, 0.5f, 0, 1}), "FF8000FF");
  EXPECT_EQ(v::ColorToHex({0, 0, 0, 0}), "00000000");
  EXPECT_EQ(v::ColorToHex({0.33f, 0.33f, 0.33f, 1}), "545454FF");
  EXPECT_EQ(v::ColorToHex({1, 1, 1, 0.15f}), "FFFFFF26");
  // 1.2 * 255 = 306, hex 132, so red takes three digits and the string has nine.
  EXPECT_EQ(v::ColorToHex({1.2f, 0, 0, 1}), "13200"
                                            "00FF");
  const glm::vec4 back = v::ColorFromHex(v::ColorToHex({1, 0.5f, 0, 1}));
  EXPECT_FLOAT_EQ(back.g, 128.0f / 255.0f);
}

TEST(GUITheme, UnknownKeyIsAddedAsTransparentBlackAndCanBeReplaced) {
  auto &theme = v::GUITheme::Instance();
  EXPECT_EQ(theme.GetColor("menu.background"), glm::vec4(0.1f, 0.1f, 0.1f, 0.97f));
  EXPECT_EQ(theme.GetColor("no.such.key"), glm::vec4(0.0f));
  // The theme is a shared instance, so this key stays set for later tests in the same process.
  theme.SetColor("no.such.key", {1, 0, 0, 1});
  EXPECT_EQ(theme.GetColor("no.such.key"), glm::vec4(1, 0, 0, 1));
}

} // namespace
