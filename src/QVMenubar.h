#pragma once

#include "v/v_Event.h"
#include "v/v_GUIMenubar.h"
#include "v/v_Shortcut.h"

#include <cstdint>
#include <string>
#include <vector>

namespace v {
class ConfigNotification;
class Display;
class GUIButton;
class GUIMenu;
class GUIView;
} // namespace v

// The menu bar of the editor window: File, Edit, Format, View and Help, a
// filler, and the "Update available" button at the right end (hidden until
// the application shows it). Titles are taken from the interface string
// table at the language chosen at start-up; menus and shortcut codes never
// change after construction, except the Open Recent menu, the check marks
// and the enabled state of View > "Toggle Editor".
//
// A chosen entry or a menu shortcut becomes an application action: a
// notification on the application's own queue, a file request on the
// platform request queue (a file dialog answers it), or a direct call of the
// application or the preference store. Check marks are not set when an
// entry is chosen: they follow the ConfigNotification of the changed key.
//
// Recent files: at most 10 paths, most recent first, no two equal (byte
// comparison); loaded once from "general.recent.0".."9" (empty and missing
// paths skipped) and written back there by SaveRecentFiles, at exit.
//
// The construction needs the application, its preference store and its own
// notification queue; without a main display no shortcut is registered.
// Ownership: the bar holds one reference to each of the thirteen menus; a
// sample-group submenu is held only by its Examples entry; the filler and
// the update button are children of the bar. Main thread only.
class QVMenubar : public v::GUIMenubar {
public:
  QVMenubar();
  // Unregisters its observer and its shortcuts, then releases the menus.
  ~QVMenubar() override;

  // --- actions --------------------------------------------------------------------
  // The handler of every menu's itemChosenEvent (sender: the menu): acts by
  // the sender menu and the chosen entry's name; unknown names do nothing.
  bool OnMenuItem(void *sender, v::VoidEventArg &);
  // The menu shortcuts (sender: the display they fired on), compared in a
  // fixed order; the first equal one acts. Edit shortcuts do not focus the
  // editor; Toggle Full Screen switches only the sending display. Always
  // true, so the display's shortcut event stops here.
  bool OnShortcut(void *sender, v::Shortcut &code);
  // Toggle Full Screen on a second window (the output window): registered
  // there, or taken off again before the window goes. The bar takes it off
  // itself when it dies while the window is still the application's output
  // window. One window at a time; a second Add moves it.
  void AddFullscreenShortcut(v::Display *display);
  void RemoveFullscreenShortcut(v::Display *display);
  // Check marks of Editor, Window Layout and External Display and the
  // enabled state of "Toggle Editor" follow their preferences. A value that
  // cannot be read counts as the key's default.
  void OnConfig(v::ConfigNotification *notification);
  // A completed click (false) hides the button and asks for an update
  // check; a press (true) does nothing.
  bool OnUpdateButton(void *sender, bool &value);

  // --- recent files ---------------------------------------------------------------
  // Replaces the list by the stored paths that are not empty and exist, in
  // key order, and rebuilds the Open Recent menu. Nothing is logged.
  void LoadRecentFiles();
  // Moves or inserts the path at the front, keeps at most 10 and rebuilds
  // the menu; the path is not checked and nothing is stored.
  void AddRecentFile(const std::string &path);
  // Empties the list and rebuilds the menu; nothing is stored until exit.
  void ClearRecentFiles();
  // Entry i to "general.recent.i", the empty text past the list's end.
  void SaveRecentFiles();
  // One item per path titled with its file name, then (when there are any)
  // a separator, then "clear", enabled exactly when the list is not empty.
  void UpdateRecentMenu();
  const std::vector<std::string> &GetRecentFiles() const { return mRecentFiles; }

  // --- members --------------------------------------------------------------------
  std::vector<std::string> mRecentFiles;
  v::GUIButton *mUpdateButton = nullptr; // a child of the bar
  // One reference each, released by the destructor.
  v::GUIMenu *mFileMenu = nullptr;
  v::GUIMenu *mRecentMenu = nullptr;
  v::GUIMenu *mExportMenu = nullptr;
  v::GUIMenu *mEditMenu = nullptr;
  v::GUIMenu *mFindMenu = nullptr;
  v::GUIMenu *mFormatMenu = nullptr;
  v::GUIMenu *mFontMenu = nullptr;
  v::GUIMenu *mViewMenu = nullptr;
  v::GUIMenu *mEditorMenu = nullptr;
  v::GUIMenu *mWindowLayoutMenu = nullptr;
  v::GUIMenu *mExternalDisplayMenu = nullptr;
  v::GUIMenu *mHelpMenu = nullptr;
  v::GUIMenu *mExamplesMenu = nullptr;
  // The menu shortcut codes; letters follow the keyboard layout (the key
  // whose name is the letter), else the key number given here.
  v::Shortcut mNewShortcut;
  v::Shortcut mOpenShortcut;
  v::Shortcut mSaveShortcut;
  v::Shortcut mSaveAsShortcut;
  v::Shortcut mExportImageShortcut;
  v::Shortcut mQuitShortcut;
  v::Shortcut mUndoShortcut;
  v::Shortcut mRedoShortcut;
  v::Shortcut mCutShortcut;
  v::Shortcut mCopyShortcut;
  v::Shortcut mPasteShortcut;
  v::Shortcut mSelectAllShortcut;
  v::Shortcut mFindShortcut;        // shown only: the code editor takes the key
  v::Shortcut mReplaceShortcut;     // shown only
  v::Shortcut mFindNextShortcut;    // shown only
  v::Shortcut mFindPrevShortcut;    // shown only
  v::Shortcut mPreferencesShortcut; // code 0: no key
  v::Shortcut mBiggerShortcut;
  v::Shortcut mSmallerShortcut;
  v::Shortcut mToggleEditorShortcut;
  v::Shortcut mToggleDialbayPanelShortcut;
  v::Shortcut mToggleInterfaceShortcut;
  v::Shortcut mToggleFullscreenShortcut; // also registered on the output window

  // The item index of View > "Toggle Editor".
  static constexpr std::int32_t kToggleEditorIndex = 3;

private:
  void BuildShortcuts();
  // The registered codes: every one with a key except the four search ones.
  std::vector<v::Shortcut> RegisteredShortcuts() const;
  void BuildMenus();
  void BuildExamplesMenu();
  void SetInitialCheckMarks();
  void AddUpdateButton();
  // A new menu of the width with OnMenuItem attached.
  v::GUIMenu *NewMenu(float width, bool chooses = true);
  void CheckOnly(v::GUIMenu *menu, std::int32_t index);
  void CheckLayout(std::int32_t mode);
  // Acts on a menu entry; for the Edit menu, focus first decides whether
  // the editor takes the focus before the action (menu yes, shortcut no).
  void DoEdit(const std::string &name, bool focus);
  // Help > "Examples...": the root view's button action for the chosen row
  // (named "stock"), with the Dialbay pane switched on first.
  void ShowStockBrowser(v::GUIView *button);

  v::Display *mShortcutDisplay = nullptr;   // where the shortcuts were registered
  v::Display *mFullscreenDisplay = nullptr; // the second window with Toggle Full Screen
};
