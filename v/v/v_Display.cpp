#include "v/v_Display.h"

#include "v/v_App.h"
#include "v/v_GUI.h"
#include "v/v_RenderContext.h"

namespace v {

namespace {
// The display whose window the main thread works with; main thread only.
Display *gCurrent = nullptr;
} // namespace

Display::Display(int width, int height) {
  frame_ = {100, 100, width, height};
  windowedFrame_ = frame_;
  App *app = App::GetInstance();
  EventQueue *queue = app != nullptr ? &app->GetEventQueue() : nullptr;
  focusEvent.SetEventQueue(queue);
  resizeEvent.SetEventQueue(queue);
  // The input events themselves deliver at once: the queued record that
  // raises them keeps their order (Raise).
  inputEvent_.SetEventQueue(queue);
  inputEvent_.AddHandler(EventHandler<Display, Input>(this, &Display::OnInput));
  orientationEvent.SetEventQueue(queue);
  closeEvent.SetEventQueue(queue);
  dropEvent.SetEventQueue(queue);
}

Display::~Display() {
  if (gCurrent == this)
    gCurrent = nullptr;
  // The GUI removes its handlers from this display's events first. The event
  // queue holds weak links, so values still queued for the events die with
  // them.
  gui_.reset();
  shortcuts_.clear();
}

Display *Display::GetCurrent() {
  return gCurrent;
}

GUI *Display::GetCurrentGUI() {
  return gCurrent != nullptr ? gCurrent->GetGUI() : nullptr;
}

void Display::SetCurrent() {
  gCurrent = this;
}

GUI *Display::GetGUI() {
  if (!gui_)
    gui_ = std::make_unique<GUI>(this);
  return gui_.get();
}

int Display::GetKeyState(int key) const {
  if (key < 0 || key >= kKeyCount)
    return 0;
  return keyStates_[static_cast<std::size_t>(key)];
}

void Display::ResetKeyStates() {
  keyStates_.fill(0);
}

void Display::PushCursor(int shape) {
  cursorStack_.push(shape);
  cursorShape_ = shape;
  UpdateCursor();
}

void Display::PopCursor() {
  if (cursorStack_.empty())
    return;
  cursorStack_.pop();
  cursorShape_ = cursorStack_.empty() ? CURSOR_ARROW : cursorStack_.top();
  UpdateCursor();
}

void Display::ClearCursors() {
  while (!cursorStack_.empty())
    PopCursor();
}

void Display::AddShortcutHandler(Shortcut shortcut, const AbstractEventHandler<Shortcut> &handler) {
  auto &event = shortcuts_[shortcut.GetCode()];
  if (!event) {
    // Delivered at once when its queued input record comes (Raise).
    event = std::make_unique<Event<Shortcut>>();
  }
  // AddHandler ignores a handler equal to one already attached.
  event->AddHandler(handler);
}

void Display::RemoveShortcutHandler(Shortcut shortcut,
                                    const AbstractEventHandler<Shortcut> &handler) {
  auto it = shortcuts_.find(shortcut.GetCode());
  if (it == shortcuts_.end())
    return;
  it->second->RemoveHandler(handler);
  if (it->second->HandlerCount() == 0) {
    shortcuts_.erase(it);
  }
}

void Display::RaiseShortcut(Shortcut shortcut) {
  if (shortcuts_.count(shortcut.GetCode()) != 0)
    Raise(shortcut);
}

void Display::RaiseKey(const KeyEventData &key) {
  Raise(key);
}

void Display::RaiseText(const std::string &text) {
  Raise(text);
}

void Display::RaiseTextEdit(const TextEditEventData &edit) {
  Raise(edit);
}

void Display::RaisePointers(const std::vector<Pointer> &pointers) {
  Raise(pointers);
}

void Display::RaiseScroll(const ScrollEventData &scroll) {
  Raise(scroll);
}

void Display::Raise(Input input) {
  inputEvent_.Notify(this, input);
}

bool Display::OnInput(void *sender, Input &input) {
  if (auto *key = std::get_if<KeyEventData>(&input))
    keyEvent.Notify(sender, *key);
  else if (auto *text = std::get_if<std::string>(&input))
    textEvent.Notify(sender, *text);
  else if (auto *edit = std::get_if<TextEditEventData>(&input))
    textEditEvent.Notify(sender, *edit);
  else if (auto *pointers = std::get_if<std::vector<Pointer>>(&input))
    pointerEvent.Notify(sender, *pointers);
  else if (auto *scroll = std::get_if<ScrollEventData>(&input))
    scrollEvent.Notify(sender, *scroll);
  else if (auto *shortcut = std::get_if<Shortcut>(&input)) {
    // The table may have lost the shortcut since it was raised.
    auto it = shortcuts_.find(shortcut->GetCode());
    if (it != shortcuts_.end())
      it->second->Notify(sender, *shortcut);
  }
  return true;
}

void Display::OnOrientationChanged(DisplayOrientation::Type orientation) {
  orientationEvent.Notify(this, orientation);
}

} // namespace v

namespace v {

void Display::SetFocused(bool focused) {
  if (focused == focused_)
    return;
  focused_ = focused;
  // Key states are left alone: a key released in another window reads as
  // down until its release reaches this one.
  if (!focused) {
    GUI *gui = GetGUI();
    gui->ClosePopups();
    gui->ResetInput();
    ClearCursors();
  }
  focusEvent.Notify(this, focused);
}

} // namespace v
