#include "v/native/v_GLFWTouch_LINUX.h"

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace v {

namespace {

const char *const kUnsupported = "Touch input is not supported on this system";
const char *const kSelectFailed = "Touch input could not be changed for this window";

struct WindowState {
  GLFWwindow *window = nullptr;
  ::Window xid = 0;
  bool touch = false;
  GLFWTouch::ContactFun callback = nullptr;
  // Contacts reported down and not yet up: their up report is delivered even
  // when it falls outside the client area, so no contact is left hanging.
  std::set<int> active;
};

// Process-wide state of the layer; main thread only, like the window library.
struct State {
  GLFWerrorfun errorCallback = nullptr;
  // The window library's connection the probe below belongs to; a new one
  // means a new library session.
  ::Display *libraryDisplay = nullptr;
  bool probed = false;
  bool supported = false;
  // Our own connection: the library reads every event of its connection and
  // drops the XInput ones it does not use.
  ::Display *connection = nullptr;
  int xiOpcode = 0;
  std::vector<WindowState> windows;
  // Reports queued by PostContact, by X window: the window may be gone by
  // the time they are delivered.
  struct Posted {
    int evtype;
    int id;
    ::Window xid;
    double x;
    double y;
  };
  std::vector<Posted> posted;
};

State &GetState() {
  static State state;
  return state;
}

void Report(int code, const char *text) {
  GLFWerrorfun callback = GetState().errorCallback;
  if (callback == nullptr) {
    // The library has no getter for its error callback; swapping it out and
    // back is the only way to read it.
    callback = glfwSetErrorCallback(nullptr);
    glfwSetErrorCallback(callback);
  }
  if (callback != nullptr)
    callback(code, text);
}

int g_xError = 0;

int CatchXError(::Display *, XErrorEvent *event) {
  g_xError = event->error_code;
  return 0;
}

// Runs requests on our connection with X errors caught: Xlib's default
// handler would end the process on a window that vanished meanwhile.
template <typename F> int WithXErrors(::Display *display, F requests) {
  XSync(display, False);
  g_xError = 0;
  auto previous = XSetErrorHandler(CatchXError);
  requests();
  XSync(display, False);
  XSetErrorHandler(previous);
  return g_xError;
}

void CloseConnection(State &s) {
  if (s.connection != nullptr)
    XCloseDisplay(s.connection);
  s.connection = nullptr;
  s.xiOpcode = 0;
}

// Opens our connection and keeps it when the server speaks XInput 2.2 and
// has at least one direct-touch device (a touch screen). Touch pads are
// dependent devices whose contacts have no window position, so they do not
// count.
bool Probe(State &s) {
  s.connection = XOpenDisplay(DisplayString(s.libraryDisplay));
  if (s.connection == nullptr)
    return false;
  int event = 0;
  int error = 0;
  bool touch = false;
  if (XQueryExtension(s.connection, "XInputExtension", &s.xiOpcode, &event, &error)) {
    int major = 2;
    int minor = 2;
    const bool xi22 = WithXErrors(s.connection,
                                  [&] {
                                    if (XIQueryVersion(s.connection, &major, &minor) != Success)
                                      major = 0;
                                  }) == 0 &&
                      (major > 2 || (major == 2 && minor >= 2));
    if (xi22) {
      int count = 0;
      XIDeviceInfo *devices = XIQueryDevice(s.connection, XIAllDevices, &count);
      for (int i = 0; i < count && !touch; ++i) {
        for (int c = 0; c < devices[i].num_classes; ++c) {
          const XIAnyClassInfo *info = devices[i].classes[c];
          if (info->type == XITouchClass &&
              reinterpret_cast<const XITouchClassInfo *>(info)->mode == XIDirectTouch)
            touch = true;
        }
      }
      if (devices != nullptr)
        XIFreeDeviceInfo(devices);
    }
  }
  if (!touch)
    CloseConnection(s);
  return touch;
}

// The layer's state for the library's current session, or none before the
// library is initialised (the library then reports its not-initialised
// error itself).
State *Session() {
  ::Display *display = glfwGetX11Display();
  if (display == nullptr)
    return nullptr;
  State &s = GetState();
  if (!s.probed || s.libraryDisplay != display) {
    CloseConnection(s);
    s.windows.clear();
    s.libraryDisplay = display;
    s.supported = Probe(s);
    s.probed = true;
  }
  return &s;
}

WindowState *Find(State &s, GLFWwindow *window) {
  auto it = std::find_if(s.windows.begin(), s.windows.end(),
                         [&](const WindowState &w) { return w.window == window; });
  return it == s.windows.end() ? nullptr : &*it;
}

// The window's state, new or reset when the handle now names another X
// window (a window destroyed without ForgetWindow and its address reused).
WindowState &Entry(State &s, GLFWwindow *window) {
  const ::Window xid = glfwGetX11Window(window);
  WindowState *w = Find(s, window);
  if (w == nullptr) {
    s.windows.push_back({});
    w = &s.windows.back();
  } else if (w->xid == xid) {
    return *w;
  }
  *w = WindowState{};
  w->window = window;
  w->xid = xid;
  return *w;
}

bool Select(State &s, ::Window xid, bool on) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  if (on) {
    // The server accepts touch selections only as the full set of three.
    XISetMask(bits, XI_TouchBegin);
    XISetMask(bits, XI_TouchUpdate);
    XISetMask(bits, XI_TouchEnd);
  }
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof bits;
  mask.mask = bits;
  return WithXErrors(s.connection, [&] { XISelectEvents(s.connection, xid, &mask, 1); }) == 0;
}

// The XInput event type of a contact action; 0 for any other action.
int ToEventType(int action) {
  switch (action) {
  case GLFWTouch::TOUCH_DOWN:
    return XI_TouchBegin;
  case GLFWTouch::TOUCH_MOVED:
    return XI_TouchUpdate;
  case GLFWTouch::TOUCH_UP:
    return XI_TouchEnd;
  default:
    return 0;
  }
}

// The one path of every contact report, from the server or injected.
void HandleTouchEvent(State &s, int evtype, int id, ::Window xid, double x, double y) {
  int action = GLFWTouch::TOUCH_MOVED;
  if (evtype == XI_TouchBegin)
    action = GLFWTouch::TOUCH_DOWN;
  else if (evtype == XI_TouchEnd)
    action = GLFWTouch::TOUCH_UP;

  auto it = std::find_if(s.windows.begin(), s.windows.end(),
                         [&](const WindowState &w) { return w.xid == xid; });
  if (it == s.windows.end())
    return;
  GLFWwindow *window = it->window;
  int width = 0;
  int height = 0;
  glfwGetWindowSize(window, &width, &height);
  // Whole-pixel position, truncated towards zero, inside the client area.
  const double ix = std::trunc(x);
  const double iy = std::trunc(y);
  const bool inside = ix >= 0 && ix < width && iy >= 0 && iy < height;
  if (action == GLFWTouch::TOUCH_DOWN) {
    if (!inside)
      return;
    it->active.insert(id);
  } else if (action == GLFWTouch::TOUCH_UP) {
    const bool wasDown = it->active.erase(id) > 0;
    if (!inside && !wasDown)
      return;
  } else if (!inside) {
    return;
  }
  // The callback may change the window table; nothing of it is used after.
  if (GLFWTouch::ContactFun callback = it->callback)
    callback(window, id, action, x, y);
}

} // namespace

GLFWerrorfun GLFWTouch::SetErrorCallback(GLFWerrorfun callback) {
  GLFWerrorfun previous = GetState().errorCallback;
  GetState().errorCallback = callback;
  return previous;
}

void GLFWTouch::SetInputMode(GLFWwindow *window, int mode, int value) {
  if (window == nullptr)
    return;
  if (mode != TOUCH_INPUT) {
    glfwSetInputMode(window, mode, value);
    return;
  }
  State *s = Session();
  if (s == nullptr)
    return;
  if (!s->supported) {
    Report(GLFW_PLATFORM_ERROR, kUnsupported);
    return;
  }
  WindowState &w = Entry(*s, window);
  const bool on = value != 0;
  if (on == w.touch)
    return;
  if (!Select(*s, w.xid, on)) {
    // Another client may hold the window's touch selection already.
    Report(GLFW_PLATFORM_ERROR, kSelectFailed);
    return;
  }
  w.touch = on;
  if (!on)
    w.active.clear();
}

int GLFWTouch::GetInputMode(GLFWwindow *window, int mode) {
  if (window == nullptr)
    return 0;
  if (mode != TOUCH_INPUT)
    return glfwGetInputMode(window, mode);
  State *s = Session();
  if (s == nullptr)
    return 0;
  const WindowState *w = Find(*s, window);
  return w != nullptr && w->xid == glfwGetX11Window(window) && w->touch ? 1 : 0;
}

GLFWTouch::ContactFun GLFWTouch::SetContactCallback(GLFWwindow *window, ContactFun callback) {
  if (window == nullptr)
    return nullptr;
  State *s = Session();
  if (s == nullptr)
    return nullptr;
  WindowState &w = Entry(*s, window);
  ContactFun previous = w.callback;
  w.callback = callback;
  return previous;
}

bool GLFWTouch::IsSupported() {
  State *s = Session();
  return s != nullptr && s->supported;
}

void GLFWTouch::PollEvents() {
  State &s = GetState();
  // Taken out first: a callback may post again or shut the layer down.
  const std::vector<State::Posted> posted = std::move(s.posted);
  s.posted.clear();
  for (const State::Posted &p : posted) {
    if (State *session = Session())
      HandleTouchEvent(*session, p.evtype, p.id, p.xid, p.x, p.y);
  }
  // A callback may shut the layer down, so the connection is read afresh
  // for every event and each event is copied out before it is handled.
  while (s.connection != nullptr && XPending(s.connection) > 0) {
    XEvent event;
    XNextEvent(s.connection, &event);
    XGenericEventCookie *cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != s.xiOpcode ||
        !XGetEventData(s.connection, cookie))
      continue;
    const int evtype = cookie->evtype;
    XIDeviceEvent device{};
    if (evtype == XI_TouchBegin || evtype == XI_TouchUpdate || evtype == XI_TouchEnd)
      device = *static_cast<const XIDeviceEvent *>(cookie->data);
    XFreeEventData(s.connection, cookie);
    if (device.evtype != 0)
      HandleTouchEvent(s, evtype, device.detail, device.event, device.event_x, device.event_y);
  }
}

void GLFWTouch::ForgetWindow(GLFWwindow *window) {
  auto &windows = GetState().windows;
  windows.erase(std::remove_if(windows.begin(), windows.end(),
                               [&](const WindowState &w) { return w.window == window; }),
                windows.end());
}

void GLFWTouch::Shutdown() {
  State &s = GetState();
  CloseConnection(s);
  s.windows.clear();
  s.posted.clear();
  s.libraryDisplay = nullptr;
  s.probed = false;
  s.supported = false;
}

bool GLFWTouch::InjectContact(GLFWwindow *window, int id, int action, double x, double y) {
  const int evtype = ToEventType(action);
  if (evtype == 0 || window == nullptr)
    return false;
  State *s = Session();
  if (s == nullptr)
    return false;
  HandleTouchEvent(*s, evtype, id, glfwGetX11Window(window), x, y);
  return true;
}

bool GLFWTouch::PostContact(GLFWwindow *window, int id, int action, double x, double y) {
  const int evtype = ToEventType(action);
  if (evtype == 0 || window == nullptr || Session() == nullptr)
    return false;
  GetState().posted.push_back({evtype, id, glfwGetX11Window(window), x, y});
  return true;
}

} // namespace v
