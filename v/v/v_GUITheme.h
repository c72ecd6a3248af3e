#pragma once

#include <glm/vec4.hpp>

#include <string>
#include <unordered_map>

namespace v {

// The process-wide table of named default colours that views copy when they
// are built. Lookups never fail: an unknown key is added as transparent black.
// Main thread only; the table has no lock.
class GUITheme {
public:
  static GUITheme &Instance();

  // The colour under the key; inserts (0, 0, 0, 0) for an unknown key. The
  // reference stays valid while the table lives (entries are never removed).
  glm::vec4 &GetColor(const std::string &key);
  void SetColor(const std::string &key, const glm::vec4 &color);

private:
  GUITheme();
  std::unordered_map<std::string, glm::vec4> colors_;
};

// Colour text: an optional "#", then 2 (grey), 4 (grey, alpha), 6 (RGB) or 8
// (RGBA) hexadecimal digits. Anything else gives (0, 0, 0, 0).
glm::vec4 ColorFromHex(const std::string &text);

// Eight upper-case hexadecimal digits RRGGBBAA; each channel times 255,
// rounded half away from zero, not clamped.
std::string ColorToHex(const glm::vec4 &color);

} // namespace v
