/*
 * Holds a table of named colours and converts colours to and from hexadecimal text. The single
 * table is filled from the built-in list when it is first asked for; after that, lookups and
 * assignments work on the same entries and both add keys they do not find. The two conversion
 * functions are independent of the table.
 */
#include "v/v_GUITheme.h"

#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>

#include <cmath>
#include <utility>

namespace v {

namespace {

// A key that is missing here is not an error: its first lookup yields transparent black, which
// draws as nothing.
const std::pair<const char *, glm::vec4> kDefaults[] = {
    {"default.background", {0, 0, 0, 0}},
    {"default.foreground", {1, 1, 1, 1}},
    {"default.hover", {0.15f, 0.15f, 0.15f, 1}},
    {"default.outline", {0, 0, 0, 1}},
    {"default.highlight", {0.22f, 0.22f, 0.66f, 0.66f}},
    {"default.highlight.outline", {0.66f, 0.66f, 1, 1}},
    {"menubar.background", {0.1f, 0.1f, 0.1f, 1}},
    {"menubar.foreground", {1, 1, 1, 1}},
    {"button.background.off", {0.1f, 0.1f, 0.1f, 1}},
    {"button.background.on", {0.8f, 0.8f, 0.8f, 1}},
    {"button.foreground.off", {1, 1, 1, 1}},
    {"button.foreground.on", {0.1f, 0.1f, 0.1f, 1}},
    {"icon.color", {1, 1, 1, 1}},
    {"label.background", {0.1f, 0.1f, 0.1f, 1}},
    {"label.text", {1, 1, 1, 1}},
    {"slider.background", {0.1f, 0.1f, 0.1f, 1}},
    {"slider.value", {0.4f, 0.4f, 0.4f, 1}},
    {"slider.text", {1, 1, 1, 1}},
    {"textField.background", {0.1f, 0.1f, 0.1f, 1}},
    {"textField.outline", {1, 1, 1, 1}},
    {"textField.text", {1, 1, 1, 1}},
    {"textField.cursor", {1, 1, 1, 1}},
    {"textField.selection", {1, 1, 1, 0.3f}},
    {"textArea.background", {0.1f, 0.1f, 0.1f, 1}},
    {"textArea.outline", {1, 1, 1, 1}},
    {"textArea.text", {1, 1, 1, 1}},
    {"textArea.cursor", {1, 1, 1, 1}},
    {"textArea.selection", {1, 1, 1, 0.3f}},
    {"scrollbar.background", {0.1f, 0.1f, 0.1f, 1}},
    {"scrollbar.cursor.on", {0.8f, 0.8f, 0.8f, 1}},
    {"scrollbar.cursor.off", {0.4f, 0.4f, 0.4f, 1}},
    {"stepper.background", {0.1f, 0.1f, 0.1f, 1}},
    {"stepper.text", {1, 1, 1, 1}},
    {"stepper.button.background.on", {0.8f, 0.8f, 0.8f, 1}},
    {"stepper.button.text.on", {0.1f, 0.1f, 0.1f, 1}},
    {"panelList.background", {0.3f, 0.3f, 0.3f, 0.75f}},
    {"panelList.header.background", {0.33f, 0.33f, 0.33f, 0.85f}},
    {"panelList.header.hover", {0.33f, 0.33f, 0.33f, 0.95f}},
    {"panelList.header.text", {1, 1, 1, 1}},
    {"panelList.header.icon", {1, 1, 1, 0.6f}},
    {"tabPanel.content.background", {0.4f, 0.4f, 0.4f, 1}},
    {"tabPanel.header.background.off", {0.1f, 0.1f, 0.1f, 1}},
    {"tabPanel.header.background.on", {0.4f, 0.4f, 0.4f, 1}},
    {"tabPanel.header.text.off", {0.8f, 0.8f, 0.8f, 1}},
    {"tabPanel.header.text.on", {1, 1, 1, 1}},
    {"popup.background", {0.1f, 0.1f, 0.1f, 1}},
    {"popup.text", {1, 1, 1, 1}},
    {"menu.background", {0.1f, 0.1f, 0.1f, 0.97f}},
    {"menu.item.background.on", {0.25f, 0.25f, 0.25f, 0.75f}},
    {"menu.item.text.off", {1, 1, 1, 1}},
    {"menu.item.text.on", {1, 1, 1, 1}},
    {"menu.item.text.disabled", {1, 1, 1, 0.5f}},
    {"menu.item.separator", {0.75f, 0.75f, 0.75f, 0.15f}},
    {"multiSlider.background", {0.1f, 0.1f, 0.1f, 1}},
    {"multiSlider.value", {1, 1, 1, 1}},
    {"rotary.background", {0.1f, 0.1f, 0.1f, 1}},
    {"rotary.foreground", {1, 1, 1, 1}},
};

} // namespace

GUITheme::GUITheme() {
  // emplace keeps the first entry of a key, so a repeated key further down the list would have no
  // effect.
  for (const auto &[key, color] : kDefaults)
    colors_.emplace(key, color);
}

GUITheme &GUITheme::Instance() {
  // Built on the first call; later calls return the same object.
  static GUITheme theme;
  return theme;
}

glm::vec4 &GUITheme::GetColor(const std::string &key) {
  // try_emplace leaves an existing entry alone, so one call serves both the lookup and the
  // insertion.
  return colors_.try_emplace(key, glm::vec4(0.0f)).first->second;
}

void GUITheme::SetColor(const std::string &key, const glm::vec4 &color) {
  // Overwrites the entry in place, so references handed out by GetColor see the new colour, while
  // views that copied the old one keep it.
  colors_[key] = color;
}

glm::vec4 ColorFromHex(const std::string &text) {
  // Skips the optional "#": "#80ff" gives p = 1 and n = 4.
  const std::size_t p = (!text.empty() && text[0] == '#') ? 1 : 0;
  const std::size_t n = text.size() - p;
  // An empty text or a lone "#" has n = 0 and ends here too.
  if (n != 2 && n != 4 && n != 6 && n != 8)
    return glm::vec4(0.0f);
  // Only the first n / 2 entries get filled, and each case below reads no further than that.
  float channels[4];
  for (std::size_t i = 0; i < n / 2; ++i) {
    unsigned value = 0;
    if (!Poco::NumberParser::tryParseHex(text.substr(p + 2 * i, 2), value))
      return glm::vec4(0.0f);
    // Maps 0 to 255 onto 0 to 1, so "80" becomes 128 / 255, about 0.502.
    channels[i] = static_cast<float>(value) / 255.0f;
  }
  switch (n) {
  case 2:
    return {channels[0], channels[0], channels[0], 1.0f};
  // "80ff" spreads its first pair over red, green and blue and takes the second as alpha: grey
  // 0.502, opaque.
  case 4:
    return {channels[0], channels[0], channels[0], channels[1]};
  case 6:
    return {channels[0], channels[1], channels[2], 1.0f};
  default:
    return {channels[0], channels[1], channels[2], channels[3]};
  }
}

std::string ColorToHex(const glm::vec4 &color) {
  std::string out;
  for (int i = 0; i < 4; ++i) {
    // 0.5 times 255 is 127.5, which rounds to 128 and prints as "80". Two digits are only the
    // minimum width, so the result has eight digits only for channels between 0 and 1.
    const int value = static_cast<int>(std::lround(color[i] * 255.0f));
    out += Poco::NumberFormatter::formatHex(value, 2);
  }
  return out;
}

} // namespace v
