#pragma once

// Context reading shared by the loaders of contexts that have glGetStringi
// and the integer version queries (OpenGL 3 and later, OpenGL ES 3).
// Internal to the back-end libraries.

#include "v_renderer_gl/v_GLLoader.h"

#include <string>
#include <vector>

namespace v::VGL_NAMESPACE::gl::detail {

// The extension names, read by index.
inline std::vector<std::string> ReadIndexedExtensions(const Functions &f) {
  GLint count = 0;
  f.GetIntegerv(GL_NUM_EXTENSIONS, &count);
  std::vector<std::string> extensions;
  for (GLint i = 0; i < count; ++i) {
    const GLubyte *name = f.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
    if (name != nullptr)
      extensions.emplace_back(reinterpret_cast<const char *>(name));
  }
  return extensions;
}

// A core context's version from the integer queries and its extensions by
// index (a core context has no GL_EXTENSIONS string).
inline void ReadCoreContext(const Functions &f, GLVersion &version,
                            std::vector<std::string> &extensions) {
  GLint major = 0;
  GLint minor = 0;
  f.GetIntegerv(GL_MAJOR_VERSION, &major);
  f.GetIntegerv(GL_MINOR_VERSION, &minor);
  version = {major, minor};
  extensions = ReadIndexedExtensions(f);
}

} // namespace v::VGL_NAMESPACE::gl::detail
