/*
 * Requests an OpenGL 3.2 core-profile context through the GLFW hints and leaves reading the
 * version and extension list of the current context to ReadCoreContext.
 */
#include "v_renderer_gl/v_GLCoreContext.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace v::gl3::gl {

const sys::ContextHints &sys::GetContextHints() {
  static const ContextHints hints{GLFW_OPENGL_API, 3, 2, GLFW_OPENGL_CORE_PROFILE};
  return hints;
}

const char *const detail::kLoadFailedMessage = "gl::sys::LoadFunctions failed";

void detail::ReadContext(const Functions &f, GLVersion &version,
                         std::vector<std::string> &extensions) {
  ReadCoreContext(f, version, extensions);
}

} // namespace v::gl3::gl
