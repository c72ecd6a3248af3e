#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <cstdint>

namespace v {
class ConfigNotification;
class GUISplitView;
class GUITabPanel;
} // namespace v

class QVDialbayPanelView;
class QVEditorFocusNotification;
class QVOutputView;

// The root view of the editor window: split view 2 puts the centre view (the
// editor area) beside the Dialbay panel, and the centre view shows the
// output and the document tab panel in one of three display modes, chosen
// by the preference "general.displayMode":
//   0 (and 3 or more, stored as 0): the tab panel drawn over the output;
//   1: split view 1 stacked, the tab panel above the output;
//   2: split view 1 side by side, the tab panel left of the output;
//   a negative mode is stored as it is and leaves the centre view empty.
// Every change of mode brings the code editors back ("general.ui.editor"
// true, tab panel visible). "general.ui.dialbaypanel" shows or hides the
// Dialbay panel's pane and its splitter. The split ratios come from
// "general.ui.window.split.1" to ".3" at construction and go back there
// through SaveSplitPositions.
//
// The construction needs the application, its preference store and its own
// notification queue; the handlers run on that queue. There is no menu bar
// yet, and the file and stock browsers are plain views outside the tree.
//
// Ownership: the root view keeps the creation reference of every member
// view and releases them when it dies; those in the tree are also held by
// their parents. Main thread only.
class QVRootView : public v::GUIView {
public:
  QVRootView();
  ~QVRootView() override;

  // "general.displayMode" (a missing key reads as 0) applies the mode;
  // "general.ui.dialbaypanel" shows or hides the Dialbay pane and its
  // splitter; other keys do nothing. A value that cannot be read is logged
  // and changes nothing.
  void OnConfigNotification(v::ConfigNotification *notification);
  // Arranges the centre view for the mode; the current mode changes nothing.
  void SetDisplayMode(std::int32_t mode);
  // The three split ratios as doubles to their preferences, then the
  // Dialbay panel's preview heights.
  void SaveSplitPositions();
  // The document tab panel's selection: that pass of the current document
  // becomes current.
  bool OnTabSelected(void *sender, v::VoidEventArg &);
  // The close box of a document tab (sender: the box, whose parent is the
  // tab button) removes that tab's document. A box on no tab does nothing.
  bool OnTabClose(void *sender, v::VoidEventArg &);
  // By the view's name: "interface", "editor", "new", "settings", "save",
  // "load" and "stock" ask the application for their action; other names,
  // and views already handled, do nothing. Always true.
  bool OnButtonAction(v::GUIView *view, bool handled);
  void OnEditorFocusNotification(QVEditorFocusNotification *notification);

  std::int32_t mDisplayMode = 0;
  v::GUIView *mEditorArea;
  v::GUITabPanel *mEditorTabPanel;
  v::GUISplitView *mEditorSplit; // editor and output in modes 1 and 2
  v::GUISplitView *mMainSplit; // centre view beside the Dialbay panel
  v::GUISplitView *mSpareSplit; // outside the tree; only its ratio is kept
  QVOutputView *mEditorOutputView;
  QVDialbayPanelView *mDialbayPanel;
  v::GUIView *mFileBrowser;  // outside the tree, hidden
  v::GUIView *mStockBrowser; // outside the tree, hidden

private:
  // Applies a mode read from the preferences or given by a caller.
  void ApplyDisplayMode(std::int32_t mode);
};
