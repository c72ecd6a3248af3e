#include "v_renderer_gl/v_GLLoader.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace v::gl2::gl {

// An OpenGL 2.1 context of any profile: drivers answer with their newest
// compatibility context, which keeps every 2.1 entry point.
const sys::ContextHints &sys::GetContextHints() {
  static const ContextHints hints{GLFW_OPENGL_API, 2, 1, GLFW_OPENGL_ANY_PROFILE};
  return hints;
}

const char *const detail::kLoadFailedMessage = "gl::sys::LoadFunctions failed";

void detail::ReadContext(const Functions &f, GLVersion &version,
                         std::vector<std::string> &extensions) {
  const GLubyte *text = f.GetString(GL_VERSION);
  version = ParseGLVersion(text != nullptr ? reinterpret_cast<const char *>(text) : "");
  extensions = SplitExtensions(f.GetString(GL_EXTENSIONS));
}

} // namespace v::gl2::gl
