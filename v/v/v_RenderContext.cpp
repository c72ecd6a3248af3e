/*
 * Keeps what rendering back-ends share: a per-thread current context, a stack of render targets,
 * and a frame's counters and stopwatch. BeginFrame and EndFrame bracket the drawing and call the
 * virtual GPU hooks, so a back-end overrides only those. ReadsTexture walks the shader stages of a
 * draw to tell whether it would read a given texture.
 */
#include "v/v_RenderContext.h"

#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Time.h"

#include <cmath>

namespace v {

namespace {
thread_local RenderContext *current = nullptr;
} // namespace

RenderContext::RenderContext(RenderDevice *device, const VarMap &options)
    : device_(device), options_(options), clock_(&GetElapsedMilliseconds) {
  if (device_) {
    caps_ = device_->GetCaps();
  }
}

RenderContext::~RenderContext() {
  // Another context may be current by now, and it must stay so.
  if (current == this) {
    current = nullptr;
  }
}

Poco::Buffer<std::uint8_t> *RenderContext::ReadPixels(TextureResource *texture) {
  (void)texture;
  return nullptr;
}

bool RenderContext::BeginGPUFrame() {
  return false;
}

void RenderContext::EndGPUFrame() {}

void RenderContext::Flush() {}

void RenderContext::Dispatch(const DispatchState &state) {
  (void)state;
}

bool RenderContext::CopyTexture(Texture2D *, Texture2D *) {
  return false;
}

bool RenderContext::ReadsTexture(const RenderState &state, const Texture2D &texture) {
  for (int stage = 0; stage < ShaderStage::kCount; ++stage) {
    const ShaderParameters *values = state.parameters[static_cast<std::size_t>(stage)];
    const ShaderResource *shader = values ? values->GetShader() : nullptr;
    if (shader == nullptr) {
      continue;
    }
    for (const ShaderParameterInfo &info : shader->GetParameters()) {
      const ShaderParameter *value = values->GetParameter(info.id);
      // KeepsParameter comes last, so it is asked only about parameters that do hold the texture.
      if (value != nullptr && value->HoldsTexture(texture) &&
          KeepsParameter(state, stage, info.id)) {
        return true;
      }
    }
  }
  return false;
}

bool RenderContext::KeepsParameter(const RenderState &, int, const std::string &) {
  return true;
}

bool RenderContext::BeginFrame() {
  frameStart_ = clock_();
  elementsThisFrame_ = 0;
  callsThisFrame_ = 0;
  return BeginGPUFrame();
}

double RenderContext::EndFrame() {
  EndGPUFrame();
  // Whole microseconds, as a stopwatch counts them.
  const double micros = std::floor((clock_() - frameStart_) * 1000.0 + 0.5);
  // Rounds to the nearest microsecond: 1.2346 ms gives 1234.6, plus 0.5 and floored 1235, stored
  // as 1.235.
  cpuFrameTime_ = micros / 1000.0;
  return cpuFrameTime_;
}

void RenderContext::PushRenderTarget(RenderTarget *target) {
  if (!target) {
    return;
  }
  // The window (null) is never stacked: pushing A, then B, from the window stacks only A, so two
  // pops give A, then null.
  if (renderTarget) {
    targetStack_.push_back(renderTarget);
  }
  renderTarget = target;
}

void RenderContext::PopRenderTarget() {
  if (targetStack_.empty()) {
    renderTarget = nullptr;
    return;
  }
  renderTarget = targetStack_.back();
  targetStack_.pop_back();
}

RenderContext *RenderContext::GetCurrent() {
  return current;
}

void RenderContext::SetCurrent(RenderContext *context) {
  current = context;
}

void RenderContext::SetClock(Clock clock) {
  clock_ = clock ? std::move(clock) : Clock(&GetElapsedMilliseconds);
}

} // namespace v
