#pragma once

// The render device of the GL back-end this library is built for
// (v::gl2, v::gl3 or v::es2). Internal to the back-end libraries and their
// tests; the application reaches a device through the registry only.

#include "v/v_RenderDevice.h"
#include "v_renderer_gl/v_GLBackend.h"
#include "v_renderer_gl/v_GLVersion.h"

#include <Poco/Logger.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

namespace v::VGL_NAMESPACE {

class PdrNativeRenderContext;
class PdrRenderContext;

// Extension names ("GL_KHR_debug") that the capability flags test.
using ExtensionSet = std::unordered_set<std::string>;

class PdrRenderDevice : public RenderDevice {
public:
  // Opens the device's hidden window and context, loads the GL entry points
  // and fills the information, properties and capabilities. A driver that
  // cannot serve the back-end ends the process (exit code 1) after a fatal
  // log line, so a constructed device is always complete. Main thread only.
  PdrRenderDevice();
  // Releases every native object with the device's own context current,
  // then destroys that context; a context that was current on the calling
  // thread before is current again afterwards. Render contexts still alive
  // stay usable and are destroyed by their owners later.
  ~PdrRenderDevice() override;

  void ReleaseAll() override;
  void ReleaseVertexFormat(VertexFormat *format) override;
  void ReleaseRenderTarget(RenderTarget *target) override;
  void ReleaseShader(ShaderResource *shader) override;
  void ReleaseTexture(TextureResource *texture) override;
  void ReleaseTextureObject(Texture *texture) override;
  void ReleaseIndexBuffer(IndexBuffer *buffer) override;
  void ReleaseVertexBuffer(VertexBuffer *buffer) override;

  bool CheckShaderStage(ShaderStage::Type stage, const std::string &source,
                        std::string &log) override;
  bool CheckShaderProgram(const std::array<std::string, ShaderStage::kCount> &sources,
                          std::array<std::string, ShaderStage::kCount> &stageLogs,
                          std::string &programLog) override;

  // The device's own hidden context, whose objects every render context shares.
  const PdrNativeRenderContext &GetNativeContext() const { return *native_; }

protected:
  // A new PdrRenderContext entered in the context list, or null (logged)
  // when its options do not convert or its window could not be created.
  RenderContext *NewRenderContext(const VarMap &mergedOptions) override;

private:
  void Init();

  std::unique_ptr<PdrNativeRenderContext> native_;
  Poco::Logger &logger_;
};

// Proves that the back-end's context can be created (a hidden 2 × 2 probe
// window, skipped when `noProbe` is set) and registers its factory under the
// device name; false, without a log line, when the probe window does not
// open. The window library must be initialised. Declared for the application
// in the back-end's public header.
bool CheckAndRegisterRenderDevice(bool noProbe);

// Per back-end steps of the registration and of the device's initialisation.
namespace detail {

// The back-end's one factory, created and registered on the first call.
RenderDeviceFactory &GetFactory();

// The driver's extension string: GL_EXTENSIONS, or on a core context the
// indexed names joined with one blank.
std::string ReadExtensions();

// The extensions whose presence the capability flags test: the loader's
// records on desktop GL, the words of `extensions` on OpenGL ES.
ExtensionSet PresentExtensions(const std::string &extensions);

// The limits that are queried whatever the context supports.
void QueryLimits(RenderCaps &caps);

// The flags (and fixed limits) that follow from the context version and the
// extensions. No GL call.
void SetFeatures(RenderCaps &caps, const GLVersion &version, const ExtensionSet &extensions);

// The limits that are queried only when a feature is present; runs after the
// framebuffer-object check.
void QueryFeatureLimits(RenderCaps &caps);

// Shared by the steps above. A limit the context does not know keeps the
// field's value: the query then only records GL_INVALID_ENUM.
void QueryLimit(GLenum name, std::int32_t &field);
void QueryViewportDims(RenderCaps &caps);
// The extensions the function loader found present, by their full names.
ExtensionSet LoaderExtensions();

} // namespace detail

} // namespace v::VGL_NAMESPACE
