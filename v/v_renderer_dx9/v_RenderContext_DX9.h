#pragma once

// The Direct3D 9 render context of one window. Internal to the DX9
// back-end and its tests; the application reaches it as a v::RenderContext.

#include "v/v_RenderContext.h"
#include "v/v_RenderState.h"
#include "v_renderer_dx9/d3d9_subset.h"

#include <Poco/Logger.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace v::dx9 {

class PdrFragmentShader;
class PdrIndexBuffer;
class PdrNativeRenderContext;
class PdrRenderDevice;
class PdrShader;
class PdrTexture;
class PdrVertexFormat;
class PdrVertexShader;

// Owns the window context (window, swap chain, surfaces) and draws through
// the process's one Direct3D 9 device, which every context shares. Before
// each draw and clear it sets the device's targets, viewport and states
// from the framework's records (every state on every draw; the record of
// what was applied is not compared), binds the draw's shaders, buffers,
// declaration and fragment samplers, and sends every non-texture shader
// parameter. A present that finds the device lost hands the loss to the
// render device and drops every binding; drawing resumes once the device
// was reset (see PdrRenderDevice).
//
// Viewport and scissor rectangles count from the top left and are scaled by
// the display's content scale only for the window. Blending always adds,
// with separate alpha factors; stencil testing stays off. One instance is
// drawn whatever the instance count. The main thread only.
class PdrRenderContext : public RenderContext {
public:
  // Makes the window context (which makes the device when none exists yet)
  // and puts the device into the initial state; publishes "device" and
  // "window". An option that does not convert throws the map's exception.
  PdrRenderContext(PdrRenderDevice &device, const VarMap &options);
  ~PdrRenderContext() override;

  // --- v::RenderContext --------------------------------------------------------------
  // Upload the CPU copy of the buffer's current copy when it is marked.
  void BindVertexBuffer(VertexBuffer *buffer) override;
  void BindIndexBuffer(IndexBuffer *buffer) override;
  // The level-0 pixels of the resource's texture (a render target), in the
  // resource's layout with R, G, B, A order; null (logged) when they cannot
  // be read.
  Poco::Buffer<std::uint8_t> *ReadPixels(TextureResource *texture) override;
  // The level argument is not used: the textures here have one level.
  void UpdateTexture(TextureResource *texture, int level, int x, int y, int width, int height,
                     TextureFormat format, const void *pixels) override;
  void UpdateTextureRegion(TextureResource *texture, int level, int x, int y, int width, int height,
                           TextureFormat format, const void *pixels) override;
  // Begins the scene; false (do not draw) while the window has no pixels or
  // no swap chain.
  bool BeginGPUFrame() override;
  void EndGPUFrame() override;
  void SwapBuffers() override;
  // Skipped (debug line) without a vertex format or without vertex and
  // fragment parameters of vertex and fragment stages.
  void Draw(PrimitiveType primitive, std::uint32_t first, std::uint32_t count,
            const RenderState &state, std::uint32_t instances) override;
  void Clear(const ClearState &state) override;

  // --- pipeline state ------------------------------------------------------------------
  // The device's initial state, and the record of it; run once by Init.
  void InitPipelineState();
  void ApplyRenderState(const RenderState &state);
  void ApplyScissor(const ScissorState &scissor);
  // The current render target's attachments (packed from target 0), or the
  // window's back buffer and depth-stencil surface.
  void ApplyRenderTargets();
  void ApplyViewport();
  // A unit at or above the unit count is ignored with a debug line.
  void BindTexture(int unit, PdrTexture *texture);

  // Unbind an object the render device is about to drop, if it is bound.
  void ForgetIndexBuffer(const PdrIndexBuffer *buffer);
  void ForgetShader(const PdrShader *shader);
  void ForgetTexture(const PdrTexture *texture);
  void ForgetVertexFormat(const PdrVertexFormat *format);
  // Unbinds declaration, indices, shaders, every texture unit and the
  // streams 0 to 7.
  void UnbindAll();

  // The device is going: nothing is reported to it any more.
  void DetachDevice() { device_ = nullptr; }
  PdrNativeRenderContext &GetNativeContext() const { return *native_; }

  // --- what was applied, for tests ------------------------------------------------------
  const RenderState &GetAppliedState() const { return applied_; }
  const Viewport &GetAppliedViewport() const { return appliedViewport_; }
  PdrTexture *GetBoundTexture(int unit) const;
  const std::array<std::int32_t, 5> &GetSamplerRecord(int unit) const;
  PdrVertexFormat *GetCurrentVertexFormat() const { return vertexFormat_; }
  PdrShader *GetCurrentVertexShader() const { return vertexShader_; }
  PdrShader *GetCurrentPixelShader() const { return pixelShader_; }
  PdrIndexBuffer *GetCurrentIndexBuffer() const { return indexBuffer_; }

private:
  void Init();
  PdrRenderDevice *GetPdrDevice() const;
  // Shaders, uniforms, samplers, buffers and declaration of a draw.
  void ApplyDrawState(const RenderState &state);
  void SendVertexParameters(const RenderState &state, PdrVertexShader *shader);
  void SendFragmentParameters(const RenderState &state, PdrFragmentShader *shader);
  // The scale of the window's rectangles: 1 for a render target.
  float RectangleScale() const;
  // Locks a rectangle of level 0 of the resource's texture and writes the
  // block into it.
  void WriteTexture(TextureResource *texture, int x, int y, int width, int height,
                    TextureFormat format, const void *pixels, int rowLength, int sourceX,
                    int sourceY, std::size_t pixelBytes);

  // Pipeline state.
  PdrVertexFormat *vertexFormat_ = nullptr;
  PdrShader *vertexShader_ = nullptr;
  PdrShader *pixelShader_ = nullptr;
  PdrIndexBuffer *indexBuffer_ = nullptr;
  Viewport appliedViewport_;
  RenderState applied_;
  std::vector<PdrTexture *> boundTextures_;
  std::vector<std::array<std::int32_t, 5>> samplerRecords_;

  std::unique_ptr<PdrNativeRenderContext> native_;
  Poco::Logger &logger_;
};

} // namespace v::dx9
