#include "v_renderer_gl/v_GLCoreContext.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace v::es3::gl {

// No profile hint: profiles exist for desktop OpenGL only. A driver asked for
// 3.0 hands out the newest version compatible with it.
const sys::ContextHints &sys::GetContextHints() {
  static const ContextHints hints{GLFW_OPENGL_ES_API, 3, 0, -1};
  return hints;
}

const char *const detail::kLoadFailedMessage = "LoadFunctions failed";

// The ES version string has a fixed form that also names 3.1 and 3.2, which
// decide the optional entry points; the extensions are read by index.
void detail::ReadContext(const Functions &f, GLVersion &version,
                         std::vector<std::string> &extensions) {
  const GLubyte *text = f.GetString(GL_VERSION);
  version = ParseESVersion(text != nullptr ? reinterpret_cast<const char *>(text) : "");
  extensions = ReadIndexedExtensions(f);
}

} // namespace v::es3::gl
