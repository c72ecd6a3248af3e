#pragma once

#include <GLFW/glfw3.h>

namespace v {

// The title bar's theme of a window: dark when the desktop prefers dark.
class GLFWWindowTheme {
public:
  // Whether the desktop prefers a dark theme: GTK_THEME names a ":dark"
  // variant, or the desktop's colour scheme ("gsettings get
  // org.gnome.desktop.interface color-scheme") is 'prefer-dark'. A missing,
  // failing or hanging gsettings counts as no preference.
  static bool DesktopPrefersDark();

  // Starts reading DesktopPrefersDark on a thread of its own for the next
  // ApplyTitleBar, which then takes that answer instead of reading it itself:
  // the read runs a program and waits for it (tens of milliseconds), which
  // the start would otherwise spend opening its main window. The calls after
  // that one read again. A second call before the answer is taken does
  // nothing.
  static void PrefetchDesktopPreference();

  // Asks the window manager for a dark title bar (the X11 window property
  // _GTK_THEME_VARIANT = "dark") when the desktop prefers dark; otherwise,
  // and on any failure, does nothing and says nothing.
  static void ApplyTitleBar(GLFWwindow *window);
};

} // namespace v
