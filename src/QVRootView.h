#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {
class ConfigNotification;
class GUISplitView;
class GUITabPanel;
} // namespace v

class QVDialbayPanelView;
class QVEditorFocusNotification;
class QVFileBrowserView;
class QVFileNotification;
class QVMappingView;
class QVMenubar;
class QVOutputView;
class QVStockBrowserView;

// The one top-level view of the editor window: the menu bar on top, below
// it the main split with the editor area (first pane) beside the Dialbay
// panel (second pane). The editor area shows the output and the document
// tab panel in one of three display modes ("general.displayMode"):
//   0 overlay: the code editors drawn over the output (any value other
//     than 1 and 2 is arranged and recorded as 0);
//   1 stacked: the editor split, vertical, editors above the output;
//   2 side by side: the editor split, horizontal, editors left.
// Every change of mode brings the code editors back ("general.ui.editor"
// true). The main split's second pane and its splitter show while
// "general.ui.dialbaypanel" or "general.ui.mappingpanel" is true or a
// browser is shown there. The split positions come from
// "general.ui.window.split.1" to ".3" once, at construction, and go back
// there (through float) in SaveSplitPositions; the spare split is never
// shown and only keeps its position.
//
// The file and sample browsers and the mapping panel share the Dialbay
// panel's pane and are shown in its place ("general.ui.mappingpanel"
// chooses the mapping panel); the mapping engine writes into the mapping
// panel whether it shows or not.
//
// The construction needs the application, its preference store and its own
// notification queue; the handlers run on that queue, on the main thread.
//
// Ownership: the root view keeps the creation reference of every member
// view except the menu bar (held by the tree only) and releases them when
// it dies; those in the tree are also held by their parents.
class QVRootView : public v::GUIView {
public:
  QVRootView();
  ~QVRootView() override;

  // "general.displayMode" (0 when absent) applies a mode that differs from
  // the current one; "general.ui.dialbaypanel" and "general.ui.mappingpanel"
  // (false when absent) arrange the second pane; other keys do nothing. A value
  // the store cannot convert (an empty one from a hand-edited file) counts
  // as the preference's default.
  void OnConfigNotification(v::ConfigNotification *notification);
  // Re-arranges the editor area for the mode, always: the editors are shown
  // and "general.ui.editor" stored true first.
  void SetDisplayMode(std::int32_t mode);
  // Display mode 0 only: shows or hides the code editors, stores the new
  // state in "general.ui.editor", and focuses the current editor when it
  // has just been shown. Other modes: nothing.
  void ToggleEditor();
  // Each shows its browser in place of the panel in the second pane (show
  // true) or brings the panel back (false); the other browser is hidden. A
  // shown browser also shows the pane; once none is shown the pane follows
  // the preferences again.
  void ShowFileBrowser(bool show);
  void ShowStockBrowser(bool show);
  // The in-window answers to an open or save request: the file browser
  // prepared for the request, then shown.
  void ShowFileOpen(std::int32_t fileType, QVFileNotification *request);
  void ShowFileSave(std::int32_t fileType, const std::string &proposedName,
                    QVFileNotification *request);
  // The three split positions, widened from float, to their preferences;
  // the Dialbay panel's preview heights; the menu bar's recent files.
  void SaveSplitPositions();
  // The tab panel's selection makes that document current. Returns true.
  bool OnTabSelected(void *sender, v::VoidEventArg &);
  // The close box of a document tab (sender: the box, whose holder is the
  // tab button) removes that tab's document. A box on no tab does nothing.
  bool OnTabClose(void *sender, v::VoidEventArg &);
  // By the view's name: "interface", "editor", "new", "settings", "save",
  // "load" and "stock" ask the application for their action; other names,
  // and views already handled, do nothing. Always true.
  bool OnButtonAction(v::GUIView *view, bool handled);
  void OnEditorFocusNotification(QVEditorFocusNotification *notification);

private:
  // The main split's second pane shows a shown browser, else the mapping
  // panel while "general.ui.mappingpanel" is true, else the Dialbay panel;
  // the pane and its splitter show while either key is true or a browser
  // is shown.
  void ArrangeSidePane();

public:

  std::int32_t mDisplayMode = 0;
  QVMenubar *mMenubar = nullptr; // held by the tree only
  v::GUIView *mEditorArea = nullptr;
  v::GUITabPanel *mEditorTabPanel = nullptr; // one page per document
  v::GUISplitView *mEditorSplit = nullptr;   // editors and output in modes 1 and 2
  v::GUISplitView *mMainSplit = nullptr;     // editor area beside the Dialbay panel
  v::GUISplitView *mSpareSplit = nullptr;    // never shown; only its position is kept
  QVOutputView *mEditorOutputView = nullptr;
  QVDialbayPanelView *mDialbayPanel = nullptr;
  QVFileBrowserView *mFileBrowser = nullptr;   // hidden at first
  QVStockBrowserView *mStockBrowser = nullptr; // hidden at first
  QVMappingView *mMappingView = nullptr;       // hidden at first
};
