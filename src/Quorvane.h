#pragma once

#include "v/v_App.h"
#include "v/v_Config.h"
#include "v/v_Display.h"
#include "v/v_RenderDevice.h"

#include "QVFileWatcher.h"
#include "QVOutputPointer.h"
#include "QVRecorder.h"

#include "v/v_Event.h"
#include "v/v_Shortcut.h"

#include <Poco/RegularExpression.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QVDocument;
class QVEditorDocumentView;
class QVEditorShaderStageTextView;
class QVMapping;
class QVOutputView;
class QVRootView;
class QVFindNotification;
class QVToggleDialbayPanelNotification;
class QVToggleEditorNotification;
class QVToggleInterfaceNotification;
class QVToggleMappingPanelNotification;

namespace v {
class Audio;
class GamePads;
class GUI;
class GUIMenu;
class CodeCompletion;
class MIDI;
class SyntaxHighlighting;
class SyntaxHighlightingGLSL;
class SyntaxHighlightingHLSL;
class SyntaxHighlightingMTLSL;
} // namespace v
class QVFileWatcherNotification;
class QVRenderer;

// The application object: the one instance of the program's App, made by the
// entry point and kept until the process ends. OnInit builds the whole
// application in a fixed order (preferences, command line, render device,
// built-in shaders, handlers, services, main window, fonts, shortcuts,
// renderer, GUI with the root view and the popup menus, interface scale, the
// first document); each frame renders the current document and draws the
// GUI root over it, so the code of the current stage shows over the live
// output; OnExit saves the preferences.
//
// The members are public to the application's own views, which read the
// documents, the GUI root, the fonts and the services through the global
// application pointer. Main thread only; other threads reach the
// application through its notification queues and events.
class Quorvane : public v::App {
public:
  // Nothing is started here: the members OnInit fills stay null (or -1 for
  // the fonts) until it runs.
  Quorvane();
  ~Quorvane() override;

  static Quorvane *GetInstance();
  static bool EndsWith(const std::string &text, const std::string &suffix);
  // Maps each current preference key to the name older versions used.
  static const v::KeyMigrationTable &GetKeyMigrationTable();

  v::Display *GetMainDisplay() const { return mMainDisplay; }
  const v::RenderCaps &GetDeviceCaps() const { return mDeviceCaps; }
  // The name of the render back-end in use: chosen at start-up or set last
  // by SetRenderer. Project files record it.
  const std::string &GetRendererName() const { return mRendererName; }
  // Switches to the named back-end when it differs from the current one.
  // For now this is possible only while no display is open (rebuilding open
  // windows on another device comes with the application shell): the name
  // must be registered and its device must come up. Otherwise logs why and
  // keeps the current back-end; false then.
  bool SetRenderer(const std::string &name);

  // The interface language, process-wide (QVLanguage): 0 English, 1
  // Japanese. Taken from the preference "general.lang" at start-up when that
  // holds 0 or 1.
  static std::int32_t GetLanguage();
  static void SetLanguage(std::int32_t language);

  // The selected category tab of the Dialbay panel, kept here until the
  // panel exists (project files store and restore it).
  std::int32_t GetSelectedDialbayPanelIndex() const { return selectedDialbayPanelIndex_; }
  void SetSelectedDialbayPanelIndex(std::int32_t index) { selectedDialbayPanelIndex_ = index; }

  // The watcher of the source files shader stages are linked to.
  QVFileWatcher &GetFileWatcher() { return mFileWatcher; }

  // The input mapping engine, made with the application and kept until it
  // ends; the documents die before it, so their targets drop their mappings.
  QVMapping *GetMapping() const { return mMapping.get(); }
  // The recorder of the output, made at start-up: one PNG snapshot per
  // recording. None before OnInit.
  QVRecorder *GetRecorder() const { return recorder_.get(); }

  // The open documents, owned by the application, and the current one (none
  // while the list is empty).
  const std::vector<QVDocument *> &GetDocuments() const { return mDocuments; }
  QVDocument *GetCurrentDocument() const;
  // Appends a document and makes it the current one. Once the GUI exists its
  // editor view becomes a tab of the root view's document panel, with a
  // close box, and the first tab is selected. Stages the loader marked as
  // linked to a file are linked now (a stage whose file cannot be watched
  // stays unlinked). The window title follows. A null document does nothing.
  void AddDocument(QVDocument *document);
  // Takes the document at the index out of the list; it is deleted when the
  // application's event queue next delivers, so views that still refer to
  // it during the current delivery stay valid. At least one document stays
  // open: removing the only one first adds a default document. The current
  // document stays current when an earlier one goes; removing the current
  // one makes its predecessor current (its successor when it was the
  // first). An index outside the list changes nothing.
  void RemoveDocument(std::size_t index);
  // Makes the pass at the index the current document's selected pass and
  // fires passSelected. Nothing without a current document or for an index
  // outside its passes.
  void SelectPass(std::size_t index);

  // Fired whenever a pass is made current; the mapping engine's document
  // observer follows the current document from it.
  v::Event<v::VoidEventArg> passSelected;

  // The device services. With create set each is looked up (the game pads
  // made) unless its preference switches it off ("general.audio.enable",
  // "general.midi.enable", "general.gamepad.enable"); without create, the
  // one that exists. None means the consumers keep what they have.
  v::Audio *GetAudio(bool create);
  v::MIDI *GetMIDI(bool create);
  v::GamePads *GetGamePads(bool create);
  // Puts another game-pad service in place of the window library's one (for
  // tools and tests); none goes back to looking it up.
  void SetGamePads(v::GamePads *gamePads) { mGamePads = gamePads; }

  // The pointer over the output view, written by that view.
  QVOutputPointer outputPointer;

  // The document renderer; none before initialisation.
  QVRenderer *GetRenderer() const { return mRenderer.get(); }

  // --- shader evaluation -------------------------------------------------------------
  // Evaluates every stage of the current document whose editor text changed
  // since the last evaluation (enabled passes and stages only): the changed
  // flag is cleared first, so a failing text is compiled once per edit. A
  // compute stage on the OpenGL family gets its work-group size defined
  // after its "#version" line; with "shader.validate.pre" the front-end
  // checks the text first. A stage that compiles becomes the stage's source
  // and loses its error mark; one that does not keeps the previous source,
  // and the line its first error names is marked (as "editor.line.error"
  // was at start-up). The editor shows the log either way. Main thread.
  void EvaluateShaders();
  // Raises mLastEditTime to the newest edit of the current document's
  // enabled, supported stages.
  void CollectLastEditTime();
  // The frame's evaluation by "shader.eval": 1 every frame, 2 once the
  // newest edit is older than mEvaluationDelay and not yet evaluated, any
  // other value never (on request only).
  void EvaluateForFrame();

  // --- view operations -------------------------------------------------------------
  // Shows or hides the code editors of the root view; the new visibility
  // goes to "general.ui.editor".
  void ToggleEditor();
  // Swaps the editor interface and the full-window output view.
  void ToggleInterface();
  // Full screen on or off for the main window.
  void ToggleFullscreen();
  // "Quorvane β", then " - " and the current document's display name.
  void UpdateWindowTitle();
  // mHighlighter from the back-end's name: Metal for "MTL", HLSL for "DX9",
  // GLSL otherwise.
  void SelectHighlighter();
  // mCompletion the same way: the "MTL", "DX" or "GL" word source.
  void SelectCompletion();
  // Vertex and fragment always; tessellation, geometry and compute as the
  // device's capabilities allow. Stored in mSupportedStages and returned.
  std::uint32_t UpdateSupportedStages();
  // The stage editor shown for the current document (or the given one): the
  // selected pass tab's selected stage tab; null when there is none.
  QVEditorShaderStageTextView *GetCurrentStageView() const;
  QVEditorShaderStageTextView *GetCurrentStageView(const QVDocument *document) const;

  // --- output window and panel toggles ---------------------------------------------
  // The output window exists while "output.ext.type" is 1 (output image),
  // 2 (editor image) or 3 (combined image): opened with the remembered
  // rectangle (clamped to 160..8000 x 80..8000; 150, 100, 640 x 320 when no
  // monitor shows it), titled "Output", its output view filling it; closed
  // for any other value, remembering its rectangle first. Its close request
  // switches the preference to 0 (OnDisplayClose).
  void UpdateOutputWindow();
  void OpenOutputWindow();
  void CloseOutputWindow();
  // The output window's windowed rectangle into the preferences; nothing
  // without the window.
  void StoreOutputWindowFrame();
  // Invert "general.ui.dialbaypanel" / "general.ui.mappingpanel" under the
  // store's lock; the views follow the configuration notification.
  void ToggleDialbayPanel();
  void ToggleMappingPanel();

  // --- notification, event and shortcut handlers ------------------------------------
  // All run on the main thread: the application's own queue and the
  // displays' events are delivered there. The dialogs they show are made on
  // first use and kept.

  // The framework's notifications. The edit operations go to the focused
  // text of the editor window; Help opens the online manual.
  void OnUndo(v::UndoNotification *notification) override;
  void OnRedo(v::RedoNotification *notification) override;
  void OnSelectAll(v::SelectAllNotification *notification) override;
  void OnDelete(v::DeleteNotification *notification) override;
  void OnClipboard(v::ClipboardNotification *notification) override;
  void OnHelp(v::HelpNotification *notification) override;

  // The application's own notifications, registered at start-up in this
  // order (the file-menu, export and sample handlers live with their
  // areas).
  void RegisterNotificationHandlers();
  void UnregisterNotificationHandlers();
  // A linked file's text replaces the text of its stage's code editor (the
  // next evaluation compiles it). Nothing when the document or the pass is
  // no longer open (they are looked up by serial), for a stage type outside
  // 0..5, or for another kind.
  void OnFileWatcher(QVFileWatcherNotification *notification);
  // Find bar (0), find-and-replace bar (1), next (2) or previous (3) match
  // in the current code editor; nothing when no code editor is current.
  void OnFind(QVFindNotification *notification);

  // Events of the displays and of the interface button; each returns
  // whether it consumed the event.
  // A close request: the main window asks to quit (through the save
  // question), the output window only switches "output.ext.type" to 0.
  bool OnDisplayClose(void *sender, v::VoidEventArg &);
  // The sender display's GUI root follows the window's size.
  bool OnDisplayResize(void *sender, v::Display::ResizeEventData &data);
  // One open request per dropped path, in order, on the own queue.
  bool OnDisplayDrop(void *sender, std::vector<std::string> &paths);
  bool OnDisplayOrientation(void *sender, v::DisplayOrientation::Type &orientation);
  // Ctrl+digit d selects the d-th stage of the selected pass that the
  // back-end supports and that is not hidden (d at most 6), Ctrl+Alt+digit
  // the d-th pass (the last when there are fewer); Ctrl+R and F5 evaluate.
  // Consumes every code it is registered for.
  bool OnShortcut(void *sender, v::Shortcut &shortcut);

  // "editor.font.size" one larger, up to kMaxFontSize; one smaller while it
  // is above 8.
  static constexpr std::int32_t kMaxFontSize = 96;
  void IncreaseFontSize();
  void DecreaseFontSize();
  // Whether the editor interface (the root view) is shown.
  bool IsInterfaceVisible() const;
  // The editor view of an open document in the root view's document panel;
  // null without one.
  QVEditorDocumentView *GetDocumentEditor(const QVDocument *document) const;

  // --- members -----------------------------------------------------------------------
  // The popup menus views use: a confirmation ("Confirm...", "OK") and the
  // choice of a new pass ("Add Pass...", "Render", "Compute"). Made by
  // OnInit; one creation reference each, held until the process ends.
  v::GUIMenu *mConfirmMenu = nullptr;
  v::GUIMenu *mAddPassMenu = nullptr;
  // Fired (immediate delivery) when another document becomes current.
  v::Event<v::VoidEventArg> mDocumentsChangedEvent;
  v::Display *mMainDisplay = nullptr;   // the editor window; owned by the App
  v::Display *mOutputDisplay = nullptr; // the optional output window; none yet
  std::vector<QVDocument *> mDocuments; // owned
  // 2147483647 until a document is selected.
  std::size_t mCurrentDocumentIndex = 2147483647;
  std::unique_ptr<QVRenderer> mRenderer;
  std::string mRendererName;
  v::RenderCaps mDeviceCaps{};
  // "general.renderer.enable", read once at start-up.
  bool mRenderingEnabled = true;
  std::unique_ptr<QVMapping> mMapping;
  std::uint32_t mSupportedStages = 0; // bit t: stage type t can be edited and rendered
  QVFileWatcher mFileWatcher;
  v::GamePads *mGamePads = nullptr;
  // The GUI root of the main display, owned by the display.
  v::GUI *mGUI = nullptr;
  // Created by OnInit; the GUI root's children list holds them, the
  // application keeps its creation reference until the process ends.
  QVRootView *mRootView = nullptr;
  QVOutputView *mOutputView = nullptr; // full window, shown while the interface is hidden
  // The highlighter that matches the back-end (one of the three owned ones).
  v::SyntaxHighlighting *mHighlighter = nullptr;
  std::unique_ptr<v::SyntaxHighlightingGLSL> mHighlighterGLSL;
  std::unique_ptr<v::SyntaxHighlightingHLSL> mHighlighterHLSL;
  std::unique_ptr<v::SyntaxHighlightingMTLSL> mHighlighterMetal;
  // The completion word source that matches the back-end (one of the three
  // owned ones).
  v::CodeCompletion *mCompletion = nullptr;
  std::unique_ptr<v::CodeCompletion> mCompletionGL;
  std::unique_ptr<v::CodeCompletion> mCompletionDX;
  std::unique_ptr<v::CodeCompletion> mCompletionMTL;
  v::Shortcut mEvaluateShortcut;    // Ctrl+R
  v::Shortcut mEvaluateShortcutAlt; // F5
  std::int32_t mShaderEvalMode = 1; // "shader.eval"
  std::int64_t mLastEvaluationTime = 0; // microseconds; the construction time at first
  std::int64_t mEvaluationDelay = 1000000;
  bool mPreValidate = false;  // "shader.validate.pre"
  bool mMarkErrorLine = true; // "editor.line.error"
  Poco::RegularExpression mErrorLineExpression;
  std::int64_t mLastEditTime = 0; // microseconds; the construction time at first
  std::int32_t mPendingAction = 0;
  std::string mPendingPath;
  // Queued on the application's event queue: a removed document is deleted
  // when the queue delivers it.
  v::Event<QVDocument *> mDocumentEvent;
  // Font ids; -1 until loaded (and when a font cannot be loaded).
  std::int32_t mFontMono = -1;
  std::int32_t mFontUI = -1;
  std::int32_t mFontCJK = -1;
  std::int32_t mFontEmoji = -1;
  std::int32_t mFontIcons = -1;
  Poco::Logger &mLogger;

protected:
  void OnInit() override;
  void OnUpdate() override {}
  void OnRender(v::Display *display) override;
  void OnExit() override;
  void OnConfig(v::ConfigNotification *notification) override;

private:
  void ApplyCommandLine();
  void ChooseRenderDevice();
  void CreateMainWindow();
  void LoadFonts();
  void CreateGUI();
  void CreatePopupMenus();
  void ApplyInterfaceScale();
  bool OnDocumentRemoved(void *sender, QVDocument *&document);
  bool OnInterfaceButton(void *sender, bool &on);
  void OnToggleEditor(QVToggleEditorNotification *notification);
  void OnToggleInterface(QVToggleInterfaceNotification *notification);
  // Selects the tab of the current document in the root view's panel.
  void ShowCurrentDocumentTab();

  std::int32_t selectedDialbayPanelIndex_ = 0;
  std::unique_ptr<QVRecorder> recorder_;
};

// Appends a font id to the process-wide fallback list unless it is -1; no
// duplicate check.
void AddFallbackFont(std::int32_t id);
