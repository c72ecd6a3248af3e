#pragma once

#include "v/v_RenderDevice.h"
#include "v/v_RenderState.h"
#include "v/v_ShaderTypes.h"
#include "v/v_VarMap.h"

#include <Poco/Buffer.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace v {

class IndexBuffer;
class RenderTarget;
class Texture2D;
class TextureResource;
class VertexBuffer;

// The drawing state of one window (or of a worker thread's hidden surface)
// on a render device. A back-end derives its context from this base and
// implements the drawing operations; the base keeps what every back-end
// shares: the device and a copy of its capabilities, the options and
// published properties, the viewport, the current render target with the
// targets under it, the per-frame counters and frame times, the frame
// bracket, and the per-thread current context through which code without a
// context at hand (2D drawing, texture uploads, read-back) reaches one.
//
// A context is used only by the thread that created it and must be destroyed
// before its device.
class RenderContext {
public:
  // In the display's logical units, y counted from the top.
  struct Viewport {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Viewport &) const = default;
  };

  // The frame clock: milliseconds with a fractional part from any fixed
  // origin.
  using Clock = std::function<double()>;

  // Copies the device's capabilities (zero without a device) and the options
  // (the device has already laid them over its default context options).
  explicit RenderContext(RenderDevice *device = nullptr, const VarMap &options = VarMap());
  // Clears the calling thread's current slot when it points here, so that
  // nothing reaches a dead context through GetCurrent.
  virtual ~RenderContext();

  RenderContext(const RenderContext &) = delete;
  RenderContext &operator=(const RenderContext &) = delete;

  // Makes the buffer's native buffer current, creating it and uploading the
  // CPU copy when the buffer is marked modified.
  virtual void BindVertexBuffer(VertexBuffer *buffer) = 0;
  virtual void BindIndexBuffer(IndexBuffer *buffer) = 0;
  // A new buffer with the texture's pixels, owned by the caller, or null.
  // The base reads nothing.
  virtual Poco::Buffer<std::uint8_t> *ReadPixels(TextureResource *texture);
  // Uploads a whole level of the resource's texture from `pixels`.
  virtual void UpdateTexture(TextureResource *texture, int level, int x, int y, int width,
                             int height, TextureFormat format, const void *pixels) = 0;
  // Uploads the rectangle (x, y, width, height) of a level; `pixels` is the
  // whole image, rows of the resource's full width.
  virtual void UpdateTextureRegion(TextureResource *texture, int level, int x, int y, int width,
                                   int height, TextureFormat format, const void *pixels) = 0;
  // Makes the context current on the calling thread and starts GPU timing
  // when it runs; false tells the caller not to draw. The base returns false.
  virtual bool BeginGPUFrame();
  // Ends GPU timing and stores the GPU frame time. The base does nothing.
  virtual void EndGPUFrame();
  // Presents the window's back buffer.
  virtual void SwapBuffers() = 0;
  virtual void Flush();
  // Draws count vertices (or indices, with an index buffer) from `first`,
  // `instances` times, with the record's bindings and state into the
  // current target.
  virtual void Draw(PrimitiveType primitive, std::uint32_t first, std::uint32_t count,
                    const RenderState &state, std::uint32_t instances) = 0;
  virtual void Clear(const ClearState &state) = 0;
  // Runs a compute shader. The base does nothing.
  virtual void Dispatch(const DispatchState &state);
  // Copies level 0 of the source into the target's level 0 without drawing,
  // when both are 2D textures of one size and format and the back-end can
  // copy images; false, with nothing done, otherwise (the base always). The
  // current target, viewport and state stay as they are.
  virtual bool CopyTexture(Texture2D *source, Texture2D *target);

  // Whether a draw with the record would read the texture: a sampler or
  // image parameter of one of its stages holds it (or another texture on its
  // resource) and the program the stages make keeps that parameter.
  bool ReadsTexture(const RenderState &state, const Texture2D &texture);
  // Whether the program of the record's stages keeps a parameter the stage
  // declares, or the compiler removed it as unused. The base cannot tell and
  // says true.
  virtual bool KeepsParameter(const RenderState &state, int stage, const std::string &id);

  // Starts a frame: restarts the stopwatch, zeroes the per-frame counters
  // and returns BeginGPUFrame's answer.
  bool BeginFrame();
  // Ends a frame with EndGPUFrame and returns the CPU frame time in
  // milliseconds (microsecond resolution), which covers BeginGPUFrame, the
  // drawing and EndGPUFrame but not the swap.
  double EndFrame();

  // Makes a target current, keeping the one it replaces under it; null
  // changes nothing.
  void PushRenderTarget(RenderTarget *target);
  // Makes the target under the current one current again, or the window
  // when there is none.
  void PopRenderTarget();
  // The targets under the current one, the most recent last.
  const std::deque<RenderTarget *> &GetRenderTargetStack() const { return targetStack_; }

  // The calling thread's current context, or null.
  static RenderContext *GetCurrent();
  // Makes a context (or none) current on the calling thread.
  static void SetCurrent(RenderContext *context);

  RenderDevice *GetDevice() const { return device_; }
  const RenderCaps &GetCaps() const { return caps_; }
  const VarMap &GetOptions() const { return options_; }
  // What the back-end publishes; "window" holds the native window handle.
  const VarMap &GetProperties() const { return properties_; }
  std::uint32_t GetDefaultFramebuffer() const { return defaultFramebuffer_; }

  // Elements (vertices or indices, not multiplied by instances) and native
  // draw and clear calls since BeginFrame.
  std::uint64_t GetElementsThisFrame() const { return elementsThisFrame_; }
  std::uint64_t GetCallsThisFrame() const { return callsThisFrame_; }
  double GetCPUFrameTime() const { return cpuFrameTime_; }
  double GetGPUFrameTime() const { return gpuFrameTime_; }

  // GPU timing runs only while enabled and the device has TIMER_QUERY. Off
  // unless a caller turns it on.
  bool IsGPUTimingEnabled() const { return gpuTimingEnabled_; }
  void SetGPUTimingEnabled(bool enabled) { gpuTimingEnabled_ = enabled; }
  bool IsGPUTimingRunning() const { return gpuTimingEnabled_ && caps_.TIMER_QUERY; }

  // Replaces the frame clock (the framework clock by default); tests drive
  // the frame timing with their own.
  void SetClock(Clock clock);

  // Plain fields: callers that draw off screen save them, set them, draw and
  // restore them. The back-end applies them at its next draw or clear.
  Viewport viewport;
  // Null means the window's own framebuffer.
  RenderTarget *renderTarget = nullptr;

protected:
  std::deque<RenderTarget *> targetStack_;
  std::uint32_t defaultFramebuffer_ = 0;
  RenderDevice *device_;
  RenderCaps caps_;
  VarMap options_;
  VarMap properties_;
  std::uint64_t elementsThisFrame_ = 0;
  std::uint64_t callsThisFrame_ = 0;
  double cpuFrameTime_ = 0.0;
  bool gpuTimingEnabled_ = false;
  double gpuFrameTime_ = 0.0;

private:
  Clock clock_;
  double frameStart_ = 0.0;
};

} // namespace v
