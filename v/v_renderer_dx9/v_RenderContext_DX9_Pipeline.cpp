// The pipeline-state half of the Direct3D 9 render context: the
// translation tables, the initial state, the apply operations that run
// before each draw and clear, texture units, and the forget operations
// through which the render device drops what is bound.

#include "v/v_App.h"
#include "v/v_Display.h"
#include "v/v_Log.h"
#include "v/v_RenderTarget.h"
#include "v/v_Texture.h"
#include "v_renderer_dx9/v_FragmentShader_DX9.h"
#include "v_renderer_dx9/v_IndexBuffer_DX9.h"
#include "v_renderer_dx9/v_NativeRenderContext_GLFW_DX9.h"
#include "v_renderer_dx9/v_RenderContext_DX9.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_renderer_dx9/v_Texture2D_DX9.h"
#include "v_renderer_dx9/v_VertexFormat_DX9.h"
#include "v_renderer_dx9/v_VertexShader_DX9.h"

#include <Poco/Format.h>

#include <algorithm>

namespace v::dx9 {

using namespace d3d9;

namespace {

// --- translation tables ----------------------------------------------------------------

// By SrcBlendFactor.
constexpr D3DBLEND kSrcBlend[] = {
    D3DBLEND_ZERO,         D3DBLEND_ONE,          D3DBLEND_DESTCOLOR,
    D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA,     D3DBLEND_INVSRCALPHA,
    D3DBLEND_DESTALPHA,    D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT,
};
// By DstBlendFactor.
constexpr D3DBLEND kDstBlend[] = {
    D3DBLEND_ZERO,     D3DBLEND_ONE,         D3DBLEND_SRCCOLOR,  D3DBLEND_INVSRCCOLOR,
    D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA,
};
// By CompareFunc.
constexpr D3DCMPFUNC kCompare[] = {
    D3DCMP_NEVER, D3DCMP_ALWAYS,       D3DCMP_LESS,    D3DCMP_LESSEQUAL,
    D3DCMP_EQUAL, D3DCMP_GREATEREQUAL, D3DCMP_GREATER, D3DCMP_NOTEQUAL,
};

// A table entry, or `fallback` for a code outside the table (codes come
// from project files).
template <class T, std::size_t N, class Code> T Entry(const T (&table)[N], Code code, T fallback) {
  // A negative code wraps to a huge index, so the single upper-bound test covers both ends. Code 9
  // against the nine entries of kSrcBlend gives the fallback, code 8 the last entry.
  const auto index = static_cast<std::size_t>(code);
  return index < N ? table[index] : fallback;
}

// The fallbacks of the two blend translators belong together: an unknown source factor becomes ONE
// and an unknown destination factor ZERO, so source * 1 + destination * 0 draws the colour as if
// blending were off.
DWORD SrcBlend(SrcBlendFactor factor) {
  return Entry(kSrcBlend, factor, D3DBLEND_ONE);
}
DWORD DstBlend(DstBlendFactor factor) {
  return Entry(kDstBlend, factor, D3DBLEND_ZERO);
}
// An unknown code compares with LESS, which is not the first table entry; code 0 is NEVER and
// would hide every fragment.
DWORD Compare(CompareFunc func) {
  return Entry(kCompare, func, D3DCMP_LESS);
}

// Direct3D names the winding that is dropped, not the one that is kept: with ccw set the clockwise
// triangles are culled and the counter-clockwise ones stay.
DWORD CullMode(const CullState &cull) {
  if (!cull.enabled)
    return D3DCULL_NONE;
  return cull.ccw ? D3DCULL_CW : D3DCULL_CCW;
}

// The channel flags are single bits (red 1, green 2, blue 4, alpha 8), so red and alpha alone give
// 9 and an all-false mask gives 0, which writes no colour.
DWORD WriteMask(const ColorWriteMask &mask) {
  return (mask.red ? D3DCOLORWRITEENABLE_RED : 0u) | (mask.green ? D3DCOLORWRITEENABLE_GREEN : 0u) |
         (mask.blue ? D3DCOLORWRITEENABLE_BLUE : 0u) |
         (mask.alpha ? D3DCOLORWRITEENABLE_ALPHA : 0u);
}

// Sampler words: filters 0 NEAREST, 1 LINEAR, 2 to 5 texel-then-mipmap
// filters whose texel part decides; wraps 0 REPEAT, 1 CLAMP.
DWORD MinFilter(std::int32_t word) {
  // Words 4, 5 and anything unknown fall through to linear.
  return word == 0 || word == 2 || word == 3 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
}
// Magnification has no mipmap variants, so every word but 0 is linear. Word 2 therefore gives
// POINT from MinFilter and LINEAR here.
DWORD MagFilter(std::int32_t word) {
  return word == 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
}
DWORD Address(std::int32_t word) {
  return word == 0 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
}

// The cast cuts toward zero: 5 at scale 1.5 is 7.5 and becomes 7.
LONG Scaled(std::int32_t value, float scale) {
  return static_cast<LONG>(static_cast<float>(value) * scale);
}

} // namespace

// --- initial state -----------------------------------------------------------------------

void PdrRenderContext::InitPipelineState() {
  // May be null here. The per-unit vectors are sized before that is tested, because BindTexture
  // and the getters take their range check from them.
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();
  const auto units = static_cast<std::size_t>(std::max(caps_.MAX_TEXTURE_UNITS, 0));
  boundTextures_.assign(units, nullptr);
  // The first four words are min filter, mag filter, U and V wrap, in the order BindTexture reads
  // them. All 1 means linear and clamped, matching what the loop below sends to the device.
  samplerRecords_.assign(units, {1, 1, 1, 1, 0});
  if (d3d == nullptr)
    return;

  // Every unit empty, sampling linearly with clamped addresses.
  for (DWORD i = 0; i < units; ++i) {
    d3d->SetTexture(i, nullptr);
    d3d->SetSamplerState(i, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d3d->SetSamplerState(i, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d3d->SetSamplerState(i, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d3d->SetSamplerState(i, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  }

  // Fixed states of this back-end.
  d3d->SetRenderState(D3DRS_POINTSIZE, FloatToDWORD(2.0f));
  d3d->SetRenderState(D3DRS_LIGHTING, 0);
  // Without this switch Direct3D 9 ignores SRCBLENDALPHA and DESTBLENDALPHA and uses the colour
  // factors for alpha too.
  d3d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, 1);

  // The record's (default) render state.
  const RenderState &s = applied_;
  // Unlike ApplyRenderState, this sends the factors and the depth function even while blending or
  // the depth test is off, so that the device and the record agree from the start.
  // ApplyRenderState relies on that when it skips them.
  d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, s.blend.enabled ? 1u : 0u);
  d3d->SetRenderState(D3DRS_SRCBLEND, SrcBlend(s.blend.srcColor));
  d3d->SetRenderState(D3DRS_SRCBLENDALPHA, SrcBlend(s.blend.srcAlpha));
  d3d->SetRenderState(D3DRS_DESTBLEND, DstBlend(s.blend.dstColor));
  d3d->SetRenderState(D3DRS_DESTBLENDALPHA, DstBlend(s.blend.dstAlpha));
  d3d->SetRenderState(D3DRS_ZENABLE, s.depthTest ? 1u : 0u);
  d3d->SetRenderState(D3DRS_ZWRITEENABLE, s.depthWrite ? 1u : 0u);
  d3d->SetRenderState(D3DRS_ZFUNC, Compare(s.depthFunc));
  d3d->SetRenderState(D3DRS_CULLMODE, CullMode(s.cull));
  d3d->SetRenderState(D3DRS_SCISSORTESTENABLE, s.scissor.enabled ? 1u : 0u);
  // A RECT holds edges, not a size: x 10 with width 20 gives left 10 and right 30. No content
  // scale is applied here.
  const RECT scissor{s.scissor.x, s.scissor.y, s.scissor.x + s.scissor.width,
                     s.scissor.y + s.scissor.height};
  d3d->SetScissorRect(&scissor);
  d3d->SetRenderState(D3DRS_DEPTHBIAS, FloatToDWORD(s.polygonOffset ? s.polygonOffsetUnits : 0.0f));
  d3d->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS,
                      FloatToDWORD(s.polygonOffset ? s.polygonOffsetFactor : 0.0f));

  // Nothing bound.
  d3d->SetVertexDeclaration(nullptr);
  d3d->SetVertexShader(nullptr);
  d3d->SetPixelShader(nullptr);

  // The viewport the device starts with.
  D3DVIEWPORT9 viewport{};
  // Read back instead of assumed, so the record holds the device's own numbers.
  d3d->GetViewport(&viewport);
  appliedViewport_ = Viewport{
      static_cast<std::int32_t>(viewport.X), static_cast<std::int32_t>(viewport.Y),
      static_cast<std::int32_t>(viewport.Width), static_cast<std::int32_t>(viewport.Height)};
}

// --- apply operations --------------------------------------------------------------------

void PdrRenderContext::ApplyRenderState(const RenderState &state) {
  // Used without a null test: callers must make sure the device exists before applying state.
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();

  // Blending; the factors only while it is on.
  applied_.blend.enabled = state.blend.enabled;
  d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, state.blend.enabled ? 1u : 0u);
  // While blending is off the factors in the call are ignored, and both record and device keep the
  // last ones used. GetAppliedState can thus show factors that differ from the state passed in.
  if (state.blend.enabled) {
    applied_.blend.srcColor = state.blend.srcColor;
    applied_.blend.dstColor = state.blend.dstColor;
    applied_.blend.srcAlpha = state.blend.srcAlpha;
    applied_.blend.dstAlpha = state.blend.dstAlpha;
    d3d->SetRenderState(D3DRS_SRCBLEND, SrcBlend(state.blend.srcColor));
    d3d->SetRenderState(D3DRS_DESTBLEND, DstBlend(state.blend.dstColor));
    d3d->SetRenderState(D3DRS_SRCBLENDALPHA, SrcBlend(state.blend.srcAlpha));
    d3d->SetRenderState(D3DRS_DESTBLENDALPHA, DstBlend(state.blend.dstAlpha));
  }

  // Depth test; the function only while it is on.
  applied_.depthTest = state.depthTest;
  d3d->SetRenderState(D3DRS_ZENABLE, state.depthTest ? 1u : 0u);
  // Same rule as for the blend factors: with the test off, the earlier function stays in the
  // record and on the device.
  if (state.depthTest) {
    applied_.depthFunc = state.depthFunc;
    d3d->SetRenderState(D3DRS_ZFUNC, Compare(state.depthFunc));
  }

  // Culling.
  applied_.cull = state.cull;
  d3d->SetRenderState(D3DRS_CULLMODE, CullMode(state.cull));

  // Scissor.
  ApplyScissor(state.scissor);

  // Polygon offset: units as the depth bias, the factor as the slope.
  applied_.polygonOffset = state.polygonOffset;
  applied_.polygonOffsetFactor = state.polygonOffsetFactor;
  applied_.polygonOffsetUnits = state.polygonOffsetUnits;
  // Direct3D 9 has no on/off switch for the depth bias, so off is sent as zero for both values;
  // otherwise the bias of an earlier draw would stay in force. The record above still keeps the
  // unused numbers. Float states travel as their bit pattern in a DWORD, hence FloatToDWORD.
  d3d->SetRenderState(D3DRS_DEPTHBIAS,
                      FloatToDWORD(state.polygonOffset ? state.polygonOffsetUnits : 0.0f));
  d3d->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS,
                      FloatToDWORD(state.polygonOffset ? state.polygonOffsetFactor : 0.0f));

  // Colour write mask.
  applied_.colorWrite = state.colorWrite;
  // This mask is sent on every call, so a draw with some channels masked cannot affect the next
  // one.
  d3d->SetRenderState(D3DRS_COLORWRITEENABLE, WriteMask(state.colorWrite));

  // Depth writes.
  applied_.depthWrite = state.depthWrite;
  d3d->SetRenderState(D3DRS_ZWRITEENABLE, state.depthWrite ? 1u : 0u);
}

float PdrRenderContext::RectangleScale() const {
  // Render targets are measured in their own pixels. For the window a scale of 2 turns an 800 by
  // 600 viewport into 1600 by 1200. The result follows the current renderTarget, so that must not
  // change between ApplyRenderTargets and the viewport and scissor calls that belong to it.
  if (renderTarget != nullptr || RenderingDisplay == nullptr)
    return 1.0f;
  return RenderingDisplay->GetContentScale();
}

void PdrRenderContext::ApplyScissor(const ScissorState &scissor) {
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();
  applied_.scissor.enabled = scissor.enabled;
  d3d->SetRenderState(D3DRS_SCISSORTESTENABLE, scissor.enabled ? 1u : 0u);
  // While the test is off the rectangle has no effect, so the last one is kept in the record and
  // on the device; only the enabled flag changes.
  if (!scissor.enabled)
    return;
  // The record keeps the unscaled rectangle; only the device sees the scaled one.
  applied_.scissor = scissor;
  // Counted from the top, like Direct3D's: not flipped.
  const float s = RectangleScale();
  // The edges are scaled, not the width and height, so neighbouring rectangles still meet after
  // the cut to whole pixels. At scale 1.5, spans 0 to 5 and 5 to 10 become 0 to 7 and 7 to 15.
  const RECT rect{Scaled(scissor.x, s), Scaled(scissor.y, s), Scaled(scissor.x + scissor.width, s),
                  Scaled(scissor.y + scissor.height, s)};
  d3d->SetScissorRect(&rect);
}

void PdrRenderContext::ApplyRenderTargets() {
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();
  // At least one slot, because target 0 has to be set even if the caps report no draw buffers.
  const DWORD slots = static_cast<DWORD>(std::max(caps_.MAX_DRAW_BUFFERS, 1));
  if (renderTarget != nullptr) {
    PdrRenderDevice &device = *GetPdrDevice();
    // Drawn attachments pack from target 0; one whose texture could not
    // be made binds nothing.
    DWORD bound = 0;
    // Bounded by both the adapter's targets and the framework's slots. With attachments in slots 0
    // and 2 flagged as drawn, they land on targets 0 and 1, so a pixel shader's second output goes
    // to slot 2.
    for (int j = 0; j < static_cast<int>(slots) && j < RenderTarget::kColorSlotCount; ++j) {
      Texture2D *attachment = renderTarget->GetColorAttachment(j);
      if (attachment == nullptr || !renderTarget->GetColorAttachmentFlag(j))
        continue;
      PdrTexture2D *texture = device.GetPdrTexture2D(attachment->GetResource());
      IDirect3DSurface9 *surface = nullptr;
      if (texture == nullptr || texture->GetTexture() == nullptr ||
          FAILED(texture->GetTexture()->GetSurfaceLevel(0, &surface)))
        continue;
      // GetSurfaceLevel handed over a reference and the device takes its own while the surface is
      // bound, so ours is released at once. Without the Release each call would leak one
      // reference, and a surface still held makes a later device reset fail.
      d3d->SetRenderTarget(bound++, surface);
      surface->Release();
    }
    // The rest none.
    for (DWORD i = bound; i < slots; ++i)
      d3d->SetRenderTarget(i, nullptr);
    // Depth.
    IDirect3DSurface9 *depth = nullptr;
    if (Texture2D *attachment = renderTarget->GetDepthAttachment()) {
      PdrTexture2D *texture = device.GetPdrTexture2D(attachment->GetResource());
      if (texture != nullptr && texture->GetTexture() != nullptr &&
          FAILED(texture->GetTexture()->GetSurfaceLevel(0, &depth)))
        depth = nullptr;
    }
    // Set even when null: otherwise the depth surface of the previous target would stay bound, and
    // its size need not fit the new colour target.
    d3d->SetDepthStencilSurface(depth);
    if (depth != nullptr)
      depth->Release();
  } else {
    // Back to the window: the higher targets are cleared as well, so that attachments left from a
    // multi-target pass stop receiving output.
    d3d->SetRenderTarget(0, native_->GetBackBuffer());
    for (DWORD i = 1; i < slots; ++i)
      d3d->SetRenderTarget(i, nullptr);
    d3d->SetDepthStencilSurface(native_->GetDepthStencilSurface());
  }
  // Direct3D 9 set the viewport to the whole new target.
  D3DVIEWPORT9 viewport{};
  // Setting target 0 also resets the scissor rectangle to the full target. ApplyViewport and
  // ApplyScissor must therefore run after this method, or their rectangles are lost. Until
  // ApplyViewport runs, the record holds device pixels.
  d3d->GetViewport(&viewport);
  appliedViewport_ = Viewport{
      static_cast<std::int32_t>(viewport.X), static_cast<std::int32_t>(viewport.Y),
      static_cast<std::int32_t>(viewport.Width), static_cast<std::int32_t>(viewport.Height)};
}

void PdrRenderContext::ApplyViewport() {
  // From here on the record holds the framework's unscaled viewport; the scaled numbers go to the
  // device alone.
  appliedViewport_ = viewport;
  const float s = RectangleScale();
  const D3DVIEWPORT9 d3dViewport{static_cast<DWORD>(Scaled(viewport.x, s)),
                                 static_cast<DWORD>(Scaled(viewport.y, s)),
                                 static_cast<DWORD>(Scaled(viewport.width, s)),
                                 static_cast<DWORD>(Scaled(viewport.height, s)),
                                 0.0f,
                                 1.0f};
  PdrNativeRenderContext::GetDirect3DDevice()->SetViewport(&d3dViewport);
}

// --- texture units -----------------------------------------------------------------------

void PdrRenderContext::BindTexture(int unit, PdrTexture *texture) {
  // This check also guards samplerRecords_, which InitPipelineState gives the same length.
  if (unit < 0 || static_cast<std::size_t>(unit) >= boundTextures_.size()) {
    // Shader model 3 names up to 16 samplers; the adapter may have fewer.
    poco_debug(logger_, Poco::format("BindTexture: sampler %d beyond the %z units ignored", unit,
                                     boundTextures_.size()));
    return;
  }
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();
  const auto stage = static_cast<DWORD>(unit);
  // A plain pointer that owns nothing. A texture about to be destroyed must be passed to
  // ForgetTexture first, or the entry dangles.
  boundTextures_[static_cast<std::size_t>(unit)] = texture;
  // An empty unit keeps its sampler record and states; the next texture bound there overwrites
  // them.
  if (texture == nullptr) {
    d3d->SetTexture(stage, nullptr);
    return;
  }
  d3d->SetTexture(stage, texture->GetNativeTexture());
  std::array<std::int32_t, 5> &record = samplerRecords_[static_cast<std::size_t>(unit)];
  // Only four of the five words are taken over; the fifth keeps the value from InitPipelineState.
  // Sampler states belong to the unit in Direct3D 9, not to the texture, so they are sent again
  // with every bind.
  std::copy_n(texture->sampler.begin(), 4, record.begin());
  d3d->SetSamplerState(stage, D3DSAMP_MINFILTER, MinFilter(record[0]));
  d3d->SetSamplerState(stage, D3DSAMP_MAGFILTER, MagFilter(record[1]));
  d3d->SetSamplerState(stage, D3DSAMP_ADDRESSU, Address(record[2]));
  d3d->SetSamplerState(stage, D3DSAMP_ADDRESSV, Address(record[3]));
}

// Null means either an empty unit or one out of range.
PdrTexture *PdrRenderContext::GetBoundTexture(int unit) const {
  return unit >= 0 && static_cast<std::size_t>(unit) < boundTextures_.size()
             ? boundTextures_[static_cast<std::size_t>(unit)]
             : nullptr;
}

// Returns a reference, so an out-of-range unit needs an object that outlives the call: a static
// record of zeros. References into samplerRecords_ last only until InitPipelineState fills it
// again.
const std::array<std::int32_t, 5> &PdrRenderContext::GetSamplerRecord(int unit) const {
  static const std::array<std::int32_t, 5> none{};
  return unit >= 0 && static_cast<std::size_t>(unit) < samplerRecords_.size()
             ? samplerRecords_[static_cast<std::size_t>(unit)]
             : none;
}

// --- forgetting --------------------------------------------------------------------------

void PdrRenderContext::ForgetIndexBuffer(const PdrIndexBuffer *buffer) {
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();
  // Anything but the bound buffer is left alone, so the render device can call this for each
  // buffer it drops without disturbing the current one.
  if (buffer != nullptr && buffer == indexBuffer_ && d3d != nullptr) {
    indexBuffer_ = nullptr;
    d3d->SetIndices(nullptr);
  }
}

void PdrRenderContext::ForgetShader(const PdrShader *shader) {
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();
  if (shader == nullptr || d3d == nullptr)
    return;
  // The pointer's identity tells the stage; no shader type is asked for. A shader bound to neither
  // stage changes nothing.
  if (shader == vertexShader_) {
    vertexShader_ = nullptr;
    d3d->SetVertexShader(nullptr);
  } else if (shader == pixelShader_) {
    pixelShader_ = nullptr;
    d3d->SetPixelShader(nullptr);
  }
}

void PdrRenderContext::ForgetTexture(const PdrTexture *texture) {
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();
  auto found = std::find(boundTextures_.begin(), boundTextures_.end(), texture);
  // The null test matters because searching for null would find the first empty unit. The distance
  // from the start is the stage number: the fourth element is stage 3.
  if (texture != nullptr && d3d != nullptr && found != boundTextures_.end()) {
    *found = nullptr;
    d3d->SetTexture(static_cast<DWORD>(found - boundTextures_.begin()), nullptr);
  }
}

void PdrRenderContext::ForgetVertexFormat(const PdrVertexFormat *format) {
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();
  if (format != nullptr && format == vertexFormat_ && d3d != nullptr) {
    vertexFormat_ = nullptr;
    d3d->SetVertexDeclaration(nullptr);
  }
}

// The records are cleared before the device is tested, so no stale pointer survives even when
// there is no device left to tell. Sampler records and the applied state stay as they were.
void PdrRenderContext::UnbindAll() {
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();
  vertexFormat_ = nullptr;
  indexBuffer_ = nullptr;
  vertexShader_ = nullptr;
  pixelShader_ = nullptr;
  std::fill(boundTextures_.begin(), boundTextures_.end(), nullptr);
  if (d3d == nullptr)
    return;
  // Bound objects are referenced by the device; unbinding lets go of them, which matters before a
  // reset, since that fails while default-pool resources are still held.
  d3d->SetVertexDeclaration(nullptr);
  d3d->SetIndices(nullptr);
  d3d->SetVertexShader(nullptr);
  d3d->SetPixelShader(nullptr);
  for (DWORD i = 0; i < boundTextures_.size(); ++i)
    d3d->SetTexture(i, nullptr);
  // Streams have no record in this class, so all of them are cleared without a check.
  for (UINT s = 0; s < static_cast<UINT>(RenderState::kVertexStreamCount); ++s)
    d3d->SetStreamSource(s, nullptr, 0, 0);
}

} // namespace v::dx9
