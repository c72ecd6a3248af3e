#include "v/v_Shortcut.h"

#include <GLFW/glfw3.h>
#include <Poco/String.h>

namespace v {

namespace {

// Key codes run 0..347; the shortcut code and the displays' key tables are
// sized for that range.
constexpr int kLastKey = 347;

// Modifier words in display order with their flag bits.
struct ModifierWord {
  int flag;
  const char *word;
};
constexpr ModifierWord kModifierWords[] = {
    {Shortcut::SHIFT, "Shift"},
    {Shortcut::ALT, "Alt"},
    {Shortcut::CTRL, "Ctrl"},
    {Shortcut::SUPER, "Cmd"},
};

std::string JoinModifiers(int flags, const char *separator) {
  std::string text;
  for (const auto &m : kModifierWords) {
    if ((flags & m.flag) == 0)
      continue;
    if (!text.empty())
      text += separator;
    text += m.word;
  }
  return text;
}

} // namespace

std::string Shortcut::GetText(Shortcut shortcut) {
  std::string text = JoinModifiers(shortcut.GetModifiers(), "+");
  if (!text.empty())
    text += '+';
  // Poco's upper-casing is ASCII-only, so the bytes of non-ASCII UTF-8 names
  // pass through unchanged.
  text += Poco::toUpper(GetKeyName(shortcut.GetKey()));
  return text;
}

std::string GetModifierText(int flags) {
  return JoinModifiers(flags, "|");
}

std::string GetKeyName(int key) {
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F25) {
    std::string name = "F";
    name += std::to_string(key - GLFW_KEY_F1 + 1);
    return name;
  }
  if (key < GLFW_KEY_SPACE || key > kLastKey)
    return {};
  // A key code without a physical key on this keyboard makes the window
  // library report an invalid scan code as an error; such keys have no name,
  // so they are answered here without asking for one.
  if (glfwGetKeyScancode(key) <= 0)
    return {};
  const char *name = glfwGetKeyName(key, 0);
  return name != nullptr ? std::string(name) : std::string();
}

int GetKeyForName(const std::string &text, int defaultKey) {
  for (int key = GLFW_KEY_SPACE; key <= kLastKey; ++key) {
    if (GetKeyName(key) == text)
      return key;
  }
  return defaultKey;
}

} // namespace v
