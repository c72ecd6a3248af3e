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
  keyEvent.SetEventQueue(queue);
  scrollEvent.SetEventQueue(queue);
  textEvent.SetEventQueue(queue);
  textEditEvent.SetEventQueue(queue);
  pointerEvent.SetEventQueue(queue);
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
    event = std::make_unique<Event<Shortcut>>();
    if (App *app = App::GetInstance())
      event->SetEventQueue(&app->GetEventQueue());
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
    it->second->SetEventQueue(nullptr);
    shortcuts_.erase(it);
  }
}

void Display::RaiseShortcut(Shortcut shortcut) {
  auto it = shortcuts_.find(shortcut.GetCode());
  if (it != shortcuts_.end())
    it->second->Notify(this, shortcut);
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
