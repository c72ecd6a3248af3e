// The device's state calls: each records what Direct3D 9 was told and marks
// the GL state it decides, which the next draw or clear applies
// (ApplyFramebuffer, ApplyState). A value equal to the recorded one marks
// nothing.

#include "d3d9gl/d3d9gl_Buffer.h"
#include "d3d9gl/d3d9gl_Device.h"
#include "d3d9gl/d3d9gl_Direct3D.h"
#include "d3d9gl/d3d9gl_GL.h"
#include "d3d9gl/d3d9gl_Host.h"
#include "d3d9gl/d3d9gl_Surface.h"
#include "d3d9gl/d3d9gl_Texture.h"
#include "d3d9gl/d3d9gl_VertexDeclaration.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cstring>

namespace v::d3d9gl {

using namespace d3d9;

namespace {} // namespace

// Records what the state calls were told and carries the changed parts over to GL on request.
// GroupOf ties a render state to a bit of dirty_; setters add bits, and ApplyFramebuffer and
// ApplyState clear them as they issue the GL calls. Samplers carry flags of their own, which
// ApplyTextures consumes. Shaders, declaration, streams, indices and constants set no mark,
// because the draw compares them with what it used last. The Apply functions need the GL context
// current, and ApplyFramebuffer must run before ApplyState is given the framebuffer bit, which it
// clears without acting.
std::uint32_t Device::GroupOf(D3DRENDERSTATETYPE state) {
  switch (state) {
  case D3DRS_ALPHABLENDENABLE:
  case D3DRS_SRCBLEND:
  case D3DRS_DESTBLEND:
  case D3DRS_SEPARATEALPHABLENDENABLE:
  case D3DRS_SRCBLENDALPHA:
  case D3DRS_DESTBLENDALPHA:
    return kBlend;
  case D3DRS_ZENABLE:
  case D3DRS_ZFUNC:
  case D3DRS_ZWRITEENABLE:
    return kDepth;
  case D3DRS_CULLMODE:
    return kCull;
  case D3DRS_COLORWRITEENABLE:
    return kColorMask;
  case D3DRS_DEPTHBIAS:
  case D3DRS_SLOPESCALEDEPTHBIAS:
    return kDepthBias;
  case D3DRS_POINTSIZE:
    return kPointSize;
  case D3DRS_SCISSORTESTENABLE:
    return kScissor;
  default:
    return 0; // lighting and other fixed-function states: no shader here reads them
  }
}

namespace {

// D3DBLEND_ONE has no case of its own: it takes the default, as does a value not listed.
GLenum BlendFactor(DWORD blend) {
  switch (blend) {
  case D3DBLEND_ZERO:
    return GL_ZERO;
  case D3DBLEND_SRCCOLOR:
    return GL_SRC_COLOR;
  case D3DBLEND_INVSRCCOLOR:
    return GL_ONE_MINUS_SRC_COLOR;
  case D3DBLEND_SRCALPHA:
    return GL_SRC_ALPHA;
  case D3DBLEND_INVSRCALPHA:
    return GL_ONE_MINUS_SRC_ALPHA;
  case D3DBLEND_DESTALPHA:
    return GL_DST_ALPHA;
  case D3DBLEND_INVDESTALPHA:
    return GL_ONE_MINUS_DST_ALPHA;
  case D3DBLEND_DESTCOLOR:
    return GL_DST_COLOR;
  case D3DBLEND_INVDESTCOLOR:
    return GL_ONE_MINUS_DST_COLOR;
  case D3DBLEND_SRCALPHASAT:
    return GL_SRC_ALPHA_SATURATE;
  default:
    return GL_ONE;
  }
}

// The default serves D3DCMP_ALWAYS and also values outside the enumeration, such as 0, so an unset
// function lets everything pass.
GLenum CompareFunc(DWORD func) {
  switch (func) {
  case D3DCMP_NEVER:
    return GL_NEVER;
  case D3DCMP_LESS:
    return GL_LESS;
  case D3DCMP_EQUAL:
    return GL_EQUAL;
  case D3DCMP_LESSEQUAL:
    return GL_LEQUAL;
  case D3DCMP_GREATER:
    return GL_GREATER;
  case D3DCMP_NOTEQUAL:
    return GL_NOTEQUAL;
  case D3DCMP_GREATEREQUAL:
    return GL_GEQUAL;
  default:
    return GL_ALWAYS;
  }
}

// Wrapping is the default, for Direct3D's own wrap value as well as for 0 and unknown ones.
GLint AddressMode(DWORD mode) {
  switch (mode) {
  case 2: // D3DTADDRESS_MIRROR
    return GL_MIRRORED_REPEAT;
  case D3DTADDRESS_CLAMP:
    return GL_CLAMP_TO_EDGE;
  case 4: // D3DTADDRESS_BORDER
    return GL_CLAMP_TO_BORDER;
  case 5: // D3DTADDRESS_MIRRORONCE
    return GL_MIRROR_CLAMP_TO_EDGE;
  default:
    return GL_REPEAT;
  }
}

// Filters above linear, such as anisotropic, become GL_LINEAR. Neither result selects mipmaps, so
// as a minifying filter both read the base level.
GLint Filter(DWORD filter) {
  return filter == D3DTEXF_POINT || filter == 0 ? GL_NEAREST : GL_LINEAR;
}

// Direct3D 9's depth bias is a depth difference; GL's polygon offset units
// are steps of the 24-bit depth buffer.
constexpr float kDepthSteps = 16777216.0f;

} // namespace

// --- render and sampler states -------------------------------------------------------

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
  const auto index = static_cast<std::size_t>(State);
  if (index >= renderStates_.size())
    return Refuse("SetRenderState", Poco::format("unknown render state %z", index));
  // Returns before anything is marked; this is what makes repeated setting of the same states free
  // of GL work.
  if (renderStates_[index] == Value)
    return D3D_OK;
  renderStates_[index] = Value;
  // Added to the bits already pending, which may come from several calls since the last draw. A
  // state whose group is 0 is recorded but marks nothing.
  dirty_ |= GroupOf(State);
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
  if (Sampler >= static_cast<DWORD>(kSamplers) || Type >= static_cast<DWORD>(kSamplerStates))
    return Refuse("SetSamplerState", "sampler or state out of range");
  // The parameter named Sampler hides the type of the same name, hence the `struct` in front.
  struct Sampler &sampler = samplers_[Sampler];
  if (sampler.states[Type] != Value) {
    sampler.states[Type] = Value;
    // One flag covers the whole sampler, so a change to one state makes ApplyTextures send its
    // parameters again.
    sampler.dirtyState = true;
  }
  return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT *pRect) {
  if (pRect == nullptr)
    return Refuse("SetScissorRect", "no rectangle");
  // Recorded and marked even while the scissor test is off; ApplyState looks at
  // D3DRS_SCISSORTESTENABLE when it applies the group.
  if (std::memcmp(&scissor_, pRect, sizeof scissor_) != 0) {
    scissor_ = *pRect;
    dirty_ |= kScissor;
  }
  return D3D_OK;
}

// Answers from the record, so it also shows the viewport that SetRenderTarget put in place, before
// GL has seen it.
HRESULT Device::GetViewport(D3DVIEWPORT9 *pViewport) {
  if (pViewport == nullptr)
    return Refuse("GetViewport", "no output");
  *pViewport = viewport_;
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9 *pViewport) {
  if (pViewport == nullptr)
    return Refuse("SetViewport", "no viewport");
  // Compares bytes, the depth range's floats included: 0.0 and -0.0 count as different, which
  // costs one more update and nothing else.
  if (std::memcmp(&viewport_, pViewport, sizeof viewport_) != 0) {
    viewport_ = *pViewport;
    dirty_ |= kViewport | kScissor;
  }
  return D3D_OK;
}

// --- bindings --------------------------------------------------------------------------

HRESULT Device::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9 *pRenderTarget) {
  Surface *surface = As<Surface>(pRenderTarget);
  // Slot 0 must hold a surface, while null empties a later slot. The limit comes from
  // RenderTargetSlots, which must not exceed kRenderTargets, the size of the array indexed below.
  if (RenderTargetIndex >= static_cast<DWORD>(Direct3D::RenderTargetSlots()) ||
      (RenderTargetIndex == 0 && surface == nullptr) ||
      (surface != nullptr && !surface->IsRenderTarget()))
    return Refuse("SetRenderTarget", Poco::format("target %u: not a render target",
                                                  static_cast<unsigned>(RenderTargetIndex)));
  // Rebind makes the same comparison, but the test is needed here to leave the framebuffer
  // unmarked when nothing changes.
  if (renderTargets_[RenderTargetIndex] != surface) {
    Rebind(renderTargets_[RenderTargetIndex], surface);
    dirty_ |= kFramebuffer;
  }
  // Runs even when the surface was already bound, so a viewport or scissor rectangle meant for the
  // target has to be set after this call. The two setters mark their groups only if the values
  // differ.
  if (RenderTargetIndex == 0) {
    // A new first target resets the viewport and the scissor rectangle to
    // the whole of it.
    const D3DVIEWPORT9 viewport{0, 0, surface->GetWidth(), surface->GetHeight(), 0.0f, 1.0f};
    SetViewport(&viewport);
    const RECT whole{0, 0, static_cast<LONG>(surface->GetWidth()),
                     static_cast<LONG>(surface->GetHeight())};
    SetScissorRect(&whole);
  }
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9 *pNewZStencil) {
  Surface *surface = As<Surface>(pNewZStencil);
  // Null is accepted and detaches the depth buffer; Clear then refuses to clear depth or stencil.
  if (surface != nullptr && !surface->IsDepthStencil())
    return Refuse("SetDepthStencilSurface", "not a depth-stencil surface");
  if (depthStencil_ != surface) {
    Rebind(depthStencil_, surface);
    dirty_ |= kFramebuffer;
  }
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9 *pTexture) {
  if (Stage >= static_cast<DWORD>(kSamplers))
    return Refuse("SetTexture", "stage out of range");
  // The same texture is seen in two ways: Sampleable gives its GL name, Object the Bind and Unbind
  // that Rebind calls. A non-null pointer must yield both.
  auto *texture = As<Sampleable>(pTexture);
  auto *object = As<Object>(pTexture);
  if (pTexture != nullptr && (texture == nullptr || object == nullptr))
    return Refuse("SetTexture", "not a texture of the layer");
  Sampler &sampler = samplers_[Stage];
  if (sampler.object != object) {
    Rebind(sampler.object, object);
    // The GL name is taken now, and ApplyTextures uses it without asking the texture again. An
    // empty stage gets name 0, which unbinds the unit.
    sampler.name = texture != nullptr ? texture->GetGLTexture() : 0;
    sampler.dirtyTexture = true;
  }
  return D3D_OK;
}

// Nothing is marked: PrepareDraw asks the declaration for its vertex array at each draw and
// compares that array's serial with the bound one. Null is accepted here and refused by the draw.
HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9 *pDecl) {
  Rebind(declaration_, As<VertexDeclaration>(pDecl));
  return D3D_OK;
}

// PrepareDraw compares the buffer's serial with the one the vertex array last held. Without an
// index buffer only indexed draws are refused.
HRESULT Device::SetIndices(IDirect3DIndexBuffer9 *pIndexData) {
  Rebind(indices_, As<IndexBuffer>(pIndexData));
  return D3D_OK;
}

// The program depends on both shaders, so it is looked up at the draw; setting one shader and then
// the other links no pair in between.
HRESULT Device::SetVertexShader(IDirect3DVertexShader9 *pShader) {
  Rebind(vertexShader_, As<VertexShader>(pShader));
  return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9 *pShader) {
  Rebind(pixelShader_, As<PixelShader>(pShader));
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 *pStreamData,
                                UINT OffsetInBytes, UINT Stride) {
  if (StreamNumber >= static_cast<UINT>(kStreams))
    return Refuse("SetStreamSource", "stream out of range");
  Stream &stream = streams_[StreamNumber];
  Rebind(stream.buffer, As<VertexBuffer>(pStreamData));
  // Stored even if the buffer stays the same, since a new offset or stride alone changes what the
  // stream feeds. PrepareDraw compares all three with the vertex array's binding.
  stream.offset = OffsetInBytes;
  stream.stride = Stride;
  return D3D_OK;
}

// --- constants -------------------------------------------------------------------------

namespace {

// Shared by the four constant setters. A register is four values, so a file of 1024 values has 256
// registers. Nothing is marked, as ApplyConstants compares the resulting blocks before uploading.
template <class T>
HRESULT StoreRegisters(const char *call, std::vector<T> &file, UINT start, const T *data,
                       UINT count) {
  const std::size_t registers = file.size() / 4;
  // Testing start first keeps registers - start from wrapping below zero, and no sum is formed
  // that could overflow. With 256 registers, start 250 takes a count of 6 but not 7. A refused
  // call writes nothing.
  if (data == nullptr || start > registers || count > registers - start)
    return Refuse(call, Poco::format("registers %u + %u outside the %z", start, count, registers));
  std::copy_n(data, static_cast<std::size_t>(count) * 4, file.begin() + start * 4);
  return D3D_OK;
}

} // namespace

// Each stage keeps separate float and integer files, so writing float register 3 leaves integer
// register 3 as it was.
HRESULT Device::SetVertexShaderConstantF(UINT StartRegister, const float *pConstantData,
                                         UINT Vector4fCount) {
  return StoreRegisters("SetVertexShaderConstantF", vertexFloats_, StartRegister, pConstantData,
                        Vector4fCount);
}

HRESULT Device::SetVertexShaderConstantI(UINT StartRegister, const INT *pConstantData,
                                         UINT Vector4iCount) {
  return StoreRegisters("SetVertexShaderConstantI", vertexInts_, StartRegister, pConstantData,
                        Vector4iCount);
}

HRESULT Device::SetPixelShaderConstantF(UINT StartRegister, const float *pConstantData,
                                        UINT Vector4fCount) {
  return StoreRegisters("SetPixelShaderConstantF", pixelFloats_, StartRegister, pConstantData,
                        Vector4fCount);
}

HRESULT Device::SetPixelShaderConstantI(UINT StartRegister, const INT *pConstantData,
                                        UINT Vector4iCount) {
  return StoreRegisters("SetPixelShaderConstantI", pixelInts_, StartRegister, pConstantData,
                        Vector4iCount);
}

// --- applying ----------------------------------------------------------------------------

RECT Device::ClipToViewport(const RECT &rect) const {
  // Intersects by taking the larger of the left and top edges and the smaller of the right and
  // bottom ones.
  RECT area{std::max(rect.left, static_cast<LONG>(viewport_.X)),
            std::max(rect.top, static_cast<LONG>(viewport_.Y)),
            std::min(rect.right, static_cast<LONG>(viewport_.X + viewport_.Width)),
            std::min(rect.bottom, static_cast<LONG>(viewport_.Y + viewport_.Height))};
  // The recorded scissor rectangle counts only while its test is enabled.
  if (renderStates_[D3DRS_SCISSORTESTENABLE] != 0) {
    area.left = std::max(area.left, scissor_.left);
    area.top = std::max(area.top, scissor_.top);
    area.right = std::min(area.right, scissor_.right);
    area.bottom = std::min(area.bottom, scissor_.bottom);
  }
  // Keeps an empty intersection from having a negative size: 700 to 800 against a viewport ending
  // at 640 gives left 700 and right 640, and right is raised to 700. Clear skips such an area.
  area.right = std::max(area.right, area.left);
  area.bottom = std::max(area.bottom, area.top);
  return area;
}

// Finds the framebuffer object for the current set of surfaces, building it the first time the set
// is seen.
void Device::ApplyFramebuffer() {
  if ((dirty_ & kFramebuffer) == 0)
    return;
  dirty_ &= ~kFramebuffer;
  // Four target serials, then the depth surface's. An empty slot is 0, which relies on no surface
  // having serial 0.
  std::array<std::uint64_t, kRenderTargets + 1> key{};
  for (int i = 0; i < kRenderTargets; ++i)
    key[i] = renderTargets_[i] != nullptr ? renderTargets_[i]->Serial() : 0;
  key[kRenderTargets] = depthStencil_ != nullptr ? depthStencil_->Serial() : 0;
  // A set not met before is inserted with name 0, which GL gives to no framebuffer it creates. The
  // reference lets CreateFramebuffers write the new name straight into the map.
  GLuint &framebuffer = framebuffers_[key];
  if (framebuffer == 0) {
    gl::CreateFramebuffers(1, &framebuffer);
    GLenum buffers[kRenderTargets];
    for (int i = 0; i < kRenderTargets; ++i) {
      // Slots keep their positions: with targets 0 and 2 bound the list is attachment 0, none,
      // attachment 2, none, so shader output 2 still reaches target 2.
      buffers[i] = GL_NONE;
      if (renderTargets_[i] != nullptr) {
        renderTargets_[i]->Attach(framebuffer, GL_COLOR_ATTACHMENT0 + i);
        buffers[i] = GL_COLOR_ATTACHMENT0 + i;
      }
    }
    gl::NamedFramebufferDrawBuffers(framebuffer, kRenderTargets, buffers);
    if (depthStencil_ != nullptr)
      depthStencil_->Attach(framebuffer, depthStencil_->GetFormat().stencil
                                             ? GL_DEPTH_STENCIL_ATTACHMENT
                                             : GL_DEPTH_ATTACHMENT);
    // Checked when the framebuffer is created, so an incomplete set is reported then and not again
    // at every draw that finds it in the map.
    const GLenum status = gl::CheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
      Refuse("SetRenderTarget",
             Poco::format("the targets make no complete framebuffer (0x%X)",
                          static_cast<unsigned>(status)),
             D3D_OK);
  }
  if (framebuffer_ != framebuffer) {
    // Kept for Clear as well, which addresses the framebuffer by this name.
    framebuffer_ = framebuffer;
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  }
}

void Device::ApplyState(std::uint32_t groups) {
  // Only groups both changed and asked for are applied; other pending bits stay in dirty_ for a
  // later call.
  const std::uint32_t apply = dirty_ & groups;
  if (apply == 0)
    return;
  dirty_ &= ~apply;
  const auto &rs = renderStates_;
  if (apply & kViewport) {
    gl::Viewport(static_cast<GLint>(viewport_.X), static_cast<GLint>(viewport_.Y),
                 static_cast<GLsizei>(viewport_.Width), static_cast<GLsizei>(viewport_.Height));
    gl::DepthRange(viewport_.MinZ, viewport_.MaxZ);
  }
  if (apply & kScissor) {
    // Stored top row first: Direct3D's rectangles need no flipping.
    if (rs[D3DRS_SCISSORTESTENABLE] != 0) {
      gl::Enable(GL_SCISSOR_TEST);
      // SetScissorRect stores rectangles unchecked, so right may lie left of left. GL rejects a
      // negative size and would keep the previous box; 0 gives an empty one.
      gl::Scissor(scissor_.left, scissor_.top, std::max(scissor_.right - scissor_.left, 0),
                  std::max(scissor_.bottom - scissor_.top, 0));
    } else {
      // The box is not sent while the test is off. Enabling it marks this group again, and the
      // recorded rectangle goes out then.
      gl::Disable(GL_SCISSOR_TEST);
    }
  }
  if (apply & kBlend) {
    if (rs[D3DRS_ALPHABLENDENABLE] != 0) {
      gl::Enable(GL_BLEND);
      // Without separate alpha blending the alpha channel takes the colour factors. The factors
      // are sent only while blending is on, which loses nothing, as switching it on marks the
      // group.
      const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
      gl::BlendFuncSeparate(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]),
                            BlendFactor(rs[separate ? D3DRS_SRCBLENDALPHA : D3DRS_SRCBLEND]),
                            BlendFactor(rs[separate ? D3DRS_DESTBLENDALPHA : D3DRS_DESTBLEND]));
    } else {
      gl::Disable(GL_BLEND);
    }
  }
  if (apply & kDepth) {
    if (rs[D3DRS_ZENABLE] != 0)
      gl::Enable(GL_DEPTH_TEST);
    else
      gl::Disable(GL_DEPTH_TEST);
    // Sent even with the test disabled, so GL matches the records. GL writes no depth while the
    // test is off, whatever the mask.
    gl::DepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    gl::DepthMask(rs[D3DRS_ZWRITEENABLE] != 0 ? GL_TRUE : GL_FALSE);
  }
  if (apply & kCull) {
    // Front faces are the ones clockwise on the screen. With the window
    // origin at the top left GL judges the winding as seen on the screen
    // too, so GL's clockwise is Direct3D's: CW culls the front, CCW the back.
    gl::FrontFace(GL_CW);
    // Other values, D3DCULL_NONE among them, turn culling off.
    if (rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW) {
      gl::Enable(GL_CULL_FACE);
      gl::CullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
    } else {
      gl::Disable(GL_CULL_FACE);
    }
  }
  if (apply & kColorMask) {
    // Bits 0 to 3 are red, green, blue and alpha: a mask of 7 writes the colour and keeps the
    // target's alpha. The one mask holds for the four targets alike.
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    gl::ColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
  }
  if (apply & kDepthBias) {
    // Direct3D passes these two as floats stored in the bits of a DWORD, so they are
    // reinterpreted, not converted as integers.
    const float slope = DWORDToFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    const float bias = DWORDToFloat(rs[D3DRS_DEPTHBIAS]);
    if (slope != 0.0f || bias != 0.0f) {
      // GL has one switch for each way of rasterising a polygon; the three are kept alike so the
      // bias holds in each.
      gl::Enable(GL_POLYGON_OFFSET_FILL);
      gl::Enable(GL_POLYGON_OFFSET_LINE);
      gl::Enable(GL_POLYGON_OFFSET_POINT);
      // A bias of 0.0001 becomes about 1678 units. The slope factor goes through unscaled.
      gl::PolygonOffset(slope, bias * kDepthSteps);
    } else {
      gl::Disable(GL_POLYGON_OFFSET_FILL);
      gl::Disable(GL_POLYGON_OFFSET_LINE);
      gl::Disable(GL_POLYGON_OFFSET_POINT);
    }
  }
  // GL rejects a size of 0 or less, so a smaller or unset size is raised to 1.
  if (apply & kPointSize)
    gl::PointSize(std::max(DWORDToFloat(rs[D3DRS_POINTSIZE]), 1.0f));
}

// Visits each unit at every draw, but one with neither flag set costs only two tests.
void Device::ApplyTextures() {
  for (GLuint unit = 0; unit < static_cast<GLuint>(kSamplers); ++unit) {
    Sampler &sampler = samplers_[unit];
    if (sampler.dirtyTexture) {
      gl::BindTextureUnit(unit, sampler.name);
      sampler.dirtyTexture = false;
    }
    if (sampler.dirtyState) {
      // The sampler object belongs to the unit, not to the texture, so filters and addressing stay
      // in force when another texture is bound there.
      const GLuint glSampler = glSamplers_[unit];
      gl::SamplerParameteri(glSampler, GL_TEXTURE_WRAP_S,
                            AddressMode(sampler.states[D3DSAMP_ADDRESSU]));
      gl::SamplerParameteri(glSampler, GL_TEXTURE_WRAP_T,
                            AddressMode(sampler.states[D3DSAMP_ADDRESSV]));
      gl::SamplerParameteri(glSampler, GL_TEXTURE_MIN_FILTER,
                            Filter(sampler.states[D3DSAMP_MINFILTER]));
      gl::SamplerParameteri(glSampler, GL_TEXTURE_MAG_FILTER,
                            Filter(sampler.states[D3DSAMP_MAGFILTER]));
      // Cleared after the four parameters are sent; the sampler states not read above stay in the
      // record only.
      sampler.dirtyState = false;
    }
  }
}

} // namespace v::d3d9gl
