/*
 * Checks how a shortcut packs its key and modifiers into one integer code, and how that code is
 * compared, hashed and turned into text. Shortcuts come from the constructor, from a key event or
 * from a raw code, and all three must agree on the same packing. None of the tests here
 * initialises GLFW, so the text cases keep to function keys and to codes with no name.
 */
#include "v/v_Shortcut.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace {

struct CodeCase {
  const char *name;
  v::Shortcut shortcut;
  std::int32_t code;
};

// The code is key * 16 plus the modifier bits Shift 1, Ctrl 2, Alt 4 and Super 8. Ctrl+S is 83 *
// 16 + 2 = 1330, whether declared or pressed.
TEST(Shortcut, Codes) {
  const CodeCase cases[] = {
      {"Ctrl+S declared", v::Shortcut(true, false, false, GLFW_KEY_S), 1330},
      {"Ctrl+S pressed", v::Shortcut::FromKeyEvent(true, false, false, false, GLFW_KEY_S), 1330},
      {"Shift only", v::Shortcut(false, false, true, GLFW_KEY_A), 1 + 16 * 65},
      {"Alt only", v::Shortcut(false, true, false, GLFW_KEY_A), 4 + 16 * 65},
      {"all declared", v::Shortcut(true, true, true, 347), 7 + 16 * 347},
      {"Super pressed", v::Shortcut::FromKeyEvent(false, true, false, false, 0), 8},
      {"all pressed", v::Shortcut::FromKeyEvent(true, true, true, true, GLFW_KEY_F5),
       15 + 16 * 294},
      {"F5", v::Shortcut::FromKeyEvent(false, false, false, false, GLFW_KEY_F5), 16 * 294},
      {"Shift+F5", v::Shortcut::FromKeyEvent(false, false, false, true, GLFW_KEY_F5), 1 + 16 * 294},
      {"from code", v::Shortcut::FromCode(-5), -5},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.shortcut.GetCode(), c.code) << c.name;
    // The shift keeps the sign: -5 is -1 * 16 + 11, so the key reads back as -1 and the modifiers
    // as 11.
    EXPECT_EQ(c.shortcut.GetKey(), c.code >> 4) << c.name;
    EXPECT_EQ(c.shortcut.GetModifiers(), c.code & 15) << c.name;
  }
}

// The constructor has no argument for Super, so a press with it carries bit 8, which no shortcut
// declared this way has. Note the argument order: FromKeyEvent takes Super second, between Ctrl
// and Alt.
TEST(Shortcut, SuperPressNeverMatchesADeclaredShortcut) {
  for (bool ctrl : {false, true}) {
    for (bool alt : {false, true}) {
      for (bool shift : {false, true}) {
        const v::Shortcut declared(ctrl, alt, shift, GLFW_KEY_S);
        EXPECT_EQ(v::Shortcut::FromKeyEvent(ctrl, false, alt, shift, GLFW_KEY_S), declared);
        EXPECT_NE(v::Shortcut::FromKeyEvent(ctrl, true, alt, shift, GLFW_KEY_S), declared);
      }
    }
  }
}

// 1331 is 1330 with the Shift bit added, so it must miss.
TEST(Shortcut, HashesByCode) {
  std::unordered_set<v::Shortcut> table{v::Shortcut(true, false, false, GLFW_KEY_S)};
  EXPECT_EQ(table.count(v::Shortcut::FromCode(1330)), 1u);
  EXPECT_EQ(table.count(v::Shortcut::FromCode(1331)), 0u);
}

TEST(Shortcut, OutOfRangeKeyWrapsInsteadOfOverflowing) {
  // 2^27 shifted by four reaches the sign bit; the code wraps.
  const v::Shortcut s(false, false, false, 1 << 27);
  EXPECT_EQ(static_cast<std::uint32_t>(s.GetCode()), 0x80000000u);
  EXPECT_EQ(v::Shortcut::GetText(s), "");
}

struct TextCase {
  int flags;
  const char *text;
};

// Word order is not bit order: Alt (4) is written before Ctrl (2).
TEST(GetModifierText, WordsInFixedOrderJoinedByBar) {
  const TextCase cases[] = {
      {0, ""},
      {v::Shortcut::SHIFT, "Shift"},
      {v::Shortcut::CTRL, "Ctrl"},
      {v::Shortcut::ALT, "Alt"},
      {v::Shortcut::SUPER, "Cmd"},
      {v::Shortcut::CTRL | v::Shortcut::SHIFT, "Shift|Ctrl"},
      {v::Shortcut::CTRL | v::Shortcut::ALT, "Alt|Ctrl"},
      {v::Shortcut::SUPER | v::Shortcut::SHIFT, "Shift|Cmd"},
      {15, "Shift|Alt|Ctrl|Cmd"},
      {16 | v::Shortcut::ALT, "Alt"}, // bits above the modifiers are not words
  };
  for (const auto &c : cases)
    EXPECT_EQ(v::GetModifierText(c.flags), c.text) << c.flags;
}

// Function keys are named without the window library, so these texts hold
// on every layout and without an X server.
TEST(Shortcut, TextOfFunctionKeys) {
  // Shortcut text uses the same word order as GetModifierText but joins with a plus sign.
  const struct {
    v::Shortcut shortcut;
    const char *text;
  } cases[] = {
      {v::Shortcut(false, false, false, GLFW_KEY_F5), "F5"},
      {v::Shortcut(false, false, true, GLFW_KEY_F5), "Shift+F5"},
      {v::Shortcut(true, true, true, GLFW_KEY_F1), "Shift+Alt+Ctrl+F1"},
      {v::Shortcut::FromKeyEvent(true, true, true, true, GLFW_KEY_F25), "Shift+Alt+Ctrl+Cmd+F25"},
      {v::Shortcut::FromKeyEvent(false, true, false, false, GLFW_KEY_F12), "Cmd+F12"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(v::Shortcut::GetText(c.shortcut), c.text) << c.shortcut.GetCode();
}

TEST(GetKeyName, FunctionKeysAndCodesOutsideTheKeyRange) {
  EXPECT_EQ(v::GetKeyName(GLFW_KEY_F1), "F1");
  EXPECT_EQ(v::GetKeyName(GLFW_KEY_F10), "F10");
  EXPECT_EQ(v::GetKeyName(GLFW_KEY_F25), "F25");
  // GLFW's key codes run from 32 (Space) to GLFW_KEY_MENU, so 31 lies just below the range and
  // Menu is its last code.
  for (int key : {-1, 0, 31, GLFW_KEY_MENU, 100000})
    EXPECT_EQ(v::GetKeyName(key), "") << key;
}

} // namespace
