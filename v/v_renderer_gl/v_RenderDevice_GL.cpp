#include "v_renderer_gl/v_RenderDevice_GL.h"

#include "v/v_Log.h"
#include "v_renderer_gl/v_GLFunctions.h"
#include "v_renderer_gl/v_NativeRenderContext_GLFW_GL.h"
#include "v_renderer_gl/v_RenderContext_GL.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/StringTokenizer.h>
#include <Poco/Types.h>

#include <cstdint>
#include <cstdlib>

namespace v::VGL_NAMESPACE {

namespace {

const std::string kSeparator(80, '/');

Poco::Int64 Identity(const void *object) {
  return static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(object));
}

std::string GetGLString(GLenum name) {
  const GLubyte *text = gl::GetString(name);
  return text != nullptr ? reinterpret_cast<const char *>(text) : "";
}

} // namespace

void detail::QueryLimit(GLenum name, std::int32_t &field) {
  GLint value = field;
  gl::GetIntegerv(name, &value);
  field = value;
}

void detail::QueryViewportDims(RenderCaps &caps) {
  GLint dims[2] = {caps.MAX_VIEWPORT_DIMS[0], caps.MAX_VIEWPORT_DIMS[1]};
  gl::GetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  caps.MAX_VIEWPORT_DIMS[0] = dims[0];
  caps.MAX_VIEWPORT_DIMS[1] = dims[1];
}

ExtensionSet detail::LoaderExtensions() {
  ExtensionSet present;
  for (std::size_t i = 0; i < gl::kExtensionCount; ++i) {
    const auto ext = static_cast<gl::Ext>(i);
    if (gl::sys::HasExtension(ext))
      present.insert(gl::sys::GetExtensionName(ext));
  }
  return present;
}

PdrRenderDevice::PdrRenderDevice()
    : RenderDevice(kBackend.deviceName),
      logger_(Log::GetLogger(std::string("v.") + kBackend.space + ".PdrRenderDevice")) {
  poco_debug(logger_, Poco::format("CONSTRUCT: ID[%?d]", Identity(this)));
  Init();
}

PdrRenderDevice::~PdrRenderDevice() {
  poco_debug(logger_, Poco::format("DESTRUCT: ID[%?d]", Identity(this)));
  // Native objects are deleted in the device's own context, never in
  // whatever the caller left current (or in none).
  GLFWwindow *previous = glfwGetCurrentContext();
  if (previous == native_->GetWindow())
    previous = nullptr; // destroyed below
  native_->MakeCurrent();
  ReleaseAll();
  // Contexts that outlive the device must not reach back into it.
  for (RenderContext *context : contexts_)
    static_cast<PdrRenderContext *>(context)->DetachDevice();
  contexts_.clear();
  native_.reset();
  if (previous != nullptr)
    glfwMakeContextCurrent(previous);
}

void PdrRenderDevice::Init() {
  poco_notice(logger_, "Init...");

  native_ = std::make_unique<PdrNativeRenderContext>(VarMap(), nullptr);
  properties_["api"] = std::string(kBackend.api);
  gl::sys::LoadFunctionsOrExit(logger_);
  properties_["window"] = Identity(native_->GetWindow());

  info_["VERSION"] = GetGLString(GL_VERSION);
  info_["VENDOR"] = GetGLString(GL_VENDOR);
  info_["RENDERER"] = GetGLString(GL_RENDERER);
  info_["SHADING_LANGUAGE_VERSION"] = GetGLString(GL_SHADING_LANGUAGE_VERSION);
  info_["EXTENSIONS"] = detail::ReadExtensions();

  poco_notice(logger_, kSeparator);
  poco_notice(logger_, "VERSION                  : " + info_["VERSION"]);
  poco_notice(logger_, "VENDOR                   : " + info_["VENDOR"]);
  poco_notice(logger_, "RENDERER                 : " + info_["RENDERER"]);
  poco_notice(logger_, "SHADING_LANGUAGE_VERSION : " + info_["SHADING_LANGUAGE_VERSION"]);
  poco_notice(logger_, kSeparator);

  detail::QueryLimits(caps_);

  // The loader parsed the version the way each API states it: the integer
  // queries on a core context, the GL_VERSION string otherwise.
  const GLVersion version{gl::sys::GetMajorVersion(), gl::sys::GetMinorVersion()};
  properties_["majorversion"] = version.major;
  properties_["minorversion"] = version.minor;
  poco_debug(logger_, Poco::format("Parsed version: %?d.%?d", version.major, version.minor));

#if !VGL_ES2
  const int shadingVersion = ParseShadingLanguageVersion(info_["SHADING_LANGUAGE_VERSION"]);
  properties_["shadingversion"] = shadingVersion;
  poco_debug(logger_, Poco::format("Parsed shadingLanguageVersion: %?d", shadingVersion));
#else
  poco_notice(logger_, "OpenGL ES Extensions:");
  poco_notice(logger_, kSeparator);
  Poco::StringTokenizer words(info_["EXTENSIONS"], " ",
                              Poco::StringTokenizer::TOK_IGNORE_EMPTY |
                                  Poco::StringTokenizer::TOK_TRIM);
  for (const std::string &word : words)
    poco_notice(logger_, word);
  poco_notice(logger_, kSeparator);
#endif

  detail::SetFeatures(caps_, version, detail::PresentExtensions(info_["EXTENSIONS"]));
  if (!caps_.FRAMEBUFFER_OBJECT) {
    poco_fatal(logger_, "FRAMEBUFFER OBJECT NOT SUPPORTED!");
    std::exit(1);
  }
  detail::QueryFeatureLimits(caps_);

  LogCapabilities(logger_);
  poco_notice(logger_, kSeparator);
  poco_notice(logger_, "Init... DONE!");
}

RenderContext *PdrRenderDevice::NewRenderContext(const VarMap &mergedOptions) {
  std::unique_ptr<PdrRenderContext> context;
  try {
    context = std::make_unique<PdrRenderContext>(*this, mergedOptions);
  } catch (const Poco::Exception &e) {
    poco_error(logger_, "CreateRenderContext failed: bad option: " + e.displayText());
    return nullptr;
  }
  if (context->GetNativeContext().GetWindow() == nullptr) {
    poco_error(logger_, "CreateRenderContext failed: no window for the context");
    return nullptr;
  }
  return context.release();
}

void PdrRenderDevice::ReleaseAll() {
  poco_debug(logger_, "ReleaseAll...");
  for (RenderContext *context : contexts_)
    static_cast<PdrRenderContext *>(context)->ReleaseAll();
  poco_debug(logger_, "ReleaseAll... DONE!");
}

// Vertex formats have no native object in the GL back-ends.
void PdrRenderDevice::ReleaseVertexFormat(VertexFormat *) {}

// The device keeps no native objects of these kinds yet, so there is nothing
// to release.
void PdrRenderDevice::ReleaseRenderTarget(RenderTarget *) {}
void PdrRenderDevice::ReleaseShader(ShaderResource *) {}
void PdrRenderDevice::ReleaseTexture(TextureResource *) {}
void PdrRenderDevice::ReleaseTextureObject(Texture *) {}
void PdrRenderDevice::ReleaseIndexBuffer(IndexBuffer *) {}
void PdrRenderDevice::ReleaseVertexBuffer(VertexBuffer *) {}

bool PdrRenderDevice::CheckShaderStage(ShaderStage::Type, const std::string &, std::string &log) {
  log = "Shader checks are not available on this device yet.";
  return false;
}

bool PdrRenderDevice::CheckShaderProgram(const std::array<std::string, ShaderStage::kCount> &,
                                         std::array<std::string, ShaderStage::kCount> &,
                                         std::string &programLog) {
  programLog = "Shader checks are not available on this device yet.";
  return false;
}

} // namespace v::VGL_NAMESPACE
