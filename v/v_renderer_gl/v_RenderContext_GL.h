#pragma once

// The render context of the GL back-end this library is built for: one
// window's context, sharing its objects with the device's own context. It
// keeps a shadow of every piece of GL state it sets and calls GL only when a
// requested value differs, so code that calls GL directly on its context must
// leave that state as it found it. Internal to the back-end libraries and
// their tests.

#include "v/v_RenderContext.h"
#include "v/v_RenderState.h"
#include "v/v_VarMap.h"
#include "v_renderer_gl/v_GLFunctions.h"
#include "v_renderer_gl/v_ShaderProgram_GL.h"

#include <Poco/Logger.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace v {
class Buffer;
class ShaderParameter;
class ShaderParameters;
class Texture;
} // namespace v

namespace v::VGL_NAMESPACE {

class PdrBuffer;
class PdrFramebuffer;
class PdrNativeRenderContext;
class PdrRenderDevice;
class PdrSampler;
class PdrShaderProgram;
class PdrTexture;
class PdrUniform;

class PdrRenderContext : public RenderContext {
public:
  // Becomes the calling thread's current render context, opens its window's
  // context sharing with the device's, sets GL to the shadows' starting
  // values and enters the device's context list. Options that do not convert
  // throw the map's exception before anything is created. Only
  // PdrRenderDevice creates contexts.
  PdrRenderContext(PdrRenderDevice &device, const VarMap &options);
  // Releases what it holds with its own context current, leaves the device's
  // context list and destroys its window and context.
  ~PdrRenderContext() override;

  void BindVertexBuffer(VertexBuffer *buffer) override;
  void BindIndexBuffer(IndexBuffer *buffer) override;
  // The texture's level 0 as unsigned bytes, top row first, with as many
  // bytes a pixel as GL writes for the format's pixel layout. Null on OpenGL
  // ES, for a texture that is not 2D, and for an empty image.
  Poco::Buffer<std::uint8_t> *ReadPixels(TextureResource *texture) override;
  void UpdateTexture(TextureResource *texture, int level, int x, int y, int width, int height,
                     TextureFormat format, const void *pixels) override;
  void UpdateTextureRegion(TextureResource *texture, int level, int x, int y, int width, int height,
                           TextureFormat format, const void *pixels) override;
  // Makes this the calling thread's current context, its window's context
  // current there and starts the GPU timer query when timing runs; false
  // when the context has no window.
  bool BeginGPUFrame() override;
  // Leaves the window's framebuffer bound (when no target is current) and
  // reads the previous frame's timer query when timing runs.
  void EndGPUFrame() override;
  void SwapBuffers() override;
  void Draw(PrimitiveType primitive, std::uint32_t first, std::uint32_t count,
            const RenderState &state, std::uint32_t instances) override;
  void Clear(const ClearState &state) override;
  // OpenGL 3 and OpenGL ES 3 with compute shaders only; the other
  // back-ends do nothing.
  // Shader writes are visible to later draws, dispatches and read-backs.
  void Dispatch(const DispatchState &state) override;
  // A framebuffer blit on OpenGL 3 and OpenGL ES 3 (colour formats only).
  bool CopyTexture(Texture2D *source, Texture2D *target) override;
  // Asks the program the draw would use (made and linked now when it is
  // new, as the draw would): an active uniform of the stage's program.
  bool KeepsParameter(const RenderState &state, int stage, const std::string &id) override;

  // The steps a draw takes, in its order; a clear uses the first two and
  // ApplyScissor. The viewport and scissor rectangles are top-left based
  // and flipped against the target's height: the render target's, else the
  // rendering display's, else this context's own window's.
  void ApplyViewport();
  void BindRenderTarget();
  void ApplyRenderState(const RenderState &state);
  void ApplyScissor(const ScissorState &scissor);

  // Release hooks: the device calls them on every context in its list, with
  // that context's GL context current, just before it deletes the object.
  // Each forgets only this context's own bindings of the object (a texture
  // also its attachment records in every framebuffer of the context); the
  // render target hook deletes the context's framebuffer object for the
  // target.
  void ReleaseBuffer(PdrBuffer *buffer);
  void ReleaseProgram(PdrShaderProgram *program);
  void ReleaseTexture(PdrTexture *texture);
  void ReleaseRenderTarget(RenderTarget *target);
  // Drops everything the context holds of the device's objects and its
  // framebuffer objects.
  void ReleaseAll();

  // The device, or null once it was destroyed before this context.
  PdrRenderDevice *GetDevice() const;
  // Called by the device's destructor on the contexts that outlive it.
  void DetachDevice() { device_ = nullptr; }

  const PdrNativeRenderContext &GetNativeContext() const { return *native_; }

  // The shadows, for tests and diagnostics.
  const RenderState &GetStateShadow() const { return state_; }
  const std::array<GLint, 4> &GetViewportShadow() const { return viewportRect_; }
  const std::array<GLint, 4> &GetScissorShadow() const { return scissorRect_; }
  PdrShaderProgram *GetCurrentProgram() const { return program_; }
  // The program pipeline object bound for the current program, 0 when none
  // is (a linked program, or nothing, is current).
  GLuint GetBoundPipeline() const { return boundPipeline_; }
  std::size_t GetPipelineCount() const { return pipelines_.size(); }
  PdrTexture *GetUnitTexture(std::size_t unit) const;
  std::size_t GetFramebufferCount() const { return framebuffers_.size(); }

private:
  // One sampler uniform of a draw or dispatch and the texture it samples;
  // uses with the same back-end texture and sampling key share one unit.
  // A sampler of a draw: its texture and the hash of its sampling, or, for
  // one without a texture, null and the uniform's GL type.
  struct SamplerUse {
    PdrTexture *texture;
    std::uint64_t key;
    Texture *framework;
    const PdrShaderProgram::Parameter *parameter;
  };

  // This context's pipeline object of a pipeline program, and whether it
  // was validated (once: a pipeline that does not validate is logged at its
  // first draw, not at every one).
  struct Pipeline {
    GLuint name = 0;
    bool validated = false;
  };

  // What glVertexAttribPointer was last given for one location. The buffer
  // is known by its storage id (PdrBuffer::GetStorageId), not by object or
  // GL name: a pointer set up on storage that was since replaced still reads
  // the old storage. Id 0 matches no request.
  struct AttributePointer {
    std::uint64_t storage = 0;
    GLint components = 0;
    GLenum type = 0;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
    std::uintptr_t offset = 0;
    bool operator==(const AttributePointer &) const = default;
  };

  void InitState();
  // The height rectangles are flipped against and the scale they take.
  void TargetHeight(std::int32_t &height, float &scale) const;
  // A rectangle in the display's units, y from the top, as GL wants it for
  // the current target: flipped and scaled.
  std::array<GLint, 4> TargetRect(std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height) const;
  void SetActiveUnit(std::int32_t unit);
  // Records the texture bound on a unit.
  void SetUnitTexture(std::size_t unit, PdrTexture *texture);
  // Leaves a unit with no texture on the target (and none in the shadow),
  // binding only when the unit is not known to be so already.
  void EmptyUnit(std::int32_t unit, GLenum target);
  // Binds a texture that has no image yet on the last unit, so that it gets
  // one, and records it there.
  void EnsureUploaded(PdrTexture *texture);
  // Before attaching: binds a texture without an image, or a dirty one, on
  // the last unit and records it there.
  void PrepareAttachment(PdrTexture *texture);
  // The unit ReadPixels and the updates work on: one that holds the
  // texture, else the last unit with the texture bound there. Null (logged)
  // when the resource has no 2D back-end texture.
  PdrTexture *SelectUpdateUnit(TextureResource *resource);
  void BindBuffer(Buffer &buffer, GLenum target);
  void BindFramebuffer(PdrFramebuffer *framebuffer);
  // Collects a SAMPLER value into samplerUses_, one without a texture as such.
  void AddSampler(ShaderParameter &value, const PdrShaderProgram::Parameter &parameter);
  // Makes the program current: glUseProgram for a linked one, this
  // context's pipeline object (made on first use) for a pipeline.
  void BindProgram(PdrShaderProgram *program);
  // Validates the current pipeline at its first draw, with the draw's
  // units bound; false, with the pipeline's log logged, when it does not
  // validate (the driver would draw nothing).
  bool ValidatePipeline();
  // Deletes this context's pipeline object of the program, if it has one.
  void DeletePipeline(const PdrShaderProgram *program);
  // Gives every collected use its unit, the first use of a unit binding the
  // texture and its sampling, then empties the list.
  void BindTextureUnits();
  // Uploads the non-texture values of a parameter set to the current
  // program and collects its samplers (and, for a dispatch, binds images).
  void ApplyParameters(ShaderParameters &parameters, std::int32_t samplerLimit, bool images);
  bool CheckDrawRecord(const RenderState &state);

  std::unique_ptr<PdrNativeRenderContext> native_;
  Poco::Logger &logger_;

  std::vector<PdrTexture *> unitTextures_;
  std::vector<const PdrSampler *> unitSamplers_;
  // Per unit, the targets (one bit each) that it is known to hold no
  // texture on, for samplers without a texture; cleared when a texture is
  // bound there.
  std::vector<std::uint8_t> unitEmptyTargets_;
  PdrShaderProgram *program_ = nullptr;
  // What glUseProgram and glBindProgramPipeline were last given.
  GLuint usedProgram_ = 0;
  GLuint boundPipeline_ = 0;
  // The pipeline of the current program, or null.
  Pipeline *pipeline_ = nullptr;
  std::unordered_map<const PdrShaderProgram *, Pipeline> pipelines_;
  PdrBuffer *arrayBuffer_ = nullptr;
  PdrBuffer *elementBuffer_ = nullptr;
  // The storage ids of the two bound buffers when they were bound here.
  std::uint64_t arrayStorage_ = 0;
  std::uint64_t elementStorage_ = 0;
  PdrFramebuffer *framebuffer_ = nullptr;
  std::int32_t activeUnit_;
  std::vector<bool> enabledAttributes_;
  std::vector<AttributePointer> attributePointers_;
  // Working lists of a draw, sized when the context starts so that a frame
  // allocates nothing: the attributes the program reads, the sampler uses
  // and, per use, the unit it took.
  std::vector<bool> wantedAttributes_;
  std::vector<SamplerUse> samplerUses_;
  std::vector<std::int32_t> samplerUnits_;
  std::array<GLint, 4> viewportRect_{};
  std::array<GLint, 4> scissorRect_{};
  std::array<float, 4> clearColor_{0.0f, 0.0f, 0.0f, 1.0f};
  double clearDepth_ = 1.0;
  std::int32_t clearStencil_ = 0;
  RenderState state_;
  std::unordered_map<RenderTarget *, std::unique_ptr<PdrFramebuffer>> framebuffers_;
  // The two framebuffers of CopyTexture, made on its first use.
  std::unique_ptr<PdrFramebuffer> copyRead_;
  std::unique_ptr<PdrFramebuffer> copyWrite_;
  std::array<GLuint, 2> queries_{};
  std::uint8_t queryRead_ = 0;
  GLuint vertexArray_ = 0;
  // Set once the unit shortage of a draw or dispatch has been logged.
  bool unitShortageLogged_ = false;
  std::int32_t imageUnit_ = 0;
  // Whether BeginGPUFrame started a timer query that EndGPUFrame must end.
  bool queryRunning_ = false;
};

} // namespace v::VGL_NAMESPACE
