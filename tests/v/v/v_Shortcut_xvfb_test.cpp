/*
 * Checks key names and shortcut text against a live X server, where the names of printable keys
 * come from the active keyboard layout. The first test reads the server's layout from a root
 * window property and compares names, reverse lookups and shortcut texts with the table for that
 * layout, skipping if there is none. The fixture tests cover what holds on any layout and collect
 * GLFW's errors in a global list. GLFW must be initialised before names are asked for, and each
 * test initialises and terminates it itself.
 */
#include "v/v_Shortcut.h"

#include "qvtest_Env.h"

#include <GLFW/glfw3.h>

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace {

// Filled by CollectError and shared by the fixture's tests, so SetUp empties it before each one.
std::vector<std::string> g_errors;

void CollectError(int, const char *text) {
  g_errors.emplace_back(text);
}

// The server's first keyboard layout, from the rules names it publishes on
// the root window (rules, model, layout, variant, options).
std::string ServerLayout() {
  ::Display *display = glfwGetX11Display();
  // True means the atom is only looked up, not created, so 0 comes back if nobody has defined it.
  // The display is GLFW's own, hence glfwInit must have run.
  const Atom names = XInternAtom(display, "_XKB_RULES_NAMES", True);
  if (names == 0)
    return {};
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char *data = nullptr;
  XGetWindowProperty(display, DefaultRootWindow(display), names, 0, 1024, False, XA_STRING, &type,
                     &format, &count, &after, &data);
  std::vector<std::string> parts;
  std::string part;
  for (unsigned long i = 0; data != nullptr && i < count; ++i) {
    // The property is a run of zero-terminated strings. Empty fields are kept, because dropping
    // one would shift the layout away from index 2.
    if (data[i] == 0) {
      parts.push_back(part);
      part.clear();
    } else {
      part += static_cast<char>(data[i]);
    }
  }
  // Xlib allocated the buffer, so it has to be released with XFree.
  if (data != nullptr)
    XFree(data);
  if (parts.size() < 3)
    return {};
  // Without a comma, find returns npos and substr keeps the whole field: "us,de" gives "us", and
  // so does "us".
  return parts[2].substr(0, parts[2].find(','));
}

struct NameCase {
  int key;
  const char *name;
};

struct LayoutCase {
  const char *layout;
  std::vector<NameCase> names;
  // GetKeyForName(text, 0) for each name above, plus these.
  std::vector<NameCase> lookups;
  std::vector<std::pair<v::Shortcut, const char *>> texts;
};

TEST(KeyNames, FollowTheKeyboardLayout) {
  QVTEST_REQUIRE_DISPLAY();
  ASSERT_EQ(glfwInit(), GLFW_TRUE);
  const std::string layout = ServerLayout();
  // GLFW key constants name positions on a US keyboard, so on "de" GLFW_KEY_Y is named "z" and its
  // shortcut reads Ctrl+Z. Lookup is case-sensitive: "R" finds no key and returns the fallback 0.
  const LayoutCase layouts[] = {
      {"us",
       {{GLFW_KEY_A, "a"},
        {GLFW_KEY_Y, "y"},
        {GLFW_KEY_Z, "z"},
        {GLFW_KEY_1, "1"},
        {GLFW_KEY_SEMICOLON, ";"},
        {GLFW_KEY_MINUS, "-"}},
       {{GLFW_KEY_R, "r"}, {0, "R"}, {0, "Z"}},
       {{v::Shortcut(true, false, false, GLFW_KEY_S), "Ctrl+S"},
        {v::Shortcut(true, false, true, GLFW_KEY_S), "Shift+Ctrl+S"},
        {v::Shortcut(true, true, false, GLFW_KEY_1), "Alt+Ctrl+1"},
        {v::Shortcut(true, false, false, GLFW_KEY_SEMICOLON), "Ctrl+;"}}},
      {"de",
       {{GLFW_KEY_Y, "z"}, {GLFW_KEY_Z, "y"}, {GLFW_KEY_SEMICOLON, "ö"}, {GLFW_KEY_MINUS, "ß"}},
       {{GLFW_KEY_R, "r"}, {0, "Ö"}},
       {{v::Shortcut(true, false, false, GLFW_KEY_Y), "Ctrl+Z"},
        // Only ASCII letters are raised to capitals.
        {v::Shortcut(true, false, false, GLFW_KEY_SEMICOLON), "Ctrl+ö"}}},
      {"fr",
       {{GLFW_KEY_Q, "a"}, {GLFW_KEY_A, "q"}, {GLFW_KEY_1, "&"}, {GLFW_KEY_SEMICOLON, "m"}},
       {{GLFW_KEY_R, "r"}},
       {{v::Shortcut(true, false, true, GLFW_KEY_1), "Shift+Ctrl+&"},
        {v::Shortcut(false, true, false, GLFW_KEY_Q), "Alt+A"}}},
  };
  bool known = false;
  for (const auto &l : layouts) {
    if (layout != l.layout)
      continue;
    known = true;
    for (const auto &n : l.names) {
      EXPECT_EQ(v::GetKeyName(n.key), n.name) << n.key;
      EXPECT_EQ(v::GetKeyForName(n.name, 0), n.key) << n.name;
    }
    for (const auto &n : l.lookups)
      EXPECT_EQ(v::GetKeyForName(n.name, 0), n.key) << n.name;
    for (const auto &[shortcut, text] : l.texts)
      EXPECT_EQ(v::Shortcut::GetText(shortcut), text) << shortcut.GetCode();
  }
  // Comes before the skip, because GTEST_SKIP returns from the test and would leave GLFW
  // initialised.
  glfwTerminate();
  if (!known)
    GTEST_SKIP() << "no expected names for the server's layout '" << layout << "'";
}

// Cases that hold on any layout, on the shared server.
class KeyNamesAnyLayout : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    g_errors.clear();
    // GLFW accepts the callback before glfwInit, so errors raised during initialisation are
    // collected too.
    glfwSetErrorCallback(CollectError);
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
  }
  void TearDown() override {
    glfwTerminate();
    // The callback outlives glfwTerminate, so it is removed here to keep later tests from adding
    // to g_errors.
    glfwSetErrorCallback(nullptr);
  }
};

// F1 to F25 are codes 290 to 314; 289 and 315 check that the range stops exactly there. A modifier
// keeps its plus sign even when the key has no name, giving "Ctrl+".
TEST_F(KeyNamesAnyLayout, KeysWithoutTextAndFunctionKeys) {
  for (int key : {GLFW_KEY_ESCAPE, GLFW_KEY_LEFT, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SUPER,
                  GLFW_KEY_SPACE, 289, 315})
    EXPECT_EQ(v::GetKeyName(key), "") << key;
  EXPECT_EQ(v::GetKeyName(290), "F1");
  EXPECT_EQ(v::GetKeyName(314), "F25");
  EXPECT_EQ(v::Shortcut::GetText(v::Shortcut(true, false, false, GLFW_KEY_ESCAPE)), "Ctrl+");
  EXPECT_EQ(v::Shortcut::GetText(v::Shortcut(false, false, false, GLFW_KEY_ESCAPE)), "");
}

// The fallbacks 7 and 99 differ from the keys expected elsewhere, so a found key cannot be
// confused with a failed lookup.
TEST_F(KeyNamesAnyLayout, LookupFallsBackAndReportsNoErrors) {
  // Space (32) has no layout name, so it is the first code named "".
  EXPECT_EQ(v::GetKeyForName("", 7), GLFW_KEY_SPACE);
  EXPECT_EQ(v::GetKeyForName("F5", 0), GLFW_KEY_F5);
  EXPECT_EQ(v::GetKeyForName("no such key", 99), 99);
  // The scan over every code asks nothing about codes that have no key on
  // this keyboard, so the window library reports no errors.
  EXPECT_EQ(g_errors, std::vector<std::string>{});
}

} // namespace
