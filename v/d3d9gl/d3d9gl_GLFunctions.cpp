/*
 * Fills in what the shared GL loader leaves to this layer: the context hints, the failure message
 * and the way version and extensions are read.
 */
#include "d3d9gl/d3d9gl_GL.h"
#include "v_renderer_gl/v_GLCoreContext.h"

namespace v::d3d9gl::gl {

const sys::ContextHints &sys::GetContextHints() {
  // Keep in step with Host::SetWindowHints, which asks for the same context.
  static const ContextHints hints{GLFW_OPENGL_API, 4, 5, GLFW_OPENGL_CORE_PROFILE};
  return hints;
}

const char *const detail::kLoadFailedMessage = "d3d9gl: gl::sys::LoadFunctions failed";

void detail::ReadContext(const Functions &f, GLVersion &version,
                         std::vector<std::string> &extensions) {
  ReadCoreContext(f, version, extensions);
}

} // namespace v::d3d9gl::gl
