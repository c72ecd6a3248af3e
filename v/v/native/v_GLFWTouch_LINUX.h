#pragma once

#include <GLFW/glfw3.h>

namespace v {

// Touch contacts for windows of the window library, which reports keys,
// buttons, motion and scrolling but no touch. It adds a per-window touch input
// mode and a touch-contact callback beside the library, keyed by the window
// handle. On X11 contacts come from XInput 2.2 direct-touch devices through a
// second connection to the X server that selects touch events on the window;
// while a window takes touch events the server stops turning its touches into
// mouse clicks, so a tap reaches the application once, as a contact.
//
// Everything runs on the thread that polls the window library's events.
class GLFWTouch {
public:
  // Input mode of touch input, for SetInputMode and GetInputMode.
  static constexpr int TOUCH_INPUT = 0x33006;

  // Contact actions.
  static constexpr int TOUCH_UP = GLFW_RELEASE; // 0, the contact went up
  static constexpr int TOUCH_DOWN = GLFW_PRESS; // 1, the contact went down
  static constexpr int TOUCH_MOVED = 3;         // any other report: moved or rests

  // Called with the window, the contact id, the action and the position in
  // window coordinates (physical pixels, with a fractional part).
  using ContactFun = void (*)(GLFWwindow *window, int id, int action, double x, double y);

  // Where this layer reports its errors (GLFW_PLATFORM_ERROR with a text).
  // Without one, errors go to the window library's current error callback.
  // Returns the previous callback.
  static GLFWerrorfun SetErrorCallback(GLFWerrorfun callback);

  // glfwSetInputMode with TOUCH_INPUT added: any non-zero value turns touch
  // on. Where touch is unsupported it reports "Touch input is not supported
  // on this system" and leaves the mode as it was; setting the current value
  // again does nothing. Other modes go to the library unchanged.
  static void SetInputMode(GLFWwindow *window, int mode, int value);

  // glfwGetInputMode with TOUCH_INPUT added (0 or 1).
  static int GetInputMode(GLFWwindow *window, int mode);

  // Stores the window's contact callback (none to remove it) and returns the
  // previous one.
  static ContactFun SetContactCallback(GLFWwindow *window, ContactFun callback);

  // Whether this system has a touch screen that can deliver contacts.
  // Decided once per window-library session.
  static bool IsSupported();

  // Delivers the touch reports that arrived since the last call, posted ones
  // first; call it right after glfwPollEvents.
  static void PollEvents();

  // Drops the window's state. Call before the window is destroyed.
  static void ForgetWindow(GLFWwindow *window);

  // Closes the touch connection and drops every window's state. Call before
  // glfwTerminate.
  static void Shutdown();

  // Feeds one contact report through the path a contact from the X server
  // takes (window look-up, action, client-area check, callback), whether or
  // not touch is supported or on. For tests and diagnostics. Returns false
  // for an action other than TOUCH_UP, TOUCH_DOWN and TOUCH_MOVED.
  static bool InjectContact(GLFWwindow *window, int id, int action, double x, double y);

  // Queues one contact report that the next PollEvents delivers as
  // InjectContact would, as a report from the X server arrives; a window
  // gone by then gets nothing. For tests and diagnostics of the polling.
  // Shutdown drops what is queued. False, and nothing queued, for an action
  // InjectContact refuses or before the window library is initialised.
  static bool PostContact(GLFWwindow *window, int id, int action, double x, double y);
};

} // namespace v
