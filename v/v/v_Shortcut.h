#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace v {

// A key together with the modifier keys held with it, packed into one code so
// that it can be compared, hashed and used as a table key. Bits 0..3 are the
// modifiers (Shift 1, Ctrl 2, Alt 4, Super 8), bits 4 and up the window
// library's key code (0..347).
class Shortcut {
public:
  enum Modifier : std::int32_t { SHIFT = 1, CTRL = 2, ALT = 4, SUPER = 8 };

  constexpr Shortcut() = default;

  // The form the application declares its shortcuts with. It has no Super
  // flag, so a key press with Super held never matches a declared shortcut.
  constexpr Shortcut(bool ctrl, bool alt, bool shift, int key)
      : code_(Pack(ctrl, false, alt, shift, key)) {}

  // The form the key callback builds from a key report.
  static constexpr Shortcut FromKeyEvent(bool ctrl, bool super, bool alt, bool shift, int key) {
    return FromCode(Pack(ctrl, super, alt, shift, key));
  }

  static constexpr Shortcut FromCode(std::int32_t code) {
    Shortcut s;
    s.code_ = code;
    return s;
  }

  constexpr std::int32_t GetCode() const { return code_; }
  constexpr int GetKey() const { return code_ >> 4; }
  constexpr int GetModifiers() const { return code_ & 15; }

  constexpr bool operator==(const Shortcut &) const = default;

  // The text shown next to a menu item: the modifiers in the order Shift,
  // Alt, Ctrl, Cmd, then the key's layout name with a..z in upper case, all
  // joined by "+" (for example "Shift+Ctrl+S"). A key without a layout name
  // leaves a trailing "+".
  static std::string GetText(Shortcut shortcut);

private:
  // The key is shifted as an unsigned value so that an out-of-range key wraps
  // instead of overflowing.
  static constexpr std::int32_t Pack(bool ctrl, bool super, bool alt, bool shift, int key) {
    const auto keyBits = static_cast<std::uint32_t>(key) << 4;
    return static_cast<std::int32_t>(keyBits | (shift ? SHIFT : 0) | (ctrl ? CTRL : 0) |
                                     (alt ? ALT : 0) | (super ? SUPER : 0));
  }

  std::int32_t code_ = 0;
};

// The modifier words of the flags (bit 0 Shift, 1 Ctrl, 2 Alt, 3 Super) in the
// order Shift, Alt, Ctrl, Cmd joined by "|"; no flags give "".
std::string GetModifierText(int flags);

// The name of a key under the current keyboard layout, as UTF-8: "F1".."F25"
// for the function keys (290..314), else the text the key produces, or ""
// for keys that produce none (Escape, arrows, modifiers), for codes outside
// 0..347 and when the window library has no layout.
std::string GetKeyName(int key);

// The first key code from 32 upwards whose GetKeyName equals the text
// exactly (case-sensitive); the default when none does. Lets a shortcut
// follow the key that the layout labels with a letter.
int GetKeyForName(const std::string &text, int defaultKey);

} // namespace v

template <> struct std::hash<v::Shortcut> {
  std::size_t operator()(const v::Shortcut &s) const noexcept {
    return std::hash<std::int32_t>()(s.GetCode());
  }
};
