/*
 * Supplies the OpenGL 3 answers the common device code needs: a factory for the device, the
 * extension text, and the capabilities and limits. Features that every 3.2 core context has are
 * simply switched on, while newer ones depend on the version or on an extension name. All limits
 * are asked for in QueryLimits, whether or not the context knows them, and the errors this may
 * raise are cleared there.
 */
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "v_renderer_gl/v_RenderDevice_GL.h"

namespace v::gl3 {

class RenderDeviceFactoryGL3 : public RenderDeviceFactory {
public:
  RenderDeviceFactoryGL3() : RenderDeviceFactory("GL3") {}
  RenderDevice *Create() override { return new PdrRenderDevice; }
};

// The factory is made on the first call and the same object is returned from then on.
RenderDeviceFactory &detail::GetFactory() {
  static RenderDeviceFactory *factory = new RenderDeviceFactoryGL3; // never destroyed
  return *factory;
}

// A core context lists its extensions by index only.
std::string detail::ReadExtensions() {
  // Stays 0 if the query fails, so the loop is skipped and the result is empty.
  GLint count = 0;
  gl::GetIntegerv(GL_NUM_EXTENSIONS, &count);
  std::string joined;
  for (GLint i = 0; i < count; ++i) {
    const GLubyte *name = gl::GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
    if (name == nullptr)
      continue;
    // The separator goes in only before a second or later name, so the text has no leading or
    // trailing space, even when a null name was skipped.
    if (!joined.empty())
      joined += ' ';
    joined += reinterpret_cast<const char *>(name);
  }
  return joined;
}

ExtensionSet detail::PresentExtensions(const std::string &) {
  return LoaderExtensions();
}

void detail::QueryLimits(RenderCaps &caps) {
  QueryViewportDims(caps);
  QueryLimit(GL_MAX_RENDERBUFFER_SIZE, caps.MAX_RENDERBUFFER_SIZE);
  QueryLimit(GL_MAX_TEXTURE_SIZE, caps.MAX_TEXTURE_SIZE);
  QueryLimit(GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.MAX_CUBE_MAP_TEXTURE_SIZE);
  QueryLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, caps.MAX_TEXTURE_UNITS);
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
  // Leave no error from an unknown limit for the next user of the context
  // (bounded: a lost context may keep answering with an error).
  for (int i = 0; i < 16 && gl::GetError() != GL_NO_ERROR; ++i) {
  }
}

void detail::SetFeatures(RenderCaps &caps, const GLVersion &version,
                         const ExtensionSet &extensions) {
  auto has = [&extensions](const char *name) { return extensions.count(name) != 0; };
  // Compares the major number first: 4.0 passes atLeast(3, 3) although its minor number is
  // smaller, while 3.2 does not.
  const auto atLeast = [&version](int major, int minor) {
    return version.major > major || (version.major == major && version.minor >= minor);
  };
  caps.FRAMEBUFFER_OBJECT = true;
  caps.TEXTURE_DEPTH = true;
  caps.TEXTURE_ARRAY = true;
  // Swizzling became core in 3.3, so a 3.2 context has it only through the extension.
  caps.TEXTURE_SWIZZLE = atLeast(3, 3) || has("GL_ARB_texture_swizzle");
  caps.TEXTURE_SAMPLER = has("GL_ARB_sampler_objects");
  caps.TEXTURE_STORAGE = has("GL_ARB_texture_storage");
  caps.TEXTURE_SHADER_STORE = has("GL_ARB_shader_image_load_store");
  // Needs both extensions; with only one of them the capability stays off.
  caps.BUFFER_STORAGE = has("GL_ARB_buffer_storage") && has("GL_ARB_invalidate_subdata");
  caps.BUFFER_SHADER_STORE = has("GL_ARB_shader_storage_buffer_object");
  caps.INSTANCING_DRAW = true;
  caps.SHADER_GEOMETRY = atLeast(3, 2);
  caps.SHADER_TESSELLATION = has("GL_ARB_tessellation_shader");
  caps.SHADER_COMPUTE = has("GL_ARB_compute_shader");
  caps.SHADER_SPIRV = has("GL_ARB_gl_spirv");
  caps.TIMER_QUERY = has("GL_ARB_timer_query");
  caps.DEBUG_MARKER = has("GL_EXT_debug_marker");
  caps.DEBUG_LABEL = has("GL_EXT_debug_label");
  caps.DEBUG_OUTPUT = has("GL_KHR_debug");
}

// Every limit of a core context is queried up front.
void detail::QueryFeatureLimits(RenderCaps &) {}

} // namespace v::gl3
