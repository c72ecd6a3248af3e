/*
 * Provides the OpenGL ES 2 parts of the shared GL render device: its factory, its extension list
 * and its capability fields. The extension string is split into a set of words, which SetFeatures
 * then tests by name. SetFeatures also reads a limit that QueryLimits stores, so the limits must
 * be queried first.
 */
#include "v_renderer_es2/v_RenderDevice_ES2.h"

#include "v_renderer_gl/v_RenderDevice_GL.h"

#include <Poco/StringTokenizer.h>

namespace v::es2 {

class RenderDeviceFactoryES2 : public RenderDeviceFactory {
public:
  RenderDeviceFactoryES2() : RenderDeviceFactory("ES2") {}
  RenderDevice *Create() override { return new PdrRenderDevice; }
};

RenderDeviceFactory &detail::GetFactory() {
  // Created on the first call; later calls return the same factory.
  static RenderDeviceFactory *factory = new RenderDeviceFactoryES2; // never destroyed
  return *factory;
}

std::string detail::ReadExtensions() {
  const GLubyte *text = gl::GetString(GL_EXTENSIONS);
  // A null string becomes empty, which yields no words and so turns every extension-based feature
  // off.
  return text != nullptr ? reinterpret_cast<const char *>(text) : "";
}

// Exact, case-sensitive words of the driver's string.
ExtensionSet detail::PresentExtensions(const std::string &extensions) {
  // Ignoring empty tokens keeps a trailing or doubled blank from adding an empty name to the set.
  Poco::StringTokenizer words(
      extensions, " ", Poco::StringTokenizer::TOK_IGNORE_EMPTY | Poco::StringTokenizer::TOK_TRIM);
  return {words.begin(), words.end()};
}

void detail::QueryLimits(RenderCaps &caps) {
  QueryViewportDims(caps);
  QueryLimit(GL_MAX_RENDERBUFFER_SIZE, caps.MAX_RENDERBUFFER_SIZE);
  QueryLimit(GL_MAX_TEXTURE_SIZE, caps.MAX_TEXTURE_SIZE);
  QueryLimit(GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.MAX_CUBE_MAP_TEXTURE_SIZE);
  // This combined count is provisional: with 32 combined and 16 fragment units, SetFeatures lowers
  // the field to 16.
  QueryLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, caps.MAX_TEXTURE_UNITS);
  QueryLimit(GL_MAX_TEXTURE_IMAGE_UNITS, caps.MAX_TEXTURE_UNITS_FRAGMENT);
  QueryLimit(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, caps.MAX_TEXTURE_UNITS_VERTEX);
  QueryLimit(GL_MAX_VERTEX_ATTRIBS, caps.MAX_VERTEX_ATTRIBUTES);
}

void detail::SetFeatures(RenderCaps &caps, const GLVersion &, const ExtensionSet &extensions) {
  auto has = [&extensions](const char *name) { return extensions.count(name) != 0; };
  // Contexts size their texture-unit tables from this count; on OpenGL ES 2
  // only the fragment stage's units are used.
  caps.MAX_TEXTURE_UNITS = caps.MAX_TEXTURE_UNITS_FRAGMENT;
  caps.FRAMEBUFFER_OBJECT = true;
  caps.MAX_SAMPLES = 0;
  caps.MAX_DRAW_BUFFERS = 1;
  caps.TEXTURE_DEPTH = has("GL_OES_depth_texture");
  caps.TEXTURE_STORAGE = has("GL_EXT_texture_storage");
  caps.INSTANCING_DRAW = has("GL_EXT_draw_instanced");
  caps.DEBUG_MARKER = has("GL_EXT_debug_marker");
  caps.DEBUG_LABEL = has("GL_EXT_debug_label");
  caps.DEBUG_OUTPUT = has("GL_KHR_debug");
}

// OpenGL ES 2 fixes its draw buffers and samples; nothing more to query.
void detail::QueryFeatureLimits(RenderCaps &) {}

} // namespace v::es2
