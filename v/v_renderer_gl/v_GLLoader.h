#pragma once

// What each GL back-end adds to the shared loader: how it reads its context's
// version and extensions, and its fatal line. Internal to the back-end
// libraries.

#include "v_renderer_gl/v_GLFunctions.h"
#include "v_renderer_gl/v_GLVersion.h"

#include <string>
#include <vector>

namespace v::VGL_NAMESPACE::gl::detail {

// The version and the extension names of the current context, read through
// the freshly resolved (not yet published) table, so that the loader's own
// queries are never counted.
void ReadContext(const Functions &f, GLVersion &version, std::vector<std::string> &extensions);

// The words of a blank-separated GL_EXTENSIONS string; none for null.
std::vector<std::string> SplitExtensions(const GLubyte *extensions);

// The fatal log line of a failed load.
extern const char *const kLoadFailedMessage;

} // namespace v::VGL_NAMESPACE::gl::detail
