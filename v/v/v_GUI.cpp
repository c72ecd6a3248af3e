#include "v/v_GUI.h"

#include "v/v_App.h"
#include "v/v_EventHandler.h"
#include "v/v_GUIDialog.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUITextResponder.h"
#include "v/v_Graphics2D.h"
#include "v/v_Log.h"
#include "v/v_Notification.h"

#include <Poco/Format.h>
#include <Poco/Message.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace v {

namespace {

void LogDebug(Poco::Logger &logger, const std::string &text) {
  if (logger.debug())
    logger.log(Poco::Message("v_GUI", text, Poco::Message::PRIO_DEBUG));
}

bool Inside(const glm::vec4 &rect, const glm::vec2 &p) {
  return rect.x <= p.x && p.x <= rect.x + rect.z && rect.y <= p.y && p.y <= rect.y + rect.w;
}

// Drawings thrown away before a first frame; one or two settle the views
// seen so far, the rest bounds a view that changes the layout every time.
constexpr int kSettleRounds = 4;

// Whether the view or a visible view below it waits for its layout.
bool AwaitsLayout(const GUIView &view) {
  if (!view.GetFlag(GUIViewFlag::Visible))
    return false;
  if (!view.layout->valid)
    return true;
  return std::any_of(view.children.begin(), view.children.end(),
                     [](const GUIView *child) { return AwaitsLayout(*child); });
}

// What drawing does to the layouts on its way down: a visible view applies
// its own before its children apply theirs, so a view that its parent's
// layout has just placed lays out its children where it now is.
void LayOutDown(GUIView &view) {
  if (!view.GetFlag(GUIViewFlag::Visible))
    return;
  if (!view.layout->valid)
    view.layout->Apply(view);
  for (std::size_t i = 0; i < view.children.size(); ++i)
    LayOutDown(*view.children[i]);
}

bool IsFocusCandidate(const GUIView *view) {
  return view->GetFlag(GUIViewFlag::AcceptsKeys) && view->GetFlag(GUIViewFlag::Enabled) &&
         view->IsVisibleInTree();
}

void CollectFocusCandidates(GUIView *view, std::vector<GUIView *> &out) {
  for (GUIView *child : view->children) {
    if (IsFocusCandidate(child))
      out.push_back(child);
    CollectFocusCandidates(child, out);
  }
}

} // namespace

// --- construction ------------------------------------------------------------------

GUI::GUI(Display *display)
    : display(display), popupLayer(new GUIView), logger(Log::GetLogger("v.GUI")) {
  LogDebug(logger, Poco::format("CONSTRUCT: ID[%?d]", reinterpret_cast<std::intptr_t>(this)));
  SetFlag(GUIViewFlag::FocusScope, true);
  const Display::Frame &size = display->GetFrame();
  frame.z = static_cast<float>(size.width);
  frame.w = static_cast<float>(size.height);
  graphics = std::make_unique<Graphics2D>(size.width, size.height, Graphics2D::kVertexCapacity,
                                          Graphics2D::kIndexCapacity);
  graphics->SetPixelScale(display->GetContentScale());

  frameChanged.AddHandler(EventHandler<GUI, VoidEventArg>(this, &GUI::OnFrameChangedEvent));
  display->orientationEvent.AddHandler(
      EventHandler<GUI, DisplayOrientation::Type>(this, &GUI::OnOrientationEvent));
  display->keyEvent.AddHandler(EventHandler<GUI, Display::KeyEventData>(this, &GUI::OnKeyEvent));
  display->textEvent.AddHandler(EventHandler<GUI, std::string>(this, &GUI::OnTextInputEvent));
  display->textEditEvent.AddHandler(
      EventHandler<GUI, Display::TextEditEventData>(this, &GUI::OnTextEditEvent));
  display->scrollEvent.AddHandler(
      EventHandler<GUI, Display::ScrollEventData>(this, &GUI::OnScrollEvent));
  display->pointerEvent.AddHandler(
      EventHandler<GUI, std::vector<Pointer>>(this, &GUI::OnPointerEvent));
}

GUI::~GUI() {
  LogDebug(logger, Poco::format("Destruct: ID[%?d]", reinterpret_cast<std::intptr_t>(this)));
  frameChanged.RemoveHandler(EventHandler<GUI, VoidEventArg>(this, &GUI::OnFrameChangedEvent));
  display->orientationEvent.RemoveHandler(
      EventHandler<GUI, DisplayOrientation::Type>(this, &GUI::OnOrientationEvent));
  display->keyEvent.RemoveHandler(EventHandler<GUI, Display::KeyEventData>(this, &GUI::OnKeyEvent));
  display->textEvent.RemoveHandler(EventHandler<GUI, std::string>(this, &GUI::OnTextInputEvent));
  display->textEditEvent.RemoveHandler(
      EventHandler<GUI, Display::TextEditEventData>(this, &GUI::OnTextEditEvent));
  display->scrollEvent.RemoveHandler(
      EventHandler<GUI, Display::ScrollEventData>(this, &GUI::OnScrollEvent));
  display->pointerEvent.RemoveHandler(
      EventHandler<GUI, std::vector<Pointer>>(this, &GUI::OnPointerEvent));

  // The hovered view is process-wide; one that belongs to this GUI would
  // outlive it through that reference.
  if (GUIView *hovered = hoveredView) {
    GUIView *root = hovered;
    while (root->parent)
      root = root->parent;
    if (root == this || root == popupLayer || root == modalView) {
      hoveredView = nullptr;
      hovered->Release();
    }
  }

  graphics.reset();
  ClosePopups();
  // Queued requests are dropped first, so dismissing does not show one.
  std::deque<ModalRequest> queued;
  queued.swap(modalQueue);
  for (const ModalRequest &request : queued) {
    if (request.view)
      request.view->Release();
  }
  DismissModal(nullptr);
  for (auto &[id, view] : pointerCaptures)
    view->Release();
  pointerCaptures.clear();
  if (focusView) {
    GUIView *focus = focusView;
    focusView = nullptr;
    focus->Release();
  }
  popupLayer->Release();
}

// --- frame -------------------------------------------------------------------------

void GUI::RenderFrame() {
  if (!GetFlag(GUIViewFlag::Visible))
    return;
  if (!settled)
    Settle();
  LayoutIfNeeded();
  DrawViews();
  if (display->IsFocused())
    UpdateHover();
  graphics->Flush();
}

void GUI::Settle() {
  settled = true;
  graphics->SetDiscarding(true);
  for (int round = 0; round < kSettleRounds; ++round) {
    LayoutIfNeeded();
    DrawViews();
    if (!AwaitsLayout(*this) && !AwaitsLayout(*popupLayer) &&
        (modalView == nullptr || !AwaitsLayout(*modalView)))
      break;
  }
  graphics->Reset();
  graphics->SetDiscarding(false);
}

void GUI::LayOutForInput() {
  // As a frame does (children before parents, then down the tree as it
  // draws), again while a view's new size sends its parent round once more.
  for (int round = 0; round < kSettleRounds && AwaitsLayout(*this); ++round) {
    LayoutIfNeeded();
    LayOutDown(*this);
  }
  if (!modalView)
    return;
  ScopedRetain keep(modalView);
  for (int round = 0; round < kSettleRounds && AwaitsLayout(*modalView); ++round) {
    modalView->LayoutIfNeeded();
    LayOutDown(*modalView);
  }
  CenterModal(false);
}

void GUI::DrawViews() {
  graphics->Reset();
  Render(*graphics);
  if (modalView) {
    ScopedRetain keep(modalView);
    graphics->FillRect(frame, kModalBackdrop);
    CenterModal(false);
    modalView->Render(*graphics);
  }
  popupLayer->Render(*graphics);
}

void GUI::CenterModal(bool fromFrameChange) {
  GUIView *modal = modalView;
  const float width = frame.z;
  const float height = frame.w;
  if (fromFrameChange) {
    if (modal->sizeMode.h == GUISizeMode::FILL)
      modal->SetWidth(width);
    if (modal->sizeMode.v == GUISizeMode::FILL)
      modal->SetHeight(height);
    if (modal->frame.z > width)
      modal->SetWidth(width);
    if (modal->frame.w > height)
      modal->SetHeight(height);
  } else {
    // Drawn: a view larger than the window is fixed at the window's size,
    // so its own layout no longer grows it back.
    GUISizeMode mode = modal->sizeMode;
    if (modal->frame.z > width) {
      modal->SetWidth(width);
      mode.h = GUISizeMode::FIXED;
    }
    if (modal->frame.w > height) {
      modal->SetHeight(height);
      mode.v = GUISizeMode::FIXED;
    }
    if (!(mode == modal->sizeMode))
      modal->SetSizeMode(mode);
  }
  modal->SetPosition(
      {std::round((width - modal->frame.z) * 0.5f), std::round((height - modal->frame.w) * 0.5f)});
}

void GUI::UpdateHover() {
  const glm::vec2 cursor{display->GetCursorX(), display->GetCursorY()};
  GUIView *hit = nullptr;
  if (Inside(frame, cursor)) {
    GUIView *root = !popupLayer->children.empty() ? popupLayer : modalView ? modalView : this;
    hit = root->HitTest(cursor, GUIViewFlag::TracksHover);
  }
  if (hit == hoveredView)
    return;
  GUIView *old = hoveredView;
  if (old)
    old->OnHoverExit();
  if (hit)
    hit->Retain();
  hoveredView = hit;
  // Released after the switch: a view destroyed here must not find itself
  // still hovered.
  if (old)
    old->Release();
  if (hit)
    hit->OnHoverEnter();
}

void GUI::SetScale(float newScale) {
  const glm::vec4 saved = frame;
  GUIView::SetScale(newScale);
  SetFrame(saved);
  popupLayer->SetScale(newScale);
}

// --- focus -------------------------------------------------------------------------

void GUI::SetFocus(GUIView *view) {
  if (view && !view->GetFlag(GUIViewFlag::Focusable))
    return;
  if (view == focusView)
    return;
  ScopedRetain keepNew(view);
  if (GUIView *old = focusView) {
    if (focusAcceptsKeys) {
      auto *responder = dynamic_cast<GUITextResponder *>(old);
      if (responder && responder->IsEditable()) {
        const std::string composition = responder->GetCompositionText();
        if (!composition.empty()) {
          responder->OnTextInput(composition);
          responder->OnTextEdit(std::string(), 0, 0);
          display->OnCompositionEnd();
        }
      }
    }
    focusView = nullptr;
    focusAcceptsKeys = false;
    old->OnFocusLost();
    old->Release();
    // A handler of the lost focus moved the focus itself: that move stands.
    if (focusView)
      return;
  }
  if (view) {
    view->Retain();
    focusView = view;
    view->OnFocusGained();
    if (focusView == view)
      focusAcceptsKeys = view->GetFlag(GUIViewFlag::AcceptsKeys);
  }
}

void GUI::DropHiddenFocus() {
  GUIView *old = focusView;
  focusView = nullptr;
  focusAcceptsKeys = false;
  old->OnFocusLost();
  old->Release();
}

void GUI::FocusNext(bool forward) {
  if (!GetFlag(GUIViewFlag::Visible) || !focusView || !focusAcceptsKeys)
    return;
  GUIView *scope = focusView;
  while (scope->parent && !scope->GetFlag(GUIViewFlag::FocusScope) && scope != this)
    scope = scope->parent;
  std::vector<GUIView *> candidates;
  if (IsFocusCandidate(scope))
    candidates.push_back(scope);
  CollectFocusCandidates(scope, candidates);
  if (candidates.size() < 2)
    return;
  if (!forward)
    std::reverse(candidates.begin(), candidates.end());
  auto it = std::find(candidates.begin(), candidates.end(), focusView);
  // A focus that is no longer a candidate has no place in the order: start
  // over at the first.
  GUIView *next =
      it == candidates.end() || it + 1 == candidates.end() ? candidates.front() : *(it + 1);
  SetFocus(next);
}

// --- modal views ---------------------------------------------------------------------

void GUI::PresentModal(GUIView *view, bool outside, bool escape) {
  if (view)
    view->Retain();
  if (modalView) {
    modalQueue.push_back({view, outside, escape});
    return;
  }
  ShowModal({view, outside, escape});
}

void GUI::ShowModal(const ModalRequest &request) {
  ClosePopups();
  modalView = request.view;
  dismissOnOutside = request.dismissOnOutside;
  dismissOnEscape = request.dismissOnEscape;
  if (modalView) {
    modalView->SetScale(scale);
    modalView->OnAttach();
  }
}

void GUI::DismissModal(GUIView *view) {
  if (view && view != modalView)
    return;
  ClosePopups();
  if (GUIView *old = modalView) {
    modalView = nullptr;
    old->OnDetach();
    old->Release();
  }
  if (modalQueue.empty())
    return;
  const ModalRequest next = modalQueue.front();
  modalQueue.pop_front();
  // The dismissed view presented another one on its way out: this request
  // waits behind it.
  if (modalView)
    modalQueue.push_back(next);
  else
    ShowModal(next);
}

// --- popups ----------------------------------------------------------------------------

void GUI::ShowPopup(GUIView *view, GUIView *owner, const glm::vec4 &anchor, std::int32_t placement,
                    bool forward) {
  if (!view)
    return;
  if (!popupStack.empty() && popupStack.back() == view)
    return;
  if (view->parent) {
    // An open popup lower in the stack, or a view in a tree: showing it
    // again would list it twice or steal it from its parent.
    LogDebug(logger, "ShowPopup: the view already has a parent");
    return;
  }
  if (popupStack.empty()) {
    forwardToOwner = forward;
    SetPopupOwner(owner);
    popupPressed = false;
  }
  popupLayer->AddView(view);
  popupStack.push_back(view);
  // A menu of data-made titles widens to them before it is placed.
  if (auto *menu = dynamic_cast<GUIMenu *>(view); menu != nullptr && graphics)
    menu->FitWidth(*graphics);
  if (!view->layout->valid)
    view->LayoutIfNeeded();
  // A menu taller than the GUI is cut to its height and scrolls; one that
  // fits again wraps its content.
  if (auto *menu = dynamic_cast<GUIMenu *>(view)) {
    if (menu->frame.w > frame.w) {
      menu->SetScrollEnabled(true);
      menu->SetHeight(frame.w);
    } else if (menu->frame.w < frame.w && (menu->IsContentWider() || menu->IsContentTaller())) {
      menu->SetScrollEnabled(false);
    }
  }

  const float w = view->frame.z;
  const float h = view->frame.w;
  const float width = frame.z;
  const float height = frame.w;
  const glm::vec4 &a = anchor;
  float x = 0.0f;
  float y = 0.0f;
  if (placement == kPlaceBeside) {
    x = a.x + a.z;
    y = a.y;
    if (y + h > height) {
      const float alt = a.y + a.w - h;
      if (alt >= 0.0f || a.y > height - (a.y + a.w))
        y = alt;
    }
    if (x + w > width) {
      const float alt = a.x - w;
      if (alt >= 0.0f || a.x > width - (a.x + a.z))
        x = alt;
    }
  } else if (placement == kPlaceBelow) {
    x = a.x;
    y = a.y + a.w;
    if (y + h > height) {
      const float alt = a.y - h;
      if (alt >= 0.0f || a.y > height - (a.y + a.w))
        y = alt;
    }
    if (x + w > width) {
      const float alt = a.x + a.z - w;
      if (alt >= 0.0f || a.x > width - (a.x + a.z))
        x = alt;
    }
  }
  x = std::min(width - w, std::max(0.0f, x));
  y = std::min(height - h, std::max(0.0f, y));
  view->SetPosition({x, y});

  // The press that opened the popup no longer belongs to the view that got
  // it.
  view->OnPointerCancel(0, 0, 0.0f, 0.0f);
  CancelAllPointers();
}

void GUI::PopPopup() {
  GUIView *top = popupStack.back();
  popupStack.pop_back();
  if (popupStack.empty())
    SetPopupOwner(nullptr);
  popupLayer->RemoveView(top);
}

void GUI::ClosePopups() {
  while (!popupStack.empty())
    PopPopup();
}

void GUI::ClosePopup() {
  if (!popupStack.empty())
    PopPopup();
}

void GUI::SetPopupOwner(GUIView *owner) {
  if (owner)
    owner->Retain();
  GUIView *old = popupOwner;
  popupOwner = owner;
  if (old)
    old->Release();
}

// --- pointers --------------------------------------------------------------------------

GUIView *GUI::GetCapture(std::uint32_t pointerId) const {
  auto it = pointerCaptures.find(pointerId);
  return it != pointerCaptures.end() ? it->second : nullptr;
}

void GUI::SetCapture(std::uint32_t pointerId, GUIView *view) {
  view->Retain();
  auto [it, added] = pointerCaptures.try_emplace(pointerId, view);
  if (!added) {
    GUIView *old = it->second;
    it->second = view;
    old->Release();
  }
}

void GUI::ReleaseCapture(std::uint32_t pointerId) {
  auto it = pointerCaptures.find(pointerId);
  if (it == pointerCaptures.end())
    return;
  GUIView *view = it->second;
  pointerCaptures.erase(it);
  view->Release();
}

void GUI::CancelAllPointers() {
  std::unordered_map<std::uint32_t, GUIView *> captures;
  captures.swap(pointerCaptures);
  for (auto &[id, view] : captures) {
    Pointer cancel;
    cancel.id = static_cast<int>(id);
    cancel.phase = 4;
    cancel.clickCount = 1;
    view->OnPointers({cancel});
    view->Release();
  }
}

void GUI::ResetInput() {
  CancelAllPointers();
  SetFocus(nullptr);
}

void GUI::DeliverPointer(GUIView *view, int phase, const Pointer &pointer) {
  if (!view)
    return;
  ScopedRetain keep(view);
  Pointer copy = pointer;
  copy.phase = phase;
  view->OnPointers({copy});
}

void GUI::DispatchPointer(const Pointer &pointer) {
  LayOutForInput();
  const auto id = static_cast<std::uint32_t>(pointer.id);
  const int phase = pointer.phase;
  const glm::vec2 p{pointer.x, pointer.y};

  // A captured pointer goes to its view; its release or cancel ends the
  // capture.
  auto captured = pointerCaptures.find(id);
  if (captured != pointerCaptures.end()) {
    GUIView *view = captured->second;
    ScopedRetain keep(view);
    if (phase == 3 || phase == 4)
      ReleaseCapture(id);
    DeliverPointer(view, phase, pointer);
    return;
  }

  // Open popups see every pointer first.
  if (!popupStack.empty()) {
    if (phase == 1)
      popupPressed = true;
    GUIView *hit = popupLayer->HitTest(p, GUIViewFlag::AcceptsPointer);
    if (hit) {
      ScopedRetain keep(hit);
      popupPressed = true;
      if (hit->IsPopup()) {
        if (std::find(popupStack.begin(), popupStack.end(), hit) == popupStack.end())
          ClosePopups();
        else
          while (popupStack.back() != hit)
            PopPopup();
        DeliverPointer(hit, phase, pointer);
      } else {
        SetCapture(id, hit);
        SetFocus(hit);
        if (phase != 1)
          DeliverPointer(hit, 1, pointer);
        DeliverPointer(hit, phase, pointer);
      }
      return;
    }
    popupStack.back()->OnPointerCancel(0, 0, 0.0f, 0.0f);
    if (forwardToOwner && popupOwner)
      DeliverPointer(popupOwner, phase, pointer);
    if (phase != 2 && !popupStack.empty()) {
      // The tree that takes pointers: the modal view when one is shown.
      GUIView *root = modalView ? modalView : this;
      if (root->HitTest(p, GUIViewFlag::AcceptsPointer) != popupOwner || popupPressed)
        ClosePopups();
    }
    SetFocus(nullptr);
    return;
  }

  // A press reaches the view under it, which takes the pointer.
  if (phase == 1) {
    GUIView *root = modalView ? modalView : this;
    if (GUIView *hit = root->HitTest(p, GUIViewFlag::AcceptsPointer)) {
      if (pickMode && hit->tags.Contains(pickTag)) {
        pickEvent.Notify(this, hit);
        return;
      }
      ScopedRetain keep(hit);
      SetFocus(hit);
      SetCapture(id, hit);
      DeliverPointer(hit, phase, pointer);
      return;
    }
    if (modalView && dismissOnOutside) {
      if (Inside(modalView->frame, p)) {
        SetFocus(nullptr);
        return;
      }
      DismissModal(nullptr);
    }
  }
  // Anything else clears the focus.
  SetFocus(nullptr);
}

// --- edit commands ---------------------------------------------------------------------

bool GUI::HandleEditNotification(Notification *notification) {
  // An aimed command acts where the keys were when it was given, however
  // far the focus has moved since.
  auto *edit = dynamic_cast<EditNotification *>(notification);
  auto *responder =
      edit && edit->IsAimed() ? edit->GetAim() : dynamic_cast<GUITextResponder *>(focusView);
  if (!responder || !notification)
    return false;
  ScopedRetain keep(responder);
  auto postCopy = [this](const std::string &text) {
    if (App *app = App::GetInstance())
      app->PostNotification(new ClipboardNotification(0, text));
    else
      LogDebug(logger, "HandleEditNotification: no application to take the copied text");
  };
  if (dynamic_cast<UndoNotification *>(notification)) {
    responder->Undo();
  } else if (dynamic_cast<RedoNotification *>(notification)) {
    responder->Redo();
  } else if (dynamic_cast<SelectAllNotification *>(notification)) {
    responder->SelectAll();
  } else if (dynamic_cast<SelectNotification *>(notification)) {
    responder->SelectWord();
  } else if (dynamic_cast<DeleteNotification *>(notification)) {
    if (responder->IsEditable())
      responder->DeleteBackward();
  } else if (auto *clip = dynamic_cast<ClipboardNotification *>(notification)) {
    switch (clip->GetAction()) {
    case 0: {
      const std::string text = responder->GetSelectedText();
      if (!text.empty())
        postCopy(text);
      break;
    }
    case 1:
      responder->OnTextInput(clip->GetText());
      break;
    case 2: {
      const std::string text = responder->GetSelectedText();
      if (!text.empty()) {
        if (responder->IsEditable())
          responder->DeleteBackward();
        postCopy(text);
      }
      break;
    }
    default:
      break;
    }
  } else {
    return false;
  }
  return true;
}

// --- display events --------------------------------------------------------------------

bool GUI::OnFrameChangedEvent(void *, VoidEventArg &) {
  graphics->SetPixelScale(display->GetContentScale());
  graphics->SetViewport({static_cast<int>(frame.x), static_cast<int>(frame.y),
                         static_cast<int>(frame.z), static_cast<int>(frame.w)});
  ClosePopups();
  if (modalView)
    CenterModal(true);
  return true;
}

bool GUI::OnOrientationEvent(void *, DisplayOrientation::Type &) {
  ClosePopups();
  return false;
}

bool GUI::OnKeyEvent(void *, Display::KeyEventData &key) {
  if (!GetFlag(GUIViewFlag::Visible))
    return false;
  ++inputCount;
  // Escape belongs to the open popups first, also over a modal view: the
  // press closes the topmost one, and no Escape reaches the focus while
  // popups are open. A menu left open would otherwise take the next click
  // in the tree for the press that closes it.
  if (!popupStack.empty() && key.key == kKeyEscape) {
    if (key.action == 2)
      ClosePopup();
    return true;
  }
  // Only the press: its release must not dismiss the modal view shown next.
  if (modalView && dismissOnEscape && key.key == kKeyEscape && key.action == 2) {
    // A dialog answers Cancel first, while it is still the modal view. Its
    // handlers may dismiss it themselves and bring up the next one, which
    // must stay: only the dialog that saw Escape is dismissed.
    if (auto *dialog = dynamic_cast<GUIDialog *>(modalView)) {
      ScopedRetain keep(dialog);
      dialog->NotifyResult(GUIDialogButton::Cancel);
      DismissModal(dialog);
    } else {
      DismissModal(nullptr);
    }
    return true;
  }
  if (!focusView)
    return false;
  if (!focusView->IsVisibleInTree()) {
    DropHiddenFocus();
    return false;
  }
  ScopedRetain keep(focusView);
  if (focusAcceptsKeys && key.key == kKeyTab && key.action == 2) {
    auto *responder = dynamic_cast<GUITextResponder *>(focusView);
    if (responder && !responder->AcceptsTab()) {
      FocusNext((key.modifiers & kModifierShift) == 0);
      return true;
    }
  }
  return focusView->OnKey(key);
}

bool GUI::OnTextInputEvent(void *, std::string &text) {
  if (!GetFlag(GUIViewFlag::Visible))
    return true;
  ++inputCount;
  if (!focusView || !focusAcceptsKeys)
    return false;
  if (focusView->IsVisibleInTree()) {
    ScopedRetain keep(focusView);
    focusView->OnTextInput(text);
  } else {
    DropHiddenFocus();
  }
  return false;
}

bool GUI::OnTextEditEvent(void *, Display::TextEditEventData &edit) {
  if (!GetFlag(GUIViewFlag::Visible))
    return true;
  if (!focusView || !focusAcceptsKeys)
    return false;
  if (focusView->IsVisibleInTree()) {
    ScopedRetain keep(focusView);
    focusView->OnTextEdit(edit.text, edit.start, edit.length);
  } else {
    DropHiddenFocus();
  }
  return false;
}

bool GUI::OnScrollEvent(void *, Display::ScrollEventData &scroll) {
  if (!GetFlag(GUIViewFlag::Visible))
    return false;
  ++inputCount;
  LayOutForInput();
  GUIView *root = !popupStack.empty() ? popupLayer : modalView ? modalView : this;
  if (GUIView *hit = root->HitTest({scroll.x, scroll.y}, GUIViewFlag::AcceptsScroll)) {
    ScopedRetain keep(hit);
    hit->OnScroll(scroll.x, scroll.y, scroll.dx, scroll.dy);
  }
  return false;
}

bool GUI::OnPointerEvent(void *, std::vector<Pointer> &pointers) {
  if (!GetFlag(GUIViewFlag::Visible))
    return false;
  display->SetCurrent();
  for (const Pointer &pointer : pointers) {
    // A press or a release may change what is drawn; a move (a drag) is
    // counted where it ends.
    if (pointer.phase != 0 && pointer.phase != 2)
      ++inputCount;
    DispatchPointer(pointer);
  }
  return false;
}

} // namespace v
