/*
 * Drives a display by hand: the setters write the inherited state directly, and the input helpers
 * pack their arguments into the event records that the base class's Raise methods take. State is
 * updated before the event goes out, so a handler that reads the display back sees the new values.
 */
#include "qvtest_FakeDisplay.h"

#include <utility>

namespace qvtest {

FakeDisplay::FakeDisplay(int width, int height) : v::Display(width, height) {
  frame_ = {0, 0, width, height};
  windowedFrame_ = frame_;
  focused_ = true;
}

FakeDisplay::~FakeDisplay() = default;

void FakeDisplay::SetSize(int width, int height) {
  frame_.width = width;
  frame_.height = height;
  resizeEvent.Notify(this, {frame_.x, frame_.y, width, height});
}

void FakeDisplay::SetCursorPosition(float x, float y) {
  cursorX_ = x;
  cursorY_ = y;
}

void FakeDisplay::Pointer(int phase, float x, float y, int id, int modifiers) {
  v::Pointer p;
  p.id = id;
  p.x = x;
  p.y = y;
  p.phase = phase;
  p.modifiers = modifiers;
  // Only the mouse, id 0, moves the cursor; a touch contact with id 1 leaves it where it was.
  if (id == 0)
    SetCursorPosition(x, y);
  Pointers({p});
}

void FakeDisplay::Pointers(std::vector<v::Pointer> pointers) {
  RaisePointers(pointers);
}

void FakeDisplay::Key(int key, int action, int modifiers) {
  KeyEventData data;
  data.key = key;
  data.action = action;
  data.modifiers = modifiers;
  RaiseKey(data);
}

void FakeDisplay::Text(std::string text) {
  RaiseText(text);
}

void FakeDisplay::Composition(std::string text, int start, int length) {
  TextEditEventData data;
  data.text = std::move(text);
  data.start = start;
  data.length = length;
  RaiseTextEdit(data);
}

void FakeDisplay::Scroll(float x, float y, float dx, float dy) {
  RaiseScroll({x, y, dx, dy});
}

} // namespace qvtest
