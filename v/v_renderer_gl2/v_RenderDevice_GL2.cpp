/*
 * Supplies the OpenGL 2 answers the common device code needs: a factory for the device, the
 * extension text, and the capabilities and limits. Since 2.1 has few of the optional features in
 * its core, most capabilities follow from extension names. SetFeatures has to run before
 * QueryFeatureLimits, which reads a capability it sets.
 */
#include "v_renderer_gl2/v_RenderDevice_GL2.h"

#include "v_renderer_gl/v_RenderDevice_GL.h"

namespace v::gl2 {

class RenderDeviceFactoryGL2 : public RenderDeviceFactory {
public:
  RenderDeviceFactoryGL2() : RenderDeviceFactory("GL2") {}
  RenderDevice *Create() override { return new PdrRenderDevice; }
};

// The factory is made on the first call and the same object is returned from then on.
RenderDeviceFactory &detail::GetFactory() {
  static RenderDeviceFactory *factory = new RenderDeviceFactoryGL2; // never destroyed
  return *factory;
}

// OpenGL 2 returns all names as one string separated by spaces; a null answer becomes an empty
// string.
std::string detail::ReadExtensions() {
  const GLubyte *text = gl::GetString(GL_EXTENSIONS);
  return text != nullptr ? reinterpret_cast<const char *>(text) : "";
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
  QueryLimit(GL_MAX_TEXTURE_IMAGE_UNITS, caps.MAX_TEXTURE_UNITS_FRAGMENT);
  QueryLimit(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, caps.MAX_TEXTURE_UNITS_VERTEX);
  QueryLimit(GL_MAX_VERTEX_ATTRIBS, caps.MAX_VERTEX_ATTRIBUTES);
}

// The version is not consulted. Depth textures are set without a test because they have been core
// since OpenGL 1.4.
void detail::SetFeatures(RenderCaps &caps, const GLVersion &, const ExtensionSet &extensions) {
  auto has = [&extensions](const char *name) { return extensions.count(name) != 0; };
  caps.FRAMEBUFFER_OBJECT = has("GL_EXT_framebuffer_object");
  caps.TEXTURE_DEPTH = true;
  caps.TEXTURE_ARRAY = has("GL_EXT_texture_array");
  caps.TEXTURE_SWIZZLE = has("GL_EXT_texture_swizzle");
  caps.TEXTURE_SAMPLER = has("GL_ARB_sampler_objects");
  caps.TEXTURE_STORAGE = has("GL_ARB_texture_storage");
  caps.INSTANCING_DRAW = has("GL_ARB_draw_instanced");
  caps.TIMER_QUERY = has("GL_EXT_timer_query");
  caps.DEBUG_MARKER = has("GL_EXT_debug_marker");
  caps.DEBUG_LABEL = has("GL_EXT_debug_label");
  caps.DEBUG_OUTPUT = has("GL_KHR_debug");
}

// Array layers only with array textures; draw buffers and samples belong to
// the framebuffer-object extension family, which the device has checked.
void detail::QueryFeatureLimits(RenderCaps &caps) {
  // Without array textures GL does not know this limit, and asking would raise an error.
  if (caps.TEXTURE_ARRAY)
    QueryLimit(GL_MAX_ARRAY_TEXTURE_LAYERS, caps.TEXTURE_ARRAY_MAX_LAYERS);
  QueryLimit(GL_MAX_DRAW_BUFFERS, caps.MAX_DRAW_BUFFERS);
  QueryLimit(GL_MAX_SAMPLES, caps.MAX_SAMPLES);
}

} // namespace v::gl2
