#include "v_renderer_es3/v_RenderDevice_ES3.h"

#include "v_renderer_gl/v_RenderDevice_GL.h"

#include <Poco/StringTokenizer.h>

namespace v::es3 {

class RenderDeviceFactoryES3 : public RenderDeviceFactory {
public:
  RenderDeviceFactoryES3() : RenderDeviceFactory("ES3") {}
  RenderDevice *Create() override { return new PdrRenderDevice; }
};

RenderDeviceFactory &detail::GetFactory() {
  static RenderDeviceFactory *factory = new RenderDeviceFactoryES3; // never destroyed
  return *factory;
}

// The indexed names, joined with one blank.
std::string detail::ReadExtensions() {
  GLint count = 0;
  gl::GetIntegerv(GL_NUM_EXTENSIONS, &count);
  std::string joined;
  for (GLint i = 0; i < count; ++i) {
    const GLubyte *name = gl::GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
    if (name == nullptr)
      continue;
    if (!joined.empty())
      joined += ' ';
    joined += reinterpret_cast<const char *>(name);
  }
  return joined;
}

// Exact, case-sensitive words of the driver's string.
ExtensionSet detail::PresentExtensions(const std::string &extensions) {
  Poco::StringTokenizer words(
      extensions, " ", Poco::StringTokenizer::TOK_IGNORE_EMPTY | Poco::StringTokenizer::TOK_TRIM);
  return {words.begin(), words.end()};
}

// The stage limits of 3.1 and 3.2 are asked for on every driver: a 3.0
// driver refuses them and the fields stay 0.
void detail::QueryLimits(RenderCaps &caps) {
  QueryViewportDims(caps);
  QueryLimit(GL_MAX_RENDERBUFFER_SIZE, caps.MAX_RENDERBUFFER_SIZE);
  QueryLimit(GL_MAX_TEXTURE_SIZE, caps.MAX_TEXTURE_SIZE);
  QueryLimit(GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.MAX_CUBE_MAP_TEXTURE_SIZE);
  QueryLimit(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, caps.MAX_TEXTURE_UNITS_VERTEX);
  QueryLimit(GL_MAX_TESS_CONTROL_TEXTURE_IMAGE_UNITS, caps.MAX_TEXTURE_UNITS_TESS_CONTROL);
  QueryLimit(GL_MAX_TESS_EVALUATION_TEXTURE_IMAGE_UNITS, caps.MAX_TEXTURE_UNITS_TESS_EVAL);
  QueryLimit(GL_MAX_GEOMETRY_TEXTURE_IMAGE_UNITS, caps.MAX_TEXTURE_UNITS_GEOMETRY);
  QueryLimit(GL_MAX_TEXTURE_IMAGE_UNITS, caps.MAX_TEXTURE_UNITS_FRAGMENT);
  QueryLimit(GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS, caps.MAX_TEXTURE_UNITS_COMPUTE);
  QueryLimit(GL_MAX_VERTEX_ATTRIBS, caps.MAX_VERTEX_ATTRIBUTES);
  QueryLimit(GL_MAX_DRAW_BUFFERS, caps.MAX_DRAW_BUFFERS);
  QueryLimit(GL_MAX_SAMPLES, caps.MAX_SAMPLES);
  QueryLimit(GL_MAX_ARRAY_TEXTURE_LAYERS, caps.TEXTURE_ARRAY_MAX_LAYERS);
  QueryComputeGroupCounts(caps);
  // Contexts size their texture-unit tables from this count: the fragment
  // stage's units.
  caps.MAX_TEXTURE_UNITS = caps.MAX_TEXTURE_UNITS_FRAGMENT;
  // Leave no error from a refused limit for the next user of the context
  // (bounded: a lost context may keep answering with an error).
  for (int i = 0; i < 16 && gl::GetError() != GL_NO_ERROR; ++i) {
  }
}

// By the minor version alone (the major is 3 on every context this back-end
// opens) and by the extension words; 3.0 has storage only through its
// extension here, and never timer queries or SPIR-V.
void detail::SetFeatures(RenderCaps &caps, const GLVersion &version,
                         const ExtensionSet &extensions) {
  auto has = [&extensions](const char *name) { return extensions.count(name) != 0; };
  const int minor = version.minor;
  caps.FRAMEBUFFER_OBJECT = true;
  caps.TEXTURE_DEPTH = true;
  caps.TEXTURE_ARRAY = true;
  caps.TEXTURE_SWIZZLE = true;
  caps.TEXTURE_SAMPLER = true;
  caps.TEXTURE_STORAGE = minor >= 1 || has("GL_EXT_texture_storage");
  caps.TEXTURE_SHADER_STORE = minor >= 1;
  caps.BUFFER_STORAGE = false;
  caps.BUFFER_SHADER_STORE = minor >= 1;
  caps.INSTANCING_DRAW = true;
  caps.SHADER_GEOMETRY =
      minor >= 2 || has("GL_EXT_geometry_shader") || has("GL_OES_geometry_shader");
  caps.SHADER_TESSELLATION =
      minor >= 2 || has("GL_EXT_tessellation_shader") || has("GL_OES_tessellation_shader");
  caps.SHADER_COMPUTE = minor >= 1;
  caps.SHADER_SPIRV = false;
  caps.TIMER_QUERY = false;
  caps.DEBUG_MARKER = has("GL_EXT_debug_marker");
  caps.DEBUG_LABEL = has("GL_EXT_debug_label");
  caps.DEBUG_OUTPUT = has("GL_KHR_debug");
}

// Every limit is queried up front.
void detail::QueryFeatureLimits(RenderCaps &) {}

} // namespace v::es3
