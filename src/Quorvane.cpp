#include "Quorvane.h"

#include "QVBuiltInResources.h"
#include "QVDocument.h"
#include "QVFileNotification.h"
#include "QVMapping.h"
#include "QVFileWatcherNotification.h"
#include "QVPass.h"
#include "QVRecorderIMG.h"
#include "QVShaderStage.h"
#include "QVRenderer.h"

#include "v/v_Audio.h"
#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GamePad.h"
#include "v/v_MIDI.h"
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

#include <Poco/Format.h>
#include <Poco/Util/OptionException.h>
#include <Poco/Util/OptionProcessor.h>
#include <Poco/Util/OptionSet.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {
std::atomic<std::int32_t> s_language{0};
} // namespace

Quorvane::Quorvane() : logger_(v::Log::GetLogger("qv")), fileWatcher_(&GetNotificationQueue()) {
  mapping_ = std::make_unique<QVMapping>();
  // Feedback reaches MIDI only while the service is there and switched on.
  mapping_->SetMIDISource([this] { return GetMIDI(true); });
  mapping_->GetDocumentObserver().changed.AddHandler(
      v::EventHandler<QVMapping, v::VoidEventArg>(mapping_.get(), &QVMapping::RefreshLearnTargets));
  GetNotificationQueue().AddObserver(v::NotificationHandler<Quorvane, QVFileWatcherNotification>(
      this, &Quorvane::OnFileWatcherNotification));
  documentRemoved_.SetEventQueue(&GetEventQueue());
  documentRemoved_.AddHandler(
      v::EventHandler<Quorvane, QVDocument *>(this, &Quorvane::OnDocumentRemoved));
}

Quorvane::~Quorvane() {
  GetNotificationQueue().RemoveObserver(v::NotificationHandler<Quorvane, QVFileWatcherNotification>(
      this, &Quorvane::OnFileWatcherNotification));
  if (renderer_) {
    renderer_->SetRecorder(nullptr);
  }
  // Removed documents still waiting for their delivery go with the rest.
  documentRemoved_.Dispatch();
  documentRemoved_.SetEventQueue(nullptr);
  // Writes what a running recording has queued.
  recorder_.reset();
  // Dying targets drop their mappings from the engine, so it goes last.
  for (QVDocument *document : documents_) {
    delete document;
  }
  documents_.clear();
  windowGraphics_.reset();
  renderer_.reset();
  mapping_.reset();
}

QVDocument *Quorvane::GetCurrentDocument() const {
  return currentDocument_ < documents_.size() ? documents_[currentDocument_] : nullptr;
}

void Quorvane::AddDocument(QVDocument *document) {
  if (!document) {
    return;
  }
  documents_.push_back(document);
  currentDocument_ = documents_.size() - 1;
  // The loader only marks linked stages; linking reads the file and watches
  // it from now on.
  for (QVPass *pass : document->GetPasses()) {
    for (int type = 0; type < v::ShaderStage::kCount; ++type) {
      QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
      if (stage != nullptr && stage->fileWatch) {
        stage->fileWatch = false;
        pass->SetShaderStageFileWatched(type, true);
      }
    }
  }
}

void Quorvane::RemoveDocument(std::size_t index) {
  poco_debug(logger_, "RemoveDocument...");
  if (index >= documents_.size()) {
    return;
  }
  if (documents_.size() == 1) {
    AddDocument(QVDocument::CreateDefault());
  }
  const std::size_t current = currentDocument_;
  QVDocument *removed = documents_[index];
  documents_.erase(documents_.begin() + static_cast<std::ptrdiff_t>(index));
  currentDocument_ = current != 0 && current >= index ? current - 1 : current;
  passSelected.Notify(this);
  documentRemoved_.Notify(this, removed);
  poco_debug(logger_, "RemoveDocument... DONE!");
}

bool Quorvane::OnDocumentRemoved(void *, QVDocument *&document) {
  delete document;
  document = nullptr;
  return true;
}

void Quorvane::SelectPass(std::size_t index) {
  QVDocument *document = GetCurrentDocument();
  if (document == nullptr || index >= document->GetPasses().size()) {
    return;
  }
  document->SelectPass(index);
  passSelected.Notify(this);
}

void Quorvane::OnFileWatcherNotification(QVFileWatcherNotification *notification) {
  auto document = std::find(documents_.begin(), documents_.end(), notification->document);
  if (document == documents_.end()) {
    return;
  }
  const std::vector<QVPass *> &passes = (*document)->GetPasses();
  if (std::find(passes.begin(), passes.end(), notification->pass) == passes.end()) {
    return;
  }
  QVPass *pass = notification->pass;
  const int type = notification->stage;
  if (notification->kind == QVFileWatcherNotification::UNLINK) {
    pass->SetShaderStageFileWatched(type, false);
    return;
  }
  if (notification->kind != QVFileWatcherNotification::TEXT ||
      !pass->IsShaderStageFileWatched(type)) {
    return;
  }
  const QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
  const std::string id = stage != nullptr ? stage->GetShaderId() : std::string();
  if (!id.empty()) {
    v::Resources::GetInstance().SetShaderSource(id, notification->text, rendererName_);
  }
}

v::Audio *Quorvane::GetAudio(bool create) {
  if (!create) {
    return v::Audio::FindInstance();
  }
  if (!GetConfig().GetBool(v::Pref::GeneralAudioEnable, true)) {
    return nullptr;
  }
  return v::Audio::GetInstance();
}

v::MIDI *Quorvane::GetMIDI(bool create) {
  if (create && !GetConfig().GetBool(v::Pref::GeneralMidiEnable, true)) {
    return nullptr;
  }
  return v::MIDI::GetInstance();
}

v::GamePads *Quorvane::GetGamePads(bool create) {
  if (!create) {
    return gamePads_;
  }
  if (!GetConfig().GetBool(v::Pref::GeneralGamepadEnable, true)) {
    return nullptr;
  }
  if (!gamePads_) {
    gamePads_ = &v::GamePads::GetInstance();
  }
  return gamePads_;
}

std::int32_t Quorvane::GetLanguage() {
  return s_language.load();
}

void Quorvane::SetLanguage(std::int32_t language) {
  s_language.store(language);
}

bool Quorvane::SetRenderer(const std::string &name) {
  if (name == rendererName_) {
    return true;
  }
  if (v::RenderDevice::GetFactories().count(name) == 0) {
    poco_warning(logger_, Poco::format("SetRenderer: Unknown renderer '%s'; keeping '%s'.", name,
                                       rendererName_));
    return false;
  }
  if (!GetDisplays().empty()) {
    poco_warning(logger_, Poco::format("SetRenderer: Can't switch to '%s' while a window is "
                                       "open; keeping '%s'.",
                                       name, rendererName_));
    return false;
  }
  // The device-independent resources stay; each device builds its native
  // objects on first use, so dropping the old device loses nothing.
  v::RenderDevice::DestroyDefaultRenderDevice();
  v::RenderDevice *device = v::RenderDevice::CreateDefaultRenderDevice(name);
  if (device == nullptr || device->GetName() != name) {
    poco_warning(logger_, Poco::format("SetRenderer: Renderer '%s' failed to start; keeping '%s'.",
                                       name, rendererName_));
    v::RenderDevice::DestroyDefaultRenderDevice();
    if (!rendererName_.empty()) {
      v::RenderDevice::CreateDefaultRenderDevice(rendererName_);
    }
    return false;
  }
  deviceCaps_ = device->GetCaps();
  rendererName_ = name;
  poco_notice(logger_, Poco::format("SetRenderer: '%s'", name));
  return true;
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

void Quorvane::OnInit() {
  poco_notice(logger_, "Init...");
  v::Config &config = GetConfig();
  v::SetDefaultPreferences(config);
  config.LoadFile(GetConfPath() + "app.cfg", GetKeyMigrationTable());
  ApplyCommandLine();
  if (config.GetBool(v::Pref::GeneralDebug, false))
    v::Log::SetDebugLogging(true);
  config.SetBool(v::Pref::GeneralFirstRun, false);
  const int language = config.GetInt(v::Pref::GeneralLang, 0);
  if (language == 0 || language == 1)
    SetLanguage(language);

  ChooseRenderDevice();
  v::RenderDevice::defaultContextOptions.SetBool("mtl_enable_renderpipeline_cache", false);
  v::RenderDevice::defaultContextOptions.SetBool("mtl_enable_computepipeline_cache", false);
  // The templates of new passes and the output shaders; the framework's own
  // set is already loaded by App::Init.
  QVBuiltInResources::Load();

  renderingEnabled_ = config.GetBool(v::Pref::GeneralRendererEnable, true);

  CreateMainWindow();
  // After the built-in shaders: the renderer takes its anti-aliasing shader
  // and the texture copier its copy shaders from them.
  renderer_ = std::make_unique<QVRenderer>();
  // One PNG snapshot per recording unless the recorder panel installs
  // another recorder.
  auto recorder = std::make_unique<QVRecorderIMG>();
  recorder->settings["fmt"] = 0;
  recorder->settings["max"] = 1;
  recorder_ = std::move(recorder);
  renderer_->SetRecorder(recorder_.get());
  windowGraphics_ = std::make_unique<v::Graphics2D>(1280, 720, v::Graphics2D::kVertexCapacity,
                                                    v::Graphics2D::kIndexCapacity);
  // Opened projects arrive later through the notification queue; until one
  // does, the default document is shown.
  if (documents_.empty())
    AddDocument(QVDocument::CreateDefault());
  if (mainDisplay_ != nullptr)
    mainDisplay_->Show();
  poco_notice(logger_, "Init... DONE!");
}

void Quorvane::ApplyCommandLine() {
  v::Config &config = GetConfig();
  Poco::Util::OptionSet options;
  for (const auto &entry : config.GetValues()) {
    options.addOption(Poco::Util::Option(entry.first, "")
                          .required(false)
                          .repeatable(false)
                          .argument("value", true));
  }
  Poco::Util::OptionProcessor processor(options);
  processor.setUnixStyle(true);
  std::string properties;
  const auto &arguments = GetArguments();
  // Element 0 is the program itself.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string &argument = arguments[i];
    try {
      std::string name, value;
      if (processor.process(argument, name, value)) {
        properties += name + ": " + value + "\n";
      } else if (EndsWith(argument, ".qvproj")) {
        GetNotificationQueue().Post(new QVFileNotification(0, argument, 0));
      } else {
        poco_warning(logger_, Poco::format("Ignoring argument: '%s'", argument));
      }
    } catch (const std::exception &e) {
      poco_warning(logger_,
                   Poco::format("Ignoring argument: %s: '%s'", std::string(e.what()), argument));
    }
  }
  if (!properties.empty())
    config.LoadString(properties, {});
}

void Quorvane::ChooseRenderDevice() {
  v::Config &config = GetConfig();
  v::RenderDevice::SetPreferredNames(
      {config.GetString(v::Pref::GeneralRenderer, ""), "GL3", "GL2", "DX9"});
  v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(true);
  if (device == nullptr) {
    poco_error(logger_, "ERROR: RenderDevice::GetDefaultRenderDevice() failed!");
    v::Platform::ShowMessageBox("Error", std::string("Failed to initialize renderer!\n") +
                                             "Please contact us at " + QV_CONTACT_URL);
    std::exit(1);
  }
  deviceCaps_ = device->GetCaps();
  rendererName_ = device->GetName();
  config.SetString(v::Pref::GeneralRenderer, rendererName_);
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
  mainDisplay_ = CreateDisplay(640, 480);
  if (mainDisplay_ == nullptr) {
    poco_error(logger_, "ERROR: Cannot create the main window!");
    v::Platform::ShowMessageBox("Error", std::string("Failed to initialize renderer!\n") +
                                             "Please contact us at " + QV_CONTACT_URL);
    std::exit(1);
  }
  mainDisplay_->SetMinimumSize(640, 480);
  mainDisplay_->SetTitle(QV_PRODUCT_NAME);
  mainDisplay_->SetPosition(x, y);
  mainDisplay_->SetSize(w, h);
  mainDisplay_->closeEvent.AddHandler(
      v::EventHandler<Quorvane, v::VoidEventArg>(this, &Quorvane::OnDisplayClose));
  mainDisplay_->resizeEvent.AddHandler(
      v::EventHandler<Quorvane, v::Display::ResizeEventData>(this, &Quorvane::OnDisplayResize));
  mapping_->SetGUI(mainDisplay_->GetGUI());
}

bool Quorvane::OnDisplayResize(void *, v::Display::ResizeEventData &data) {
  if (mainDisplay_ != nullptr)
    mainDisplay_->GetGUI()->SetSize(
        {static_cast<float>(data.width), static_cast<float>(data.height)});
  return false;
}

bool Quorvane::OnDisplayClose(void *, v::VoidEventArg &) {
  v::QuitNotification request(1);
  OnQuit(&request);
  return false;
}

void Quorvane::OnRender(v::Display *display) {
  v::RenderContext *context = display->GetRenderContext();
  if (context == nullptr)
    return;
  v::ClearState clear;
  clear.flags = v::ClearState::COLOR | v::ClearState::DEPTH;
  clear.color = {0.1f, 0.1f, 0.1f, 1.0f};
  context->Clear(clear);

  QVDocument *document = GetCurrentDocument();
  if (display == mainDisplay_ && renderingEnabled_ && renderer_ && document != nullptr) {
    if (document->IsEnabled())
      renderer_->Render(*context, *document);
    ShowOutput(*display, *document);
  }
  // The views lie over everything else.
  display->GetGUI()->RenderFrame();
}

// Until the output view exists, the document's output fills the window.
void Quorvane::ShowOutput(v::Display &display, QVDocument &document) {
  v::Texture2D *master = document.GetMasterTexture();
  const v::Display::Frame &frame = display.GetFrame();
  if (master == nullptr || !windowGraphics_ || frame.width <= 0 || frame.height <= 0)
    return;
  const auto width = static_cast<float>(frame.width);
  const auto height = static_cast<float>(frame.height);
  windowGraphics_->SetViewport({0, 0, frame.width, frame.height});
  // The output's first row is its bottom one.
  windowGraphics_->DrawImage({0.0f, 0.0f, width, height}, {1.0f, 1.0f, 1.0f, 1.0f}, master, false,
                             true, 1, {0.0f, 0.0f}, {1.0f, 1.0f}, {0, 0});
  windowGraphics_->Flush();
}

void Quorvane::OnConfig(v::ConfigNotification *notification) {
  const std::string &key = notification->GetKey();
  if (key == v::Pref::GeneralDebug)
    v::Log::SetDebugLogging(GetConfig().GetBool(v::Pref::GeneralDebug, false));
  else if (key == v::Pref::GeneralRendererEnable)
    renderingEnabled_ = GetConfig().GetBool(v::Pref::GeneralRendererEnable, true);
}

void Quorvane::OnExit() {
  // Controllers should not keep showing values of a program that has gone.
  mapping_->ResetOutputs();
  v::Config &config = GetConfig();
  config.SetNotifying(false);
  config.SetBool(v::Pref::GeneralDebug, false);
  config.SetBool(v::Pref::GeneralUiFullscreen, false);
  if (mainDisplay_ != nullptr) {
    const v::Display::Frame &frame = mainDisplay_->GetWindowedFrame();
    config.SetInt(v::Pref::GeneralUiWindowPositionX, frame.x);
    config.SetInt(v::Pref::GeneralUiWindowPositionY, frame.y);
    config.SetInt(v::Pref::GeneralUiWindowSizeWidth, frame.width);
    config.SetInt(v::Pref::GeneralUiWindowSizeHeight, frame.height);
  }
  config.SetNotifying(true);
  config.Save(GetConfPath() + "app.cfg");
}
