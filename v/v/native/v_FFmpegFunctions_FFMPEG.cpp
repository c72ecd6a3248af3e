#include "v/native/v_FFmpegFunctions_FFMPEG.h"

#include "v/v_Log.h"

#include <Poco/Format.h>

#include <dlfcn.h>

#include <mutex>

namespace v::native {

#define V_FFMPEG_SONAME(library, MAJOR) "lib" #library ".so." AV_STRINGIFY(MAJOR)
const char *const FFmpegFunctions::kLibraries[4] = {
    V_FFMPEG_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),
    V_FFMPEG_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    V_FFMPEG_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
    V_FFMPEG_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),
};
#undef V_FFMPEG_SONAME

namespace {

enum Library { avutil, avcodec, avformat, swscale };

struct Loaded {
  FFmpegFunctions table;
  std::string error;
  bool ok = false;
};

const Loaded &LoadOnce() {
  // A function-local static: the first caller loads, concurrent callers
  // wait for it, and later calls cost a check.
  static const Loaded loaded = [] {
    Loaded result;
    Poco::Logger &logger = Log::GetLogger("v.ffmpeg.Functions");
    result.ok = FFmpegFunctions::Load(FFmpegFunctions::kLibraries, result.table, result.error);
    if (result.ok) {
      const char *const *names = FFmpegFunctions::kLibraries;
      poco_information(logger, Poco::format("Loaded %s, %s, %s and %s", std::string(names[0]),
                                            std::string(names[1]), std::string(names[2]),
                                            std::string(names[3])));
    } else {
      result.table = FFmpegFunctions();
      poco_error(logger, "Cannot load the video libraries: " + result.error);
    }
    return result;
  }();
  return loaded;
}

} // namespace

const FFmpegFunctions *FFmpegFunctions::Get() {
  const Loaded &loaded = LoadOnce();
  return loaded.ok ? &loaded.table : nullptr;
}

std::string FFmpegFunctions::GetError() {
  return LoadOnce().error;
}

bool FFmpegFunctions::Load(const char *const names[4], FFmpegFunctions &table, std::string &error) {
  void *handles[4] = {};
  auto fail = [&](std::string why) {
    for (void *handle : handles) {
      if (handle) {
        dlclose(handle);
      }
    }
    table = FFmpegFunctions();
    error = std::move(why);
    return false;
  };
  // Opened in the order they depend on each other; each keeps its
  // symbols to itself, so nothing loaded later binds to them by accident.
  for (int i = 0; i < 4; ++i) {
    handles[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
    if (!handles[i]) {
      const char *why = dlerror();
      return fail(why ? why : std::string(names[i]) + " does not open");
    }
  }
#define V_FFMPEG_LOOKUP(library, name)                                                             \
  table.name = reinterpret_cast<decltype(table.name)>(dlsym(handles[library], #name));             \
  if (!table.name) {                                                                               \
    return fail(std::string(names[library]) + " has no " #name);                                   \
  }
  V_FFMPEG_FUNCTIONS(V_FFMPEG_LOOKUP)
#undef V_FFMPEG_LOOKUP
  // The handles stay open for the life of the process: decoders and
  // converters on other threads hold the libraries' objects.
  error.clear();
  return true;
}

} // namespace v::native
