// The render context of the GL back-ends, in sections:
//   helpers               GL values, state senders, the current-context scope
//   construction          set-up of GL to the shadows' starting values, destruction
//   shadows               active unit, viewport, scissor, render state
//   render targets        framebuffer objects and their attachments
//   release hooks         forgetting objects the device deletes
//   buffers and parameters  buffer binding, uniforms, samplers, images, units
//   drawing               draws, clears, compute dispatches
//   read-back and texture updates
//   frames                frame start and end, presentation

#include "v_renderer_gl/v_RenderContext_GL.h"

#include "v/v_App.h"
#include "v/v_Buffer.h"
#include "v/v_Display.h"
#include "v/v_Log.h"
#include "v/v_RenderTarget.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_VertexFormat.h"
#include "v_renderer_gl/v_Buffer_GL.h"
#include "v_renderer_gl/v_Framebuffer_GL.h"
#include "v_renderer_gl/v_GLTextureValues.h"
#include "v_renderer_gl/v_GLValues.h"
#include "v_renderer_gl/v_NativeRenderContext_GLFW_GL.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"
#include "v_renderer_gl/v_Sampler_GL.h"
#include "v_renderer_gl/v_ShaderProgram_GL.h"
#include "v_renderer_gl/v_Shader_GL.h"
#include "v_renderer_gl/v_Texture_GL.h"
#include "v_renderer_gl/v_Uniform_GL.h"

#include <Poco/Format.h>
#include <Poco/Types.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace v::VGL_NAMESPACE {

// --- helpers ---------------------------------------------------------------------

namespace {

// The texture target each sampler type reads; a type a header lacks is left
// out, and a type not listed reads the 2D target.
struct SamplerKind {
  GLenum type;
  GLenum target;
};
constexpr SamplerKind kSamplerKinds[] = {
    {GL_SAMPLER_CUBE, GL_TEXTURE_CUBE_MAP},
#ifdef GL_SAMPLER_CUBE_SHADOW
    {GL_SAMPLER_CUBE_SHADOW, GL_TEXTURE_CUBE_MAP},
#endif
#ifdef GL_INT_SAMPLER_CUBE
    {GL_INT_SAMPLER_CUBE, GL_TEXTURE_CUBE_MAP},
    {GL_UNSIGNED_INT_SAMPLER_CUBE, GL_TEXTURE_CUBE_MAP},
#endif
#if defined(GL_SAMPLER_3D) && defined(GL_TEXTURE_3D)
    {GL_SAMPLER_3D, GL_TEXTURE_3D},
#endif
#if defined(GL_INT_SAMPLER_3D) && defined(GL_TEXTURE_3D)
    {GL_INT_SAMPLER_3D, GL_TEXTURE_3D},
    {GL_UNSIGNED_INT_SAMPLER_3D, GL_TEXTURE_3D},
#endif
#if defined(GL_SAMPLER_2D_ARRAY) && defined(GL_TEXTURE_2D_ARRAY)
    {GL_SAMPLER_2D_ARRAY, GL_TEXTURE_2D_ARRAY},
    {GL_SAMPLER_2D_ARRAY_SHADOW, GL_TEXTURE_2D_ARRAY},
    {GL_INT_SAMPLER_2D_ARRAY, GL_TEXTURE_2D_ARRAY},
    {GL_UNSIGNED_INT_SAMPLER_2D_ARRAY, GL_TEXTURE_2D_ARRAY},
#endif
};

// The targets a unit records as holding no texture, one bit each.
constexpr GLenum kEmptyTargets[] = {
    GL_TEXTURE_2D,
    GL_TEXTURE_CUBE_MAP,
#ifdef GL_TEXTURE_3D
    GL_TEXTURE_3D,
#endif
#ifdef GL_TEXTURE_2D_ARRAY
    GL_TEXTURE_2D_ARRAY,
#endif
};

GLenum SamplerTarget(GLenum type) {
  for (const SamplerKind &kind : kSamplerKinds) {
    if (kind.type == type)
      return kind.target;
  }
  return GL_TEXTURE_2D;
}

// The bit is the target's place in kEmptyTargets: the 2D target gives 1, the cube map 2. An
// unlisted target gives 0, which EmptyUnit takes as a state it cannot record. The result is eight
// bits wide, so the table has room for eight targets.
std::uint8_t TargetBit(GLenum target) {
  for (std::size_t i = 0; i < std::size(kEmptyTargets); ++i) {
    if (kEmptyTargets[i] == target)
      return static_cast<std::uint8_t>(1u << i);
  }
  return 0;
}

Poco::Int64 Identity(const void *object) {
  return static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(object));
}

GLenum ToGLVertexType(VertexElementType type) {
  // The codes run in blocks of four per component type, so code 5 is GL_BYTE and code 13 is
  // GL_SHORT. The mapping depends on the order of the enumeration: a value inserted in the middle
  // would shift the types after it. Codes from 16 up fall through to GL_UNSIGNED_SHORT.
  const auto code = static_cast<std::int32_t>(type);
  if (code < 4)
    return GL_FLOAT;
  if (code < 8)
    return GL_BYTE;
  if (code < 12)
    return GL_UNSIGNED_BYTE;
  if (code < 16)
    return GL_SHORT;
  return GL_UNSIGNED_SHORT;
}

// GL's index type for an element size, 0 for a size GL cannot draw.
GLenum ToGLIndexType(std::int32_t size) {
  switch (size) {
  case 1:
    return GL_UNSIGNED_BYTE;
  case 2:
    return GL_UNSIGNED_SHORT;
  case 4:
    return GL_UNSIGNED_INT;
  default:
    return 0;
  }
}

#if !VGL_ES
// Components a pixel read in `format` has; 0 for a layout that cannot be
// read as unsigned bytes.
std::int32_t ReadComponents(GLenum format) {
  switch (format) {
#if VGL_GL2
  case GL_ALPHA:
  case GL_LUMINANCE:
#endif
  case GL_RED:
  case GL_RED_INTEGER:
  case GL_DEPTH_COMPONENT:
    return 1;
#if VGL_GL2
  case GL_LUMINANCE_ALPHA:
#endif
  case GL_RG:
  case GL_RG_INTEGER:
    return 2;
  case GL_RGB:
  case GL_BGR:
    return 3;
  case GL_RGBA:
  case GL_BGRA:
    return 4;
  default:
    return 0;
  }
}
#endif

// Keeps this context's GL context current for the scope and restores the
// one that was current before: framebuffer objects belong to one context
// only, so deleting them while another is current would hit its objects.
class CurrentScope {
public:
  // With no window of its own, or with its context current already, the scope switches nothing.
  // The destructor tests the same two pointers, so a switch is undone exactly when one was made,
  // also when no context was current before.
  explicit CurrentScope(const PdrNativeRenderContext &native)
      : previous_(glfwGetCurrentContext()), own_(native.GetWindow()) {
    if (own_ != nullptr && previous_ != own_)
      glfwMakeContextCurrent(own_);
  }
  ~CurrentScope() {
    if (own_ != nullptr && previous_ != own_)
      glfwMakeContextCurrent(previous_);
  }
  // A copy would restore the previous context a second time, at the end of its own life.
  CurrentScope(const CurrentScope &) = delete;
  CurrentScope &operator=(const CurrentScope &) = delete;

private:
  GLFWwindow *previous_;
  GLFWwindow *own_;
};

void SetCapability(GLenum capability, bool enabled) {
  if (enabled)
    gl::Enable(capability);
  else
    gl::Disable(capability);
}

// OpenGL ES offers the float call, so the two doubles are narrowed there. The shadow keeps the
// doubles, and comparisons are made on these and not on what GL received.
void SendDepthRange(double nearValue, double farValue) {
#if VGL_ES
  gl::DepthRangef(static_cast<GLfloat>(nearValue), static_cast<GLfloat>(farValue));
#else
  gl::DepthRange(nearValue, farValue);
#endif
}

void SendClearDepth(double depth) {
#if VGL_ES
  gl::ClearDepthf(static_cast<GLfloat>(depth));
#else
  gl::ClearDepth(depth);
#endif
}

void SendColorMask(const ColorWriteMask &mask) {
  gl::ColorMask(mask.red, mask.green, mask.blue, mask.alpha);
}

void SendBlendFunc(const BlendState &blend) {
  gl::BlendFuncSeparate(ToGL(blend.srcColor), ToGL(blend.dstColor), ToGL(blend.srcAlpha),
                        ToGL(blend.dstAlpha));
}

// With GL's default of counter-clockwise front faces, true culls the back faces and keeps
// counter-clockwise triangles; false culls the front faces and keeps the clockwise ones. The
// winding itself is not changed here.
void SendCullFace(bool ccw) {
  gl::CullFace(ccw ? GL_BACK : GL_FRONT);
}

// Compares the four factors alone, because GL sets them in one call. The enable flag and the
// equations have calls of their own and are compared by the caller.
bool SameFactors(const BlendState &a, const BlendState &b) {
  return a.srcColor == b.srcColor && a.dstColor == b.dstColor && a.srcAlpha == b.srcAlpha &&
         a.dstAlpha == b.dstAlpha;
}

// Brings one face's shadow and GL to the wanted state. The operations and the function are
// compared as two groups, since GL takes each group whole in one call: a new reference value alone
// resends function, reference and mask, but not the operations.
void ApplyStencilFace(GLenum face, StencilFaceState &shadow, const StencilFaceState &wanted) {
  if (shadow.stencilFail != wanted.stencilFail || shadow.depthFail != wanted.depthFail ||
      shadow.pass != wanted.pass) {
    shadow.stencilFail = wanted.stencilFail;
    shadow.depthFail = wanted.depthFail;
    shadow.pass = wanted.pass;
    gl::StencilOpSeparate(face, ToGL(wanted.stencilFail), ToGL(wanted.depthFail),
                          ToGL(wanted.pass));
  }
  if (shadow.func != wanted.func || shadow.reference != wanted.reference ||
      shadow.mask != wanted.mask) {
    shadow.func = wanted.func;
    shadow.reference = wanted.reference;
    shadow.mask = wanted.mask;
    gl::StencilFuncSeparate(face, ToGL(wanted.func), wanted.reference, wanted.mask);
  }
}

// A top-left rectangle in GL window coordinates against height `height`
// and scale `scale`.
std::array<GLint, 4> FlipRect(std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height, std::int32_t targetHeight, float scale) {
  // GL counts y from the bottom edge, so the rectangle's lower edge becomes its origin. With a
  // target height of 600, y 10 and height 100 give 490; at scale 2 the GL value is 980. The flip
  // comes before the scaling because the height is in the same units as y. The casts drop
  // fractions.
  const std::int32_t bottom = targetHeight - y - height;
  return {static_cast<GLint>(static_cast<float>(x) * scale),
          static_cast<GLint>(static_cast<float>(bottom) * scale),
          static_cast<GLint>(static_cast<float>(width) * scale),
          static_cast<GLint>(static_cast<float>(height) * scale)};
}

#if VGL_API3
GLenum ToGLImageAccess(std::int32_t access) {
  switch (access) {
  case 0:
    return GL_READ_ONLY;
  case 1:
    return GL_WRITE_ONLY;
  default:
    // Codes without a GL access of their own get the one that refuses no
    // shader.
    return GL_READ_WRITE;
  }
}
#endif

} // namespace

// --- construction ----------------------------------------------------------------

PdrRenderContext::PdrRenderContext(PdrRenderDevice &device, const VarMap &options)
    : RenderContext(&device, options),
      logger_(Log::GetLogger(std::string("v.") + kBackend.space + ".PdrRenderContext")),
      activeUnit_(std::numeric_limits<std::int32_t>::max()) {
  // activeUnit_ starts at the largest integer, a unit that cannot exist, so the first
  // SetActiveUnit differs from it and reaches GL whatever unit is active by then.
  poco_debug(logger_, Poco::format("CONSTRUCT: ID[%?d]", Identity(this)));
  poco_notice(logger_, "Init...");
  RenderContext::SetCurrent(this);

  // The device's native context is passed as the share, so that textures, buffers and programs the
  // device made can be used here. Framebuffer and vertex array objects are not shared between
  // contexts, which is why this class keeps its own.
  native_ = std::make_unique<PdrNativeRenderContext>(options_, &device.GetNativeContext());
  properties_["window"] = Identity(native_->GetWindow());
  // Without a window there is no GL context to set up; the device refuses
  // such a context.
  if (native_->GetWindow() != nullptr)
    InitState();

  // Entered last: a constructor that throws must leave no dangling entry.
  device.AddContext(this);
  poco_notice(logger_, "Init... DONE!");
}

// Sends the starting value of the shadows to GL. Later Apply methods send just what differs from a
// shadow, so a shadow that starts out different from GL would suppress a needed call for good. The
// native context's constructor has made the context current before this runs.
void PdrRenderContext::InitState() {
  poco_notice(logger_, "Init pipeline state.");
  defaultFramebuffer_ = native_->GetDefaultFramebuffer();
#if VGL_API3
  // A core profile refuses to draw without a vertex array object. One stays bound for the
  // context's life; it holds the attribute pointers, their enable flags and the element buffer
  // binding, and so the shadows of these describe this one object.
  gl::GenVertexArrays(1, &vertexArray_);
  gl::BindVertexArray(vertexArray_);
#endif
#if VGL_GL3
  // Lets the vertex shader set the point size. Desktop GL ignores gl_PointSize while this is off;
  // OpenGL ES has no such switch and honours it.
  gl::Enable(GL_PROGRAM_POINT_SIZE);
#elif VGL_GL2
  gl::Enable(GL_VERTEX_PROGRAM_POINT_SIZE);
#endif
  // Pixel rows are packed without gaps in both directions for the
  // context's whole life.
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);

  // These go to GL directly and not through ApplyRenderState, which would compare state_ with
  // itself, find no difference and send nothing.
  SendColorMask(state_.colorWrite);
  SetCapability(GL_BLEND, state_.blend.enabled);
  SendBlendFunc(state_.blend);
  gl::BlendEquationSeparate(ToGL(state_.blend.colorEquation), ToGL(state_.blend.alphaEquation));
  SetCapability(GL_DEPTH_TEST, state_.depthTest);
  gl::DepthFunc(ToGL(state_.depthFunc));
  gl::DepthMask(state_.depthWrite);
  SendDepthRange(state_.depthRangeNear, state_.depthRangeFar);
  SetCapability(GL_CULL_FACE, state_.cull.enabled);
  SendCullFace(state_.cull.ccw);
  SetCapability(GL_SCISSOR_TEST, state_.scissor.enabled);
  gl::Scissor(scissorRect_[0], scissorRect_[1], scissorRect_[2], scissorRect_[3]);
  SetCapability(GL_POLYGON_OFFSET_FILL, state_.polygonOffset);
  gl::PolygonOffset(state_.polygonOffsetFactor, state_.polygonOffsetUnits);

  // GL and the shadows agree on no program from here on. BindProgram compares against program_, so
  // the first real program is always sent.
  program_ = nullptr;
  usedProgram_ = 0;
  gl::UseProgram(0);

  // A negative limit would become a huge size once converted, so it is raised to 0 first. With 0
  // units the vectors stay empty, and the methods below that need a unit test for that.
  const auto units = static_cast<std::size_t>(std::max(caps_.MAX_TEXTURE_UNITS, 0));
  unitTextures_.assign(units, nullptr);
  unitSamplers_.assign(units, nullptr);
  // No bit is set although the 2D target is emptied just below: a clear bit means the state is not
  // recorded. At worst EmptyUnit binds 0 once more than needed.
  unitEmptyTargets_.assign(units, 0);
  for (std::size_t u = 0; u < units; ++u) {
    gl::ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    gl::BindTexture(GL_TEXTURE_2D, 0);
  }
  // GL is at unit 0 now while activeUnit_ still has its impossible starting value. The first
  // SetActiveUnit therefore sends its unit even when that is 0.
  gl::ActiveTexture(GL_TEXTURE0);

  // Read back and not sent: GL sets the viewport to the window's size when a context is first made
  // current, and the shadow must start from that value for the comparison in ApplyViewport to
  // hold.
  gl::GetIntegerv(GL_VIEWPORT, viewportRect_.data());
  gl::ClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
  SendClearDepth(clearDepth_);
  gl::ClearStencil(clearStencil_);

  // One entry per attribute location. The sizes are fixed from here on, and Draw skips a location
  // that lies beyond them.
  const auto attributes = static_cast<std::size_t>(std::max(caps_.MAX_VERTEX_ATTRIBUTES, 0));
  enabledAttributes_.assign(attributes, false);
  wantedAttributes_.assign(attributes, false);
  attributePointers_.assign(attributes, AttributePointer{});
  // Every stage at its limit: more uses than that are not bound anyway.
  samplerUses_.reserve(units * ShaderStage::kCount);
  samplerUnits_.reserve(units * ShaderStage::kCount);
  for (std::size_t a = 0; a < attributes; ++a)
    gl::DisableVertexAttribArray(static_cast<GLuint>(a));

  framebuffer_ = nullptr;
#if !VGL_ES
  if (caps_.TIMER_QUERY) {
    // The first frame reads this query, which then holds a finished result.
    queryRead_ = 0;
    // Two queries take turns: one measures the running frame while the other's result is read. The
    // empty begin and end pair is needed because a query name becomes a query object, with a
    // result to ask for, when it is first begun.
    gl::GenQueries(2, queries_.data());
    gl::BeginQuery(GL_TIME_ELAPSED, queries_[0]);
    gl::EndQuery(GL_TIME_ELAPSED);
  }
#endif
}

// The GL work comes first, while the context exists and is current. Then the device forgets this
// context, so that it calls no release hook on it any more. native_ goes last, since its end may
// destroy the GL context the framebuffer objects belong to.
PdrRenderContext::~PdrRenderContext() {
  poco_debug(logger_, Poco::format("DESTRUCT: ID[%?d]", Identity(this)));
  if (native_->GetWindow() != nullptr) {
    native_->MakeCurrent();
    ReleaseAll();
  }
  if (device_ != nullptr)
    GetDevice()->RemoveContext(this);
  framebuffers_.clear();
  copyRead_.reset();
  copyWrite_.reset();
  native_.reset();
}

PdrRenderDevice *PdrRenderContext::GetDevice() const {
  return static_cast<PdrRenderDevice *>(device_);
}

// Answers from the shadow without asking GL; a unit beyond the limit gives null, as an empty one
// does.
PdrTexture *PdrRenderContext::GetUnitTexture(std::size_t unit) const {
  return unit < unitTextures_.size() ? unitTextures_[unit] : nullptr;
}

// --- shadows -------------------------------------------------------------------

void PdrRenderContext::SetActiveUnit(std::int32_t unit) {
  // Texture binds act on the active unit, so callers select a unit here before they bind. A direct
  // gl::ActiveTexture after set-up would make this early return wrong.
  if (unit == activeUnit_)
    return;
  activeUnit_ = unit;
  gl::ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
}

// Changes the record and nothing in GL: the caller binds the texture on the same unit itself,
// before or after. The unit must be below the unit count, as it is not checked here.
void PdrRenderContext::SetUnitTexture(std::size_t unit, PdrTexture *texture) {
  unitTextures_[unit] = texture;
  // The texture's target is taken now; what the unit's other targets hold
  // is no longer known either, since the shadow names one texture only.
  unitEmptyTargets_[unit] = 0;
}

// Leaves the unit with no texture on `target`, as BindTextureUnits needs for samplers without one.
// Say the unit holds a cube map and the 2D target is to be emptied: the cube map is unbound (bit
// 2), then the 2D target (bit 1), and 3 is recorded. The next call for either target returns at
// once.
void PdrRenderContext::EmptyUnit(std::int32_t unit, GLenum target) {
  const auto u = static_cast<std::size_t>(unit);
  const std::uint8_t bit = TargetBit(target);
  // A null shadow alone does not prove that the target is empty, because a null entry can also
  // follow a release, which records no bits. The bit has to confirm it.
  if (unitTextures_[u] == nullptr && bit != 0 && (unitEmptyTargets_[u] & bit) != 0)
    return;
  SetActiveUnit(unit);
  // Bits count only while the shadow names no texture. With one held, the state of the other
  // targets is unknown, so the record is built up from nothing.
  std::uint8_t empty = unitTextures_[u] == nullptr ? unitEmptyTargets_[u] : 0;
  // The shadow's texture goes too, so that the shadow stays true to GL.
  if (PdrTexture *held = unitTextures_[u]; held != nullptr && held->GetTarget() != target) {
    gl::BindTexture(held->GetTarget(), 0);
    empty |= TargetBit(held->GetTarget());
  }
  // Covers both the held texture when it is on this very target and a texture left on the target
  // that the shadow does not name.
  gl::BindTexture(target, 0);
  unitTextures_[u] = nullptr;
  unitEmptyTargets_[u] = static_cast<std::uint8_t>(empty | bit);
}

// Makes sure the texture exists in GL before its name is used for something other than sampling.
// The bind disturbs a unit, so the last one is taken: BindTextureUnits hands units out from 0
// upward and reaches that one last.
void PdrRenderContext::EnsureUploaded(PdrTexture *texture) {
  if (texture->IsUploaded())
    return;
  // A context without units has no shadow to keep true, so the texture is bound on whatever unit
  // is active.
  if (unitTextures_.empty()) {
    texture->Bind();
    return;
  }
  const auto last = static_cast<std::int32_t>(unitTextures_.size() - 1);
  SetActiveUnit(last);
  texture->Bind();
  SetUnitTexture(static_cast<std::size_t>(last), texture);
}

void PdrRenderContext::PrepareAttachment(PdrTexture *texture) {
  // A dirty texture (new, or with a new external name) is bound once with
  // its current name, so that clearing its dirty flag after attaching
  // cannot leave a unit showing an old name.
  if (texture->IsUploaded() && !texture->IsDirty())
    return;
  if (unitTextures_.empty()) {
    texture->Bind();
    return;
  }
  // The bind is recorded for the last unit, so that a later draw that wants another texture there
  // sees the difference and rebinds. The dirty flag stays set here; the callers clear it once the
  // texture is attached.
  const auto last = static_cast<std::int32_t>(unitTextures_.size() - 1);
  SetActiveUnit(last);
  texture->Bind();
  SetUnitTexture(static_cast<std::size_t>(last), texture);
}

// Gives the height to flip rectangles against and the factor from the caller's units to pixels. A
// render target goes before a display. A display frame 600 high with content scale 2 gives 600 and
// 2, and FlipRect makes 1200 pixels of it; a render target counts in pixels already, hence scale
// 1.
void PdrRenderContext::TargetHeight(std::int32_t &height, float &scale) const {
  if (renderTarget != nullptr) {
    height = renderTarget->GetSize().height;
    scale = 1.0f;
  } else if (RenderingDisplay != nullptr) {
    height = RenderingDisplay->GetFrame().height;
    scale = RenderingDisplay->GetContentScale();
  } else {
    // Drawing into the window outside a display's frame (a worker's
    // context, a test): the window's own framebuffer is the target.
    int width = 0;
    // Stays 0 without a window, so that the height is defined even then.
    int framebufferHeight = 0;
    if (native_->GetWindow() != nullptr)
      glfwGetFramebufferSize(native_->GetWindow(), &width, &framebufferHeight);
    height = framebufferHeight;
    scale = 1.0f;
  }
}

std::array<GLint, 4> PdrRenderContext::TargetRect(std::int32_t x, std::int32_t y,
                                                  std::int32_t width, std::int32_t height) const {
  std::int32_t targetHeight = 0;
  float scale = 1.0f;
  TargetHeight(targetHeight, scale);
  return FlipRect(x, y, width, height, targetHeight, scale);
}

// The comparison is made after the flip, on GL's values. The same viewport on a target of another
// height gives another rectangle and must be sent again, which a comparison of the unflipped
// values would miss.
void PdrRenderContext::ApplyViewport() {
  const std::array<GLint, 4> rect =
      TargetRect(viewport.x, viewport.y, viewport.width, viewport.height);
  if (rect == viewportRect_)
    return;
  viewportRect_ = rect;
  gl::Viewport(rect[0], rect[1], rect[2], rect[3]);
}

// state_.scissor holds just the enable flag up to date; the rectangle last sent is in
// scissorRect_, in GL coordinates. Draw and Clear both come through here, so they share one
// record.
void PdrRenderContext::ApplyScissor(const ScissorState &scissor) {
  if (scissor.enabled != state_.scissor.enabled) {
    state_.scissor.enabled = scissor.enabled;
    SetCapability(GL_SCISSOR_TEST, scissor.enabled);
  }
  // A disabled test ignores its rectangle, so neither GL nor the shadow is touched. The next
  // enabled scissor is compared with the last one really sent.
  if (!scissor.enabled)
    return;
  const std::array<GLint, 4> rect = TargetRect(scissor.x, scissor.y, scissor.width, scissor.height);
  if (rect == scissorRect_)
    return;
  scissorRect_ = rect;
  gl::Scissor(rect[0], rect[1], rect[2], rect[3]);
}

// Brings GL to the record of a draw with as few calls as the differences need. Settings of a
// feature that is off are skipped in GL and in the shadow alike, so the two still agree and the
// difference is found once the feature is on. Copying the whole state into the shadow at the end
// would break that.
void PdrRenderContext::ApplyRenderState(const RenderState &state) {
  RenderState &s = state_;
  if (state.blend.enabled != s.blend.enabled) {
    s.blend.enabled = state.blend.enabled;
    SetCapability(GL_BLEND, state.blend.enabled);
  }
  // Only an enabled blend has its factors and equations compared. Example: blending goes off with
  // new factors in the record, and these are not stored; when it comes on again, the old factors
  // in the shadow differ from the new ones and are sent.
  if (state.blend.enabled) {
    if (!SameFactors(state.blend, s.blend)) {
      s.blend.srcColor = state.blend.srcColor;
      s.blend.dstColor = state.blend.dstColor;
      s.blend.srcAlpha = state.blend.srcAlpha;
      s.blend.dstAlpha = state.blend.dstAlpha;
      SendBlendFunc(s.blend);
    }
    if (state.blend.colorEquation != s.blend.colorEquation ||
        state.blend.alphaEquation != s.blend.alphaEquation) {
      s.blend.colorEquation = state.blend.colorEquation;
      s.blend.alphaEquation = state.blend.alphaEquation;
      gl::BlendEquationSeparate(ToGL(s.blend.colorEquation), ToGL(s.blend.alphaEquation));
    }
  }

  if (state.depthTest != s.depthTest) {
    s.depthTest = state.depthTest;
    SetCapability(GL_DEPTH_TEST, state.depthTest);
  }
  if (state.depthTest && state.depthFunc != s.depthFunc) {
    s.depthFunc = state.depthFunc;
    gl::DepthFunc(ToGL(state.depthFunc));
  }

  if (state.cull.enabled != s.cull.enabled) {
    s.cull.enabled = state.cull.enabled;
    SetCapability(GL_CULL_FACE, state.cull.enabled);
  }
  if (state.cull.enabled && state.cull.ccw != s.cull.ccw) {
    s.cull.ccw = state.cull.ccw;
    SendCullFace(state.cull.ccw);
  }

  // Needs the render target of this draw in place, because the rectangle is flipped against its
  // height.
  ApplyScissor(state.scissor);

  if (state.polygonOffset != s.polygonOffset) {
    s.polygonOffset = state.polygonOffset;
    SetCapability(GL_POLYGON_OFFSET_FILL, state.polygonOffset);
  }
  if (state.polygonOffset && (state.polygonOffsetFactor != s.polygonOffsetFactor ||
                              state.polygonOffsetUnits != s.polygonOffsetUnits)) {
    s.polygonOffsetFactor = state.polygonOffsetFactor;
    s.polygonOffsetUnits = state.polygonOffsetUnits;
    gl::PolygonOffset(state.polygonOffsetFactor, state.polygonOffsetUnits);
  }

  if (state.stencilTest != s.stencilTest) {
    s.stencilTest = state.stencilTest;
    SetCapability(GL_STENCIL_TEST, state.stencilTest);
  }
  // Front and back are kept apart, each with its own shadow, so a change on one side costs no call
  // for the other.
  if (state.stencilTest) {
    ApplyStencilFace(GL_FRONT, s.stencilFront, state.stencilFront);
    ApplyStencilFace(GL_BACK, s.stencilBack, state.stencilBack);
  }

  // The write masks apply to clears as well as draws. Clear updates these same two shadows, so a
  // mask set by one is known to the other.
  if (state.colorWrite != s.colorWrite) {
    s.colorWrite = state.colorWrite;
    SendColorMask(state.colorWrite);
  }
  if (state.depthWrite != s.depthWrite) {
    s.depthWrite = state.depthWrite;
    gl::DepthMask(state.depthWrite);
  }
  if (state.depthRangeNear != s.depthRangeNear || state.depthRangeFar != s.depthRangeFar) {
    s.depthRangeNear = state.depthRangeNear;
    s.depthRangeFar = state.depthRangeFar;
    SendDepthRange(state.depthRangeNear, state.depthRangeFar);
  }
}

// --- render targets ------------------------------------------------------------

void PdrRenderContext::BindFramebuffer(PdrFramebuffer *framebuffer) {
  // Binds without comparing, so that CopyTexture can use it to restore a binding it changed behind
  // the shadow. Null stands for the window's own framebuffer. GL_FRAMEBUFFER sets the draw and the
  // read binding together.
  framebuffer_ = framebuffer;
  const GLuint name = framebuffer != nullptr ? framebuffer->GetName() : defaultFramebuffer_;
#if VGL_GL2
  gl::BindFramebufferEXT(GL_FRAMEBUFFER, name);
#else
  gl::BindFramebuffer(GL_FRAMEBUFFER, name);
#endif
}

// Makes the bound framebuffer match renderTarget before each draw and clear and at the frame's
// end. The attachments are gone through each time, since the target's textures, or their GL names,
// may have changed while the target stayed the same.
void PdrRenderContext::BindRenderTarget() {
#if !VGL_ES
  // Off first and switched on again below if an SRGBA8 colour attachment is found. Otherwise the
  // conversion would stay on from an earlier target and alter what is written to this one.
  gl::Disable(GL_FRAMEBUFFER_SRGB);
#endif
  PdrRenderDevice *device = GetDevice();
  if (renderTarget == nullptr || device == nullptr) {
    if (framebuffer_ != nullptr)
      BindFramebuffer(nullptr);
    return;
  }

  // Created on first use and keyed by the target's address. ReleaseRenderTarget has to drop the
  // entry when the target goes, or a new target at the same address would inherit it.
  std::unique_ptr<PdrFramebuffer> &entry = framebuffers_[renderTarget];
  if (!entry)
    entry = std::make_unique<PdrFramebuffer>(*device);
  PdrFramebuffer *framebuffer = entry.get();
  // Must come before the attachments, which act on the framebuffer that is bound.
  if (framebuffer != framebuffer_)
    BindFramebuffer(framebuffer);

  std::array<GLenum, RenderTarget::kColorSlotCount> drawBuffers{};
  std::size_t drawBufferCount = 0;
  const std::int32_t slots = std::min(caps_.MAX_DRAW_BUFFERS, RenderTarget::kColorSlotCount);
  for (std::int32_t i = 0; i < slots; ++i) {
    Texture2D *color = renderTarget->GetColorAttachment(i);
    TextureResource *resource = color != nullptr ? color->GetResource() : nullptr;
    if (resource == nullptr) {
      // Clears what an earlier state of the target may have attached to this slot; the texture
      // would be written to otherwise.
      framebuffer->AttachColorTexture(i, nullptr);
      continue;
    }
    PdrTexture *texture = device->GetPdrTexture2D(resource);
    if (renderTarget->GetColorAttachmentFlag(i)) {
#if VGL_ES3
      // OpenGL ES takes attachment i only at position i of the list.
      while (drawBufferCount < static_cast<std::size_t>(i))
        drawBuffers[drawBufferCount++] = GL_NONE;
#endif
      // The position in this list is the shader's output number. With slots 0 and 2 flagged,
      // desktop GL gets attachments 0 and 2, so output 1 writes to attachment 2; OpenGL ES 3 gets
      // 0, NONE, 2, so output 2 does. An attachment without its flag stays attached but receives
      // no colour.
      drawBuffers[drawBufferCount++] = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i);
    }
    PrepareAttachment(texture);
    framebuffer->AttachColorTexture(i, texture);
    // Cleared after the attachment and not before, as the flag may be what tells that a new GL
    // name has to be attached.
    texture->SetDirty(false);
#if !VGL_ES
    if (resource->GetFormat() == TextureFormat::SRGBA8)
      gl::Enable(GL_FRAMEBUFFER_SRGB);
#endif
  }
#if VGL_ES3
  // OpenGL ES has no single-buffer call: no colour is a list of one NONE.
  if (drawBufferCount == 0)
    drawBuffers[drawBufferCount++] = GL_NONE;
  gl::DrawBuffers(static_cast<GLsizei>(drawBufferCount), drawBuffers.data());
  gl::ReadBuffer(GL_NONE);
#elif !VGL_ES2
  if (drawBufferCount == 0)
    gl::DrawBuffer(GL_NONE);
  else
    gl::DrawBuffers(static_cast<GLsizei>(drawBufferCount), drawBuffers.data());
  // Draw and read buffers are part of the framebuffer object. Nothing here reads colour through
  // it, since ReadPixels takes the texture itself, and a target with depth alone must not name a
  // missing colour buffer on older GL.
  gl::ReadBuffer(GL_NONE);
#else
  (void)drawBufferCount;
#endif

  Texture2D *depth = renderTarget->GetDepthAttachment();
  TextureResource *depthResource = depth != nullptr ? depth->GetResource() : nullptr;
  if (depth != nullptr) {
    if (!caps_.TEXTURE_DEPTH)
      return;
    // The target has a depth texture but nothing behind it yet, so the slot is emptied just as for
    // a target without depth.
    if (depthResource == nullptr) {
      framebuffer->AttachDepthTexture(nullptr);
      return;
    }
    PdrTexture *texture = device->GetPdrTexture2D(depthResource);
    PrepareAttachment(texture);
    framebuffer->AttachDepthTexture(texture);
    texture->SetDirty(false);
  } else {
    framebuffer->AttachDepthTexture(nullptr);
  }
}

// --- release hooks ---------------------------------------------------------------

void PdrRenderContext::ReleaseBuffer(PdrBuffer *buffer) {
  if (buffer == nullptr)
    return;
  // GL drops the deleted buffer from this context's attribute bindings.
  for (AttributePointer &pointer : attributePointers_) {
    // Pointers are compared by storage id. Resetting the entry makes the next draw that uses the
    // location send its pointer again, even if the new buffer has the same layout.
    if (pointer.storage == buffer->GetStorageId())
      pointer = AttributePointer{};
  }
  // The shadow names the buffer by address, so it must let go before the object dies: a new buffer
  // at that address could pass for the bound one.
  if (buffer == arrayBuffer_) {
    arrayBuffer_ = nullptr;
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
  }
  if (buffer == elementBuffer_) {
    elementBuffer_ = nullptr;
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
}

// Has to run while the program object still exists, since it is asked whether it is a pipeline. If
// program_ kept the address, BindProgram would take a new program placed there for the current one
// and skip the bind.
void PdrRenderContext::ReleaseProgram(PdrShaderProgram *program) {
  if (program == nullptr)
    return;
  if (program == program_) {
    program_ = nullptr;
    pipeline_ = nullptr;
    // A pipeline is unbound by its deletion below.
    if (!program->IsPipeline()) {
      usedProgram_ = 0;
      gl::UseProgram(0);
    }
  }
  DeletePipeline(program);
}

// Forgets the pipeline object this context built for a program. Pipeline objects are not shared
// between contexts, so each context keeps and deletes its own; a program this context has not
// drawn with has no entry.
void PdrRenderContext::DeletePipeline(const PdrShaderProgram *program) {
#if VGL_API3
  const auto found = pipelines_.find(program);
  if (found == pipelines_.end())
    return;
  // The reference points into the map, so the two shadows are compared and the name is deleted
  // before the entry is erased.
  Pipeline &pipeline = found->second;
  if (&pipeline == pipeline_)
    pipeline_ = nullptr;
  // GL unbinds a bound pipeline that is deleted.
  if (pipeline.name == boundPipeline_)
    boundPipeline_ = 0;
  gl::DeleteProgramPipelines(1, &pipeline.name);
  pipelines_.erase(found);
#else
  (void)program;
#endif
}

void PdrRenderContext::ReleaseTexture(PdrTexture *texture) {
  if (texture == nullptr)
    return;
  // One texture can sit on several units (once per sampling codes); every
  // entry must go, or a new texture at the same address would be taken as
  // bound there.
  for (std::size_t u = 0; u < unitTextures_.size(); ++u) {
    if (unitTextures_[u] != texture)
      continue;
    // The unit is selected first because the unbind acts on the active unit. The texture's own
    // target is used: emptying the 2D target would leave a cube map bound.
    SetActiveUnit(static_cast<std::int32_t>(u));
    gl::BindTexture(texture->GetTarget(), 0);
    unitTextures_[u] = nullptr;
  }
  // Nor may a framebuffer's record of it survive: a new texture at the same
  // address would be taken as attached while GL still holds the old one.
  for (auto &[target, framebuffer] : framebuffers_)
    framebuffer->ForgetTexture(texture);
  for (PdrFramebuffer *copy : {copyRead_.get(), copyWrite_.get()}) {
    if (copy != nullptr)
      copy->ForgetTexture(texture);
  }
}

void PdrRenderContext::ReleaseRenderTarget(RenderTarget *target) {
  const auto found = framebuffers_.find(target);
  if (found == framebuffers_.end())
    return;
  // The call may come while another context is current, and the erase below deletes a framebuffer
  // object by a number that could name a different one there.
  const CurrentScope scope(*native_);
  // Unbound before the erase, so that framebuffer_ does not point to a destroyed object. Null also
  // makes the next BindRenderTarget bind afresh.
  if (found->second.get() == framebuffer_)
    BindFramebuffer(nullptr);
  framebuffers_.erase(found);
}

// Drops what this context holds on to: bindings first, then the objects of its own, namely
// pipelines and framebuffers. The destructor calls it with the context current. Objects that
// belong to the device are unbound here but not deleted.
void PdrRenderContext::ReleaseAll() {
  poco_debug(logger_, "ReleaseAll...");
  const CurrentScope scope(*native_);
  std::fill(enabledAttributes_.begin(), enabledAttributes_.end(), false);
  std::fill(attributePointers_.begin(), attributePointers_.end(), AttributePointer{});
  if (arrayBuffer_ != nullptr) {
    arrayBuffer_ = nullptr;
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
  }
  if (elementBuffer_ != nullptr) {
    elementBuffer_ = nullptr;
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  if (program_ != nullptr) {
    program_ = nullptr;
    pipeline_ = nullptr;
    usedProgram_ = 0;
    gl::UseProgram(0);
  }
#if VGL_API3
  for (auto &[program, pipeline] : pipelines_)
    gl::DeleteProgramPipelines(1, &pipeline.name);
#endif
  // The GL names are deleted just above where pipelines exist; the map is there in the other
  // back-ends too and simply stays empty.
  pipelines_.clear();
  boundPipeline_ = 0;
  for (std::size_t u = 0; u < unitTextures_.size(); ++u) {
    unitTextures_[u] = nullptr;
    unitSamplers_[u] = nullptr;
    unitEmptyTargets_[u] = 0;
    SetActiveUnit(static_cast<std::int32_t>(u));
    gl::BindTexture(GL_TEXTURE_2D, 0);
  }
  if (framebuffer_ != nullptr)
    BindFramebuffer(nullptr);
  // Follows the switch to the default framebuffer, so that none of the deleted objects is still
  // the bound one.
  framebuffers_.clear();
  copyRead_.reset();
  copyWrite_.reset();
  poco_debug(logger_, "ReleaseAll... DONE!");
}

// --- buffers and parameters ------------------------------------------------------

void PdrRenderContext::BindBuffer(Buffer &buffer, GLenum target) {
  // Binds the buffer to the target and brings its contents up to date. On return the matching
  // shadow and storage id describe what is bound, and Draw and Dispatch read them straight after
  // the call.
  PdrBuffer *native = GetDevice()->GetPdrBuffer(&buffer);
  const bool element = target == GL_ELEMENT_ARRAY_BUFFER;
  // The references pick the pair of shadows, so one body serves both kinds. A target other than
  // the element one is recorded as the array buffer.
  PdrBuffer *&shadow = element ? elementBuffer_ : arrayBuffer_;
  std::uint64_t &storage = element ? elementStorage_ : arrayStorage_;
  // Another context may have replaced the storage since it was bound here.
  if (native != shadow || native->GetStorageId() != storage) {
    shadow = native;
    gl::BindBuffer(target, native->GetName());
  }
  // An upload that replaces the storage binds the new one itself.
  native->Upload(buffer, target);
  // Taken after the upload, which may have given the buffer a new storage id. Draw puts this id
  // into its attribute pointers; an id read earlier would hide the change.
  storage = native->GetStorageId();
}

void PdrRenderContext::BindVertexBuffer(VertexBuffer *buffer) {
  if (buffer == nullptr || GetDevice() == nullptr)
    return;
  BindBuffer(*buffer, GL_ARRAY_BUFFER);
}

void PdrRenderContext::BindIndexBuffer(IndexBuffer *buffer) {
  if (buffer == nullptr || GetDevice() == nullptr)
    return;
  BindBuffer(*buffer, GL_ELEMENT_ARRAY_BUFFER);
}

// Collects the sampler and binds nothing. Units are given out later in BindTextureUnits, when the
// samplers of all stages are known and equal ones can share a unit. The key has two meanings: the
// sampling state for a use with a texture, the sampler's GLSL type for one without.
void PdrRenderContext::AddSampler(ShaderParameter &value,
                                  const PdrShaderProgram::Parameter &parameter) {
  Texture *texture = value.GetTexture();
  PdrTexture *native = texture != nullptr ? GetDevice()->GetPdrTexture(texture) : nullptr;
  if (native == nullptr) {
    // Nothing to sample, but the uniform still needs a unit: the one it had
    // may hold another texture now, which the shader would then read.
    samplerUses_.push_back({nullptr, parameter.glType, nullptr, &parameter});
    return;
  }
  samplerUses_.push_back({native, texture->GetSamplerState().GetKey(), texture, &parameter});
}

// Walks the parameters of one stage's shader and sends plain values at once, while samplers are
// queued for BindTextureUnits. BindProgram must have run before, because the locations come from
// program_ and the values go to the program in use.
void PdrRenderContext::ApplyParameters(ShaderParameters &parameters, std::int32_t samplerLimit,
                                       bool images) {
  ShaderResource *shader = parameters.GetShader();
  if (shader == nullptr || program_ == nullptr)
    return;
  // Starts from 0 at each call, so the limit applies to one stage. The units the stages share are
  // limited later, over the whole list.
  std::int32_t samplers = 0;
  for (std::size_t i = 0; i < shader->GetParameterCount(); ++i) {
    const ShaderParameterInfo *info = shader->GetParameter(i);
    ShaderParameter *value = parameters.GetParameter(info->id);
    const PdrShaderProgram::Parameter *uniform = program_->FindParameter(info->id);
    // A parameter without a value, or one the program has no uniform for (a linker drops those no
    // code reads), is passed over and does not count as a sampler.
    if (value == nullptr || uniform == nullptr)
      continue;
    switch (value->GetType()) {
    case ShaderParameterType::Sampler:
      // Counted from 1, so a stage binds at most limit − 1 samplers.
      if (++samplers < samplerLimit)
        AddSampler(*value, *uniform);
      break;
    case ShaderParameterType::Image: {
#if VGL_API3
      Texture *texture = value->GetTexture();
      if (!images || !caps_.TEXTURE_SHADER_STORE || texture == nullptr || !gl::BindImageTexture)
        break;
      PdrTexture *native = GetDevice()->GetPdrTexture(texture);
      if (native == nullptr)
        break;
      // Image access works on existing storage and, unlike a sampler, is not followed by a bind
      // that would upload the texture.
      EnsureUploaded(native);
      // An image format other than 0 overrides the texture's own, so that a shader can view the
      // same texels in another layout.
      const TextureFormat format = texture->GetImageFormat() != 0
                                       ? static_cast<TextureFormat>(texture->GetImageFormat())
                                       : texture->GetFormat();
      // GL_FALSE with layer 0 binds a single layer. A negative level is raised to 0, since GL
      // rejects it.
      gl::BindImageTexture(static_cast<GLuint>(imageUnit_), native->GetName(),
                           std::max(0, texture->GetImageLevel()), GL_FALSE, 0,
                           ToGLImageAccess(texture->GetImageAccess()),
                           static_cast<GLenum>(ToGLTextureFormat(format).internalFormat));
#if !VGL_ES
      uniform->SetInt(imageUnit_);
#endif
      // OpenGL ES fixes an image uniform's unit in the shader (its binding
      // layout) and refuses glUniform on it: there the shader's bindings
      // must count 0, 1, 2, ... in the declaration order.
      ++imageUnit_;
#else
      (void)images;
#endif
      break;
    }
    default:
      uniform->CopyFrom(*value);
      break;
    }
  }
}

// Gives each queued sampler a unit in two passes: first those with a texture, then those without.
// Uses of the same texture and sampling share a unit. For (A, k1), (B, k1), (A, k1), (A, k2) the
// units are 0, 1, 0, 2. Units are handed out from 0 for each draw, so a scene that repeats its
// draws mostly finds its textures bound.
void PdrRenderContext::BindTextureUnits() {
  PdrRenderDevice *device = GetDevice();
  std::size_t next = 0; // the next free unit
  // One entry per use, where −1 means it has no unit. Later uses look their unit up here.
  samplerUnits_.assign(samplerUses_.size(), -1);
  auto shortage = [this] {
    // Logged once in the context's life, as a draw that needs too many units is likely to come
    // back with each frame.
    if (unitShortageLogged_)
      return;
    unitShortageLogged_ = true;
    poco_error(logger_, Poco::format("A draw needs more than the %z texture units of the context; "
                                     "the further textures are not bound.",
                                     unitTextures_.size()));
  };
  for (std::size_t i = 0; i < samplerUses_.size(); ++i) {
    const SamplerUse &use = samplerUses_[i];
    if (use.texture == nullptr)
      continue; // after the textures, which thus keep the lower units
    // A use of a texture and sampling that an earlier use bound shares its
    // unit.
    std::int32_t unit = -1;
    // Only earlier uses are searched, since later ones have no unit yet. If the earlier use found
    // no unit, its −1 leaves this one to the shortage branch as well.
    for (std::size_t j = 0; j < i && unit < 0; ++j) {
      if (samplerUses_[j].texture == use.texture && samplerUses_[j].key == use.key)
        unit = samplerUnits_[j];
    }
    if (unit < 0 && next < unitTextures_.size()) {
      // The first use of a unit binds the texture and its sampling.
      unit = static_cast<std::int32_t>(next++);
      SetActiveUnit(unit);
      PdrTexture *texture = use.texture;
      const auto u = static_cast<std::size_t>(unit);
      // A dirty texture is bound even where the shadow already names it, because its name or
      // contents may have changed since.
      if (texture->IsDirty() || unitTextures_[u] != texture) {
        SetUnitTexture(u, texture);
        texture->Bind();
      }
      texture->ApplySamplerState(*use.framework);
      // A sampler object on a unit overrides the sampling state stored in the texture. This is
      // what lets one texture sit on two units with two samplings; without sampler objects both
      // units read the texture's one state.
      if (caps_.TEXTURE_SAMPLER) {
        const PdrSampler *sampler = device->GetPdrSampler(
            SampledState(use.framework->GetFormat(), use.framework->GetSamplerState()));
        if (sampler != unitSamplers_[u]) {
          unitSamplers_[u] = sampler;
          sampler->Bind(static_cast<GLuint>(unit));
        }
      }
      // Cleared once the bind has used the current state. Left set, it would cause a bind at each
      // draw.
      texture->SetDirty(false);
    } else if (unit < 0) {
      shortage();
      continue;
    }
    samplerUnits_[i] = unit;
    use.parameter->SetInt(unit);
  }
  // A sampler without a texture reads a unit that holds none on its target,
  // so it reads zeros (an incomplete texture), never another sampler's
  // texture or one an earlier draw left there. Such samplers of one type
  // share a unit; two types may not (GL refuses a draw whose samplers of
  // different types name one unit).
  for (std::size_t i = 0; i < samplerUses_.size(); ++i) {
    const SamplerUse &use = samplerUses_[i];
    if (use.texture != nullptr)
      continue;
    std::int32_t unit = -1;
    // Here the key is the GLSL type. If the textures took units 0 to 2, two 2D samplers and one
    // cube sampler without textures get 3, 3 and 4.
    for (std::size_t j = 0; j < i && unit < 0; ++j) {
      if (samplerUses_[j].texture == nullptr && samplerUses_[j].key == use.key)
        unit = samplerUnits_[j];
    }
    if (unit < 0 && next < unitTextures_.size()) {
      unit = static_cast<std::int32_t>(next++);
      EmptyUnit(unit, SamplerTarget(static_cast<GLenum>(use.key)));
    } else if (unit < 0) {
      shortage();
      continue;
    }
    samplerUnits_[i] = unit;
    use.parameter->SetInt(unit);
  }
  // Emptied for the next draw; the reserved memory is kept.
  samplerUses_.clear();
}

// --- drawing ---------------------------------------------------------------------

void PdrRenderContext::BindProgram(PdrShaderProgram *program) {
  // Makes the program current in one of two ways: as one linked program or, for a program of
  // separate stages, as a pipeline object. After the call pipeline_ is set in the second case and
  // null in the first, and Draw tests it to decide on validation.
  if (program == program_)
    return;
  program_ = program;
  pipeline_ = nullptr;
#if VGL_API3
  if (program != nullptr && program->IsPipeline()) {
    auto [entry, made] = pipelines_.try_emplace(program);
    Pipeline &pipeline = entry->second;
    // A program seen for the first time in this context gets its pipeline object built here; later
    // binds find it in the map.
    if (made) {
      // Indexed by stage, so the order must follow that of ShaderStage. Compute has 0 here: this
      // table serves the drawing stages.
      static constexpr std::array<GLbitfield, ShaderStage::kCount> kStageBits{
          GL_VERTEX_SHADER_BIT,   GL_TESS_CONTROL_SHADER_BIT, GL_TESS_EVALUATION_SHADER_BIT,
          GL_GEOMETRY_SHADER_BIT, GL_FRAGMENT_SHADER_BIT,     0};
      gl::GenProgramPipelines(1, &pipeline.name);
      for (std::size_t s = 0; s < kStageBits.size(); ++s) {
        if (const PdrShaderProgram *stage = program->GetStages()[s])
          gl::UseProgramStages(pipeline.name, kStageBits[s], stage->GetName());
      }
    }
    pipeline_ = &pipeline;
    // A program in use hides the bound pipeline.
    if (usedProgram_ != 0) {
      usedProgram_ = 0;
      gl::UseProgram(0);
    }
    if (boundPipeline_ != pipeline.name) {
      boundPipeline_ = pipeline.name;
      gl::BindProgramPipeline(pipeline.name);
    }
    return;
  }
#endif
  // boundPipeline_ is left alone, because a program in use takes precedence over a bound pipeline.
  // Going back to that pipeline then costs one UseProgram(0) and no new bind.
  usedProgram_ = program != nullptr ? program->GetName() : 0;
  gl::UseProgram(usedProgram_);
}

// Asks the driver whether the stages of the current pipeline can run together, and logs its answer
// if not. GL validates against the current state, so Draw calls this after the uniforms and
// texture units are set.
bool PdrRenderContext::ValidatePipeline() {
#if VGL_API3
  // Set before the answer is known, so a pipeline is validated once whatever comes out.
  pipeline_->validated = true;
  gl::ValidateProgramPipeline(pipeline_->name);
  GLint status = GL_FALSE;
  gl::GetProgramPipelineiv(pipeline_->name, GL_VALIDATE_STATUS, &status);
  if (status == GL_TRUE)
    return true;
  GLint length = 0;
  gl::GetProgramPipelineiv(pipeline_->name, GL_INFO_LOG_LENGTH, &length);
  std::string log;
  if (length > 0) {
    // One character more than GL reports, filled with zeros, so the text ends in a zero even if
    // the driver writes the full length.
    std::vector<GLchar> text(static_cast<std::size_t>(length) + 1, '\0');
    gl::GetProgramPipelineInfoLog(pipeline_->name, length, nullptr, text.data());
    log = text.data();
  }
  poco_information(logger_, "Draw: the stages do not validate as separate programs; the pass "
                            "links as one program. " +
                                log);
#endif
  // In the back-ends without pipelines pipeline_ stays null, so Draw does not get here.
  return false;
}

// Runs before Draw touches GL, so a refused draw leaves no half-applied state. Each attribute of
// the format needs its buffer, even one the program turns out not to read; Draw relies on this
// when it dereferences the stream's buffer.
bool PdrRenderContext::CheckDrawRecord(const RenderState &state) {
  if (state.vertexFormat == nullptr) {
    poco_debug(logger_, "Draw: No vertex format set. Bailing!");
    return false;
  }
  for (std::size_t i = 0; i < state.vertexFormat->GetAttributeCount(); ++i) {
    const VertexAttribute *attribute = state.vertexFormat->GetAttribute(i);
    if (attribute->stream < 0 || attribute->stream >= RenderState::kVertexStreamCount ||
        state.vertexBuffers[static_cast<std::size_t>(attribute->stream)] == nullptr) {
      poco_debug(logger_, Poco::format("Draw: No vertex buffer for stream %d of attribute "
                                       "\"%s\". Bailing!",
                                       attribute->stream, attribute->name));
      return false;
    }
  }
  return true;
}

// Tells whether a value set for this parameter can reach the program. True is also the answer when
// that cannot be found out (no device, a stage out of range, no program), so a caller drops a
// parameter only on firm evidence.
bool PdrRenderContext::KeepsParameter(const RenderState &state, int stage, const std::string &id) {
  PdrRenderDevice *device = GetDevice();
  if (device == nullptr || stage < 0 || stage >= ShaderStage::kCount)
    return true;
  PdrShaderProgram::Slots slots{};
  for (int s = 0; s < ShaderStage::kCount; ++s) {
    ShaderParameters *set = state.parameters[static_cast<std::size_t>(s)];
    if (set != nullptr && set->GetShader() != nullptr)
      slots[static_cast<std::size_t>(s)] = device->GetPdrShader(set->GetShader());
  }
  const PdrShaderProgram *program = device->GetPdrShaderProgram(slots);
  if (program == nullptr)
    return true;
  // A pipeline's locations live in its stage programs. As in one linked
  // program, a parameter one stage declares is kept when any stage reads a
  // uniform of its name.
  if (program->IsPipeline()) {
    const auto &stages = program->GetStages();
    return std::any_of(stages.begin(), stages.end(), [&](const PdrShaderProgram *s) {
      return s != nullptr && s->GetUniformLocation(id) >= 0;
    });
  }
  return program->GetUniformLocation(id) >= 0;
}

// The order matters. Viewport, target and state come first, then the program, since uniforms go to
// the program in use; then samplers, validation, buffers and attributes, and the draw call last.
// An early return before the draw call leaves the shadows true, as each is updated together with
// GL.
void PdrRenderContext::Draw(PrimitiveType primitive, std::uint32_t first, std::uint32_t count,
                            const RenderState &state, std::uint32_t instances) {
  const auto &parameters = state.parameters;
  if (parameters[ShaderStage::Vertex] == nullptr || parameters[ShaderStage::Fragment] == nullptr) {
    poco_debug(logger_, "Draw: No vertex/fragment shader set. Bailing!");
    return;
  }
  PdrRenderDevice *device = GetDevice();
  if (device == nullptr || !CheckDrawRecord(state))
    return;

  ApplyViewport();
  BindRenderTarget();
  ApplyRenderState(state);

  // A stage without parameters or without a shader stays null. The filled array is what the device
  // looks the program up by.
  PdrShaderProgram::Slots slots{};
  for (int s = 0; s < ShaderStage::kCount; ++s) {
    ShaderParameters *set = parameters[static_cast<std::size_t>(s)];
    if (set != nullptr && set->GetShader() != nullptr)
      slots[static_cast<std::size_t>(s)] = device->GetPdrShader(set->GetShader());
  }
  BindProgram(device->GetPdrShaderProgram(slots));

  // Indexed by stage like the parameters, so the two orders must agree.
  const std::array<std::int32_t, ShaderStage::kCount> limits = {
      caps_.MAX_TEXTURE_UNITS_VERTEX,    caps_.MAX_TEXTURE_UNITS_TESS_CONTROL,
      caps_.MAX_TEXTURE_UNITS_TESS_EVAL, caps_.MAX_TEXTURE_UNITS_GEOMETRY,
      caps_.MAX_TEXTURE_UNITS_FRAGMENT,  caps_.MAX_TEXTURE_UNITS_COMPUTE};
  samplerUses_.clear();
  for (int s = 0; s < ShaderStage::kCount; ++s) {
    // Images are left out for draws: the false makes ApplyParameters skip them, and imageUnit_ is
    // not reset here.
    if (ShaderParameters *set = parameters[static_cast<std::size_t>(s)])
      ApplyParameters(*set, limits[static_cast<std::size_t>(s)], false);
  }
  BindTextureUnits();
  if (pipeline_ != nullptr && !pipeline_->validated && !ValidatePipeline()) {
    // The driver will not run these stages as separate programs, though it
    // may link them into one (OpenGL ES, for one, wants the precisions on
    // both sides of an interface to agree): the pass links whole from now
    // on, and this draw starts again with that program.
    device->LinkWhole(slots);
    // The program is looked up anew, so the second pass binds the one linked whole. That has no
    // pipeline, and validation is not reached again.
    Draw(primitive, first, count, state, instances);
    return;
  }

  if (state.indexBuffer != nullptr) {
    BindBuffer(*state.indexBuffer, GL_ELEMENT_ARRAY_BUFFER);
  } else if (elementBuffer_ != nullptr) {
    elementBuffer_ = nullptr;
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }

  std::vector<bool> &wanted = wantedAttributes_;
  // Starts from nothing wanted, so that arrays an earlier draw enabled and this one does not use
  // are switched off below. An enabled array whose buffer is gone could make GL read outside its
  // memory.
  std::fill(wanted.begin(), wanted.end(), false);
  if (program_ != nullptr) {
    for (std::size_t i = 0; i < state.vertexFormat->GetAttributeCount(); ++i) {
      const VertexAttribute *attribute = state.vertexFormat->GetAttribute(i);
      const GLint location = program_->GetAttributeLocation(attribute->name);
      if (location < 0 || static_cast<std::size_t>(location) >= wanted.size())
        continue;
      wanted[static_cast<std::size_t>(location)] = true;
      VertexBuffer *buffer = state.vertexBuffers[static_cast<std::size_t>(attribute->stream)];
      // VertexAttribPointer records the array buffer bound at the time of the call, so the buffer
      // has to be bound first. It also refreshes arrayStorage_ for the pointer built next.
      BindBuffer(*buffer, GL_ARRAY_BUFFER);
      // The whole layout is compared along with the storage id. Two interleaved attributes of one
      // buffer differ in their offset alone; after the storage was replaced the id alone differs,
      // and the pointer is still sent again.
      const AttributePointer pointer{arrayStorage_,
                                     attribute->components,
                                     ToGLVertexType(attribute->type),
                                     static_cast<GLboolean>(attribute->normalized),
                                     buffer->GetElementSize(),
                                     static_cast<std::uintptr_t>(attribute->offset)};
      AttributePointer &shadow = attributePointers_[static_cast<std::size_t>(location)];
      if (pointer == shadow)
        continue;
      shadow = pointer;
      gl::VertexAttribPointer(static_cast<GLuint>(location), pointer.components, pointer.type,
                              pointer.normalized, pointer.stride,
                              reinterpret_cast<const void *>(pointer.offset));
    }
  }
  // Only locations whose flag changed cost a call. Two draws with the same vertex layout make none
  // here.
  for (std::size_t a = 0; a < wanted.size(); ++a) {
    if (wanted[a] == enabledAttributes_[a])
      continue;
    enabledAttributes_[a] = wanted[a];
    if (wanted[a])
      gl::EnableVertexAttribArray(static_cast<GLuint>(a));
    else
      gl::DisableVertexAttribArray(static_cast<GLuint>(a));
  }

  const GLenum mode = ToGL(primitive);
  const auto glCount = static_cast<GLsizei>(count);
  const auto glInstances = static_cast<GLsizei>(instances);
  // An index buffer without elements counts as none, and `first` is then the number of a vertex
  // instead of an index.
  if (state.indexBuffer != nullptr && state.indexBuffer->GetElementCount() != 0) {
    const std::int32_t size = state.indexBuffer->GetElementSize();
    const GLenum type = ToGLIndexType(size);
    if (type == 0) {
      poco_error(logger_, "Index buffer elements of unsupported size!");
      return;
    }
    // GL wants a byte offset into the bound element buffer, passed as a pointer. The first index 6
    // with two-byte elements gives 12. The widening comes before the product, so it is computed in
    // pointer width.
    const void *offset = reinterpret_cast<const void *>(static_cast<std::uintptr_t>(first) *
                                                        static_cast<std::uintptr_t>(size));
#if VGL_API3
    gl::DrawElementsInstanced(mode, glCount, type, offset, glInstances);
#elif VGL_GL2
    // Without the extension or its entry point the geometry is drawn once, whatever instance count
    // was asked for.
    if (caps_.INSTANCING_DRAW && gl::DrawElementsInstancedARB)
      gl::DrawElementsInstancedARB(mode, glCount, type, offset, glInstances);
    else
      gl::DrawElements(mode, glCount, type, offset);
#else
    if (caps_.INSTANCING_DRAW && gl::DrawElementsInstancedEXT)
      gl::DrawElementsInstancedEXT(mode, glCount, type, offset, glInstances);
    else
      gl::DrawElements(mode, glCount, type, offset);
#endif
  } else {
    const auto glFirst = static_cast<GLint>(first);
#if VGL_API3
    gl::DrawArraysInstanced(mode, glFirst, glCount, glInstances);
#elif VGL_GL2
    if (caps_.INSTANCING_DRAW && gl::DrawArraysInstancedARB)
      gl::DrawArraysInstancedARB(mode, glFirst, glCount, glInstances);
    else
      gl::DrawArrays(mode, glFirst, glCount);
#else
    if (caps_.INSTANCING_DRAW && gl::DrawArraysInstancedEXT)
      gl::DrawArraysInstancedEXT(mode, glFirst, glCount, glInstances);
    else
      gl::DrawArrays(mode, glFirst, glCount);
#endif
  }
  // Counts the elements of one instance; the instance count does not enter the sum.
  elementsThisFrame_ += count;
  ++callsThisFrame_;
}

// GL applies the scissor and the write masks to a clear too, so these are set from the clear's own
// record first. They go through the shadows shared with Draw, and the next draw puts back what it
// needs. Other render state does not affect a clear and is left as it is.
void PdrRenderContext::Clear(const ClearState &state) {
  ApplyViewport();
  BindRenderTarget();
  ApplyScissor(state.scissor);
  if (state.colorWrite != state_.colorWrite) {
    state_.colorWrite = state.colorWrite;
    SendColorMask(state.colorWrite);
  }
  if (state.depthWrite != state_.depthWrite) {
    state_.depthWrite = state.depthWrite;
    gl::DepthMask(state.depthWrite);
  }
  // Clear values stay in GL between clears, so they are resent on a change alone.
  if (state.color != clearColor_) {
    clearColor_ = state.color;
    gl::ClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
  }
  if (state.depth != clearDepth_) {
    clearDepth_ = state.depth;
    SendClearDepth(clearDepth_);
  }
  if (state.stencil != clearStencil_) {
    clearStencil_ = state.stencil;
    gl::ClearStencil(clearStencil_);
  }
  GLbitfield mask = 0;
  if (state.flags & ClearState::COLOR)
    mask |= GL_COLOR_BUFFER_BIT;
  if (state.flags & ClearState::DEPTH)
    mask |= GL_DEPTH_BUFFER_BIT;
  if (state.flags & ClearState::STENCIL)
    mask |= GL_STENCIL_BUFFER_BIT;
  gl::Clear(mask);
  ++callsThisFrame_;
}

void PdrRenderContext::Dispatch(const DispatchState &state) {
#if VGL_API3
  PdrRenderDevice *device = GetDevice();
  if (!caps_.SHADER_COMPUTE || state.parameters == nullptr || device == nullptr ||
      state.parameters->GetShader() == nullptr || !gl::DispatchCompute)
    return;
  PdrShaderProgram::Slots slots{};
  // The other slots stay null: a compute shader forms a program by itself.
  slots[ShaderStage::Compute] = device->GetPdrShader(state.parameters->GetShader());
  BindProgram(device->GetPdrShaderProgram(slots));

  // Image units are counted anew for each dispatch, in the order of the shader's parameters.
  imageUnit_ = 0;
  samplerUses_.clear();
  ApplyParameters(*state.parameters, caps_.MAX_TEXTURE_UNITS_COMPUTE, true);
  BindTextureUnits();

  if (caps_.BUFFER_SHADER_STORE) {
    // The place in the array is the binding number in the shader. An empty place is skipped, and
    // GL keeps what an earlier dispatch bound there.
    for (std::size_t i = 0; i < state.storageBuffers.size(); ++i) {
      Buffer *buffer = state.storageBuffers[i];
      if (buffer == nullptr)
        continue;
      // The array target serves for the upload, and afterwards arrayBuffer_ is the native buffer
      // whose name the storage binding takes. The detour also keeps the array shadow true.
      BindBuffer(*buffer, GL_ARRAY_BUFFER);
      gl::BindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(i), arrayBuffer_->GetName());
    }
  }
  gl::DispatchCompute(state.groups[0], state.groups[1], state.groups[2]);
  // Image and storage writes are incoherent: without a barrier a later draw,
  // copy or read-back may see the old contents.
  if (gl::MemoryBarrier)
    gl::MemoryBarrier(GL_ALL_BARRIER_BITS);
#else
  (void)state;
#endif
}

// Copies one 2D colour texture to another of the same format and size. Each condition that does
// not hold gives false before GL is touched, so a caller can fall back on another way.
bool PdrRenderContext::CopyTexture(Texture2D *source, Texture2D *target) {
#if VGL_API3
  PdrRenderDevice *device = GetDevice();
  if (device == nullptr || source == nullptr || target == nullptr)
    return false;
  TextureResource *from = source->GetResource();
  TextureResource *to = target->GetResource();
  // A resource cannot be its own target, as GL does not define a blit between overlapping areas of
  // one image. Depth formats are refused because both textures are attached as colour.
  if (from == nullptr || to == nullptr || from == to || from->GetFormat() != to->GetFormat() ||
      from->GetWidth() != to->GetWidth() || from->GetHeight() != to->GetHeight() ||
      IsDepthFormat(from->GetFormat()))
    return false;
  PdrTexture *read = device->GetPdrTexture2D(from);
  PdrTexture *write = device->GetPdrTexture2D(to);
  if (read == nullptr || write == nullptr || read->GetTarget() != GL_TEXTURE_2D ||
      write->GetTarget() != GL_TEXTURE_2D)
    return false;
  // A blit of equal rectangles between two framebuffers of the context's
  // own: the driver's fastest path, taking the scissor test into account,
  // so that is switched off around it.
  if (!copyRead_) {
    copyRead_ = std::make_unique<PdrFramebuffer>(*device);
    copyWrite_ = std::make_unique<PdrFramebuffer>(*device);
  }
  // Done before the framebuffers are bound and attached, so that both textures have storage under
  // their current names.
  PrepareAttachment(read);
  PrepareAttachment(write);
  gl::BindFramebuffer(GL_FRAMEBUFFER, copyRead_->GetName());
  copyRead_->AttachColorTexture(0, read);
  gl::BindFramebuffer(GL_FRAMEBUFFER, copyWrite_->GetName());
  copyWrite_->AttachColorTexture(0, write);
  read->SetDirty(false);
  write->SetDirty(false);
  // Both bindings name copyWrite_ at this point; moving just the read side leaves it as the draw
  // side of the blit.
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, copyRead_->GetName());
  // Switched directly in GL with the shadow unchanged, since it is put back right after the blit.
  // An update of the shadow here would have to be undone too.
  if (state_.scissor.enabled)
    gl::Disable(GL_SCISSOR_TEST);
  gl::BlitFramebuffer(0, 0, from->GetWidth(), from->GetHeight(), 0, 0, to->GetWidth(),
                      to->GetHeight(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (state_.scissor.enabled)
    gl::Enable(GL_SCISSOR_TEST);
  // Both bindings back to the framebuffer the context's shadow names.
  BindFramebuffer(framebuffer_);
  ++callsThisFrame_;
  return true;
#else
  (void)source;
  (void)target;
  return false;
#endif
}

// --- read-back and texture updates ---------------------------------------------

PdrTexture *PdrRenderContext::SelectUpdateUnit(TextureResource *resource) {
  // Leaves the texture bound on the active unit, ready for calls that work on GL_TEXTURE_2D, or
  // returns null with an error logged. Cube maps and external targets are refused, as those calls
  // would reach a different texture.
  PdrRenderDevice *device = GetDevice();
  PdrTexture *texture =
      resource != nullptr && device != nullptr ? device->GetPdrTexture2D(resource) : nullptr;
  if (texture == nullptr || texture->GetKind() != TextureKind::Texture2D ||
      texture->GetTarget() != GL_TEXTURE_2D) {
    poco_error(logger_, "Trying to update texture of wrong type!");
    return nullptr;
  }
  // A texture that sits on a unit already needs only that unit made active, which spares a bind
  // and leaves the other units alone.
  const auto found = std::find(unitTextures_.begin(), unitTextures_.end(), texture);
  if (found != unitTextures_.end()) {
    SetActiveUnit(static_cast<std::int32_t>(found - unitTextures_.begin()));
    return texture;
  }
  if (!unitTextures_.empty()) {
    const auto last = static_cast<std::int32_t>(unitTextures_.size() - 1);
    SetActiveUnit(last);
    SetUnitTexture(static_cast<std::size_t>(last), texture);
  }
  texture->Bind();
  return texture;
}

Poco::Buffer<std::uint8_t> *PdrRenderContext::ReadPixels(TextureResource *resource) {
#if VGL_ES
  // OpenGL ES has no call that reads a texture image directly, so the base class answers.
  return RenderContext::ReadPixels(resource);
#else
  PdrTexture *texture = SelectUpdateUnit(resource);
  if (texture == nullptr)
    return nullptr;
  const GLTextureFormat &f = ToGLTextureFormat(resource->GetFormat());
  // The bytes a pixel takes are what GL writes for the pixel layout, not the
  // resource's own pixel size: the two differ for some formats (RGB8 is
  // read as four components), and sizing from the resource would overflow.
  const std::int32_t components = ReadComponents(f.format);
  if (components == 0) {
    poco_error(logger_, Poco::format("ReadPixels: texture format %d cannot be read back.",
                                     static_cast<int>(resource->GetFormat())));
    return nullptr;
  }
  const auto width = static_cast<std::size_t>(std::max(resource->GetWidth(), 0));
  const auto height = static_cast<std::size_t>(std::max(resource->GetHeight(), 0));
  // A 3 × 2 image of four components has rows of 12 bytes and takes 24 in all. Rows have no
  // padding because the pack alignment is set to 1 at construction.
  const std::size_t row = width * static_cast<std::size_t>(components);
  const std::size_t bytes = row * height;
  if (bytes == 0)
    return nullptr;
  std::vector<std::uint8_t> block(bytes);
  gl::GetTexImage(GL_TEXTURE_2D, 0, f.format, GL_UNSIGNED_BYTE, block.data());
  // GL keeps the first row at the bottom; the result starts at the top.
  auto *result = new Poco::Buffer<std::uint8_t>(bytes);
  // Row 0 of the result is the last row of the block: of two rows of 12 bytes, the first copy
  // reads from offset 12. The buffer is handed to the caller, and nothing here keeps a pointer to
  // it.
  for (std::size_t j = 0; j < height; ++j)
    std::memcpy(result->begin() + j * row, block.data() + (height - 1 - j) * row, row);
  return result;
#endif
}

void PdrRenderContext::UpdateTexture(TextureResource *resource, int level, int x, int y, int width,
                                     int height, TextureFormat format, const void *pixels) {
  if (pixels == nullptr) {
    poco_error(logger_, "UpdateTexture: no pixels given.");
    return;
  }
  if (SelectUpdateUnit(resource) == nullptr)
    return;
  // `format` describes the caller's pixels, and the texture's own may differ. Rows are read
  // without gaps between them, as the unpack alignment is 1 and no row length is set.
  const GLTextureFormat &f = ToGLTextureFormat(format);
  gl::TexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, f.format, f.type, pixels);
}

// Uploads a part of the image when `pixels` points to the whole of it, unlike UpdateTexture, whose
// pixels hold the rectangle alone. The same x and y thus name the place in the source and in the
// texture.
void PdrRenderContext::UpdateTextureRegion(TextureResource *resource, int level, int x, int y,
                                           int width, int height, TextureFormat format,
                                           const void *pixels) {
  if (pixels == nullptr) {
    poco_error(logger_, "UpdateTextureRegion: no pixels given.");
    return;
  }
  // The rectangle is read from the resource's whole image: outside it the
  // reads would leave the caller's memory.
  if (resource != nullptr &&
      (x < 0 || y < 0 || width < 0 || height < 0 || x > resource->GetWidth() - width ||
       y > resource->GetHeight() - height)) {
    poco_error(logger_,
               Poco::format("UpdateTextureRegion: rectangle (%d, %d, %d, %d) outside the %d x %d "
                            "image.",
                            x, y, width, height, resource->GetWidth(), resource->GetHeight()));
    return;
  }
  if (SelectUpdateUnit(resource) == nullptr)
    return;
  const GLTextureFormat &f = ToGLTextureFormat(format);
#if VGL_ES
  // One upload a row, each from its row's start in the whole image.
  const std::size_t depth = static_cast<std::size_t>(std::max(resource->GetDepth(), 0));
  // Bytes in a row of the whole image. With width 4, depth 4, x 2 and y 1 the row is 16 bytes, and
  // the first upload starts at 1 × 16 + 2 × 4 = 24.
  const std::size_t row = static_cast<std::size_t>(resource->GetWidth()) * depth;
  const auto *bytes = static_cast<const std::uint8_t *>(pixels);
  for (int j = 0; j < height; ++j) {
    const std::size_t offset =
        static_cast<std::size_t>(y + j) * row + static_cast<std::size_t>(x) * depth;
    gl::TexSubImage2D(GL_TEXTURE_2D, level, x, y + j, width, 1, f.format, f.type, bytes + offset);
  }
#else
  // GL finds the rectangle by itself from these three values: it skips y rows and x pixels of an
  // image whose rows are as wide as the resource.
  gl::PixelStorei(GL_UNPACK_SKIP_ROWS, y);
  gl::PixelStorei(GL_UNPACK_SKIP_PIXELS, x);
  gl::PixelStorei(GL_UNPACK_ROW_LENGTH, resource->GetWidth());
  gl::TexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, f.format, f.type, pixels);
  // Back to 0, where the other uploads expect them. Left set, they would shift the source of the
  // next upload.
  gl::PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  gl::PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
#endif
}

// --- frames ------------------------------------------------------------------------

bool PdrRenderContext::BeginGPUFrame() {
  // Refused without a window, and then the current context is not changed either.
  if (native_->GetWindow() == nullptr)
    return false;
  RenderContext::SetCurrent(this);
  native_->MakeCurrent();
#if !VGL_ES
  if (IsGPUTimingRunning() && queries_[0] != 0) {
    // Starts the query that is not due for reading. With queryRead_ at 0 this frame is measured by
    // query 1.
    gl::BeginQuery(GL_TIME_ELAPSED, queries_[queryRead_ ^ 1u]);
    queryRunning_ = true;
  }
#endif
  return true;
}

void PdrRenderContext::EndGPUFrame() {
  // Leaves the framebuffer in line with renderTarget: with none set, the window's own is bound for
  // what follows the frame.
  BindRenderTarget();
#if !VGL_ES
  // Only a query that BeginGPUFrame started is ended: timing switched on
  // within a frame starts with the next one.
  if (!queryRunning_)
    return;
  queryRunning_ = false;
  gl::EndQuery(GL_TIME_ELAPSED);
  // Stays 0 if the entry point is missing, and the frame time is then reported as 0.
  GLuint64 elapsed = 0;
#if VGL_GL3
  if (gl::GetQueryObjectui64v)
    gl::GetQueryObjectui64v(queries_[queryRead_], GL_QUERY_RESULT, &elapsed);
#else
  if (gl::GetQueryObjectui64vEXT)
    gl::GetQueryObjectui64vEXT(queries_[queryRead_], GL_QUERY_RESULT, &elapsed);
#endif
  // The result read is that of the previous measured frame, which the GPU has most likely
  // finished, so the wait is short. The roles then change: query 1, just ended, is read at the end
  // of the next frame while query 0 measures it.
  queryRead_ ^= 1u;
  // GL reports nanoseconds and the factor makes milliseconds: 16,700,000 becomes 16.7.
  gpuFrameTime_ = static_cast<double>(elapsed) * 0.000001;
#endif
}

void PdrRenderContext::SwapBuffers() {
  if (native_->GetWindow() != nullptr)
    glfwSwapBuffers(native_->GetWindow());
}

} // namespace v::VGL_NAMESPACE
