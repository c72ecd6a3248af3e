#include "v_renderer_gl/v_GLLoader.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace v::gl3::gl {

const sys::ContextHints &sys::GetContextHints() {
  static const ContextHints hints{GLFW_OPENGL_API, 3, 2, GLFW_OPENGL_CORE_PROFILE};
  return hints;
}

const char *const detail::kLoadFailedMessage = "gl::sys::LoadFunctions failed";

// A core context has no GL_EXTENSIONS string, only the indexed names; its
// version comes from the integer queries, asked once here.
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

} // namespace v::gl3::gl
