// The application object.
//
// Sections:
//   construction      constructor, destructor, AddFallbackFont
//   documents         current document, passes
//   services          language, instance, key migration table
//   start-up          OnInit in its numbered order and its helpers (command
//                     line, device, window, fonts, GUI, menus, scale)
//   window and views  interface button, toggles, title, highlighter,
//                     completion, supported stages, stage views
//   frame             OnRender, OnConfig
//
// Elsewhere: Quorvane_Documents.cpp (the document list), Quorvane_Handlers.cpp
// (notification, display-event and shortcut handlers), Quorvane_Renderer.cpp
// (back-end switching), Quorvane_Services.cpp (device services, saved
// set-ups, SaveState), Quorvane_Mapping.cpp (the mapping engine's inputs),
// Quorvane_Exit.cpp (OnExit), Quorvane_Evaluation.cpp (shader evaluation).
#include "Quorvane.h"

#include "v/v_ZeroConf.h"

#include "QVAboutView.h"
#include "QVBuiltInResources.h"
#include "QVCommandLine.h"
#include "QVDialogComments.h"
#include "QVDialogRendererInfo.h"
#include "QVDraft.h"
#include "QVDraftKeeper.h"
#include "QVOptionsView.h"
#include "QVDocument.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageView.h"
#include "QVOutputView.h"
#include "QVDialbayPanelView.h"
#include "QVRootView.h"
#include "QVSharingServers_SHM_LINUX.h"
#include "QVUpdater.h"
#include "QVSharingClients.h"
#include "QVStrings.h"
#include "QVToggleEditorNotification.h"
#include "QVStockMenuNotification.h"
#include "QVToggleInterfaceNotification.h"
#include "QVExportImageNotification.h"
#include "QVExportProjectXMLNotification.h"
#include "QVFileMenuNotification.h"
#include "QVFileNotification.h"
#include "QVMapping.h"
#include "QVFileWatcherNotification.h"
#include "QVPass.h"
#include "QVRecorderIMG.h"
#include "QVShaderStage.h"
#include "QVRenderer.h"

#include "v/v_Audio.h"
#include "v/v_CodeCompletion.h"
#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIDialogAlert.h"
#include "v/v_GUIImage.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUITabBar.h"
#include "v/v_GUITabPanel.h"
#include "v/v_GUITextArea.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_Shortcut.h"
#include "v/v_SyntaxHighlightingGLSL.h"
#include "v/v_SyntaxHighlightingHLSL.h"
#include "v/v_SyntaxHighlightingMTLSL.h"
#include "v/v_Time.h"
#include "v/v_GamePad.h"
#include "v/v_GamePadEventAdapter.h"
#include "v/v_MIDI.h"
#include "v/v_OSC.h"
#include "v/v_Graphics2D.h"
#include "v/v_Log.h"
#include "v/v_Monitors.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"
#include "v/v_Preferences.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderState.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"

#include "qv_Version.h"

#include <initializer_list>
#include <Poco/Format.h>
#include <Poco/NumberFormatter.h>
#include <Poco/Util/OptionException.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <utility>

extern const unsigned char qv_data_DejaVuSansMono_ttf[];
extern const std::size_t qv_data_DejaVuSansMono_ttf_size;
extern const unsigned char qv_data_DejaVuSans_ttf[];
extern const std::size_t qv_data_DejaVuSans_ttf_size;
extern const unsigned char qv_data_Symbola_hint_ttf[];
extern const std::size_t qv_data_Symbola_hint_ttf_size;
extern const unsigned char qv_data_icons_ttf[];
extern const std::size_t qv_data_icons_ttf_size;

namespace {
// The family of the Japanese interface face among the installed fonts.
constexpr const char *kCJKFamily = "Noto Sans CJK JP";
} // namespace

// --- construction ------------------------------------------------------------------------

Quorvane::Quorvane()
    // A number in a compiler's message: the failing line.
    : mFileWatcher(&GetNotificationQueue()), mErrorLineExpression("([1-9]\\d*)", 0, true),
      mLogger(v::Log::GetLogger("qv")) {
  mDocumentsChangedEvent.SetEnabled(true);
  // Ctrl+R wherever the layout puts the key named "r"; 82 when none does.
  mEvaluateShortcut = v::Shortcut(true, false, false, v::GetKeyForName("r", 82));
  mEvaluateShortcutAlt = v::Shortcut(false, false, false, 294);
  mLastEvaluationTime = static_cast<std::int64_t>(v::GetElapsedMilliseconds() * 1000.0);
  mLastEditTime = mLastEvaluationTime;
  mMapping = std::make_unique<QVMapping>();
  // Feedback reaches MIDI only while the service is there and switched on.
  mMapping->SetMIDISource([this] { return GetMIDI(true); });
  mMapping->GetDocumentObserver().changed.AddHandler(
      v::EventHandler<QVMapping, v::VoidEventArg>(mMapping.get(), &QVMapping::RefreshLearnTargets));
  mDocumentEvent.SetEventQueue(&GetEventQueue());
  mDocumentEvent.AddHandler(
      v::EventHandler<Quorvane, QVDocument *>(this, &Quorvane::OnDocumentRemoved));
}

Quorvane::~Quorvane() {
  // The devices stop reaching the engine while everything is still there.
  DetachMappingInputs();
  // The senders observe the documents and this object's events.
  mSharingServers.reset();
  UnregisterNotificationHandlers();
  if (mSaveAlert != nullptr)
    mSaveAlert->Release();
  if (mErrorAlert != nullptr)
    mErrorAlert->Release();
  if (mDraftsAlert != nullptr)
    mDraftsAlert->Release();
  if (mAboutView != nullptr)
    mAboutView->Release();
  if (mOptionsView != nullptr)
    mOptionsView->Release();
  if (mCommentsDialog != nullptr)
    mCommentsDialog->Release();
  if (mRendererInfoDialog != nullptr)
    mRendererInfoDialog->Release();
  if (mRenderer) {
    mRenderer->SetRecorder(nullptr);
  }
  // The views refer to the documents and the highlighters: they go first.
  if (mRootView != nullptr) {
    if (mRootView->parent != nullptr)
      mRootView->parent->RemoveView(mRootView);
    mRootView->Release();
    mRootView = nullptr;
  }
  if (mOutputView != nullptr) {
    if (mOutputView->parent != nullptr)
      mOutputView->parent->RemoveView(mOutputView);
    mOutputView->Release();
    mOutputView = nullptr;
  }
  for (v::GUIMenu *menu : {mConfirmMenu, mAddPassMenu})
    if (menu != nullptr)
      menu->Release();
  // Removed documents still waiting for their delivery go with the rest.
  mDocumentEvent.Dispatch();
  mDocumentEvent.SetEventQueue(nullptr);
  // Writes what a running recording has queued.
  recorder_.reset();
  // Dying targets drop their mappings from the engine, so it goes last.
  for (QVDocument *document : mDocuments) {
    delete document;
  }
  mDocuments.clear();
  mRenderer.reset();
  mMapping.reset();
}

void AddFallbackFont(std::int32_t id) {
  v::AddFallbackFont(id);
}

// --- documents ---------------------------------------------------------------------------

QVDocument *Quorvane::GetCurrentDocument() const {
  return mCurrentDocumentIndex < mDocuments.size() ? mDocuments[mCurrentDocumentIndex] : nullptr;
}

void Quorvane::SelectPass(std::size_t index) {
  QVDocument *document = GetCurrentDocument();
  if (document == nullptr || index >= document->GetPasses().size()) {
    return;
  }
  document->SelectPass(index);
  passSelected.Notify(this);
}

// --- services ----------------------------------------------------------------------------

std::int32_t Quorvane::GetLanguage() {
  return QVLanguage.load();
}

void Quorvane::SetLanguage(std::int32_t language) {
  QVLanguage.store(language);
}

Quorvane *Quorvane::GetInstance() {
  return dynamic_cast<Quorvane *>(v::App::GetInstance());
}

bool Quorvane::EndsWith(const std::string &text, const std::string &suffix) {
  return suffix.size() <= text.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

const v::KeyMigrationTable &Quorvane::GetKeyMigrationTable() {
  static const v::KeyMigrationTable table = {
      {"output.sharing.server", "general.sharingServer"},
      {"output.sharing.server.output", "output.sharingServer.output"},
      {"output.sharing.server.editor", "output.sharingServer.editor"},
      {"output.sharing.server.combined", "output.sharingServer.combined"},
      {"editor.font.size", "editor.fontSize"},
      {"editor.tab.size", "editor.tabSize"},
      {"editor.tabbar", "editor.showTabBar"},
      {"editor.messagepanel", "editor.showOutput"},
      {"editor.gutter", "editor.showGutter"},
      {"editor.gutter.color", "editor.gutterColor"},
      {"editor.gutter.lineNumbers", "editor.showGutterLineNumbers"},
      {"editor.line.highlight", "editor.lineHighlight"},
      {"editor.line.highlight.type", "editor.lineHighlightType"},
      {"editor.line.highlight.color", "editor.lineHighlightColor"},
      {"editor.line.highlight.pulse", "editor.lineHighlightPulse"},
      {"editor.line.error", "editor.errorLine"},
      {"editor.line.error.color", "editor.errorLineColor"},
      {"editor.text.background", "editor.background"},
      {"editor.text.background.type", "editor.backgroundtype"},
      {"editor.text.background.color", "editor.backgroundcolor"},
      {"editor.text.shadow", "editor.shadow"},
      {"editor.text.shadow.color", "editor.shadowcolor"},
      {"editor.scroll.v", "editor.scrollV"},
      {"editor.scroll.h", "editor.scrollH"},
      {"shader.eval", "shader.liveEval"},
      {"shader.validate.pre", "shader.pre.validate"},
  };
  return table;
}

// --- start-up ----------------------------------------------------------------------------

// The start-up order. Each step relies on the ones before it: the command
// line overrides the loaded file, the device must exist before any shader,
// window or font, the GUI takes the fonts, and the first document comes once
// the views are there to show it.
void Quorvane::OnInit() {
  // Preferences (with the older keys' names), the command line, debug
  // logging.
  poco_notice(mLogger, "Init...");
  v::Config &config = GetConfig();
  v::SetDefaultPreferences(config);
  config.LoadFile(GetConfPath() + "app.cfg", GetKeyMigrationTable());
  ApplyCommandLine();
  if (config.GetBool(v::Pref::GeneralDebug, false)) {
    v::Log::SetDebugLogging(true);
    poco_debug(mLogger, "Enabled debug logging.");
  }
  config.SetBool(v::Pref::GeneralFirstRun, false);

  // The interface language, once: views read it when they build labels.
  const int language = config.GetInt(v::Pref::GeneralLang, 0);
  if (language == 0 || language == 1)
    SetLanguage(language);

  // The render device; the process ends here when none can be made.
  ChooseRenderDevice();
  v::RenderDevice::defaultContextOptions.SetBool("mtl_enable_renderpipeline_cache", false);
  v::RenderDevice::defaultContextOptions.SetBool("mtl_enable_computepipeline_cache", false);

  // The templates of new passes and the output shaders; the framework's
  // own set is already loaded by App::Init.
  QVBuiltInResources::Load();

  // Notification handlers on the application's own queue, in the order
  // they are listed for the menus and views that post them.
  RegisterNotificationHandlers();

  // The mapping engine and the file watcher exist since construction;
  // the devices' controls reach the engine from now on.
  AttachMappingInputs();
  // Evaluation settings.
  mShaderEvalMode = config.GetInt(v::Pref::ShaderEval, 1);
  mPreValidate = config.GetBool(v::Pref::ShaderValidatePre, false);
  mMarkErrorLine = config.GetBool(v::Pref::EditorLineError, true);

  // Highlighters and completion word sources, then the image-flip
  // switch of the GUI's images.
  mHighlighterGLSL = std::make_unique<v::SyntaxHighlightingGLSL>();
  mHighlighterHLSL = std::make_unique<v::SyntaxHighlightingHLSL>();
  mHighlighterMetal = std::make_unique<v::SyntaxHighlightingMTLSL>();
  mHighlighter = mHighlighterGLSL.get();
  SelectHighlighter();
  mCompletionGL = v::CodeCompletion::Create("GL");
  mCompletionDX = v::CodeCompletion::Create("DX");
  mCompletionMTL = v::CodeCompletion::Create("MTL");
  mCompletion = mCompletionGL.get();
  SelectCompletion();
  v::GUIImage::FlipVertically.store(1);

  // The main window, its fonts and its shortcuts.
  CreateMainWindow();
  LoadFonts();
  const v::EventHandler<Quorvane, v::Shortcut> shortcutHandler(this, &Quorvane::OnShortcut);
  mMainDisplay->AddShortcutHandler(mEvaluateShortcut, shortcutHandler);
  mMainDisplay->AddShortcutHandler(mEvaluateShortcutAlt, shortcutHandler);
  for (int key = 49; key <= 57; ++key) {
    mMainDisplay->AddShortcutHandler(v::Shortcut(true, false, false, key), shortcutHandler);
    mMainDisplay->AddShortcutHandler(v::Shortcut(true, true, false, key), shortcutHandler);
    mMainDisplay->AddShortcutHandler(v::Shortcut(true, true, true, key), shortcutHandler);
  }

  // The document renderer with its recorder: after the built-in shaders,
  // since it takes its anti-aliasing and copy shaders from them.
  recorder_ = MakeSnapshotRecorder();
  mRenderer = std::make_unique<QVRenderer>();
  mRenderer->SetRecorder(recorder_.get());

  // Supported stages, the GUI with the output and root views, the
  // popup menus.
  UpdateSupportedStages();
  CreateGUI();
  CreatePopupMenus();

  // Texture sharing: the senders and the receivers' registry.
  CreateSharing();

  // Interface scale.
  ApplyInterfaceScale();

  // Unsaved work that a killed or crashed run left comes back first, unless
  // the command line names other projects: those open as asked, and the
  // drafts wait in the Drafts box (ShowUnusableDrafts below).
  RecoverDrafts();
  for (const std::string &path : mStartProjects)
    GetNotificationQueue().Post(new QVFileNotification(0, path, 0));

  // Opened projects arrive later through the notification queue;
  // until one does, the default document is shown.
  if (mDocuments.empty())
    AddDocument(QVDocument::CreateDefault());
  UpdateWindowTitle();
  mMainDisplay->Show();
  // The output window the last run (or the command line) asked for.
  UpdateOutputWindow();
  if (config.GetBool(v::Pref::GeneralUiFullscreen, false))
    ToggleFullscreen();
  if (!config.GetBool(v::Pref::GeneralUiEditor, true))
    ToggleEditor();
  ShowUnusableDrafts();

  // Read once: rendering stays on or off for the whole run.
  mRenderingEnabled = config.GetBool(v::Pref::GeneralRendererEnable, true);

  // The updater, last: its start-up check stores the time it ran.
  mUpdater = std::make_unique<QVUpdater>();
  mUpdater->AddHandler(v::EventHandler<Quorvane, v::VoidEventArg>(this, &Quorvane::OnUpdateEvent));
  poco_notice(mLogger, "Init... DONE!");
}

void Quorvane::ApplyCommandLine() {
  v::Config &config = GetConfig();
  std::vector<std::string> keys;
  for (const auto &entry : config.GetValues())
    keys.push_back(entry.first);
  // Element 0 is the program itself.
  const auto &arguments = GetArguments();
  const QVCommandLine line = ReadCommandLine(
      keys, std::vector<std::string>(arguments.begin() + std::min<std::size_t>(1, arguments.size()),
                                     arguments.end()));
  for (const std::string &ignored : line.ignored)
    poco_warning(mLogger, ignored);
  mStartProjects.insert(mStartProjects.end(), line.projects.begin(), line.projects.end());
  if (!line.properties.empty())
    config.LoadString(line.properties, {});
}

void Quorvane::ChooseRenderDevice() {
  v::Config &config = GetConfig();
  v::RenderDevice::SetPreferredNames(
      {config.GetString(v::Pref::GeneralRenderer, ""), "GL3", "GL2", "DX9"});
  v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(true);
  if (device == nullptr) {
    poco_error(mLogger, "ERROR: RenderDevice::GetDefaultRenderDevice() failed!");
    v::Platform::ShowMessageBox("Error", std::string("Failed to initialize renderer!\n") +
                                             "Please contact us at " + QV_CONTACT_URL);
    std::exit(1);
  }
  mDeviceCaps = device->GetCaps();
  mRendererName = device->GetName();
  config.SetString(v::Pref::GeneralRenderer, mRendererName);
}

void Quorvane::CreateMainWindow() {
  v::Config &config = GetConfig();
  int x = config.GetInt(v::Pref::GeneralUiWindowPositionX, 0);
  int y = config.GetInt(v::Pref::GeneralUiWindowPositionY, 0);
  int w = std::clamp(config.GetInt(v::Pref::GeneralUiWindowSizeWidth, 0), 640, 8000);
  int h = std::clamp(config.GetInt(v::Pref::GeneralUiWindowSizeHeight, 0), 480, 8000);
  v::Monitors *monitors = v::Monitors::GetInstance(true);
  if (monitors == nullptr || !monitors->IsRectVisible(x, y, w, h)) {
    x = 100;
    y = 50;
    w = 1280;
    h = 720;
  }
  mMainDisplay = CreateDisplay(640, 480);
  if (mMainDisplay == nullptr) {
    poco_error(mLogger, "ERROR: Cannot create the main window!");
    v::Platform::ShowMessageBox("Error", std::string("Failed to initialize renderer!\n") +
                                             "Please contact us at " + QV_CONTACT_URL);
    std::exit(1);
  }
  mMainDisplay->SetMinimumSize(640, 480);
  mMainDisplay->SetTitle(QV_PRODUCT_NAME);
  mMainDisplay->SetPosition(x, y);
  mMainDisplay->SetSize(w, h);
  mMainDisplay->focusEvent.AddHandler(
      v::EventHandler<Quorvane, bool>(this, &Quorvane::OnDisplayFocus));
  mMainDisplay->closeEvent.AddHandler(
      v::EventHandler<Quorvane, v::VoidEventArg>(this, &Quorvane::OnDisplayClose));
  mMainDisplay->resizeEvent.AddHandler(
      v::EventHandler<Quorvane, v::Display::ResizeEventData>(this, &Quorvane::OnDisplayResize));
  mMainDisplay->dropEvent.AddHandler(
      v::EventHandler<Quorvane, std::vector<std::string>>(this, &Quorvane::OnDisplayDrop));
  mMainDisplay->orientationEvent.AddHandler(v::EventHandler<Quorvane, v::DisplayOrientation::Type>(
      this, &Quorvane::OnDisplayOrientation));
  mMapping->SetGUI(mMainDisplay->GetGUI());
}

namespace {

// A font that is part of the program's data; -1 (logged) when it cannot be
// opened, and start-up goes on without it.
std::int32_t LoadEmbeddedFont(const std::string &name, const unsigned char *data,
                              std::size_t size) {
  return v::Graphics2DResources::GetInstance().LoadFontFromMemory(name, data, size);
}

} // namespace

void Quorvane::PrefetchFontFiles() {
  v::Platform::PrefetchFontFile(kCJKFamily);
}

void Quorvane::LoadFonts() {
  v::Graphics2DResources &fonts = v::Graphics2DResources::GetInstance();
  mFontMono = LoadEmbeddedFont("DejaVuSansMono", qv_data_DejaVuSansMono_ttf,
                               qv_data_DejaVuSansMono_ttf_size);
  mFontUI = LoadEmbeddedFont("DejaVuSans", qv_data_DejaVuSans_ttf, qv_data_DejaVuSans_ttf_size);
  // The Japanese face is far too big to be part of the program: it is found
  // by its family name among the installed fonts and read from its file.
  const v::Platform::FontFile cjk = v::Platform::FindFontFile(kCJKFamily);
  if (cjk.path.empty()) {
    poco_error(mLogger,
               Poco::format("Could not find the font family '%s'", std::string(kCJKFamily)));
  } else {
    mFontCJK = fonts.LoadFontFromFile(cjk.path, cjk.index);
  }
  mFontEmoji = LoadEmbeddedFont("Symbola", qv_data_Symbola_hint_ttf, qv_data_Symbola_hint_ttf_size);
  mFontIcons = LoadEmbeddedFont("IcoMoonFree", qv_data_icons_ttf, qv_data_icons_ttf_size);
  for (const auto &[name, id] : {std::pair{"DejaVuSansMono", mFontMono}, {"DejaVuSans", mFontUI},
                                 {kCJKFamily, mFontCJK}, {"Symbola", mFontEmoji},
                                 {"IcoMoonFree", mFontIcons}}) {
    if (id == -1) {
      poco_warning(mLogger, Poco::format("Font '%s' not loaded", std::string(name)));
    }
  }
}

void Quorvane::CreateGUI() {
  mGUI = mMainDisplay->GetGUI();
  // The output view and the root view both cover the whole window.
  auto *stack = new v::GUILayoutStack;
  stack->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  mGUI->SetLayout(stack);
  v::GUIDefaultFontSize = 12;
  if (mFontUI != 0 && mFontUI != -1)
    v::GUIDefaultFont = mFontUI;
  for (std::int32_t id : {mFontCJK, mFontEmoji, mFontMono})
    if (id != 0)
      AddFallbackFont(id);

  // The full-window output, shown while the interface is hidden; its
  // bullet brings the interface back.
  mOutputView = new QVOutputView(false);
  mOutputView->SetVisible(false);
  mGUI->AddView(mOutputView);
  auto *bullet = new v::GUIButton;
  bullet->name = "interface";
  bullet->SetFrame({0.0f, 0.0f, 50.0f, 30.0f});
  bullet->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  bullet->label->SetText("\xE2\x80\xA2"); // U+2022
  bullet->label->textSize = 28;
  bullet->SetFlag(v::GUIViewFlag::RoundedCorners, true);
  bullet->SetFlag(v::GUIViewFlag::DrawShade, false);
  const glm::vec4 grey{0.5f, 0.5f, 0.5f, 1.0f};
  bullet->offBackgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  bullet->onBackgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  bullet->foregroundColor = grey;
  bullet->onTextColor = grey;
  bullet->hoverColor = {grey.r, grey.g, grey.b, 0.5f};
  bullet->UpdateColors();
  bullet->SetAlignment({v::GUIAlignment::RIGHT, v::GUIAlignment::TOP});
  bullet->clickedEvent.AddHandler(
      v::EventHandler<Quorvane, bool>(this, &Quorvane::OnInterfaceButton));
  mOutputView->AddView(bullet);
  bullet->Release();

  mRootView = new QVRootView;
  mGUI->AddView(mRootView);
  // A tab chosen before the panel existed.
  mRootView->mDialbayPanel->SelectTab(selectedDialbayPanelIndex_);
}

void Quorvane::CreatePopupMenus() {
  const auto build = [](const std::string &title, const std::vector<std::pair<std::string, std::string>> &items) {
    auto *menu = new v::GUIMenu;
    menu->SetWidth(150.0f);
    menu->AddItem(title, "", "");
    menu->SetItemEnabled(0, false);
    menu->AddSeparator("");
    for (const auto &[label, name] : items)
      menu->AddItem(label, "", name);
    return menu;
  };
  mConfirmMenu = build("Confirm...", {{QVText(kOK), ""}});
  mAddPassMenu = build(std::string(QVText(kAddPass)) + "...",
                       {{QVText(kRender), "renderpass_add"}, {QVText(kCompute), "computepass_add"}});
}

void Quorvane::AddChosenPass(const v::GUIMenu &addPassMenu, QVDocument &document) {
  const std::string item = addPassMenu.GetItemName(addPassMenu.highlightedIndex);
  QVPass *pass = nullptr;
  if (item == "renderpass_add")
    pass = document.AddRenderPass();
  else if (item == "computepass_add") {
    pass = document.AddComputePass();
    // The template's layout names the work-group size the program defines;
    // without the definitions it would not compile until its first edit.
    if (Quorvane *app = GetInstance())
      app->DefineComputeLocalSizes(document);
  }
  // The user added it to work on it: the next edit goes into the new pass,
  // not into the one that was selected before.
  if (pass != nullptr)
    document.SelectPass(pass);
}

void Quorvane::ApplyInterfaceScale() {
  v::Config &config = GetConfig();
  const double stored = config.GetDouble(v::Pref::GeneralUiScale, 1.0);
  // std::clamp passes a NaN through, and the GUI at a scale of NaN draws
  // nothing at all.
  double scale = std::isnan(stored) ? 1.0 : std::clamp(stored, 1.0, 5.0);
  if (GetProperties().GetBool("FIRST_RUN", false)) {
    scale = std::clamp(static_cast<double>(mMainDisplay->GetContentScale()), 1.0, 5.0);
    config.SetDouble(v::Pref::GeneralUiScale, scale);
  } else if (scale != stored) {
    poco_warning(mLogger, Poco::format("Interface scale %s is outside 1 to 5; using %s",
                                       Poco::NumberFormatter::format(stored),
                                       Poco::NumberFormatter::format(scale)));
    config.SetDouble(v::Pref::GeneralUiScale, scale);
  }
  if (scale != 1.0) {
    poco_information(mLogger, Poco::format("Setting UI scale to %?f", scale));
    mGUI->SetScale(static_cast<float>(scale));
    config.SetDouble(v::Pref::GeneralUiScale, scale);
  }
}

// --- window and views --------------------------------------------------------------------

bool Quorvane::OnInterfaceButton(void *, bool &pressed) {
  // A press reports true; the completed click false.
  if (!pressed)
    ToggleInterface();
  return true;
}

void Quorvane::OnToggleEditor(QVToggleEditorNotification *) {
  ToggleEditor();
}

void Quorvane::OnToggleInterface(QVToggleInterfaceNotification *) {
  ToggleInterface();
}

void Quorvane::ToggleEditor() {
  // The root view knows the layout: the editors hide only in Stack mode.
  if (mRootView != nullptr)
    mRootView->ToggleEditor();
}

void Quorvane::ToggleInterface() {
  if (mRootView == nullptr || mOutputView == nullptr)
    return;
  const bool interface = !mRootView->GetFlag(v::GUIViewFlag::Visible);
  mRootView->SetVisible(interface);
  mOutputView->SetVisible(!interface);
  // Back to the code that had the keys before the interface was hidden.
  if (interface && mGUI != nullptr)
    if (QVEditorShaderStageView *editor = GetCurrentStageView())
      mGUI->SetFocus(editor->GetTextArea());
}

void Quorvane::ToggleFullscreen() {
  if (mMainDisplay == nullptr)
    return;
  mMainDisplay->SetFullscreen(!mMainDisplay->IsFullscreen());
  if (mOutputDisplay != nullptr)
    mOutputDisplay->SetFullscreen(mMainDisplay->IsFullscreen());
}

void Quorvane::UpdateWindowTitle() {
  if (mMainDisplay == nullptr)
    return;
  std::string title = std::string(QV_PRODUCT_NAME) + " \xCE\xB2";
  if (const QVDocument *document = GetCurrentDocument())
    title += " - " + document->GetDisplayName();
  mMainDisplay->SetTitle(title);
}

void Quorvane::SelectHighlighter() {
  if (mRendererName == "MTL")
    mHighlighter = mHighlighterMetal.get();
  else if (mRendererName == "DX9")
    mHighlighter = mHighlighterHLSL.get();
  else
    mHighlighter = mHighlighterGLSL.get();
}

void Quorvane::SelectCompletion() {
  if (mRendererName == "MTL")
    mCompletion = mCompletionMTL.get();
  else if (mRendererName == "DX9")
    mCompletion = mCompletionDX.get();
  else
    mCompletion = mCompletionGL.get();
}

std::uint32_t Quorvane::UpdateSupportedStages() {
  std::uint32_t stages = (1u << v::ShaderStage::Vertex) | (1u << v::ShaderStage::Fragment);
  if (mDeviceCaps.SHADER_TESSELLATION)
    stages |= (1u << v::ShaderStage::TessControl) | (1u << v::ShaderStage::TessEval);
  if (mDeviceCaps.SHADER_GEOMETRY)
    stages |= 1u << v::ShaderStage::Geometry;
  if (mDeviceCaps.SHADER_COMPUTE)
    stages |= 1u << v::ShaderStage::Compute;
  mSupportedStages = stages;
  return stages;
}

QVEditorShaderStageView *Quorvane::GetCurrentStageView() const {
  if (mRootView == nullptr)
    return nullptr;
  const v::GUITabPanel *panel = mRootView->mEditorTabPanel;
  const auto *editor = dynamic_cast<QVEditorDocumentView *>(
      panel->selectedIndex >= 0 ? panel->GetTabView(static_cast<std::size_t>(panel->selectedIndex))
                                : nullptr);
  return editor != nullptr ? editor->GetSelectedStageView() : nullptr;
}

QVEditorShaderStageView *Quorvane::GetCurrentStageView(const QVDocument *document) const {
  if (mRootView == nullptr)
    return nullptr;
  const v::GUITabPanel *panel = mRootView->mEditorTabPanel;
  for (std::size_t i = 0; i < panel->GetTabCount(); ++i) {
    const auto *editor = dynamic_cast<QVEditorDocumentView *>(panel->GetTabView(i));
    if (editor != nullptr && editor->mDocument.Get() == document)
      return editor->GetSelectedStageView();
  }
  return nullptr;
}

// --- frame ----------------------------------------------------------------------------

void Quorvane::EvaluateForFrame() {
  switch (mShaderEvalMode) {
  case 1:
    EvaluateShaders();
    break;
  case 2: {
    // Once a burst of edits has been quiet for the delay.
    CollectLastEditTime();
    const auto now = static_cast<std::int64_t>(v::GetElapsedMilliseconds() * 1000.0);
    if (mLastEvaluationTime < mLastEditTime && now - mLastEditTime > mEvaluationDelay)
      EvaluateShaders();
    break;
  }
  default:
    break; // on request only
  }
}

void Quorvane::OnUpdate() {
  // After the input of this pass, before its frame.
  KeepDrafts();
}

void Quorvane::OnRender(v::Display *display) {
  v::RenderContext *context = display->GetRenderContext();
  if (context == nullptr)
    return;
  // Colour, depth and stencil, the colour dark grey.
  v::ClearState clear;
  clear.flags = v::ClearState::COLOR | v::ClearState::DEPTH | v::ClearState::STENCIL;
  clear.color = {0.1f, 0.1f, 0.1f, 1.0f};
  context->Clear(clear);

  // Evaluation and the document, once a loop: in the main window's frame.
  if (mRenderingEnabled && display == mMainDisplay) {
    // A held document draws nothing until the user asks.
    const QVDocument *shown = GetCurrentDocument();
    const bool drawn =
        shown != nullptr && shown->IsEnabled() && shown->GetSerial() != mHeldDocument;
    // What the stages draw has drawn whole frames: their texts are good.
    if (drawn && mDraftKeeper && mDraftKeeper->Frame(*shown)) {
      if (const QVEditorDocumentView *editor = GetDocumentEditor(shown))
        mDraftKeeper->CheckDrawn(*shown, *editor);
      ArmStallForTest(*shown);
    }
    CheckOpenedDocument();
    CheckSwitchedStages();
    EvaluateForFrame();
    QVDocument *document = GetCurrentDocument();
    const bool held = document != nullptr && document->GetSerial() == mHeldDocument;
    // A change that has not drawn yet is on the disk before it is drawn.
    if (mRenderer && document != nullptr && document->IsEnabled() && !held &&
        (!mDraftKeeper || mDraftKeeper->MayDraw(*document))) {
      // Watched up to the swap (OnRendered): a driver may take its time at
      // either.
      if (mDraftKeeper)
        mDraftKeeper->FrameStarted(*document);
      StallForTest();
      mRenderer->Render(*context, *document);
      if (mDraftKeeper)
        mDraftKeeper->Drew(*document);
    }
    if (document != nullptr && document->GetSerial() == mUncheckedDocument && !held)
      mUncheckedDocumentDrawn = true;
    if (mSharingServers)
      mSharingServers->Update();
  }
  // The output views show the image just rendered; the code lies over it.
  display->GetGUI()->RenderFrame();
}

void Quorvane::OnRendered() {
  if (mDraftKeeper)
    mDraftKeeper->FrameEnded();
}

void Quorvane::OnConfig(v::ConfigNotification *notification) {
  const std::string &key = notification->GetKey();
  // A value the store cannot convert must not throw out of the dispatch; the
  // setting then stays as it was.
  try {
    if (key == v::Pref::GeneralDebug)
      v::Log::SetDebugLogging(GetConfig().GetBool(v::Pref::GeneralDebug, false));
    else if (key == v::Pref::ShaderEval)
      mShaderEvalMode = GetConfig().GetInt(v::Pref::ShaderEval, mShaderEvalMode);
    else if (key == v::Pref::ShaderValidatePre)
      mPreValidate = GetConfig().GetBool(v::Pref::ShaderValidatePre, mPreValidate);
    else if (key == v::Pref::MappingMidiInputPort)
      ApplyMIDIInputPort(GetMIDI(true), false);
    else if (key == v::Pref::OutputExtType)
      UpdateOutputWindow();
    else if (key == v::Pref::MappingOscEnable || key == v::Pref::MappingOscUdpPort ||
             key == v::Pref::MappingOscUdpAdvertise)
      ApplyOSCInput();
  } catch (const Poco::Exception &e) {
    poco_warning(mLogger, Poco::format("Ignoring the preference '%s': %s", key, e.displayText()));
  }
}
