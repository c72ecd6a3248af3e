#pragma once

#include "v/v_Display.h"
#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <Poco/Logger.h>

#include <glm/vec4.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {

class Graphics2D;
class Notification;

// The root view of one display. It turns the display's raw input into calls
// on the views of its tree, shows one modal view at a time over a dimmed
// backdrop, keeps a stack of popups above everything, tracks the view under
// the mouse and draws the whole tree once per frame through its own 2D
// renderer. Each display makes its GUI on first use (Display::GetGUI); the
// application sizes it from the display's resize event and calls RenderFrame
// from its render hook. Main thread only; nothing here is locked.
//
// Input rules, once:
// - A press on a view that accepts pointers focuses it and captures the
//   pointer: the moves and the release go to that view wherever they
//   happen, and the release (or a cancel) ends the capture. Any pointer that
//   is neither captured nor a press that hits a view, nor on an open popup,
//   clears the focus.
// - Keys, committed text and composition go to the focused view while it is
//   visible in the tree; a focused view found hidden loses the focus instead.
//   Tab and Shift+Tab move the focus within its focus scope unless the
//   focused text view takes Tab itself. Input is ignored while the GUI is
//   hidden.
// - Escape: while popups are open, a press closes the topmost one and the
//   key reaches nobody else; otherwise it dismisses a modal view presented
//   with dismissOnEscape.
// - The wheel goes to the view under the pointer that accepts scrolling, in
//   the popups when some are open, else in the modal view when one is shown.
//
// Ownership: the GUI holds one reference each to the focused view, the shown
// modal view, every queued modal view (until it is shown or dropped), every
// captured view and the owner of the open popup chain. The open popups are
// held by the popup layer, a plain view outside the tree. A view the GUI
// delivers input to is kept alive for the call, so a handler may remove it.
class GUI : public GUIView {
public:
  // Key codes and modifier bits of the display's key events that the GUI
  // acts on.
  static constexpr int kKeyEscape = 256;
  static constexpr int kKeyTab = 258;
  static constexpr int kModifierShift = 1;
  // Popup placements of ShowPopup; any other value puts the popup at 0, 0.
  enum Placement : std::int32_t { kPlaceBeside = 0, kPlaceBelow = 1 };
  // The backdrop drawn over the tree below a modal view.
  static constexpr glm::vec4 kModalBackdrop{0.25f, 0.25f, 0.25f, 0.6f};

  // Takes the display's current size, makes its renderer (16384 vertices,
  // 65536 indices, the display's content scale) and subscribes to the
  // display's input events; the display is not owned and must outlive it.
  explicit GUI(Display *display);
  // Closes the popups, dismisses the modal view (dropping the queued ones)
  // and lets go of every reference it holds.
  ~GUI() override;
  GUI(const GUI &) = delete;
  GUI &operator=(const GUI &) = delete;

  Display *GetDisplay() const { return display; }
  Graphics2D *GetGraphics() const { return graphics.get(); }

  // --- frame ------------------------------------------------------------------

  // One frame: layout, the tree, the backdrop and the modal view centred,
  // the popups, hover tracking (only while the window has the input focus),
  // then a flush. Nothing while the GUI is hidden. The first frame is drawn
  // once the layout holds still (see Settle).
  void RenderFrame();
  // Scales the tree and the popup layer; the GUI keeps its own frame. The
  // shown modal view takes the scale when presented.
  void SetScale(float newScale) override;

  // --- focus ------------------------------------------------------------------

  // Moves the keyboard focus; refuses a view without Focusable. The old
  // focus first commits a pending input-method composition of an editable
  // text view, then gets OnFocusLost; the new one gets OnFocusGained.
  void SetFocus(GUIView *view);
  GUIView *GetFocus() const { return focusView; }
  // Tab navigation among the views of the focus's scope that accept keys,
  // are enabled and are visible, in pre-order, wrapping round. Nothing
  // without a focus that accepts keys or with fewer than two candidates. A
  // focus that is no longer a candidate moves to the first one (backwards:
  // the last).
  void FocusNext(bool forward);

  // --- modal views -------------------------------------------------------------

  // Shows the view at once when no modal view is shown (closing the popups;
  // the view gains a reference, the GUI's scale and OnAttach), else queues
  // the request, holding a reference until it is shown or dropped.
  void PresentModal(GUIView *view, bool dismissOnOutside, bool dismissOnEscape);
  // Dismisses the shown modal view when `view` is it or null (a queued view
  // stays queued), then shows the next queued request.
  void DismissModal(GUIView *view);
  GUIView *GetModalView() const { return modalView; }
  std::size_t GetQueuedModalCount() const { return modalQueue.size(); }

  // --- popups --------------------------------------------------------------------

  // Opens `view` above everything, placed against `anchor` (root
  // coordinates) by `placement` and kept inside the GUI. The first popup of
  // a chain stores `owner` (holding a reference) and `forwardToOwner`. The
  // view that is already the topmost popup changes nothing. The press that
  // opened the popup is cancelled.
  void ShowPopup(GUIView *view, GUIView *owner, const glm::vec4 &anchor, std::int32_t placement,
                 bool forwardToOwner);
  // Removes every open popup, topmost first; each gets OnDetach.
  void ClosePopups();
  // Removes the topmost popup only.
  void ClosePopup();
  const std::vector<GUIView *> &GetPopups() const { return popupStack; }
  GUIView *GetPopupLayer() const { return popupLayer; }

  // --- pointers and input ---------------------------------------------------------

  // Each captured view gets one cancelled pointer of its id; no capture is
  // left.
  void CancelAllPointers();
  // CancelAllPointers, then no focus. The display calls it when its window
  // loses the input focus.
  void ResetInput();
  // The inputs of one frame are delivered one after another before the
  // frame lays out and draws, and a key may show, hide or resize views (a
  // bar opened under the code): a pointer or the wheel after it is placed
  // against the tree as it now stands, not as the last frame drew it. Lays
  // out the tree and the modal view until they hold still (a few rounds at
  // most) and centres the modal view; nothing when all is laid out.
  void LayOutForInput();
  // Routes one pointer (root coordinates) as the input rules say, against
  // the layout that the input before it left (see LayOutForInput).
  void DispatchPointer(const Pointer &pointer);
  // The view's OnPointers with one copy of the pointer in `phase`.
  void DeliverPointer(GUIView *view, int phase, const Pointer &pointer);
  // The view holding the capture of a pointer id, or null.
  GUIView *GetCapture(std::uint32_t pointerId) const;
  std::size_t GetCaptureCount() const { return pointerCaptures.size(); }

  // How many keys, typed texts, scrolls and pointer presses and releases
  // the GUI was given: a caller that saw the count before knows whether the
  // user did anything since (pointer moves and drags in between are not
  // counted until they end).
  std::uint64_t GetInputCount() const { return inputCount; }

  // Routes the standard edit notifications (undo, redo, select, select all,
  // delete, copy, paste, cut) to the text view they are aimed at, or to the
  // focused one when they are not aimed; copy and cut post the selected text
  // as a clipboard notification through the application. False when there
  // is no such text view or the notification is of another type.
  bool HandleEditNotification(Notification *notification);

  // --- pick mode -------------------------------------------------------------------
  // While on, a press on a view whose tags hold the pick tag fires pickEvent
  // (sender the GUI, value the view) instead of reaching the view; it is
  // neither focused nor captured.

  bool IsPickMode() const { return pickMode; }
  void SetPickMode(bool on) { pickMode = on; }
  const std::string &GetPickTag() const { return pickTag; }
  void SetPickTag(const std::string &tag) { pickTag = tag; }

  // Delivered at once, with the GUI as sender and the picked view.
  Event<GUIView *> pickEvent;

private:
  struct ModalRequest {
    GUIView *view; // one reference, held until shown or dropped
    bool dismissOnOutside;
    bool dismissOnEscape;
  };

  bool OnFrameChangedEvent(void *sender, VoidEventArg &arg);
  bool OnOrientationEvent(void *sender, DisplayOrientation::Type &orientation);
  bool OnKeyEvent(void *sender, Display::KeyEventData &key);
  bool OnTextInputEvent(void *sender, std::string &text);
  bool OnTextEditEvent(void *sender, Display::TextEditEventData &edit);
  bool OnScrollEvent(void *sender, Display::ScrollEventData &scroll);
  bool OnPointerEvent(void *sender, std::vector<Pointer> &pointers);

  // Views that measure themselves while they draw (a label sized to its
  // text) change the layout only after their first drawing, so a first
  // frame would show them at their default sizes. Lays out and draws,
  // flushing nothing, until the layout holds still (a few rounds at most).
  void Settle();
  // The tree, the backdrop and the modal view centred, and the popups, into
  // the renderer's pending commands.
  void DrawViews();
  // Shows a request as the modal view; takes over its reference.
  void ShowModal(const ModalRequest &request);
  // Sizes and centres the modal view inside the GUI.
  void CenterModal(bool fixOversize);
  // Drops the focus of a view found hidden in the tree.
  void DropHiddenFocus();
  // Removes the topmost popup from the layer; the chain ends with the last.
  void PopPopup();
  void SetCapture(std::uint32_t pointerId, GUIView *view);
  void ReleaseCapture(std::uint32_t pointerId);
  void SetPopupOwner(GUIView *owner);
  void UpdateHover();

  Display *display;                  // not owned
  std::unique_ptr<Graphics2D> graphics;
  bool settled = false; // a frame has been drawn
  bool pickMode = false;
  std::string pickTag;
  std::uint64_t inputCount = 0;
  std::deque<ModalRequest> modalQueue;
  GUIView *modalView = nullptr;      // one reference
  bool dismissOnOutside = false;
  bool dismissOnEscape = true;
  std::vector<GUIView *> popupStack; // references held by popupLayer's children
  GUIView *popupLayer;               // owned; not part of the tree
  GUIView *popupOwner = nullptr;     // one reference while a chain is open
  bool forwardToOwner = false;
  bool popupPressed = false;
  GUIView *focusView = nullptr;      // one reference
  bool focusAcceptsKeys = false;
  std::unordered_map<std::uint32_t, GUIView *> pointerCaptures; // one reference each
  Poco::Logger &logger;
};

} // namespace v
