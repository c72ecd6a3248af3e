// The Direct3D 9 render context, in sections (the pipeline state is in
// v_RenderContext_DX9_Pipeline.cpp, the texture transfer in
// v_RenderContext_DX9_Transfer.cpp):
//   construction   Init, destruction
//   frames         begin, end, present and the loss hand-over
//   buffers        uploads on bind
//   drawing        draw state, draws and clears

#include "v_renderer_dx9/v_RenderContext_DX9.h"

#include "v/v_Buffer.h"
#include "v/v_Log.h"
#include "v_renderer_dx9/v_D3DDevice_DX9.h"
#include "v/v_RenderTarget.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_VertexFormat.h"
#include "v_renderer_dx9/v_FragmentShader_DX9.h"
#include "v_renderer_dx9/v_IndexBuffer_DX9.h"
#include "v_renderer_dx9/v_NativeRenderContext_GLFW_DX9.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_renderer_dx9/v_Texture2DArray_DX9.h"
#include "v_renderer_dx9/v_Texture2D_DX9.h"
#include "v_renderer_dx9/v_TextureCube_DX9.h"
#include "v_renderer_dx9/v_VertexBuffer_DX9.h"
#include "v_renderer_dx9/v_VertexFormat_DX9.h"
#include "v_renderer_dx9/v_VertexShader_DX9.h"

#include <Poco/Format.h>
#include <Poco/Types.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace v::dx9 {

using namespace d3d9;

namespace {

// Turns a number of elements into the number of primitives that Direct3D 9 draws take. Ten
// elements make (10 − 2) / 1 = 8 triangles as a strip, and 10 / 3 = 3 as a list, where the
// left-over element is dropped.
struct PrimitiveMapping {
  D3DPRIMITIVETYPE type;
  // primitives = (elements − subtract) / divide, 0 below subtract
  std::uint32_t subtract;
  // At least 1 in each row of the table, because Draw divides by it unchecked.
  std::uint32_t divide;
};

// By PrimitiveType. PATCHES has no Direct3D 9 type: the device refuses it.
constexpr PrimitiveMapping kPrimitives[] = {
    {D3DPT_POINTLIST, 0, 1},
    {D3DPT_LINELIST, 0, 2},
    {D3DPT_LINESTRIP, 1, 1},
    {D3DPT_TRIANGLELIST, 0, 3},
    {D3DPT_TRIANGLESTRIP, 2, 1},
    {D3DPT_TRIANGLEFAN, 2, 1},
    {static_cast<D3DPRIMITIVETYPE>(0), 0, 1},
};

// A colour channel as a byte: clamped to 0..1, times 255, truncated.
DWORD ChannelByte(float value) {
  const float clamped = std::clamp(value, 0.0f, 1.0f); // NaN stays NaN
  // NaN fails the comparison and gives 0, as converting it to an integer would be undefined. A
  // value of 0.5 gives 127.5 and is truncated to 127.
  return clamped >= 0.0f ? static_cast<DWORD>(clamped * 255.0f) & 0xFFu : 0u;
}

} // namespace

// --- construction ------------------------------------------------------------------

PdrRenderContext::PdrRenderContext(PdrRenderDevice &device, const VarMap &options)
    : RenderContext(&device, options), logger_(Log::GetLogger("v.dx9.PdrRenderContext")) {
  poco_debug(logger_, Poco::format("CONSTRUCT: ID[%?d]", Identity(this)));
  Init();
}

// The order matters. The native context makes the window and, unless told not to, the device, so
// their addresses can be published only after it. The render device is handed this context last,
// when its pipeline state is set up.
void PdrRenderContext::Init() {
  poco_notice(logger_, "Init...");
  RenderContext::SetCurrent(this);
  native_ = std::make_unique<PdrNativeRenderContext>(options_);
  // Holds 0 when this context was made with "nodevice" and no other has created the device yet.
  properties_["device"] = Identity(PdrNativeRenderContext::GetDirect3DDevice());
  properties_["window"] = Identity(native_->GetWindow());
  poco_notice(logger_, "Init pipeline state...");
  InitPipelineState();
  GetPdrDevice()->AddContext(this);
  poco_notice(logger_, "Init... DONE!");
}

// Bindings are dropped while the native context still exists; then its surfaces and window go. The
// render device forgets this context last.
PdrRenderContext::~PdrRenderContext() {
  poco_debug(logger_, Poco::format("DESTRUCT: ID[%?d]", Identity(this)));
  if (native_) {
    native_->MakeCurrent();
    UnbindAll();
    native_->Release();
    native_.reset();
  }
  if (device_ != nullptr)
    device_->RemoveContext(this);
}

// The cast holds because the constructor accepts nothing but a PdrRenderDevice. A null device_
// stays null, which callers that may run without a device check.
PdrRenderDevice *PdrRenderContext::GetPdrDevice() const {
  return static_cast<PdrRenderDevice *>(device_);
}

// --- frames --------------------------------------------------------------------------

bool PdrRenderContext::BeginGPUFrame() {
  // Several contexts can share the device, so the one that starts a frame makes itself current
  // first.
  RenderContext::SetCurrent(this);
  return native_->BeginFrame();
}

void PdrRenderContext::EndGPUFrame() {
  native_->EndFrame();
}

void PdrRenderContext::SwapBuffers() {
  // When this fails, the native context has already released its surfaces and marked itself lost.
  // What remains is to tell the render device, which is shared with the other contexts, and to
  // drop this context's bindings.
  if (native_->Present())
    return;
  if (PdrRenderDevice *device = GetPdrDevice())
    device->MarkDeviceLost();
  UnbindAll();
}

// --- buffers -------------------------------------------------------------------------

void PdrRenderContext::BindVertexBuffer(VertexBuffer *buffer) {
  // Only brings the native copy up to date. The stream itself is set at the draw by
  // ApplyDrawState, which calls Update again and so picks up changes made after the bind.
  PdrRenderDevice *device = GetPdrDevice();
  if (PdrVertexBuffer *copy = device != nullptr ? device->GetPdrVertexBuffer(buffer) : nullptr)
    copy->Update(*buffer);
}

void PdrRenderContext::BindIndexBuffer(IndexBuffer *buffer) {
  // As with vertex buffers, this uploads but sets nothing on the device; ApplyDrawState calls
  // SetIndices.
  PdrRenderDevice *device = GetPdrDevice();
  if (PdrIndexBuffer *copy = device != nullptr ? device->GetPdrIndexBuffer(buffer) : nullptr)
    copy->Update(*buffer);
}

// --- drawing -------------------------------------------------------------------------

void PdrRenderContext::Draw(PrimitiveType primitive, std::uint32_t first, std::uint32_t count,
                            const RenderState &state, std::uint32_t) {
  PdrRenderDevice *device = GetPdrDevice();
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();
  if (device == nullptr || d3d == nullptr)
    return;
  const ShaderParameters *vp = state.parameters[ShaderStage::Vertex];
  const ShaderParameters *fp = state.parameters[ShaderStage::Fragment];
  // ApplyDrawState relies on these checks: it dereferences the format and both stages without
  // testing them, and casts the shaders to their vertex and fragment classes by static_cast, which
  // would be undefined for a stage of another type.
  if (state.vertexFormat == nullptr || vp == nullptr || fp == nullptr ||
      vp->GetShader() == nullptr || fp->GetShader() == nullptr ||
      vp->GetShader()->GetType() != ShaderResourceType::Vertex ||
      fp->GetShader()->GetType() != ShaderResourceType::Fragment) {
    poco_debug(logger_, "Draw skipped: no vertex format or no vertex and fragment stage");
    return;
  }

  // Targets, viewport and the draw's state (the shaders are made,
  // and compiled, on their first draw).
  ApplyRenderTargets();
  // Comes after the targets because Direct3D 9 resets the viewport to the full surface whenever
  // render target 0 is set.
  ApplyViewport();
  // Also sets indexBuffer_, which decides below between an indexed and a plain draw.
  ApplyDrawState(state);

  // Primitives.
  const auto code = static_cast<std::size_t>(primitive);
  // A code beyond the table uses the last row, the one for PATCHES, instead of reading past the
  // end.
  const PrimitiveMapping &mapping =
      code < std::size(kPrimitives) ? kPrimitives[code] : kPrimitives[std::size(kPrimitives) - 1];
  // The comparison guards the unsigned subtraction: a strip of 1 element would otherwise wrap to a
  // huge count. A strip of 2 gives 0, a strip of 3 gives 1 triangle.
  const std::uint32_t primitives =
      count > mapping.subtract ? (count - mapping.subtract) / mapping.divide : 0;

  // Indexed when the draw has indices; the vertex count is that of the
  // vertices of stream 0.
  if (indexBuffer_ != nullptr) {
    const VertexBuffer *stream0 = state.vertexBuffers[0];
    const auto vertices = static_cast<UINT>(stream0 != nullptr ? stream0->GetElementCount() : 0);
    // The base vertex and the lowest index are 0, so indices count from the start of the streams.
    // Here `first` is a position in the index buffer; in the plain draw it is a vertex.
    d3d->DrawIndexedPrimitive(mapping.type, 0, 0, vertices, first, primitives);
  } else {
    d3d->DrawPrimitive(mapping.type, first, primitives);
  }

  // Counts the elements asked for, not primitives. A draw refused by the checks above is not
  // counted, but one that came to 0 primitives is.
  elementsThisFrame_ += count;
  callsThisFrame_ += 1;
}

// Puts everything a draw needs on the device: state, shaders, constants, samplers, indices,
// streams and declaration. It must be called after Draw's checks and after ApplyViewport, since
// the half-pixel correction depends on the viewport. The shaders are set before their parameters
// are sent.
void PdrRenderContext::ApplyDrawState(const RenderState &state) {
  PdrRenderDevice &device = *GetPdrDevice();
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();

  // Fixed-function state.
  ApplyRenderState(state);

  // Shaders (Draw checked the stages' types); the Direct3D
  // shader is none when a stage failed to compile.
  auto *vertex = static_cast<PdrVertexShader *>(
      device.GetPdrShader(state.parameters[ShaderStage::Vertex]->GetShader()));
  vertexShader_ = vertex;
  d3d->SetVertexShader(vertex->GetNative());
  auto *fragment = static_cast<PdrFragmentShader *>(
      device.GetPdrShader(state.parameters[ShaderStage::Fragment]->GetShader()));
  pixelShader_ = fragment;
  d3d->SetPixelShader(fragment->GetNative());

  // Uniforms, and the fragment stage's samplers.
  SendVertexParameters(state, vertex);
  // Stages translated from GLSL correct for Direct3D's pixel centres.
  const float scale = RectangleScale();
  // Direct3D 9 puts pixel centres on whole coordinates, half a pixel away from OpenGL's, so the
  // shift depends on the viewport's size in real pixels. A width of 801 at a scale of 1.5 is
  // 1201.5 and is sent as 1201.
  vertex->SendHalfPixel(std::trunc(static_cast<float>(viewport.width) * scale),
                        std::trunc(static_cast<float>(viewport.height) * scale));
  SendFragmentParameters(state, fragment);

  // Indices.
  IndexBuffer *indices = state.indexBuffer;
  // An index buffer without elements counts as none, which turns the draw into a plain one.
  if (indices != nullptr && indices->GetElementCount() > 0) {
    indexBuffer_ = device.GetPdrIndexBuffer(indices);
    indexBuffer_->Update(*indices);
    d3d->SetIndices(indexBuffer_->GetNative());
  } else {
    indexBuffer_ = nullptr;
    d3d->SetIndices(nullptr);
  }

  // Vertex streams.
  for (int s = 0; s < RenderState::kVertexStreamCount; ++s) {
    VertexBuffer *buffer = state.vertexBuffers[static_cast<std::size_t>(s)];
    if (buffer != nullptr && buffer->GetElementCount() > 0) {
      PdrVertexBuffer *copy = device.GetPdrVertexBuffer(buffer);
      copy->Update(*buffer);
      // The stride is the vertex format's, not the buffer's, so the format must describe the
      // layout that the buffer really has.
      d3d->SetStreamSource(static_cast<UINT>(s), copy->GetNative(), 0,
                           static_cast<UINT>(state.vertexFormat->GetStride(s)));
    } else {
      // The device keeps its streams between draws; an unused one is cleared so that the previous
      // draw's buffer does not stay attached.
      d3d->SetStreamSource(static_cast<UINT>(s), nullptr, 0, 0);
    }
  }

  // Vertex declaration.
  vertexFormat_ = device.GetPdrVertexFormat(state.vertexFormat);
  d3d->SetVertexDeclaration(vertexFormat_->GetNative());
}

// Walks the parameters that the shader resource declares and matches each by id with the draw's
// value and the shader's record. Where either is missing nothing is sent, and the device's
// registers keep what they held.
void PdrRenderContext::SendVertexParameters(const RenderState &state, PdrVertexShader *shader) {
  const ShaderParameters &values = *state.parameters[ShaderStage::Vertex];
  for (const ShaderParameterInfo &declaration : values.GetShader()->GetParameters()) {
    const ShaderParameter *value = values.GetParameter(declaration.id);
    PdrShaderParameter *record = shader->GetParameter(declaration.id);
    if (value == nullptr || record == nullptr || value->GetType() == ShaderParameterType::Sampler ||
        value->GetType() == ShaderParameterType::Image)
      continue; // vertex samplers are not bound
    record->CopyFrom(*value);
    shader->UploadParameter(*record);
  }
}

// Plain values go the same way as in the vertex stage, through the shader's record. Samplers need
// no record: their texture is resolved to its native copy and bound to a unit. A sampler without a
// texture is passed over, so its unit keeps the earlier binding.
void PdrRenderContext::SendFragmentParameters(const RenderState &state, PdrFragmentShader *shader) {
  PdrRenderDevice &device = *GetPdrDevice();
  const ShaderParameters &values = *state.parameters[ShaderStage::Fragment];
  for (const ShaderParameterInfo &declaration : values.GetShader()->GetParameters()) {
    const ShaderParameter *value = values.GetParameter(declaration.id);
    if (value == nullptr || value->GetType() == ShaderParameterType::Image)
      continue;
    if (value->GetType() != ShaderParameterType::Sampler) {
      if (PdrShaderParameter *record = shader->GetParameter(declaration.id)) {
        record->CopyFrom(*value);
        shader->UploadParameter(*record);
      }
      continue;
    }
    Texture *texture = value->GetTexture();
    if (texture == nullptr)
      continue;
    PdrTexture *native = nullptr;
    if (texture->GetKind() == TextureKind::Cube) {
      // A texture whose class does not match its kind makes the cast null.
      native = device.GetPdrTextureCube(dynamic_cast<const TextureCube *>(texture));
    } else if (texture->GetKind() == TextureKind::Texture2D) {
      if (const auto *texture2D = dynamic_cast<const Texture2D *>(texture))
        native = device.GetPdrTexture2D(texture2D->GetResource());
    }
    // Direct3D 9 has no array textures: the unit stays as it was.
    if (native == nullptr)
      continue;
    const SamplerState &sampler = texture->GetSamplerState();
    // The framework keeps filtering and wrapping with the texture, so they are copied to the
    // native one before BindTexture receives it. They are refreshed at each draw, which lets a
    // changed sampler state take effect without a new texture.
    native->sampler = {sampler.minFilter, sampler.magFilter, sampler.wrapS, sampler.wrapT,
                       sampler.compare};
    // The register assigned to the sampler in the shader serves as the texture unit.
    BindTexture(static_cast<int>(shader->GetRegisterIndex(declaration.id)), native);
  }
}

// Sets targets, viewport and scissor first, because Direct3D's Clear works on the current targets
// and is limited by the other two. The colour arrives as RGBA floats: (1, 0, 0.5, 1) is packed as
// 0xFFFF007F.
void PdrRenderContext::Clear(const ClearState &clear) {
  IDirect3DDevice9 *d3d = PdrNativeRenderContext::GetDirect3DDevice();
  if (d3d == nullptr)
    return;
  // Targets, viewport, scissor.
  ApplyRenderTargets();
  ApplyViewport();
  ApplyScissor(clear.scissor);

  // The masks stay set for the next draw.
  applied_.colorWrite = clear.colorWrite;
  d3d->SetRenderState(D3DRS_COLORWRITEENABLE,
                      (clear.colorWrite.red ? D3DCOLORWRITEENABLE_RED : 0u) |
                          (clear.colorWrite.green ? D3DCOLORWRITEENABLE_GREEN : 0u) |
                          (clear.colorWrite.blue ? D3DCOLORWRITEENABLE_BLUE : 0u) |
                          (clear.colorWrite.alpha ? D3DCOLORWRITEENABLE_ALPHA : 0u));
  // applied_ records what the device was last given, so the record and the device's state have to
  // change together.
  applied_.depthWrite = clear.depthWrite;
  d3d->SetRenderState(D3DRS_ZWRITEENABLE, clear.depthWrite ? 1u : 0u);

  // Direct3D takes the clear colour packed as ARGB.
  const D3DCOLOR color = ChannelByte(clear.color[3]) << 24 | ChannelByte(clear.color[0]) << 16 |
                         ChannelByte(clear.color[1]) << 8 | ChannelByte(clear.color[2]);

  // What there is to clear: a render target's stencil never.
  DWORD flags = 0;
  // Direct3D 9 fails the whole call when asked to clear a depth or stencil buffer that is not
  // there, so each flag is added only for an existing one. COLOR and DEPTH on a window without a
  // depth-stencil surface clears just the colour.
  if (renderTarget != nullptr) {
    if ((clear.flags & ClearState::COLOR) && renderTarget->HasColorAttachments())
      flags |= D3DCLEAR_TARGET;
    if ((clear.flags & ClearState::DEPTH) && renderTarget->HasDepthAttachment())
      flags |= D3DCLEAR_ZBUFFER;
  } else {
    const bool depthStencil = native_->GetDepthStencilSurface() != nullptr;
    if (clear.flags & ClearState::COLOR)
      flags |= D3DCLEAR_TARGET;
    if ((clear.flags & ClearState::DEPTH) && depthStencil)
      flags |= D3DCLEAR_ZBUFFER;
    if ((clear.flags & ClearState::STENCIL) && depthStencil)
      flags |= D3DCLEAR_STENCIL;
  }

  // The whole viewport; nothing to do without a buffer to clear.
  if (flags != 0)
    d3d->Clear(0, nullptr, flags, color, static_cast<float>(clear.depth),
               static_cast<DWORD>(clear.stencil));

  // Counted as a call even when no flag was left and the device was not asked to clear.
  callsThisFrame_ += 1;
}

} // namespace v::dx9
