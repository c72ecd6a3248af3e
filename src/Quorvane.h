#pragma once

#include "v/v_App.h"
#include "v/v_Config.h"
#include "v/v_Display.h"
#include "v/v_RenderDevice.h"

#include "QVDraftKeeper.h"
#include "QVFileWatcher.h"
#include "QVOutputPointer.h"
#include "QVRecorder.h"

#include "v/v_Event.h"
#include "v/v_GUIDialog.h"
#include "v/v_Shortcut.h"

#include <Poco/RegularExpression.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QVAboutView;
class QVCommentsDialogNotification;
class QVDialbayPanelView;
class QVDialogComments;
class QVDialogRendererInfo;
class QVDocument;
class QVExportImageNotification;
class QVExportProjectXMLNotification;
class QVFileMenuNotification;
class QVParameter;
class QVPass;
class QVEditorDocumentView;
class QVEditorShaderStageView;
class QVMapping;
class QVOptionsView;
class QVOutputView;
class QVRootView;
class QVFindNotification;
class QVSetRendererNotification;
class QVToggleDialbayPanelNotification;
class QVSharingServers;
class QVToggleEditorNotification;
class QVToggleInterfaceNotification;
class QVToggleMappingPanelNotification;
class QVUpdater;
class QVDraft;

namespace v {
class Audio;
class GamePadEventAdapter;
class GamePads;
class GUI;
class GUIDialogAlert;
class GUIMenu;
class CodeCompletion;
class MIDI;
class OSCUDPSocket;
class ZeroConfAdvertiser;
class SyntaxHighlighting;
class SyntaxHighlightingGLSL;
class SyntaxHighlightingHLSL;
class SyntaxHighlightingMTLSL;
} // namespace v
class QVFileWatcherNotification;
class QVStockMenuNotification;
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
  // Starts finding the installed font files the start-up loads, so that the
  // lookups run while the render device is made.
  static void PrefetchFontFiles();
  static bool EndsWith(const std::string &text, const std::string &suffix);
  // Maps each current preference key to the name older versions used.
  static const v::KeyMigrationTable &GetKeyMigrationTable();

  v::Display *GetMainDisplay() const { return mMainDisplay; }
  const v::RenderCaps &GetDeviceCaps() const { return mDeviceCaps; }
  // The name of the render back-end in use: chosen at start-up or set last
  // by SetRenderer. Project files record it.
  const std::string &GetRendererName() const { return mRendererName; }

  // The interface language, process-wide (QVLanguage): 0 English, 1
  // Japanese. Taken from the preference "general.lang" at start-up when that
  // holds 0 or 1.
  static std::int32_t GetLanguage();
  static void SetLanguage(std::int32_t language);

  // The selected tab of the Dialbay panel (0 Project, 1 Pass, 2 Shader
  // Stage); project files store and restore it. Without the panel (before
  // the GUI exists) the index is only kept. An index outside 0..2 is
  // ignored with a log line.
  std::int32_t GetSelectedDialbayPanelIndex() const;
  void SetSelectedDialbayPanelIndex(std::int32_t index);
  // The root view's Dialbay panel; none before the GUI exists. It shows the
  // current document: every change of the current document detaches it
  // first and attaches the new one after.
  QVDialbayPanelView *GetDialbayPanel() const;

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
  // Appends a document; the first one becomes current (later ones wait for
  // RemoveDocument or SelectDocument). Once the GUI exists its editor view
  // becomes a tab of the root view's document panel, with a close box.
  // Stages the loader marked as linked to a file are linked now when the
  // file is a readable text file inside the document's project folder;
  // otherwise they open unlinked, with a log line. The window title
  // follows. A null document does nothing.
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
  void SetGamePads(v::GamePads *gamePads) {
    mGamePads = gamePads;
    gamePadsTaken_ = false;
  }

  // --- mapping inputs -----------------------------------------------------------------
  // The controls that reach the mapping engine, attached once the engine
  // exists (start-up) and each only while its service is switched on: the
  // MIDI service's endpoints (OnMIDIEndpoint on its endpoint-added event,
  // and once per endpoint present, inputs then outputs), one game-pad event
  // adapter per slot (OnGamePadInput on each input event), and the OSC input
  // socket as ApplyOSCInput decides. A second call changes nothing. The MIDI
  // service outlives the application (it is process-wide).
  void AttachMappingInputs();
  // Takes the engine's handlers off the MIDI service and its inputs, drops
  // the game-pad adapters and closes the OSC input (the engine lets go of
  // it first). At exit, before the services end; again by the destructor.
  void DetachMappingInputs();
  // The OSC input follows "mapping.osc.enable" and "mapping.osc.udp.port":
  // while enabled, one socket (IPv6, dual stack) on the port when it lies
  // in 1..65535, OnOSCMessage on its receive event, handed to the engine
  // (SetOSCSocket). A port change closes the socket and opens one on the
  // new port; switching off closes it. A port already taken leaves no
  // socket (the socket logged why), and is not tried again until the
  // request changes. The engine's socket is cleared before a
  // socket goes, so it never holds a deleted one. Nothing before
  // AttachMappingInputs.
  void ApplyOSCInput();
  // The OSC input socket; none while there is no listening socket.
  v::OSCUDPSocket *GetOSCInput() const { return mOSCInput.get(); }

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
  // Gives every compute stage of the document its work-group size as
  // EvaluateShaders does, but in the default device's stored source: a
  // compute pass that was loaded and not yet edited would otherwise not
  // compile on the OpenGL family (LOCAL_SIZE_X undefined) and store nothing.
  // A size defined earlier is replaced, never repeated; a source whose
  // author defines LOCAL_SIZE_X is left as it is. With `defined` false the
  // sizes are only taken out again, as a back-end that goes leaves its
  // sources. Only for an OpenGL or OpenGL ES default device. Main thread.
  void DefineComputeLocalSizes(QVDocument &document, bool defined = true);
  // Shows why a stage's text was refused as a failed evaluation does: the
  // line its first error names marked (as "editor.line.error" was at
  // start-up; an error without a line keeps the mark, a log without one
  // clears it) and the log as the editor's message. A link's log (`link`)
  // names a line only as a source position ("0:L", "0(L)"): its other
  // numbers belong to names and types ("vec2"); one without a position that
  // names a uniform or the version marks the editor's own declaration of
  // it (QVShaderEvaluation::LinkDeclarationLine), when its text has one.
  void ShowFailure(QVEditorShaderStageView &view, const std::string &log, bool link = false) const;
  // Shows a pass's failed link check on a stage: the stage whose own log
  // `failed` names (a compile log), or, for a program's log (`failed` < 0),
  // the stage LinkFailureStage picks among the `linking` stages, and with
  // it every stage that declares the uniform the log names
  // (QVShaderEvaluation::LinkDeclaringStages). Returns the first of them;
  // `shown`, when given, gets them all (a bit per type).
  std::int32_t ShowLinkFailure(const QVEditorDocumentView &editor, std::size_t index,
                               const QVPass &pass, std::uint32_t linking, const std::string &log,
                               std::int32_t failed, std::uint32_t *shown = nullptr) const;
  // Once a document opened by OpenDocument has drawn a frame as the current
  // one, the stored source of each of its enabled, supported stages (of
  // enabled passes) is compiled once on the default device; a stage that
  // does not compile shows its failure (ShowFailure) and a log line. When
  // all of a pass's stages compile, their link is checked the same way and
  // a failure shows on the stage LinkFailureStage picks. Stages that still
  // draw an older text than their stored one (ShaderResource::
  // GetDrawnSource) draw the stored ones from then on when the pass's
  // stored texts compile and link. Stages the user
  // edited or that wait for a link, and their pass's link, are left to the
  // evaluation.
  // Nothing is stored and the document's state does not change. Called
  // every frame; does nothing otherwise. Main thread.
  void CheckOpenedDocument();
  // While the unchecked document is held as a whole (nothing of it drawn,
  // so not checked): each stage that shows its default text on this
  // back-end says so beside why the document is held, once.
  void NoteDefaultTextsWhileHeld(const QVDocument &document);
  // A pass of the current document that switched a stage on or off since
  // the last frame has the stored texts of its enabled, supported stages
  // linked on the default device, as an edit's are: a set that does not
  // link (OpenGL ES, for one, runs no evaluation stage without a control
  // stage) would draw nothing without a word. A failure shows on the stage
  // LinkFailureStage picks, with a warning in the log; once the pass links
  // again, that stage's mark and message go unless the user edited it
  // since. A disabled pass is checked once it is enabled. Main thread.
  void CheckSwitchedStages();
  // Raises mLastEditTime to the newest edit of the current document's
  // enabled, supported stages.
  void CollectLastEditTime();
  // The frame's evaluation by "shader.eval": 1 every frame, 2 once the
  // newest edit is older than mEvaluationDelay and not yet evaluated, any
  // other value never (on request only).
  void EvaluateForFrame();

  // --- files and documents ---------------------------------------------------------
  // Every file request and dialog answer (a QVFileNotification on the own
  // queue): an empty path is a cancelled dialog and cancels a waiting
  // action; kind 2 saves (fileType 2 the project, "export_xml" the XML
  // export, else the current stage's text); kind 0 opens, a project only
  // after the save question. The "file_watch" option relinks the selected
  // stage; "parameter" names a texture or video parameter of the current
  // document by its id (QVMakeObjectId), looked up here: an id that names
  // none does nothing. Other kinds and plain file notifications do nothing.
  void OnFile(v::FileNotification *notification) override;
  // Opens a file by its extension (after the last ".", ASCII letters taken
  // in lower case), without asking: a project or a JSON shader replaces the
  // document, an image or video becomes a new parameter of the list the
  // Dialbay tab names, a text file (a regular file of at most
  // kMaxEditorTextBytes, valid UTF-8 without NUL bytes) replaces the
  // current stage editor's text, an audio file becomes the document's audio
  // file (when it reads as audio: TakeAudioFile), a mesh the selected
  // render pass's mesh. Anything else is logged as "Unknown".
  void OpenFile(const std::string &path);
  // Adds the document (AddDocument), removes the one it replaces when
  // another was open, and has its stored sources checked once it has drawn
  // (CheckOpenedDocument). A null document does nothing.
  void OpenDocument(QVDocument *document);
  // Replaces the current document by the first document of a project file;
  // an unreadable file changes nothing. A file ending in "autosave.qvproj"
  // leaves the document untitled.
  void LoadProject(const std::string &path);
  // The class of a file name's extension, as OpenFile logs it: "Project",
  // "Shadertoy JSON", "Image", "Video", "Text", "Audio", "Mesh" or
  // "Unknown".
  static std::string GetFileClass(const std::string &path);
  // Posts the comments dialog's request for a document that has an author
  // or a comment, when "general.comments.show" is on.
  void PostCommentsDialog(const QVDocument &document);
  // The largest text file OpenFile puts into an editor.
  static constexpr std::size_t kMaxEditorTextBytes = std::size_t(4) << 20;
  // The text of a file that may go into a code editor: a regular file of at
  // most kMaxEditorTextBytes whose bytes are UTF-8 without NUL, its line
  // endings turned into line feeds. False, with the reason, otherwise (text
  // then empty).
  static bool ReadEditorText(const std::string &path, std::string &text, std::string &error);

  // Makes the document at the index current: its tab is selected, the
  // selected pass's selection event fires (the pass editor shows its stage
  // and takes the keys), then mDocumentsChangedEvent. An index outside the
  // list only refreshes the window title.
  void SelectDocument(std::size_t index);
  // Fires the current document's selected pass's selection event again.
  void FocusEditor();
  // Runs the action now, or, when the current document has unsaved changes
  // or one of its stage editors holds a text its stage does not (an edit
  // that did not compile, or is not evaluated yet), after the save question
  // (mSaveAlert): 1 quit, 2 new document, 3 OpenFile(path), 4 a sample
  // project, 5 the draft at the path (OpenOfferedDraft). The waiting action
  // and its path are mPendingAction and mPendingPath until it runs or is
  // cancelled. After "Don't Save" the dropped changes stay drafted until a
  // document has replaced the one that holds them (RemoveDocument): an
  // open that fails leaves them as they were.
  void ConfirmIfModified(std::int32_t action, const std::string &path);
  // The save question's answer: 0 save (the action runs after the save), 1
  // cancel (also Escape), 2 don't save (the action runs now).
  bool OnSaveQuestionAnswer(void *sender, v::GUIDialogButton::Type &button);
  // Drops the waiting action; a waiting quit is answered with quit value 0.
  void CancelPendingAction();
  // 2 save (to the document's file, else as 3), 3 save as (the Save File
  // dialog, proposing the file name or "Untitled.qvproj").
  void OnFileMenu(QVFileMenuNotification *notification);
  // Commits every stage editor's text, writes the project file and marks
  // the document saved, then runs a waiting action. When the file cannot be
  // written an alert names the path, the document stays modified and a
  // waiting action is cancelled (a waiting quit does not quit). True when
  // written.
  bool SaveProject(const std::string &path);
  // Writes the current stage editor's text to the file (through a file
  // beside it that is renamed over it); a failure is logged and alerted.
  // The document's saved state is not touched.
  bool SaveCurrentBuffer(const std::string &path);
  // Asks for the target of the XML export (Save File dialog proposing the
  // document's display name plus ".xml").
  void OnExportProjectXML(QVExportProjectXMLNotification *notification);
  // Commits every stage editor's text, then writes the current document as
  // plain project XML (ExportText) through a file beside the target renamed
  // over it; a failure is logged and alerted. Neither the document's path
  // nor its saved state changes.
  bool ExportProject(const std::string &path);
  // The export text: the XML declaration and a line feed, the root element
  // `qvxml` with the file version and the back-end's name and a line feed,
  // the document XML, then a line feed, "</qvxml>" and a line feed.
  static std::string ExportText(const std::string &documentXML, const std::string &rendererName);
  // Starts the renderer's image-sequence recording, or stops it.
  void OnExportImage(QVExportImageNotification *notification);
  // The recorder page's sequence: StartRecording gives the renderer a new
  // PNG recorder (from recorderFactory when set) that records every frame
  // and starts it; StopRecording stops the renderer's recording and puts
  // back the snapshot recorder of start-up. The application owns every
  // recorder; the one replaced goes once the renderer has let go of it.
  // Nothing without a renderer.
  void StartRecording();
  void StopRecording();
  std::function<std::unique_ptr<QVRecorder>()> recorderFactory;
  // The recorder of File > Export > Image: one PNG snapshot per recording.
  static std::unique_ptr<QVRecorder> MakeSnapshotRecorder();
  // A view chose a back-end: SetRenderer, from the main loop.
  void OnSetRenderer(QVSetRendererNotification *notification);

  // The save question, made on first use and kept; its creation reference
  // is held until the process ends.
  v::GUIDialogAlert *mSaveAlert = nullptr;
  // The in-window error box of AlertError, made and held the same way.
  v::GUIDialogAlert *mErrorAlert = nullptr;

  // --- render back-end switching, device services, exit ------------------------------
  // Switches to the named back-end ("GL2", "GL3", "ES2", "ES3", "DX9") when
  // it differs from the one in use; main thread, outside the frame. The
  // stage editors' texts are first stored into the old back-end's profile
  // (the editors keep showing them); texture sharing stops; the windows are
  // hidden, the device destroyed, and the windows re-opened and shown on a
  // device made from this name, or the device layer's fallback when it
  // cannot start; then highlighter, completion, capabilities and supported
  // stages follow, a pass showing a stage the new back-end lacks shows its
  // vertex stage, sharing starts again and "general.renderer" names the
  // back-end in use. An unregistered "GL2" becomes "ES2"; any other
  // unregistered name is ignored (logged). True when the requested back-end
  // (or, for "GL2", its "ES2" stand-in) is the one in use afterwards.
  bool SetRenderer(const std::string &name);
  // The audio and MIDI device set-ups ("audio.cfg", "midi.cfg"), the
  // autosave path, the split positions, the window rectangles and "app.cfg".
  // Set-up files are only written for services that exist, each through a
  // temporary file beside it that is renamed over it; a path that is not a
  // regular file (a folder) is left alone; write errors are logged and the
  // next step runs.
  void SaveState();

  // --- sample projects -------------------------------------------------------------
  // A chosen catalogue row: a separator does nothing; a web address (http or
  // https only) is handed to the desktop; anything else is a sample's file
  // name, opened after the save question.
  void OnStockMenu(QVStockMenuNotification *notification);
  // Opens the named sample as the only document: unmodified, without a path
  // (it shows as untitled) and not a recent file. A name that is not in the
  // table, or data that does not inflate or parse, leaves the documents as
  // they are. The window title is refreshed either way.
  void LoadStock(const std::string &file);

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
  // Whether the stage type (v::ShaderStage::Type) is in mSupportedStages.
  bool IsShaderStageSupported(std::int32_t type) const {
    return type >= 0 && type < 32 && (mSupportedStages & (1u << type)) != 0;
  }
  // The stage editor shown for the current document (or the given one): the
  // selected pass tab's selected stage tab; null when there is none.
  QVEditorShaderStageView *GetCurrentStageView() const;
  QVEditorShaderStageView *GetCurrentStageView(const QVDocument *document) const;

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
  // A new document and quitting (whatever the value) go through the save
  // question.
  void OnNew(v::NewNotification *notification) override;
  void OnQuit(v::QuitNotification *notification) override;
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
  void ObserveNotifications(bool add);
  // A linked file's text replaces the text of its stage's code editor (the
  // next evaluation compiles it). Nothing when the document or the pass is
  // no longer open (they are looked up by serial), for a stage type outside
  // 0..5, or for another kind.
  void OnFileWatcher(QVFileWatcherNotification *notification);
  // Find bar (0), find-and-replace bar (1), next (2) or previous (3) match
  // in the current code editor; nothing when no code editor is current.
  void OnFind(QVFindNotification *notification);

  // --- dialogs, panel toggles and updates ---------------------------------------------
  // The panel toggles posted on the queue do what ToggleDialbayPanel and
  // ToggleMappingPanel do.
  void OnToggleDialbayPanel(QVToggleDialbayPanelNotification *notification);
  void OnToggleMappingPanel(QVToggleMappingPanelNotification *notification);
  // The About dialog on its first page; a click outside or Escape closes it.
  void OnAbout(v::AboutNotification *notification) override;
  // The preferences dialog (its pages are found by name; the framework's
  // request names none); Escape closes it, an outside click does not.
  void OnPreferences(v::PreferencesNotification *notification) override;
  // The current document's author and comment; Escape closes it.
  void OnCommentsDialog(QVCommentsDialogNotification *notification);
  // Whatever modal view is shown goes; then the preferences on their Audio
  // page / the About dialog on its privacy page.
  void ShowAudioPreferences();
  void ShowPrivacyPolicy();
  // What the render device reports about itself; Escape closes it.
  void ShowRendererInfo();
  // Asks the updater (once it exists) to look for a newer version.
  void CheckForUpdates(bool silent);
  // The menu bar's update button shows exactly while the updater reports an
  // available update (never on this platform). Consumes the event.
  bool OnUpdateEvent(void *sender, v::VoidEventArg &arg);

  // Events of the displays and of the interface button; each returns
  // whether it consumed the event.
  // The main window got the focus: the current stage editor takes the keys.
  bool OnDisplayFocus(void *sender, bool &focused);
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
  // the d-th pass (the last when there are fewer), Ctrl+Alt+Shift+digit the
  // d-th document the same way; Ctrl+R and F5 evaluate.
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
  // --- texture sharing -----------------------------------------------------------------
  // The senders of the output, editor and combined images; made by OnInit
  // (after the renderer, before the first document) and kept until the
  // application ends. Stop them before the render device goes and at exit;
  // Start them again once a new device is up.
  std::unique_ptr<QVSharingServers> mSharingServers;
  // Makes the senders and the receivers' registry, once at start-up.
  void CreateSharing();

  // --- members -----------------------------------------------------------------------
  // The popup menus views use: a confirmation ("Confirm...", "OK") and the
  // choice of a new pass ("Add Pass...", "Render", "Compute"). Made by
  // OnInit; one creation reference each, held until the process ends.
  v::GUIMenu *mConfirmMenu = nullptr;
  v::GUIMenu *mAddPassMenu = nullptr;
  // What the add-pass menu's chosen item asks of a document: a render or a
  // compute pass added and selected; any other item adds nothing.
  static void AddChosenPass(const v::GUIMenu &addPassMenu, QVDocument &document);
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
  // The serial of the opened document whose stored sources are still to be
  // checked (0 for none), and whether a frame has been drawn with it.
  std::uint64_t mUncheckedDocument = 0;
  bool mUncheckedDocumentDrawn = false;
  // Whether mUncheckedDocument is checked after a back-end switch (else
  // after it was opened): the check's log lines say which.
  bool mUncheckedAfterSwitch = false;
  // Whether the stages of mUncheckedDocument, while it is held as a whole
  // and so not checked, have said which of them show their default texts.
  bool mUncheckedDefaultsNoted = false;
  std::int32_t mPendingAction = 0;
  std::string mPendingPath;
  // Set by "Don't Save": the waiting action asks no more about editor texts
  // no stage holds. Cleared when it runs or is cancelled.
  bool mDropUnstoredTexts = false;
  // Set by "Don't Save": the document whose changes go once another one
  // has taken its place (0 for none). Cleared when the action has run or
  // is cancelled.
  std::uint64_t mDroppingDocument = 0;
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

  // --- drafts (Quorvane_Drafts.cpp) -------------------------------------------------------
  // A shader or a setting that holds the main thread (an endless loop in a
  // fragment stage, a million instances) can only be ended by killing the
  // program. So that nothing is lost to it, the keeper keeps a draft of
  // each document (the document as a save would write it, while it holds
  // unsaved changes, and which of its texts have not drawn a frame); a
  // start that finds a draft a killed or crashed process left puts the
  // document back, without running what had not drawn.
  // Made by OnInit; none before (and no drafts are kept).
  std::unique_ptr<QVDraftKeeper> mDraftKeeper;
  QVDraftKeeper *GetDraftKeeper() const { return mDraftKeeper.get(); }
  // At start-up, before the first document: makes the keeper, reads the
  // drafts that earlier processes left, and reopens the newest that holds
  // a document (OpenFromDraft), marked modified, unless the command line
  // names projects: the newest draft of a named project is left to its
  // open, and no other is put back. The drafts of unsaved work not put
  // back stay, and so does one that names a project file that is gone;
  // ShowUnusableDrafts offers them. True when a document was added.
  bool RecoverDrafts();
  // Once the window is up: the Drafts box (OfferNextDraft) for each draft
  // the start did not put back: the unusable ones, and the drafts of
  // unsaved work it left (another draft of the same file was newer, or the
  // command line named another project).
  void ShowUnusableDrafts();
  // The Drafts box for the next draft waiting (mDraftsToOffer), one at a
  // time: Open (a readable draft, in place of the current document, the
  // save question first), Put Aside (moved out of the drafts folder for
  // good, QVDraftKeeper::SetAside) or Later (it stays for the next start).
  void OfferNextDraft();
  bool OnDraftsAnswer(void *sender, v::GUIDialogButton::Type &button);
  // Opens the draft at the path, read again now: with its file named when
  // that file is there, untitled otherwise. Replaces no other draft.
  void OpenOfferedDraft(const std::string &file);
  // The draft's document, rebuilt from its project text with its file named
  // and unsaved, opened in place of the current one; its texts that had
  // not drawn are held (AdoptDraft). `replaces`: other drafts of the same
  // file, which go with the draft once this process's draft is on the
  // disk. False when the project text cannot be read (the draft stays).
  bool OpenFromDraft(const QVDraft &draft, const std::vector<std::string> &replaces);
  // The keeper takes the draft for the open document (rebuilt from it, or
  // opened from the file its marks are for): held texts go in place, a
  // document that had not drawn as it is holds as a whole. The number of
  // texts held under the back-end in use.
  std::size_t AdoptDraft(QVDocument &document, const QVDraft &draft, bool rebuilt,
                         const std::vector<std::string> &replaces);
  // Each held text stays its stage's stored text (what the editor shows)
  // while the stage draws its good text.
  void PlaceHolds(QVDocument &document, const std::vector<QVDraftKeeper::Hold> &holds);
  // The held stages' editors say why they are not run.
  void ShowHolds(const QVDocument &document);
  // After a back-end switch: a text held under the new back-end with no
  // good text holds the whole document.
  void HoldAfterSwitch();
  // Nothing of the document draws until the user asks (Ctrl+R / F5); its
  // stage editors say why.
  void HoldDocument(const QVDocument &document, const std::string &why);
  // Ctrl+R / F5 on the current document: a held document is run with all
  // its stages evaluated again, and every held text is evaluated.
  void ReleaseHolds();
  // Each pass of the loop: the keeper looks for changes of the current
  // document (at once after input, else about once a second), and while
  // drafts cannot be written the shown stage editor says so beside its
  // messages (mDraftWarning), until a write succeeds again.
  void KeepDrafts();
  // The warning shown while drafts cannot be written; empty while they can.
  std::string mDraftWarning;
  // Test hooks: a frame stalls kTestStallFrames frames after a text that
  // holds the marker has drawn (-1: none armed).
  void ArmStallForTest(const QVDocument &document);
  void StallForTest();
  std::string mTestStallMarker;
  static constexpr int kTestStallFrames = 120;
  int mTestStallFrames = -1;
  // Test hook: the frames of a text carrying the marker take these times
  // in turn (the next one's index).
  std::string mTestSlowMarker;
  std::vector<int> mTestSlowMilliseconds;
  std::size_t mTestSlowNext = 0;
  // The document whose passes are held (0 for none), and what its editors
  // say of why.
  std::uint64_t mHeldDocument = 0;
  std::string mHeldDocumentMessage;
  // The GUI's input count at the keeper's last look.
  std::uint64_t mDraftInputSeen = 0;
  // Project files named on the command line, posted as open requests by
  // OnInit after RecoverDrafts.
  std::vector<std::string> mStartProjects;
  // Left drafts of unsaved work that the start did not put back, for the
  // Drafts box; the files waiting for the box, and the one it shows.
  std::vector<std::string> mDraftsNotPutBack;
  std::vector<std::string> mDraftsToOffer;
  std::string mOfferedDraft;
  // The box was answered: the next one shows once no box is up.
  bool mOfferNext = false;
  // The document a start put back from a draft (0 for none), and the GUI's
  // input count then: while no input came since, the user has not seen it,
  // and a project asked for (a second start's hand-off) takes its place
  // without the save question, its work staying in its draft, offered.
  std::uint64_t mUnseenDraftDocument = 0;
  std::uint64_t mUnseenDraftInput = 0;
  // The drafts of documents put back and then replaced that way, each with
  // the project that replaced it: the Drafts box says so as it offers them.
  std::map<std::string, std::string> mDraftsReplacedUnseen;
  // The Drafts box, made on first use; its creation reference is held
  // until the process ends.
  v::GUIDialogAlert *mDraftsAlert = nullptr;

  // --- updater -----------------------------------------------------------------------
  // Made as the last step of OnInit (its start-up check may run then); none
  // before. Downloads and runs nothing: updates come from the package
  // manager.
  std::unique_ptr<QVUpdater> mUpdater;
  // The dialogs, made on first use, one reference each, released by the
  // destructor.
  QVAboutView *mAboutView = nullptr;
  QVOptionsView *mOptionsView = nullptr;
  QVDialogComments *mCommentsDialog = nullptr;
  QVDialogRendererInfo *mRendererInfoDialog = nullptr;

protected:
  void OnInit() override;
  void OnUpdate() override;
  void OnRender(v::Display *display) override;
  // The frame's swap is done: its watch ends.
  void OnRendered() override;
  void OnExit() override;
  void OnConfig(v::ConfigNotification *notification) override;

private:
  // --- files and documents (private) ---
  // Links the stages a loaded document marks as linked, when their file is
  // a readable text file inside the document's project folder.
  void RelinkStages(QVDocument *document);
  // Shows a failed write to the user, naming the path.
  void AlertWriteFailure(const std::string &path);
  // Shows a project file that could not be opened (the loader logged why),
  // naming the path.
  void AlertOpenFailure(const std::string &path);
  // Makes the file the current document's audio file when the player can
  // read it; otherwise logs and shows why, naming the file, and the
  // document keeps the file it had.
  void TakeAudioFile(const std::string &path);
  // An error box with the desktop's dialog program; where none can be
  // started (the case in which File > Open shows the window's own browser),
  // the same text in a box in the window.
  void AlertError(const std::string &message);
  // Writes the text (native line endings) to a new file beside the target
  // and renames it over the target; false, with the reason, when that
  // fails, and the target is then as it was.
  static bool WriteTextReplacing(const std::string &text, const std::string &path,
                                 std::string &error);
  // Puts the text of each of the document's stage editors into its stage,
  // marked as edited: a file written next holds the code as the editors
  // show it, also code that has not compiled (yet), and the next
  // evaluation compiles it.
  void StoreEditorSources(const QVDocument &document);
  // Whether a stage editor of the document shows a text its stage does not
  // hold (QVEditorShaderStageView::HoldsUnstoredText).
  bool HoldsUnstoredEditorText(const QVDocument &document) const;
  // The stage editors of the document's editor tab, every pass and type.
  std::vector<QVEditorShaderStageView *> GetStageEditors(const QVDocument &document) const;
  // Where the recent-file list learns of an opened or saved project: the
  // menu bar's recent files, once the menu bar exists.
  void RememberRecentFile(const std::string &path);
  // Puts a new texture or video parameter into the list the Dialbay panel's
  // tab selects (0 the document's, 1 the selected pass's, 2 its selected
  // stage's).
  void PlaceNewParameter(QVParameter *parameter);

  void ApplyCommandLine();
  void ChooseRenderDevice();
  void CreateMainWindow();
  void LoadFonts();
  void CreateGUI();
  void CreatePopupMenus();
  void ApplyInterfaceScale();
  bool OnDocumentRemoved(void *sender, QVDocument *&document);
  // --- drafts (private) ---
  bool OnInterfaceButton(void *sender, bool &on);
  void OnToggleEditor(QVToggleEditorNotification *notification);
  void OnToggleInterface(QVToggleInterfaceNotification *notification);

  // --- render back-end switching, device services, exit (private) -----------------
  // Around a back-end switch: no sharing thread may use the old device.
  void StopTextureSharing();
  void StartTextureSharing();
  // At exit: the texture-sharing senders.
  void StopSharingSenders();
  // The "mapping.midi.input.port" reaction on the service: the virtual MIDI
  // input named after the product is created when the preference is set and
  // (unless onlyCreate) removed when it is clear.
  void ApplyMIDIInputPort(v::MIDI *midi, bool onlyCreate);
  // The audio engine / MIDI service / game-pad service was taken (creation
  // allowed and switched on): from then on it is handed out whatever the
  // preference says.
  bool audioTaken_ = false;
  bool midiTaken_ = false;
  bool gamePadsTaken_ = false;

  std::int32_t selectedDialbayPanelIndex_ = 0;
  std::unique_ptr<QVRecorder> recorder_;

  // --- mapping inputs (private) ---
  void CloseOSCInput();
  bool mappingInputsAttached_ = false;
  // The service whose endpoints feed the engine; none while detached.
  v::MIDI *mappingMIDI_ = nullptr;
  // Slots 0 to 3, while attached.
  std::vector<std::unique_ptr<v::GamePadEventAdapter>> gamePadAdapters_;
  std::unique_ptr<v::OSCUDPSocket> mOSCInput;
  // The input's DNS-SD advertisement while "mapping.osc.udp.advertise" holds.
  std::unique_ptr<v::ZeroConfAdvertiser> mOSCAdvertiser;
  // The request ApplyOSCInput last acted on (whether a socket came of it).
  bool oscInputApplied_ = false;
  bool oscInputEnabled_ = false;
  std::int32_t oscInputPort_ = 0;
  bool oscInputAdvertised_ = false;
};

// Appends a font id to the process-wide fallback list unless it is -1; no
// duplicate check.
void AddFallbackFont(std::int32_t id);
