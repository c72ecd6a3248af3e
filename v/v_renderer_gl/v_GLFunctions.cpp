/*
 * Resolves the back-end's GL entry points by name into a local table, strips the optional ones
 * that the context's version and extensions do not cover, and publishes the result only at the
 * end. The tables here come from including the same function list that builds the Id and Ext
 * enums, so an enum value is also the index of its row. The query functions just read the state
 * the last load left behind. Call counting is independent of loading: live counters form a linked
 * stack per thread, and each recorded call walks it outwards.
 */
#include "v_renderer_gl/v_GLFunctions.h"

#include "v_renderer_gl/v_GLLoader.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <Poco/Logger.h>
#include <Poco/StringTokenizer.h>

#include <cstdlib>

namespace v::VGL_NAMESPACE::gl {

Functions gFunctions;

namespace {

// Negative so that it cannot equal an Ext value, which is unsigned.
constexpr int kRequired = -1;

struct EntryInfo {
  const char *name;
  void (*assign)(Functions &, GLFWglproc);
  // major * 10 + minor of the version that made it core; 0 when never core.
  int since;
  // The extension that provides it (Ext::None: none does), or kRequired.
  int extension;
};

// Each lambda captures nothing, so it converts to a plain function pointer; it casts the untyped
// lookup result to the exact type of its own member.
const EntryInfo kEntries[] = {
#define VGL_REQUIRED(n, type)                                                                      \
  {"gl" #n, [](Functions &f, GLFWglproc p) { f.n = reinterpret_cast<type>(p); }, 0, kRequired},
#define VGL_OPTIONAL(n, type, since, ext)                                                          \
  {"gl" #n, [](Functions &f, GLFWglproc p) { f.n = reinterpret_cast<type>(p); }, since,            \
   static_cast<int>(Ext::ext)},
#define VGL_EXTENSION(ext)
#include VGL_FUNCTION_LIST
#undef VGL_REQUIRED
#undef VGL_OPTIONAL
#undef VGL_EXTENSION
};
static_assert(std::size(kEntries) == kFunctionCount);

const char *const kExtensionNames[] = {
#define VGL_REQUIRED(n, type)
#define VGL_OPTIONAL(n, type, since, ext)
#define VGL_EXTENSION(ext) "GL_" #ext,
#include VGL_FUNCTION_LIST
#undef VGL_REQUIRED
#undef VGL_OPTIONAL
#undef VGL_EXTENSION
};
static_assert(std::size(kExtensionNames) == kExtensionCount);

bool gLoaded = false;
GLVersion gVersion;
std::array<bool, kExtensionCount> gExtensions{};
std::string gMissing;

} // namespace

const char *GetName(Id id) {
  const auto i = static_cast<std::size_t>(id);
  return i < kFunctionCount ? kEntries[i].name : "";
}

CallCounter::CallCounter(bool trace) : mOuter(detail::tCounter), mTracing(trace) {
  detail::tCounter = this;
}

// Puts the outer counter back on top. Destroying an outer counter first would later leave tCounter
// pointing at a dead object.
CallCounter::~CallCounter() {
  detail::tCounter = mOuter;
}

void CallCounter::Record(Id id) {
  // With two nested counters, one call adds one to both totals, but goes only into the traces of
  // those that asked for one.
  for (CallCounter *c = this; c != nullptr; c = c->mOuter) {
    ++c->mTotal;
    ++c->mCounts[static_cast<std::size_t>(id)];
    if (c->mTracing)
      c->mTrace.push_back(id);
  }
}

std::vector<std::string> CallCounter::TraceNames() const {
  std::vector<std::string> names;
  names.reserve(mTrace.size());
  for (Id id : mTrace)
    names.emplace_back(GetName(id));
  return names;
}

// Clears this counter alone: outer counters keep what they already counted, and tracing stays as
// constructed.
void CallCounter::Reset() {
  mTotal = 0;
  mCounts.fill(0);
  mTrace.clear();
}

std::vector<std::string> detail::SplitExtensions(const GLubyte *extensions) {
  if (extensions == nullptr)
    return {};
  Poco::StringTokenizer words(reinterpret_cast<const char *>(extensions), " ",
                              Poco::StringTokenizer::TOK_IGNORE_EMPTY |
                                  Poco::StringTokenizer::TOK_TRIM);
  return {words.begin(), words.end()};
}

bool sys::LoadFunctions() {
  // Earlier results are dropped first, so a failing return cannot leave pointers of a previous
  // context in use.
  gFunctions = Functions{};
  gLoaded = false;
  gVersion = {};
  gExtensions.fill(false);
  gMissing.clear();

  Functions loaded;
  for (const EntryInfo &e : kEntries) {
    GLFWglproc p = glfwGetProcAddress(e.name);
    e.assign(loaded, p);
    // The loop runs on after a miss, but only the first missing name in list order is kept.
    if (p == nullptr && e.extension == kRequired && gMissing.empty())
      gMissing = e.name;
  }
  if (!gMissing.empty())
    return false;

  GLVersion version;
  std::vector<std::string> names;
  // Has to follow the check above, since it calls GL through these pointers.
  detail::ReadContext(loaded, version, names);
  for (const std::string &name : names) {
    for (std::size_t i = 0; i < kExtensionCount; ++i) {
      if (name == kExtensionNames[i])
        gExtensions[i] = true;
    }
  }

  // The lookup hands out a pointer for any name while a context is current,
  // so an entry point is only trusted when the context says it has it.
  const int contextVersion = version.major * 10 + version.minor;
  for (const EntryInfo &e : kEntries) {
    if (e.extension == kRequired)
      continue;
    // An entry with since 43 on a 4.1 context compares 41 with 43 and then depends on its
    // extension. Without the test for 0, extension-only entries would pass as core on every
    // version.
    const bool core = e.since != 0 && contextVersion >= e.since;
    // Ext::None equals kExtensionCount, so the bounds test below turns it down before gExtensions
    // is indexed.
    const auto ext = static_cast<std::size_t>(e.extension);
    if (!core && !(ext < kExtensionCount && gExtensions[ext]))
      e.assign(loaded, nullptr);
  }

  gFunctions = loaded;
  gVersion = version;
  gLoaded = true;
  return true;
}

void sys::LoadFunctionsOrExit(Poco::Logger &logger) {
  if (LoadFunctions())
    return;
  poco_error(logger, "GL entry point not found: " + gMissing);
  poco_fatal(logger, detail::kLoadFailedMessage);
  // std::exit runs static destructors and atexit handlers but does not unwind the callers' local
  // objects.
  std::exit(1);
}

bool sys::IsLoaded() {
  return gLoaded;
}

const std::string &sys::GetMissingFunction() {
  return gMissing;
}

int sys::GetMajorVersion() {
  return gVersion.major;
}

int sys::GetMinorVersion() {
  return gVersion.minor;
}

bool sys::HasExtension(Ext ext) {
  const auto i = static_cast<std::size_t>(ext);
  return i < kExtensionCount && gExtensions[i];
}

const char *sys::GetExtensionName(Ext ext) {
  const auto i = static_cast<std::size_t>(ext);
  return i < kExtensionCount ? kExtensionNames[i] : "";
}

} // namespace v::VGL_NAMESPACE::gl
