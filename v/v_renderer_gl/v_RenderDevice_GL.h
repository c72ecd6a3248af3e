#pragma once

// The render device of the GL back-end this library is built for
// (v::gl2, v::gl3, v::es2 or v::es3). Internal to the back-end libraries and their
// tests; the application reaches a device through the registry only.

#include "v/v_RenderDevice.h"
#include "v_renderer_gl/v_GLBackend.h"
#include "v_renderer_gl/v_GLVersion.h"
#include "v_renderer_gl/v_ShaderProgram_GL.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace v {
class Buffer;
class Texture2DArray;
class TextureCube;
struct SamplerState;
} // namespace v

namespace v::VGL_NAMESPACE {

class PdrBuffer;
class PdrNativeRenderContext;
class PdrRenderContext;
class PdrSampler;
class PdrShader;
class PdrTexture;
class PdrTexture2D;
class PdrTexture2DArray;
class PdrTextureCube;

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

  // A stage that compiles keeps its shader object for the draw that follows
  // the check: the resource's next PdrShader with the same text adopts it
  // (TakeCheckedShader) instead of compiling the text a second time.
  bool CheckShaderStage(ShaderStage::Type stage, const std::string &source,
                        std::string &log) override;
  bool CheckShaderProgram(const std::array<std::string, ShaderStage::kCount> &sources,
                          std::array<std::string, ShaderStage::kCount> &stageLogs,
                          std::string &programLog, ProgramReads *reads) override;

  // The device's own hidden context, whose objects every render context shares.
  const PdrNativeRenderContext &GetNativeContext() const { return *native_; }

  // --- object tables ---------------------------------------------------------
  // Each getter returns the back-end object of a framework object, creating
  // it (and its GL names, on whatever context is current) the first time it
  // is asked for. The device keeps ownership; a pointer stays valid until the
  // matching Release operation or ReleaseAll. A null argument gives null.

  // The current copy of a vertex or index buffer. The buffer keeps a ring of
  // as many copies as it asks for; a buffer marked modified moves on to the
  // next copy first, so that a buffer refilled before every use never
  // overwrites the copy the GPU may still be reading.
  PdrBuffer *GetPdrBuffer(Buffer *buffer);
  PdrShader *GetPdrShader(ShaderResource *resource);
  // The shader a passed check compiled from exactly this text for this GL
  // shader type, handed over to the caller (who deletes it); 0 when there
  // is none. Kept checks are few and the oldest goes first.
  GLuint TakeCheckedShader(GLenum type, const std::string &text);
  // The program of these stage slots; null when every slot is null. Where
  // the context offers separable programs (UsesSeparablePrograms), a pass
  // without a compute stage gets a pipeline of one separable program per
  // stage, each shared by every pipeline with that stage, so that a new
  // program of one stage leaves the others' programs as they are. A pass
  // with a stage that does not link alone, or any pass elsewhere, gets one
  // linked program.
  PdrShaderProgram *GetPdrShaderProgram(const PdrShaderProgram::Slots &slots);
  // Whether programs made from now on are pipelines of separable stage
  // programs: on wherever the context offers them. Turning it off (tests,
  // benchmarks) keeps linked programs; programs already made stay as they
  // are until released.
  bool UsesSeparablePrograms() const { return separable_; }
  // Replaces the pipeline of these slots, which the driver refused to draw,
  // with one linked program; every context forgets the pipeline first.
  void LinkWhole(const PdrShaderProgram::Slots &slots);
  void SetSeparablePrograms(bool on);
  // Keyed by the resource: every 2D texture on one resource shares it.
  PdrTexture2D *GetPdrTexture2D(TextureResource *resource);
  PdrTexture2DArray *GetPdrTexture2DArray(const Texture2DArray *texture);
  PdrTextureCube *GetPdrTextureCube(const TextureCube *texture);
  // By the texture's kind: a 2D texture's resource (null once the resource
  // is gone), an array or a cube texture itself; null for any other kind.
  PdrTexture *GetPdrTexture(const Texture *texture);
  // Shared by every sampler state with the same key.
  PdrSampler *GetPdrSampler(const SamplerState &state);

  // How many entries each table holds.
  struct ObjectCounts {
    std::size_t buffers = 0; // framework buffers, not copies
    std::size_t programs = 0;
    std::size_t shaders = 0;
    std::size_t textures2D = 0;
    std::size_t textureArrays = 0;
    std::size_t textureCubes = 0;
    std::size_t samplers = 0;
    std::size_t stagePrograms = 0; // separable programs of single stages
    bool operator==(const ObjectCounts &) const = default;
  };
  ObjectCounts CountObjects() const;

protected:
  // A new PdrRenderContext entered in the context list, or null (logged)
  // when its options do not convert or its window could not be created.
  RenderContext *NewRenderContext(const VarMap &mergedOptions) override;

private:
  // The copies of one framework buffer and the one in use.
  struct BufferRing {
    std::vector<std::unique_ptr<PdrBuffer>> copies;
    std::size_t current = 0;
  };
  // Programs are ordered by their slots' addresses.
  struct SlotsLess {
    bool operator()(const PdrShaderProgram::Slots &a, const PdrShaderProgram::Slots &b) const;
  };

  void Init();
  // Calls `forget` on every render context in the list, each with its own GL
  // context current, so that what it unbinds or deletes is its own; then the
  // caller's GL context is current again. Framebuffer objects exist in one
  // context only and must be deleted there.
  void ForEachContext(const std::function<void(PdrRenderContext &)> &forget);
  // A linked program, or a pipeline of stage programs where they are used.
  std::unique_ptr<PdrShaderProgram> NewProgram(const PdrShaderProgram::Slots &slots);
  // The stages linked as one program; one that does not link logs a warning
  // with the driver's log.
  std::unique_ptr<PdrShaderProgram> NewLinkedProgram(const PdrShaderProgram::Slots &slots);
  // One warning for each uniform a parameter of its name cannot set, as a
  // program is made: otherwise the uniform stays at its default in silence.
  void ReportTypeMismatches(const PdrShaderProgram &program) const;
#if VGL_API3
  // The separable program of one stage's shader, made on first use.
  PdrShaderProgram *GetStageProgram(PdrShader &shader, std::size_t stage);
#endif
  // Every context forgets the program, then it is deleted.
  void DeleteProgram(std::map<PdrShaderProgram::Slots, std::unique_ptr<PdrShaderProgram>,
                              SlotsLess>::iterator entry);
  // Every context forgets the texture, then it is deleted.
  void DeleteTexture(std::unique_ptr<PdrTexture> texture);
  // Vertex and index buffers alike: every context forgets each copy, then
  // the copy is deleted.
  void ReleaseBuffer(const Buffer *buffer);
  // Keeps a shader that passed its check, deleting the oldest kept one past
  // the limit and any kept earlier for the same type and text.
  void KeepCheckedShader(GLenum type, const std::string &text, GLuint shader);
  void DeleteCheckedShaders();

  // A passed check's shader object, waiting for the draw of its text.
  struct CheckedShader {
    GLenum type = 0;
    std::string text;
    GLuint name = 0;
  };

  std::unique_ptr<PdrNativeRenderContext> native_;
  Poco::Logger &logger_;

  std::unordered_map<const Buffer *, BufferRing> buffers_;
  std::map<PdrShaderProgram::Slots, std::unique_ptr<PdrShaderProgram>, SlotsLess> programs_;
  // Keyed by their one stage's shader, and released with it.
  std::unordered_map<const PdrShader *, std::unique_ptr<PdrShaderProgram>> stagePrograms_;
  bool separableSupported_ = false;
  bool separable_ = false;
  std::unordered_map<const ShaderResource *, std::unique_ptr<PdrShader>> shaders_;
  std::unordered_map<const TextureResource *, std::unique_ptr<PdrTexture2D>> textures2D_;
  // Array and cube textures are kept under the framework texture itself.
  std::unordered_map<const Texture *, std::unique_ptr<PdrTexture2DArray>> textureArrays_;
  std::unordered_map<const Texture *, std::unique_ptr<PdrTextureCube>> textureCubes_;
  std::unordered_map<std::uint64_t, std::unique_ptr<PdrSampler>> samplers_;
  // Oldest first.
  std::vector<CheckedShader> checkedShaders_;
};

// Proves that the back-end's context can be created (a hidden 2 × 2 probe
// window, skipped when `noProbe` is set) and registers its factory under the
// device name; false, without a log line, when the probe window does not
// open. The window library must be initialised. Declared for the application
// in the back-end's public header.
bool CheckAndRegisterRenderDevice(bool noProbe);
void RegisterRenderDeviceToProbe();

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
#if VGL_API3
// The compute work-group counts along x, y and z; a context without compute
// shaders keeps the zeros (and records GL_INVALID_ENUM).
void QueryComputeGroupCounts(RenderCaps &caps);
#endif
// The extensions the function loader found present, by their full names.
ExtensionSet LoaderExtensions();

} // namespace detail

} // namespace v::VGL_NAMESPACE
