#include "d3d9gl/d3d9gl_GL.h"

namespace v::d3d9gl::gl {

const sys::ContextHints &sys::GetContextHints() {
  static const ContextHints hints{GLFW_OPENGL_API, 4, 5, GLFW_OPENGL_CORE_PROFILE};
  return hints;
}

const char *const detail::kLoadFailedMessage = "d3d9gl: gl::sys::LoadFunctions failed";

// A core context: the version from the integer queries, the extensions from
// the indexed names.
void detail::ReadContext(const Functions &f, GLVersion &version,
                         std::vector<std::string> &extensions) {
  GLint major = 0;
  GLint minor = 0;
  f.GetIntegerv(GL_MAJOR_VERSION, &major);
  f.GetIntegerv(GL_MINOR_VERSION, &minor);
  version = {major, minor};
  GLint count = 0;
  f.GetIntegerv(GL_NUM_EXTENSIONS, &count);
  extensions.clear();
  for (GLint i = 0; i < count; ++i) {
    const GLubyte *name = f.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
    if (name != nullptr)
      extensions.emplace_back(reinterpret_cast<const char *>(name));
  }
}

} // namespace v::d3d9gl::gl
