/*
 * Supplies the OpenGL ES 2 answers to the shared GL loader: which context to ask for, and how to
 * read its version and extensions.
 */
#include "v_renderer_gl/v_GLLoader.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace v::es2::gl {

// No profile hint: profiles exist for desktop OpenGL only.
const sys::ContextHints &sys::GetContextHints() {
  static const ContextHints hints{GLFW_OPENGL_ES_API, 2, 0, -1};
  return hints;
}

const char *const detail::kLoadFailedMessage = "LoadFunctions failed";

void detail::ReadContext(const Functions &f, GLVersion &version,
                         std::vector<std::string> &extensions) {
  const GLubyte *text = f.GetString(GL_VERSION);
  // A null version string is parsed as empty text, since building a string from null is undefined.
  version = ParseESVersion(text != nullptr ? reinterpret_cast<const char *>(text) : "");
  extensions = SplitExtensions(f.GetString(GL_EXTENSIONS));
}

} // namespace v::es2::gl
