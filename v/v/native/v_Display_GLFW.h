#pragma once

#include "v/v_Display.h"

#include <array>
#include <vector>

struct GLFWwindow;
struct GLFWcursor;

namespace v {

// The window icon every display receives: 8-bit RGBA pixels, decoded by the
// entry point from the icon embedded in the program. Empty when decoding
// failed.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
  static WindowIcon &Get();
};

// A display on the window library. The render context's native context owns
// the window; the display finds it under "window" in the context's
// properties and installs its callbacks on it. The context is asked for the
// device's own window ("devicewindow"): a back-end that lends it has the
// display and the device share it, and hides it again when the display's
// context goes.
class PdrDisplay : public Display {
public:
  PdrDisplay(int width, int height);
  ~PdrDisplay() override;

  void Show() override;
  void Hide() override;
  void SetSize(int width, int height) override;
  void SetMinimumSize(int width, int height) override;
  void SetMaximumSize(int width, int height) override;
  void SetPosition(int x, int y) override;
  void SetTitle(const std::string &title) override;
  void Close() override;
  bool Open() override;
  void SetFullscreen(bool on) override;
  void UpdateCursor() override;

  // The window system's content scale of the window, horizontally (Xft.dpi
  // / 96 on X11); 1 without a window.
  float GetContentScale() const override;
  GLFWwindow *GetWindow() const { return window_; }
  bool HasWindow() const { return window_ != nullptr; }
  int GetModifiers() const { return modifiers_; }
  int GetSwapInterval() const { return swapInterval_; }

  // The window library's callbacks, installed on the display's window; each
  // finds its display through the window's user pointer.
  static void OnWindowClose(GLFWwindow *window);
  static void OnWindowFocus(GLFWwindow *window, int focused);
  static void OnWindowSize(GLFWwindow *window, int width, int height);
  static void OnWindowPos(GLFWwindow *window, int x, int y);
  static void OnWindowIconify(GLFWwindow *window, int iconified);
  static void OnMouseButton(GLFWwindow *window, int button, int action, int mods);
  static void OnCursorPos(GLFWwindow *window, double x, double y);
  static void OnScroll(GLFWwindow *window, double dx, double dy);
  static void OnKey(GLFWwindow *window, int key, int scancode, int action, int mods);
  static void OnChar(GLFWwindow *window, unsigned int codepoint);
  static void OnDrop(GLFWwindow *window, int count, const char **paths);
  static void OnTouch(GLFWwindow *window, int id, int action, double x, double y);

  // The press-or-repeat and release steps of the key callback, without the
  // keypad translation and the modifier snapshot.
  void OnKeyRepeat(int key, int modifiers);
  void OnKeyRelease(int key);

protected:
  // Creates the render context (and with it the window); false when the
  // device or the window could not be made.
  bool CreateContext();
  void InstallCallbacks();
  void InstallInputCallbacks();
  // Modifier flags from the window library's key states, kept as the
  // display's snapshot.
  int SnapshotModifiers();
  // Where the pointer was when the report being handled happened: the
  // position of the latest cursor report. Reports wait in the window
  // system's queue until the frame polls them, and the window library's
  // own query answers where the pointer is at that later moment, so a
  // click followed by a move within one frame would take the place the
  // pointer went on to. Before any cursor report that query is all there
  // is.
  void GetReportedCursorPosition(float &x, float &y) const;
  void ApplySizeLimits();
  // The display's own swap interval: 1 for the first display, else 0.
  int OwnSwapInterval() const;
  void SetSwapInterval(int interval);

  std::uint8_t pressedButtons_ = 0;
  int modifiers_ = 0;
  bool cursorReported_ = false; // the cursor callback has stored a position
  GLFWwindow *window_ = nullptr;
  std::array<GLFWcursor *, 11> cursors_{};
  int swapInterval_ = -1;
};

} // namespace v
