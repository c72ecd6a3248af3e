#pragma once

#include "v/v_Display.h"
#include "v/v_Event.h"
#include "v/v_GUISplitView.h"

#include <cstdint>
#include <string>

namespace v {
class GUIButton;
class GUICheckbox;
class GUIList;
class GUILogView;
class GUIPopup;
} // namespace v

class QVMapping;
struct QVMappingTarget;

// What the mapping panel's source pages share: a split view (stacked, the
// upper pane 65 %) with a toolbar ("Enabled", "Show Activity", "Learn" at
// the right edge, its on state yellow and set only by the page) above the
// table of the source's mappings (ENDPOINT 200, MESSAGE 200, TARGET 150,
// MODE 100 preferred, shrunk alike to fit the panel's width; a source may
// name the first two otherwise), and the monitor's toolbar ("LOG",
// "Enabled", "Marker", "Clear") above the source's monitor.
//
// Each row carries the mapping id under "hash"; its MODE cell is a pop-up
// (DIRECT, TOGGLE). Releasing Backspace or Delete with a row selected
// removes that mapping; picking a mode sets it. The engine then announces
// the change, and the table would be rebuilt under the row or pop-up whose
// handler is still running: such a rebuild waits for the next delivery of
// the application's event queue. Every other change of the source's
// mappings rebuilds at once, up to kImmediateUpdates of them between two
// deliveries; the rest of such a burst (a controller sending many addresses
// while learning) is shown by one rebuild at the next delivery, as each
// rebuild costs the whole table. The table is first built at the engine's first
// change. "Learn" switches the engine's learn mode, which is one for every
// source: each page's button shows it, whichever page switched it;
// "Marker" writes MARKER into the monitor's log even while the monitor is
// off; "Clear" empties it. Buttons act on a completed click only.
//
// Widgets are borrowed: the tree owns them. Main thread only.
class QVMappingPage : public v::GUISplitView {
public:
  ~QVMappingPage() override;

  // Rebuilds the table from the engine's records of the source.
  virtual void UpdateList() = 0;

  v::GUIView *mListPane = nullptr;
  v::GUICheckbox *mEnabledBox = nullptr;
  v::GUICheckbox *mActivityBox = nullptr;
  v::GUIButton *mLearnButton = nullptr;
  v::GUIList *mList = nullptr;
  v::GUICheckbox *mMonitorBox = nullptr;
  v::GUIButton *mMarkerButton = nullptr;
  v::GUIButton *mClearButton = nullptr;

  // The handlers of the page's widgets and of the engine's changed event.
  bool OnCheckboxToggled(void *sender, v::VoidEventArg &);
  bool OnButtonClicked(void *sender, bool &pressed);
  bool OnListKey(void *sender, v::Display::KeyEventData &key);
  bool OnModeChanged(void *sender, v::VoidEventArg &);
  bool OnMappingsChanged(void *sender, v::VoidEventArg &);
  // The engine's learn mode changed: the button shows it. False.
  bool OnLearnModeChanged(void *sender, bool &on);

protected:
  // Builds both panes; the enabled box shows `enabled`; with `sortable`
  // header clicks sort the rows by the text they show; the first two
  // columns take the titles given. The monitor comes with SetMonitor.
  QVMappingPage(bool enabled, bool sortable, const char *sourceTitle = "ENDPOINT",
                const char *inputTitle = "MESSAGE");

  // The monitor below its toolbar, in the code font; `log` is its text.
  void SetMonitor(v::GUIView *monitor, v::GUILogView *log);
  v::GUILogView *GetLog() const { return log_; }

  // The application's engine, or none.
  static QVMapping *GetEngine();
  // "<target> / <function> " (with the trailing blank).
  static std::string TargetText(const QVMappingTarget &record);
  // A MODE cell showing the mode, its choice handled by OnModeChanged.
  v::GUIPopup *NewModePopup(std::int32_t mode);

  // The source's parts of the handlers.
  virtual void SetSourceEnabled(bool enabled) = 0;
  virtual void SetActivityShown(bool) {}
  virtual void SetMonitorActive(bool active) = 0;
  virtual void RemoveMapping(std::uint64_t id) = 0;
  virtual void SetMappingMode(std::uint64_t id, std::int32_t mode) = 0;

private:
  v::GUIView *NewToolbar(bool enabled);
  v::GUIView *NewMonitorToolbar();
  // Runs an engine operation that announces a change from inside a row's
  // own handler: the rebuild waits for the next delivery.
  template <class Operation> void Deferring(Operation operation);
  bool OnDeferredUpdate(void *sender, v::VoidEventArg &);

  // Changes rebuilt at once between two deliveries of the event queue.
  static constexpr int kImmediateUpdates = 16;

  v::GUIView *monitorPane_ = nullptr;
  v::GUILogView *log_ = nullptr;
  bool deferUpdate_ = false;
  // deferredUpdate_ is queued; changes counted since the last delivery; the
  // table misses changes that wait for it.
  bool updatePending_ = false;
  int changesSinceDelivery_ = 0;
  bool stale_ = false;
  // Queued on the application's event queue; never delivered once the page
  // is gone.
  v::Event<v::VoidEventArg> deferredUpdate_;
};
