#pragma once

// A display with no window and no render context, for driving a GUI root
// by hand. Without an application its events have no queue, so everything
// raised here is delivered at once, on the calling thread. The cursor
// position, the input focus and the size are set directly; the helpers
// raise the events the window library would.

#include "v/v_Display.h"

#include <string>
#include <vector>

namespace qvtest {

class FakeDisplay : public v::Display {
public:
  // The size the GUI root takes when it is made; the display starts with
  // the input focus.
  explicit FakeDisplay(int width = 1280, int height = 720);
  ~FakeDisplay() override;

  bool Open() override { return true; }
  // Stores the size and raises the resize event, as the window's size
  // callback does.
  void SetSize(int width, int height) override;
  // Counts the cursor shapes applied.
  void UpdateCursor() override { ++cursorUpdates; }
  void OnCompositionEnd() override { ++compositionEnds; }

  // Where the last cursor position is (hover tracking reads it).
  void SetCursorPosition(float x, float y);
  // The window's input focus without the losing side's GUI reset: for a
  // display that starts unfocused.
  void SetFocusedQuietly(bool focused) { focused_ = focused; }
  // A key held (2) or up (0) as the display reports it to GetKeyState,
  // without raising a key event.
  void SetKeyState(int key, int state) {
    if (key >= 0 && key < kKeyCount)
      keyStates_[static_cast<std::size_t>(key)] = state;
  }

  // --- raising input --------------------------------------------------------------

  // One pointer of the mouse (id 0) or a touch contact; also moves the
  // cursor for the mouse.
  void Pointer(int phase, float x, float y, int id = 0, int modifiers = 0);
  void Press(float x, float y, int id = 0) { Pointer(1, x, y, id); }
  void Drag(float x, float y, int id = 0) { Pointer(2, x, y, id); }
  void Release(float x, float y, int id = 0) { Pointer(3, x, y, id); }
  void Pointers(std::vector<v::Pointer> pointers);
  // A key press (action 2) or release (action 0) with modifier bits.
  void Key(int key, int action = 2, int modifiers = 0);
  void Text(std::string text);
  void Composition(std::string text, int start = 0, int length = 0);
  void Scroll(float x, float y, float dx, float dy);

  int cursorUpdates = 0;
  int compositionEnds = 0;
};

} // namespace qvtest
