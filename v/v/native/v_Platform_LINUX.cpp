#include "v/v_Platform.h"

#include "v/native/v_Process_LINUX.h"
#include "v/native/v_ZenityDialogs_LINUX.h"
#include "v/v_Log.h"
#include "v/v_Text.h"

#include <Poco/Environment.h>
#include <Poco/LineEndingConverter.h>
#include <Poco/String.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <fontconfig/fontconfig.h>
#include <X11/extensions/scrnsaver.h>
#include "v/native/v_X11Selection_LINUX.h"
#include <sys/utsname.h>

#include <chrono>
#include <future>
#include <mutex>
#include <cstdio>
#include <locale>
#include <stdexcept>

namespace v {

namespace {

Platform::DialogProvider *g_dialogProvider = nullptr;
bool g_keepAwake = false;

// The connection stays open for the life of the process: the server ends a
// suspension when the client that asked for it disconnects. A connection
// that cannot be made now is tried again at the next call.
bool SuspendScreenSaver(bool keep) {
  static Display *display = nullptr;
  static bool supported = false;
  if (!display) {
    display = XOpenDisplay(nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Suspending needs version 1.1 of the extension; calling it on a server
    // without the extension would end the process through Xlib's default
    // error handler.
    supported = display && XScreenSaverQueryExtension(display, &eventBase, &errorBase) &&
                XScreenSaverQueryVersion(display, &major, &minor) &&
                (major > 1 || (major == 1 && minor >= 1));
  }
  if (!supported) {
    poco_debug(GetFrameworkLogger(),
               "KeepDisplayAwake: no X server with the screen saver extension");
    return false;
  }
  XScreenSaverSuspend(display, keep ? True : False);
  XFlush(display);
  return true;
}

Platform::KeepAwakeFunction g_keepAwakeFunction = &SuspendScreenSaver;

void StartURLHandler(const std::string &url) {
  if (!native::StartProgram("xdg-open", {url})) {
    poco_debug(GetFrameworkLogger(), "OpenURL: xdg-open could not be started");
  }
}

Platform::OpenURLFunction g_openURLFunction = &StartURLHandler;

Platform::DialogProvider &Dialogs() {
  static ZenityDialogs zenity;
  return g_dialogProvider ? *g_dialogProvider : zenity;
}

} // namespace

Platform::DialogProvider *Platform::SetDialogProvider(DialogProvider *provider) {
  DialogProvider *previous = g_dialogProvider;
  g_dialogProvider = provider;
  return previous;
}

Platform::KeepAwakeFunction Platform::SetKeepAwakeFunction(KeepAwakeFunction function) {
  KeepAwakeFunction previous = g_keepAwakeFunction;
  g_keepAwakeFunction = function ? function : &SuspendScreenSaver;
  return previous;
}

bool Platform::ShowMessageBox(const std::string &title, const std::string &message) {
  Poco::Logger &logger = GetFrameworkLogger();
  poco_information(logger, title);
  poco_information(logger, message);
  return Dialogs().ShowMessageBox(title, message);
}

Platform::FileDialogAnswer Platform::RunFileDialog(const FileDialogRequest &request) {
  return Dialogs().RunFileDialog(request);
}

namespace {

// How long a paste waits for another client holding the clipboard. A live
// owner answers within a few of its frames (tens of milliseconds, a few
// hundred when the machine is loaded); one that is stopped, hung or gone
// never does, and the reader must not wait on it for good. A second is
// past any live answer and short enough that a failed paste does not look
// like a frozen program.
constexpr std::chrono::milliseconds kClipboardWait{1000};

std::string HexWindow(unsigned long window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

} // namespace

// The window library's clipboard needs no window on X11 (GLFW 3.3 takes
// null), so these work whether or not a render context is current; before
// the window library is initialised the clipboard reads as empty. Text held
// by this process is read through the library, which answers itself; text
// held by another client is asked for with a bounded wait, because the
// library would wait for that owner's answer without end.
bool Platform::GetClipboardText(std::string &text) {
  ::Display *display = glfwGetX11Display();
  if (!display) {
    return false;
  }
  const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
  if (owner == None) {
    return false;
  }
  if (native::IsOwnWindow(display, owner)) {
    const char *clip = glfwGetClipboardString(nullptr);
    if (!clip) {
      return false;
    }
    text = ConvertLineEndings(clip, "\n");
    return true;
  }
  std::string read;
  Window asked = owner;
  Poco::Logger &logger = GetFrameworkLogger();
  switch (native::ReadSelection(display, "CLIPBOARD", kClipboardWait, read, asked)) {
  case native::SelectionRead::Read:
    text = ConvertLineEndings(read, "\n");
    return true;
  case native::SelectionRead::TimedOut:
    poco_warning(logger, "Clipboard: its owner (window " + HexWindow(asked) +
                             ") did not answer within " + std::to_string(kClipboardWait.count()) +
                             " ms; nothing was pasted");
    return false;
  case native::SelectionRead::TooLarge:
    poco_warning(logger, "Clipboard: the text of its owner (window " + HexWindow(asked) +
                             ") is larger than " +
                             std::to_string(native::kMaxSelectionBytes >> 20) +
                             " MiB; nothing was pasted");
    return false;
  case native::SelectionRead::NoDisplay:
    poco_warning(logger, "Clipboard: no connection to the X server to read it");
    return false;
  case native::SelectionRead::Refused:
    poco_debug(logger, "Clipboard: its owner (window " + HexWindow(asked) + ") holds no text");
    return false;
  case native::SelectionRead::NoOwner:
    break;
  }
  return false;
}

bool Platform::SetClipboardText(const std::string &text) {
  glfwSetClipboardString(nullptr,
                         ConvertLineEndings(text, Poco::LineEnding::NEWLINE_DEFAULT).c_str());
  return true;
}

Platform::OpenURLFunction Platform::SetOpenURLFunction(OpenURLFunction function) {
  OpenURLFunction previous = g_openURLFunction;
  g_openURLFunction = function ? function : &StartURLHandler;
  return previous;
}

void Platform::OpenURL(const std::string &url) {
  g_openURLFunction(url);
}

std::string Platform::GetOSName() {
  return "Linux";
}

std::string Platform::GetOSVersion() {
  std::string version;
  struct utsname names {};
  if (uname(&names) == 0) {
    version = ParseKernelVersion(names.release);
  }
  if (version.empty()) {
    version = Poco::Environment::osVersion();
    if (version.empty()) {
      version = "Unknown";
    }
  }
  return Poco::trim(version);
}

std::string Platform::GetOSArchitecture() {
  return Poco::Environment::osArchitecture();
}

namespace {

// The lookup PrefetchFontFile started, until FindFontFile of its family takes
// it; guarded by its lock.
std::mutex gFontPrefetchLock;
bool gFontPrefetchStarted = false;
std::string gPrefetchedFamily;
std::future<Platform::FontFile> gPrefetchedFont;

Platform::FontFile LookUpFontFile(const std::string &family) {
  Platform::FontFile found;
  if (FcInit() == FcFalse)
    return found;
  FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(""));
  if (pattern == nullptr)
    return found;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern *match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr)
    return found;
  // The match is the best substitute when the family is missing: accept it
  // only when one of its family names is the one asked for.
  bool sameFamily = false;
  FcChar8 *name = nullptr;
  for (int i = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch;
       ++i)
    sameFamily = family == reinterpret_cast<const char *>(name);
  FcChar8 *file = nullptr;
  int index = 0;
  if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    found.path = reinterpret_cast<const char *>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
      found.index = index;
  }
  FcPatternDestroy(match);
  return found;
}

} // namespace

Platform::FontFile Platform::FindFontFile(const std::string &family) {
  std::future<FontFile> prefetched;
  {
    const std::lock_guard<std::mutex> lock(gFontPrefetchLock);
    if (gPrefetchedFont.valid() && gPrefetchedFamily == family)
      prefetched = std::move(gPrefetchedFont);
  }
  return prefetched.valid() ? prefetched.get() : LookUpFontFile(family);
}

void Platform::PrefetchFontFile(const std::string &family) {
  const std::lock_guard<std::mutex> lock(gFontPrefetchLock);
  if (gFontPrefetchStarted)
    return;
  gFontPrefetchStarted = true;
  gPrefetchedFamily = family;
  gPrefetchedFont = std::async(std::launch::async, &LookUpFontFile, family);
}

std::string Platform::GetUserLocale() {
  std::string name;
  for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    name = Poco::Environment::get(variable, "");
    if (!name.empty()) {
      break;
    }
  }
  if (name.empty()) {
    try {
      name = std::locale("").name();
    } catch (const std::runtime_error &) {
      // The environment names a locale that is not installed.
    }
  }
  return LanguageCodeFromLocale(name);
}

void Platform::KeepDisplayAwake(bool keep) {
  if (keep == g_keepAwake) {
    return;
  }
  g_keepAwake = keep;
  g_keepAwakeFunction(keep);
}

bool Platform::IsDisplayKeptAwake() {
  return g_keepAwake;
}

} // namespace v
