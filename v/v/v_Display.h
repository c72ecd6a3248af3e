#pragma once

#include "v/v_Event.h"
#include "v/v_Shortcut.h"
#include "v/v_VarMap.h"

#include <array>
#include <map>
#include <memory>
#include <stack>
#include <string>
#include <variant>
#include <vector>

namespace v {

class GUI;
class RenderContext;

// One pointer sample: the mouse (id 0) or a touch contact.
struct Pointer {
  int id = 0;
  float x = 0.0f;
  float y = 0.0f;
  double timestamp = 0.0;
  int button = 0;     // 0 left, 1 middle, 2 right
  int phase = 0;      // 0 hover, 1 began, 2 moved, 3 ended, 4 cancelled
  int clickCount = 1; // 2 for the second click of a double click
  int modifiers = 0;  // bit 0 Shift, 1 Ctrl, 2 Alt, 3 Super
};

namespace DisplayOrientation {
enum Type : int { UNKNOWN = 0, PORTRAIT = 1, LANDSCAPE = 2 };
}

// A top-level window with its render context, typed input events, key
// states, shortcut table, cursor stack and GUI root. The events except the
// magnify event are delivered through the application's event queue. Keys,
// typed text, compositions, pointers, scrolling and shortcuts share one
// queued record per input (the Raise operations), so that the inputs of one
// frame reach their handlers in the order the window system gave them: a
// queued event delivers all its values at once, and with an event each the
// letters of a quick burst would land after the line break typed behind
// them.
class Display {
public:
  struct KeyEventData {
    int key = 0;
    int action = 0; // 0 released, 2 pressed or repeating
    int modifiers = 0;
    double timestamp = 0.0;
  };
  struct ScrollEventData {
    float x = 0, y = 0, dx = 0, dy = 0;
  };
  struct ResizeEventData {
    int x = 0, y = 0, width = 0, height = 0;
  };
  struct MagnifyEventData {
    float x = 0, y = 0, magnification = 0;
  };
  struct TextEditEventData {
    std::string text;
    int start = 0;
    int length = 0;
  };
  struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Frame &) const = default;
  };
  enum CursorShape : int {
    CURSOR_NONE = 0,
    CURSOR_ARROW = 1,
    CURSOR_CROSSHAIR = 2,
    CURSOR_IBEAM = 3,
    CURSOR_HAND = 4,
    CURSOR_HAND_OPEN = 5,
    CURSOR_LINK = 6,
    CURSOR_RESIZE_EW = 7,
    CURSOR_RESIZE_NS = 8,
    CURSOR_RESIZE_NWSE = 9,
    CURSOR_RESIZE_NESW = 10,
  };
  static constexpr int kKeyCount = 348;

  // A new window-library display of that size; its window stays hidden until
  // Show. Null when no render context (and so no window) could be made.
  static Display *Create(int width, int height);
  static Display *GetCurrent();
  // The GUI root of the current display; null without one.
  static GUI *GetCurrentGUI();

  virtual ~Display();
  Display(const Display &) = delete;
  Display &operator=(const Display &) = delete;

  virtual void Show() {}
  virtual void Hide() {}
  virtual float GetContentScale() const { return 1.0f; }
  virtual void SetSize(int, int) {}
  virtual void SetMinimumSize(int, int) {}
  virtual void SetMaximumSize(int, int) {}
  virtual void SetPosition(int, int) {}
  virtual void SetTitle(const std::string &) {}
  // Lets go of the window and render context, before a back-end switch
  // destroys the device they were made on; Open makes new ones.
  virtual void Close() {}
  // Re-creates the window and render context (after a back-end switch).
  virtual bool Open() = 0;
  virtual void SetFullscreen(bool) {}
  virtual void SetCloseEventEnabled(bool enabled) { closeEventsEnabled_ = enabled; }
  virtual void UpdateCursor() {}
  // Called when a pending input-method composition was committed because
  // the focus moved; the window library has nothing to finish here.
  virtual void OnCompositionEnd() {}

  void SetCurrent();
  RenderContext *GetRenderContext() const { return renderContext_.get(); }
  GUI *GetGUI();

  int GetKeyState(int key) const;
  void ResetKeyStates();

  void PushCursor(int shape);
  void PopCursor();
  void ClearCursors();
  int GetCursorShape() const { return cursorShape_; }

  void AddShortcutHandler(Shortcut shortcut, const AbstractEventHandler<Shortcut> &handler);
  void RemoveShortcutHandler(Shortcut shortcut, const AbstractEventHandler<Shortcut> &handler);
  std::size_t GetShortcutCount() const { return shortcuts_.size(); }

  // The input events, delivered in the order they are raised.
  void RaiseKey(const KeyEventData &key);
  void RaiseText(const std::string &text);
  void RaiseTextEdit(const TextEditEventData &edit);
  void RaisePointers(const std::vector<Pointer> &pointers);
  void RaiseScroll(const ScrollEventData &scroll);

  void SetFocused(bool focused);
  void OnOrientationChanged(DisplayOrientation::Type orientation);

  const Frame &GetFrame() const { return frame_; }
  const Frame &GetWindowedFrame() const { return windowedFrame_; }
  bool IsFullscreen() const { return fullscreen_; }
  bool IsFocused() const { return focused_; }
  bool IsIconified() const { return iconified_; }
  bool IsCloseEventEnabled() const { return closeEventsEnabled_; }
  const std::string &GetTitle() const { return title_; }
  float GetCursorX() const { return cursorX_; }
  float GetCursorY() const { return cursorY_; }
  const VarMap &GetOptions() const { return options_; }
  Frame textInputRect;

  Event<bool> focusEvent;
  Event<ResizeEventData> resizeEvent;
  Event<KeyEventData> keyEvent;
  Event<ScrollEventData> scrollEvent;
  Event<MagnifyEventData> magnifyEvent;
  Event<std::string> textEvent;
  Event<TextEditEventData> textEditEvent;
  Event<std::vector<Pointer>> pointerEvent;
  Event<DisplayOrientation::Type> orientationEvent;
  Event<VoidEventArg> closeEvent;
  Event<std::vector<std::string>> dropEvent;

protected:
  Display(int width, int height);

  // Raises the shortcut event of the code when the table holds one.
  void RaiseShortcut(Shortcut shortcut);

  VarMap options_;
  float cursorX_ = 0.0f;
  float cursorY_ = 0.0f;
  std::unique_ptr<RenderContext> renderContext_;
  Frame frame_;
  Frame windowedFrame_;
  int minWidth_ = 0, minHeight_ = 0;
  int maxWidth_ = 20000, maxHeight_ = 20000;
  std::string title_;
  bool fullscreen_ = false;
  bool focused_ = false;
  bool iconified_ = false;
  bool closeEventsEnabled_ = true;
  std::array<int, kKeyCount> keyStates_{};
  std::map<std::int32_t, std::unique_ptr<Event<Shortcut>>> shortcuts_;
  int cursorShape_ = CURSOR_ARROW;
  std::stack<int> cursorStack_;
  std::unique_ptr<GUI> gui_;

private:
  using Input = std::variant<KeyEventData, std::string, TextEditEventData, std::vector<Pointer>,
                             ScrollEventData, Shortcut>;
  void Raise(Input input);
  // Hands one queued input to the handlers of its event.
  bool OnInput(void *sender, Input &input);
  Event<Input> inputEvent_;
};

} // namespace v
