// The window library's input callbacks of a display: keys, typed text,
// pointers from the mouse and touch contacts, scrolling and dropped files.
#include "v/native/v_Display_GLFW.h"

#include "v/v_Time.h"

#include <GLFW/glfw3.h>
#include <utf8.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace v {

namespace {

// Null once Close or the destructor has cleared the user pointer, so the callbacks check it before
// they touch the display.
PdrDisplay *FromWindow(GLFWwindow *window) {
  return static_cast<PdrDisplay *>(glfwGetWindowUserPointer(window));
}

// When and where a press or release happened, for double-click detection.
struct Stamp {
  double seconds = 0.0;
  float x = 0.0f;
  float y = 0.0f;
};

// Process-wide detection state, main thread only.
struct Detection {
  // Presses and releases have separate stamps: with a shared one, a click's own release would
  // follow its press closely enough to pass as a second click. The stamps hold no button or
  // window, so they span all displays.
  std::optional<Stamp> lastPress;
  std::optional<Stamp> lastRelease;
  std::optional<Stamp> lastTouchRelease;
  // Last reported position by contact id, entered on touch-down and erased on lift; OnTouch uses
  // it to tell a moving contact from a resting one.
  std::map<int, std::pair<float, float>> contacts;
};

Detection &GetDetection() {
  static Detection detection;
  return detection;
}

float Distance(const Stamp &a, const Stamp &b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// Compares a press or release with the previous one of its kind and makes it
// the new previous one; the first of the process compares with itself.
bool IsSecondClick(std::optional<Stamp> &last, const Stamp &now, float maxDistance) {
  if (!last)
    last = now;
  // A first stamp compared with itself gives 0 seconds, which fails the lower bound, so it is a
  // single click. Presses at 10.0 s and 10.3 s, 1 unit apart, make a second click. The stamp is
  // replaced either way, so a third press at 10.5 s is measured from 10.3 and counts as second
  // again.
  const double elapsed = now.seconds - last->seconds;
  const bool second = elapsed > 0.001 && elapsed < 0.5 && Distance(now, *last) < maxDistance;
  last = now;
  return second;
}

// With Num Lock off the keypad digits act as navigation keys, so handlers get the same codes as
// from the main block. A key without a case passes through unchanged.
int TranslateKeypad(int key) {
  switch (key) {
  case GLFW_KEY_KP_1:
    return GLFW_KEY_END;
  case GLFW_KEY_KP_2:
    return GLFW_KEY_DOWN;
  case GLFW_KEY_KP_3:
    return GLFW_KEY_PAGE_DOWN;
  case GLFW_KEY_KP_4:
    return GLFW_KEY_LEFT;
  case GLFW_KEY_KP_6:
    return GLFW_KEY_RIGHT;
  case GLFW_KEY_KP_7:
    return GLFW_KEY_HOME;
  case GLFW_KEY_KP_8:
    return GLFW_KEY_UP;
  case GLFW_KEY_KP_9:
    return GLFW_KEY_PAGE_UP;
  case GLFW_KEY_KP_DECIMAL:
    return GLFW_KEY_DELETE;
  default:
    return key;
  }
}

} // namespace

// InstallCallbacks calls this after setting the user pointer the callbacks rely on; it also
// installs the touch callback and turns on the lock-key bits that OnKey reads.
void PdrDisplay::InstallInputCallbacks() {
  glfwSetMouseButtonCallback(window_, &PdrDisplay::OnMouseButton);
  glfwSetCursorPosCallback(window_, &PdrDisplay::OnCursorPos);
  glfwSetScrollCallback(window_, &PdrDisplay::OnScroll);
  glfwSetKeyCallback(window_, &PdrDisplay::OnKey);
  glfwSetCharCallback(window_, &PdrDisplay::OnChar);
  glfwSetDropCallback(window_, &PdrDisplay::OnDrop);
}

int PdrDisplay::SnapshotModifiers() {
  auto down = [this](int key) { return glfwGetKey(window_, key) == GLFW_PRESS; };
  // Shift is 1, Control 2, Alt 4 and Super 8, so Control with Shift gives 3. OnKeyRepeat tests the
  // same bits, so the two must change together.
  int flags = 0;
  if (down(GLFW_KEY_LEFT_SUPER) || down(GLFW_KEY_RIGHT_SUPER))
    flags |= 8;
  if (down(GLFW_KEY_LEFT_CONTROL) || down(GLFW_KEY_RIGHT_CONTROL))
    flags |= 2;
  if (down(GLFW_KEY_LEFT_SHIFT) || down(GLFW_KEY_RIGHT_SHIFT))
    flags |= 1;
  if (down(GLFW_KEY_LEFT_ALT) || down(GLFW_KEY_RIGHT_ALT))
    flags |= 4;
  modifiers_ = flags;
  return flags;
}

void PdrDisplay::GetReportedCursorPosition(float &x, float &y) const {
  if (cursorReported_) {
    x = cursorX_;
    y = cursorY_;
    return;
  }
  double cx = 0.0, cy = 0.0;
  glfwGetCursorPos(window_, &cx, &cy);
  x = static_cast<float>(cx);
  y = static_cast<float>(cy);
}

void PdrDisplay::OnKey(GLFWwindow *window, int key, int scancode, int action, int mods) {
  PdrDisplay *d = FromWindow(window);
  if (d == nullptr)
    return;
  // Taken before the early return, so that modifiers_ is refreshed even by a key that is then
  // ignored; OnCursorPos reads the stored value.
  const int modifiers = d->SnapshotModifiers();
  if (key == 0 || scancode == 0)
    return;
  if ((mods & GLFW_MOD_NUM_LOCK) == 0)
    key = TranslateKeypad(key);
  if (action == GLFW_PRESS || action == GLFW_REPEAT)
    d->OnKeyRepeat(key, modifiers);
  else if (action == GLFW_RELEASE)
    d->OnKeyRelease(key);
}

void PdrDisplay::OnKeyRepeat(int key, int modifiers) {
  // Keeps the index inside keyStates_. It also stops GLFW_KEY_UNKNOWN, which is -1 and passes the
  // zero test in OnKey.
  if (key < 0 || key >= kKeyCount)
    return;
  // Press and repeat both store 2 and a release stores 0. The state is written before the event is
  // raised, so a handler that reads it finds it up to date.
  keyStates_[static_cast<std::size_t>(key)] = 2;
  RaiseKey({key, 2, modifiers, GetElapsedMilliseconds()});
  const bool ctrl = (modifiers & 2) != 0;
  const bool alt = (modifiers & 4) != 0;
  const bool super = (modifiers & 8) != 0;
  const bool shift = (modifiers & 1) != 0;
  const bool functionKey = key >= GLFW_KEY_F1 && key <= GLFW_KEY_F25;
  // Shift alone makes no shortcut, as it belongs to ordinary typing: Shift+A raises just the key
  // event, while Ctrl+Shift+S or a bare F5 raises the key event and then the shortcut. Repeats
  // raise both again.
  if (ctrl || alt || super || functionKey)
    RaiseShortcut(Shortcut::FromKeyEvent(ctrl, super, alt, shift, key));
}

void PdrDisplay::OnKeyRelease(int key) {
  if (key < 0 || key >= kKeyCount)
    return;
  keyStates_[static_cast<std::size_t>(key)] = 0;
  RaiseKey({key, 0, 0, GetElapsedMilliseconds()});
}

void PdrDisplay::OnChar(GLFWwindow *window, unsigned int codepoint) {
  PdrDisplay *d = FromWindow(window);
  if (d == nullptr)
    return;
  d->SnapshotModifiers();
  // utf8::append throws on surrogates and on values beyond U+10FFFF, and an exception must not
  // pass through the window library's C code. A valid U+20AC becomes the three bytes E2 82 AC.
  if (codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF))
    return;
  std::string text;
  utf8::append(static_cast<char32_t>(codepoint), std::back_inserter(text));
  d->RaiseText(text);
}

void PdrDisplay::OnMouseButton(GLFWwindow *window, int button, int action, int) {
  PdrDisplay *d = FromWindow(window);
  // The upper limit also keeps the index into the three-entry kButton table in range; further
  // mouse buttons are ignored.
  if (d == nullptr || button < 0 || button > 2)
    return;
  Pointer p;
  d->GetReportedCursorPosition(p.x, p.y);
  p.modifiers = d->SnapshotModifiers();
  p.timestamp = GetElapsedMilliseconds();
  static const int kButton[] = {0, 2, 1}; // left, right, middle -> 0, 2, 1
  p.button = kButton[button];
  const Stamp stamp{glfwGetTime(), p.x, p.y};
  Detection &detection = GetDetection();
  if (action == GLFW_PRESS) {
    d->SetCurrent();
    p.phase = 1;
    // Bits are numbered by the translated button: the right one is 2 and sets bit value 4, so left
    // and right together give 5. OnCursorPos walks the same bits to report drags.
    d->pressedButtons_ |= static_cast<std::uint8_t>(1u << p.button);
    p.clickCount = IsSecondClick(detection.lastPress, stamp, 3.0f) ? 2 : 1;
  } else if (action == GLFW_RELEASE) {
    p.phase = 3;
    d->pressedButtons_ &= static_cast<std::uint8_t>(~(1u << p.button));
    p.clickCount = IsSecondClick(detection.lastRelease, stamp, 3.0f) ? 2 : 1;
  } else {
    return;
  }
  d->RaisePointers({p});
}

void PdrDisplay::OnCursorPos(GLFWwindow *window, double x, double y) {
  PdrDisplay *d = FromWindow(window);
  if (d == nullptr)
    return;
  // Stored before the test for held buttons, because clicks and scrolls take their position from
  // here even when the pointer moved with nothing pressed.
  d->cursorX_ = static_cast<float>(x);
  d->cursorY_ = static_cast<float>(y);
  d->cursorReported_ = true;
  if (d->pressedButtons_ == 0)
    return;
  std::vector<Pointer> pointers;
  const double now = GetElapsedMilliseconds();
  // One pointer per held button, all with the same place and time: a move with left and right down
  // raises buttons 0 and 2 in one call. With none held, no move is raised.
  for (int button = 0; button < 3; ++button) {
    if ((d->pressedButtons_ & (1u << button)) == 0)
      continue;
    Pointer p;
    p.x = d->cursorX_;
    p.y = d->cursorY_;
    p.timestamp = now;
    p.button = button;
    p.phase = 2;
    p.modifiers = d->modifiers_;
    pointers.push_back(p);
  }
  d->RaisePointers(pointers);
}

void PdrDisplay::OnScroll(GLFWwindow *window, double dx, double dy) {
  PdrDisplay *d = FromWindow(window);
  if (d == nullptr)
    return;
  float x = 0.0f, y = 0.0f;
  d->GetReportedCursorPosition(x, y);
  d->RaiseScroll({x, y, static_cast<float>(dx * 0.1), static_cast<float>(dy * 0.1)});
}

void PdrDisplay::OnDrop(GLFWwindow *window, int count, const char **paths) {
  PdrDisplay *d = FromWindow(window);
  if (d == nullptr)
    return;
  // The path strings belong to the window library and last only until the callback returns, so
  // they are copied. A null path becomes an empty entry.
  std::vector<std::string> dropped;
  for (int i = 0; i < count; ++i)
    dropped.emplace_back(paths[i] != nullptr ? paths[i] : "");
  d->dropEvent.Notify(d, dropped);
}

void PdrDisplay::OnTouch(GLFWwindow *window, int id, int action, double x, double y) {
  PdrDisplay *d = FromWindow(window);
  if (d == nullptr)
    return;
  Pointer p;
  p.id = id;
  p.x = static_cast<float>(x);
  p.y = static_cast<float>(y);
  p.modifiers = d->SnapshotModifiers();
  p.timestamp = GetElapsedMilliseconds();
  Detection &detection = GetDetection();
  if (action == 1) {
    detection.contacts[id] = {p.x, p.y};
    p.phase = 1;
  } else if (action == 3) {
    // A contact recorded at (40, 50) and reported there again gets phase 0; at (41, 50) it gets
    // phase 2, and that place becomes the new reference. An id not seen before starts from (0, 0).
    auto &recorded = detection.contacts[id];
    if (recorded.first == p.x && recorded.second == p.y) {
      p.phase = 0;
    } else {
      recorded = {p.x, p.y};
      p.phase = 2;
    }
  } else if (action == 0) {
    detection.contacts.erase(id);
    p.phase = 3;
    const Stamp stamp{glfwGetTime(), p.x, p.y};
    // Touch counts clicks on the lift alone and allows 15 units where the mouse allows 3. Lifts at
    // 5.0 s and 5.3 s count 2 when 10 units apart and 1 when 20 apart. Outside the time window
    // clickCount keeps its default.
    std::optional<Stamp> &last = detection.lastTouchRelease;
    if (!last)
      last = stamp;
    const double elapsed = stamp.seconds - last->seconds;
    if (elapsed > 0.001 && elapsed < 0.5)
      p.clickCount = Distance(stamp, *last) < 15.0f ? 2 : 1;
    last = stamp;
  } else {
    return;
  }
  d->RaisePointers({p});
}

} // namespace v
