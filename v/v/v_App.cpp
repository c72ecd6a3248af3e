/*
 * Runs the application's life: construction prepares the window library, folders, log file and
 * queues, then Update and Render each do one pass of work. Update gathers input, runs the
 * updateables that are due, and delivers notifications before queued events. Render draws from a
 * copy of the display list. A removed display travels through the event queue and is deleted on
 * delivery, not at the call. One recursive mutex covers the passes and the list changes; Exit
 * takes it for good, so other threads that want it stop there.
 */
#include "v/v_App.h"

#include "v/v_BuiltInResources.h"

#include "v/v_Display.h"
#include "v/v_EventHandler.h"
#include "v/v_EventQueue.h"
#include "v/v_Log.h"
#include "v/v_LogFileChannel.h"
#include "v/v_Monitors.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v/v_Time.h"
#include "v/v_Updateable.h"
#include "v/native/v_GLFWTouch_LINUX.h"

#include "qv_Version.h"

#include <GLFW/glfw3.h>
#include <juce_events/juce_events.h>

#include <Poco/Environment.h>
#include <Poco/File.h>
#include <Poco/UUIDGenerator.h>
#include <Poco/FileStream.h>
#include <Poco/Format.h>
#include <Poco/Path.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <algorithm>
#include <cstdlib>

namespace juce {
// Delivers one message of JUCE's Linux message queue; false when none waited.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace v {

// Set for each display before its context is fetched and cleared after the loop, so it is null
// between Render passes.
Display *RenderingDisplay = nullptr;

namespace {

// Set early in the constructor, so code called from there can already find the instance, though
// its queues and properties are not ready yet.
App *gInstance = nullptr;

const std::string kSlashes(80, '/');

// A variable that is set but empty counts as unset and yields the fallback.
std::string EnvOr(const char *name, const std::string &fallback) {
  const char *value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? std::string(value) : fallback;
}

// A folder with the product name appended, as a directory path with a
// trailing separator; an empty base gives a relative path.
std::string ProductFolder(const std::string &base) {
  Poco::Path path;
  // Without makeDirectory the last part would count as a file name: "/home/u/.config" plus product
  // P would become "/home/u/P/.config" instead of "/home/u/.config/P/".
  if (!base.empty())
    path = Poco::Path(base).makeDirectory();
  path.pushDirectory(QV_PRODUCT_NAME);
  return path.toString();
}

// The user's documents folder: XDG_DOCUMENTS_DIR from the environment or
// from the user-dirs file, else ~/Documents.
std::string DocumentsFolder(const std::string &home, const std::string &configHome) {
  // The environment wins; the file is read only when the variable is unset or empty and a
  // configuration folder is known.
  std::string dir = EnvOr("XDG_DOCUMENTS_DIR", "");
  if (dir.empty() && !configHome.empty()) {
    try {
      Poco::FileInputStream in(Poco::Path(configHome).makeDirectory().toString() +
                               "user-dirs.dirs");
      std::string line;
      while (std::getline(in, line)) {
        line = Poco::trim(line);
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.rfind(key, 0) != 0)
          continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
          value = value.substr(1, value.size() - 2);
        // Only a leading $HOME is expanded, by dropping its five characters: with home "/home/u",
        // "$HOME/Docs" becomes "/home/u/Docs".
        if (value.rfind("$HOME", 0) == 0)
          value = home + value.substr(5);
        // The loop goes on after a match, so the last matching line decides.
        dir = value;
      }
    } catch (const std::exception &) {
      // No user-dirs file: fall back to ~/Documents.
    }
  }
  if (dir.empty() && !home.empty())
    dir = Poco::Path(home).makeDirectory().pushDirectory("Documents").toString();
  // Empty when neither source nor a home folder exists; ProductFolder then makes a path relative
  // to the working directory.
  return dir;
}

// A failure is logged and not thrown, so start-up continues without the folder.
void CreateDirectories(Poco::Logger &logger, const std::string &path) {
  try {
    Poco::File(path).createDirectories();
  } catch (const std::exception &e) {
    poco_error(logger,
               Poco::format("Cannot create directories '%s': %s", path, std::string(e.what())));
  }
}

// The window library reports driver, window and input failures (a context
// it cannot create, touch input this system lacks) only through this
// callback; without it they would go nowhere.
void OnWindowLibraryError(int code, const char *text) {
  // Building a std::string from a null pointer is undefined, hence the empty text in its place.
  poco_warning(GetFrameworkLogger(),
               Poco::format("GLFW error 0x%X: %s", static_cast<unsigned>(code),
                            std::string(text != nullptr ? text : "")));
}

bool DirectoryExists(const std::string &path) {
  try {
    Poco::File f(path);
    return f.exists() && f.isDirectory();
  } catch (const std::exception &) {
    // A path that cannot be examined counts as missing, so the caller goes on to try creating it.
    return false;
  }
}

} // namespace

App::App()
    : logger_(Log::GetLogger("v.App")),
      instanceID_(Poco::UUIDGenerator::defaultGenerator().createRandom().toString()) {
  poco_information(logger_, "Creating instance...");
  gInstance = this;

  // Before the library starts, so that a failing start says why.
  glfwSetErrorCallback(&OnWindowLibraryError);
  if (glfwInit() != GLFW_TRUE) {
    poco_fatal(logger_, "ERROR: glfwInit() failed!");
    Platform::ShowMessageBox("Error", std::string("Failed to initialize application!\n") +
                                          "Please contact us at " + QV_CONTACT_URL);
    std::exit(1);
  }

  properties_["appID"] = std::string(QV_APP_ID_PREFIX) + QV_PRODUCT_NAME;
  properties_["appName"] = std::string(QV_PRODUCT_NAME);
  properties_["appVersion"] = Version::Parse(QV_VERSION_STRING).ToString();

  // The order matters: the log file's path comes from the properties set here, and the summary
  // reaches the file only once its channel has been added.
  SetUpDirectories();
  OpenLogFile();
  LogSummary();

  // Must exist before the next lines hand its address to the monitors and the display event.
  eventQueue_ = std::make_unique<EventQueue>();
  Monitors::SetApplicationEventQueue(eventQueue_.get());
  config_.AddNotificationQueue(&GetNotificationQueue());
  // With a queue set, a notification waits for the next Dispatch; RemoveDisplay depends on this,
  // because it still uses the display after notifying.
  displayEvent_.SetEventQueue(eventQueue_.get());
  displayEvent_.AddHandler(EventHandler<App, Display *>(this, &App::OnDisplayReleased));
  poco_information(logger_, "Creating instance... DONE!");
}

App::~App() {
  // The channel leaves the logging pipeline before it closes, so no later message is sent to a
  // closed file. It is null when opening failed.
  if (logFile_) {
    Log::RemoveChannel(logFile_);
    logFile_->close();
  }
  displayEvent_.SetEventQueue(nullptr);
  if (mainQueue_ != nullptr)
    config_.RemoveNotificationQueue(mainQueue_);
  config_.RemoveNotificationQueue(&GetNotificationQueue());
  // A newer instance may have replaced this one; its pointer must then stay.
  if (gInstance == this)
    gInstance = nullptr;
}

App *App::GetInstance() {
  return gInstance;
}

void App::SetUpDirectories() {
  const std::string home = EnvOr("HOME", "");
  const std::string configHome = EnvOr(
      "XDG_CONFIG_HOME",
      home.empty() ? "" : Poco::Path(home).makeDirectory().pushDirectory(".config").toString());
  const std::string confPath = ProductFolder(configHome);
  properties_["confPath"] = confPath;
  properties_["logPath"] = confPath;
  properties_["docPath"] = ProductFolder(DocumentsFolder(home, configHome));
  // Made by whoever first writes there, not at every start.
  const std::string stateHome =
      EnvOr("XDG_STATE_HOME",
            home.empty() ? "" : Poco::Path(home).makeDirectory().toString() + ".local/state/");
  properties_["statePath"] = ProductFolder(stateHome);
  // The working directory as it is at construction; changing directory later does not move the
  // resource path.
  properties_["resPath"] = Poco::Path::current();

  // Must be tested before the folder is made, since its absence is what marks a first run. On
  // later runs the FIRST_RUN property is not set at all.
  if (!DirectoryExists(confPath)) {
    properties_["FIRST_RUN"] = true;
    CreateDirectories(logger_, confPath);
  }
  // The log path equals the configuration path here, so its turn finds the folder present unless
  // creating it just failed.
  for (const std::string &dir : {GetLogPath(), GetDocPath()}) {
    if (!DirectoryExists(dir))
      CreateDirectories(logger_, dir);
  }
}

void App::OpenLogFile() {
  // The folder already ends in a separator, so the file name can be appended directly.
  const std::string path = GetLogPath() + "app.log";
  try {
    Poco::AutoPtr<LogFileChannel> channel(new LogFileChannel(path));
    channel->setProperty("rotation", "256 K");
    // If opening throws, the channel is neither added nor kept, and the program runs on without a
    // log file.
    channel->open();
    Log::AddChannel(channel);
    logFile_ = channel;
  } catch (const std::exception &e) {
    poco_error(logger_,
               Poco::format("Cannot access log file at '%s': %s", path, std::string(e.what())));
  }
}

void App::LogSummary() {
  // The build date is fixed when this source file is compiled; a build that does not recompile it
  // keeps the old stamp.
  const std::string lines[] = {
      kSlashes,
      Poco::format("BUILD DATE       : %s", std::string(__DATE__ " " __TIME__)),
#ifdef NDEBUG
      Poco::format("BUILD TYPE       : %s", std::string("Release")),
#else
      Poco::format("BUILD TYPE       : %s", std::string("Debug")),
#endif
      kSlashes,
      Poco::format("OS NAME          : %s (%s)", Platform::GetOSName(),
                   Poco::Environment::osName()),
      Poco::format("OS VERSION       : %s (%s)", Platform::GetOSVersion(),
                   Poco::Environment::osVersion()),
      Poco::format("OS ARCH          : %s", Platform::GetOSArchitecture()),
      Poco::format("OS LANG          : %s", Platform::GetUserLocale()),
      Poco::format("CPU COUNT        : %?d", Poco::Environment::processorCount()),
      kSlashes,
      Poco::format("APP ID           : '%s'", GetAppID()),
      Poco::format("APP NAME         : '%s'", GetAppName()),
      Poco::format("APP VERSION      : '%s'", GetAppVersion()),
      Poco::format("CONFIG DIRECTORY : '%s'", GetConfPath()),
      Poco::format("LOG DIRECTORY    : '%s'", GetLogPath()),
      Poco::format("DOC DIRECTORY    : '%s'", GetDocPath()),
      Poco::format("RES DIRECTORY    : '%s'", GetResPath()),
      kSlashes,
  };
  for (const std::string &line : lines)
    poco_notice(logger_, line);
}

void App::Init(const std::vector<std::string> &arguments) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  poco_notice(logger_, "Init...");
  v::LoadBuiltInResources();
  juce::MessageManager::getInstance();
  // Stored before OnInit, so an override can already read GetArguments.
  arguments_ = arguments;
  OnInit();
  poco_notice(logger_, "Init... DONE!");
}

void App::Update() {
  // Being recursive, the lock lets updateables and handlers add or remove entries from this thread
  // during the pass, while other threads wait until it ends.
  std::lock_guard<std::recursive_mutex> lock(lock_);
  const double now = GetElapsedMilliseconds();
  glfwPollEvents();
  // Touch contacts arrive beside the library's own events.
  GLFWTouch::PollEvents();

  // JUCE's callbacks (audio device changes) run on the main thread: drain its
  // queue once per pass, bounded so a flood cannot stall the frame. Without
  // its message manager JUCE has no run loop, and asking it to dispatch would
  // spin forever.
  if (juce::MessageManager::getInstanceWithoutCreating() != nullptr) {
    for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue(true); ++i) {
    }
  }

  // The first pass only starts the clock: if it comes at 500 ms, the first refresh happens on the
  // first pass after 3500 ms.
  if (monitorRefresh_ < 0.0)
    monitorRefresh_ = now;
  if (now - monitorRefresh_ > 3000.0) {
    monitorRefresh_ = now;
    if (Monitors *monitors = Monitors::GetInstance(true))
      monitors->Refresh();
  }

  // Copy the list: an updateable may add or remove updateables while it runs.
  const std::vector<Updateable *> updateables = updateables_;
  for (Updateable *u : updateables) {
    // An entry removed earlier in this pass may already be destroyed, so the live list is checked
    // before the pointer is used. One added during the pass waits for the next.
    if (std::find(updateables_.begin(), updateables_.end(), u) == updateables_.end())
      continue;
    // One that never ran (last run 0) runs now, however young the clock is.
    if (u->GetInterval() <= 0.0 || u->GetLastRun() <= 0.0 ||
        now - u->GetLastRun() >= u->GetInterval()) {
      // Stamped with the pass's start and before the call, so intervals run from start to start:
      // with an interval of 100 ms, a run at 1000 that takes 30 ms is due again at 1100, not 1130.
      u->SetLastRun(now);
      u->Update();
    }
  }

  GetNotificationQueue().Dispatch();
  // Comes after the notifications, so a display removed by one of their handlers is deleted in
  // this same pass, before OnUpdate.
  eventQueue_->Dispatch();
  OnUpdate();
}

void App::Render() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false);
  // Without a device the whole pass is skipped, OnRendered included.
  if (device == nullptr)
    return;
  Display *previous = Display::GetCurrent();
  device->IncrementFrameCounter();
  device->NotifyDeviceLost();
  // The copy keeps the loop valid when OnRender creates or removes displays. A removed one is
  // still drawn in this pass, and its pointer holds only until the event queue is delivered, so
  // OnRender must not call DispatchEvents after a removal.
  const std::vector<Display *> displays = displays_;
  for (Display *display : displays) {
    display->SetCurrent();
    RenderingDisplay = display;
    RenderContext *context = display->GetRenderContext();
    if (context == nullptr)
      continue;
    // When BeginFrame returns false only the drawing is left out; the frame is still ended and
    // swapped.
    if (context->BeginFrame())
      OnRender(display);
    context->EndFrame();
    context->SwapBuffers();
  }
  RenderingDisplay = nullptr;
  device->ResetDevice();
  // With no display current beforehand, the last one drawn stays current.
  if (previous != nullptr)
    previous->SetCurrent();
  OnRendered();
}

void App::Exit() {
  // Raised before waiting for the lock, so a thread that holds it can see IsExiting and let go.
  exiting_.store(1);
  lock_.lock(); // held until the process ends
  poco_notice(logger_, "Exit...");
  // Runs while the audio and window libraries are still up. The teardown below also destroys the
  // default audio engine, so this is the last place to use it.
  OnExit();
  // JUCE's objects are torn down here rather than by static destruction,
  // which would report them as leaked.
  juce::DeletedAtShutdown::deleteAll();
  juce::MessageManager::deleteInstance();
  GLFWTouch::Shutdown();
  glfwTerminate();
  poco_notice(logger_, "Exit... DONE!");
  poco_notice(logger_, "Calling exit()...");
  std::exit(0);
}

// The preference store's subscription moves along with the queue, and null just ends it. The queue
// is not owned: the old one is dropped, not deleted.
void App::SetNotificationQueue(NotificationQueue *queue) {
  if (mainQueue_ != nullptr)
    config_.RemoveNotificationQueue(mainQueue_);
  mainQueue_ = queue;
  if (mainQueue_ != nullptr)
    config_.AddNotificationQueue(mainQueue_);
}

void App::PostNotification(Notification *notification) {
  if (notification == nullptr)
    return;
  if (mainQueue_ != nullptr)
    mainQueue_->Post(notification);
  else
    notification->Release();
}

void App::AddUpdateable(Updateable *updateable) {
  // The list holds plain pointers, so an updateable has to be removed before it is destroyed.
  // Adding one twice has no effect.
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (std::find(updateables_.begin(), updateables_.end(), updateable) == updateables_.end())
    updateables_.push_back(updateable);
}

void App::AddUpdateableFirst(Updateable *updateable) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // One that is already listed keeps its place and is not moved to the front.
  if (std::find(updateables_.begin(), updateables_.end(), updateable) == updateables_.end())
    updateables_.insert(updateables_.begin(), updateable);
}

void App::RemoveUpdateable(Updateable *updateable) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  auto it = std::find(updateables_.begin(), updateables_.end(), updateable);
  if (it != updateables_.end())
    updateables_.erase(it);
}

Display *App::CreateDisplay(int width, int height) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  Display *display = Display::Create(width, height);
  // A failed creation is not listed, and the caller receives the null.
  if (display != nullptr)
    displays_.push_back(display);
  return display;
}

void App::RemoveDisplay(Display *display) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  auto it = std::find(displays_.begin(), displays_.end(), display);
  // An unknown or already removed display is ignored, which also keeps a second call from queueing
  // a second delete.
  if (it == displays_.end())
    return;
  // This only queues the display; it stays alive for the Hide below and is deleted by
  // OnDisplayReleased.
  displayEvent_.Notify(this, display);
  display->Hide();
  displays_.erase(it);
  if (!displays_.empty())
    displays_.front()->Show();
}

bool App::OnDisplayReleased(void *, Display *&display) {
  if (display != nullptr) {
    delete display;
    // The argument is a reference, so anything that looks at the same value afterwards finds null
    // instead of a freed pointer.
    display = nullptr;
  }
  return true;
}

void App::DispatchEvents() {
  // Takes no lock and leaves the notification queue alone. Displays removed earlier are destroyed
  // during this call, so their pointers are invalid afterwards.
  eventQueue_->Dispatch();
}

std::string App::GetAppID() const {
  return properties_.GetString("appID", "");
}
std::string App::GetAppName() const {
  return properties_.GetString("appName", "");
}
std::string App::GetConfPath() const {
  return properties_.GetString("confPath", "");
}
std::string App::GetLogPath() const {
  return properties_.GetString("logPath", "");
}
std::string App::GetDocPath() const {
  return properties_.GetString("docPath", "");
}
std::string App::GetStatePath() const {
  return properties_.GetString("statePath", "");
}
std::string App::GetResPath() const {
  return properties_.GetString("resPath", "");
}

Version App::GetVersion() const {
  auto it = properties_.find("appVersion");
  // A missing or empty property gives a default Version instead of being parsed.
  if (it == properties_.end() || it->second.isEmpty())
    return Version();
  return Version::Parse(it->second.toString());
}

std::string App::GetAppVersion() const {
  return GetVersion().ToString();
}

std::string App::GetSystemInfo() const {
  std::string info = Poco::format("%s %s %s %s\n", GetAppID(), GetAppVersion(),
                                  std::string("Release"), std::string(__DATE__ " " __TIME__));
  info += Poco::format("%s %s %s %?d-bit %s\n", Platform::GetOSName(), Platform::GetOSVersion(),
                       Platform::GetOSArchitecture(), Platform::GetArchBits(),
                       Platform::GetUserLocale());
  RenderDevice *device = RenderDevice::GetDefaultRenderDevice(true);
  if (device == nullptr) {
    info += "none";
    return info;
  }
  const auto &infoMap = device->GetInfo();
  auto value = [&](const char *key) {
    auto it = infoMap.find(key);
    // A key the device does not report becomes an empty string, so its place in the line stays as
    // an extra space.
    return it == infoMap.end() ? std::string() : it->second;
  };
  info += Poco::format("%s %s %s %s %s", device->GetName(), value("VERSION"), value("RENDERER"),
                       value("MTLDevice"), value("ADAPTER"));
  return info;
}

void App::OnQuit(QuitNotification *) {
  // Forwards the request instead of ending the process: a new notification goes to the main queue,
  // and without such a queue nothing further happens.
  PostNotification(new QuitNotification(1));
}

void App::OnContact(ContactNotification *notification) {
  std::string description = GetSystemInfo();
  if (!notification->GetMessage().empty())
    description += "\n" + notification->GetMessage();
  std::string app = GetAppName();
  for (char &c : app) {
    // Changes ASCII capitals only, whatever the locale: 'Q' is 81, and 81 - 65 + 97 gives 113,
    // 'q'. Other bytes stay as they are.
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  Poco::URI uri(QV_CONTACT_URL);
  uri.addQueryParameter("app", app);
  uri.addQueryParameter("os", Poco::toLower(Platform::GetOSName()));
  // The description spans several lines; addQueryParameter percent-encodes it, so line breaks and
  // spaces survive in the address.
  uri.addQueryParameter("hw", description);
  Platform::OpenURL(uri.toString());
}

} // namespace v
