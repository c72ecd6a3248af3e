/*
 * Draws a mesh, or a quad shared by all passes, into colour and depth textures the pass owns.
 * Setters store a value, rebuild the matrix or textures that depend on it and notify listeners;
 * Render then runs Update, binds the usable stages, picks a target, clears, draws and restores the
 * context. Size changes run from the document through FollowDocumentSize and SetResolution, which
 * renew projections and textures before announcing them. The texture ring exists only once a draw
 * has read its own output. The quad must be handed over before passes without a mesh can draw.
 */
#include "QVRenderPass.h"

#include "QVBuiltInModels.h"
#include "QVBuiltInResources.h"
#include "QVDocument.h"
#include "QVShaderStage.h"
#include "QVTextureCopy.h"

#include "v/v_Buffer.h"
#include "v/v_EventHandler.h"
#include "v/v_Log.h"
#include "v/v_Mesh.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v/v_RenderTarget.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureBuffer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <Poco/Format.h>

#include <algorithm>
#include <cmath>

namespace {

// Handed over by the document renderer; not owned.
v::VertexFormat *gQuadFormat = nullptr;
// Read at every Render rather than stored per pass, so handing over or withdrawing the quad
// reaches all passes at their next frame.
v::VertexBuffer *gQuad = nullptr;

// What the project calls a render target texture: drawn into and sampled.
constexpr std::int32_t kRenderTargetUsage = 1;
constexpr std::uint32_t kTextureFlags = 52;

} // namespace

std::int32_t QVRenderPass::GetMaxTextureSize() {
  v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(false);
  // Callers take 0 as "no known limit" and skip the clamp, rather than shrinking a texture to
  // nothing.
  return device ? device->GetCaps().MAX_TEXTURE_SIZE : 0;
}

// The order matters: the size is settled first because the textures and the aspect ratio are
// derived from it, the stages follow, and the document's event is subscribed to last, once the
// pass can handle a resize. Without a document the size stays at 1280 x 720.
QVRenderPass::QVRenderPass(QVDocument *document, bool master)
    : QVPass(RENDER, document), logger_(v::Log::GetLogger("qv.QVRenderPass")), master_(master) {
  if (document) {
    size_ = {document->GetWidth(), document->GetHeight()};
    const std::int32_t limit = GetMaxTextureSize();
    if (limit > 0) {
      // Each side is cut by itself, so the aspect ratio can change: 5000 x 3000 under a limit of
      // 4096 becomes 4096 x 3000.
      size_ = {std::min(size_[0], limit), std::min(size_[1], limit)};
    }
  }
  // Flags, stencil value and depth write stay as set here; colour and depth are overwritten from
  // clearColor and depthClear in each Render.
  clearState_.flags = v::ClearState::COLOR | v::ClearState::DEPTH | v::ClearState::STENCIL;
  clearState_.depth = 1.0;
  clearState_.stencil = 0;
  clearState_.depthWrite = true;
  renderState_.depthTest = true;
  renderState_.depthWrite = true;
  renderState_.cull.enabled = true;
  renderState_.cull.ccw = true;
  // Must exist before UpdateTextures, which starts by detaching the old textures from it.
  renderTarget_ = std::make_unique<v::RenderTarget>();
  UpdateTextures();

  v::Resources &resources = v::Resources::GetInstance();
  for (int type = v::ShaderStage::Vertex; type <= v::ShaderStage::Fragment; ++type) {
    const std::string templateId = GetTemplateId(type, master);
    // The pass id makes the copy this pass's own, so editing its shader leaves the template as it
    // is for passes made later.
    const std::string stageId = templateId + "." + GetId();
    if (resources.GetShaderResource(templateId)) {
      resources.CopyShaderResource(templateId, stageId);
    } else {
      // Without the built-in templates the stage still exists, with an empty
      // shader of its type the user can fill.
      poco_error(logger_, Poco::format("Shader template '%s' is missing!", templateId));
      // Shader resource types are numbered one above the stage types: vertex, stage 0, becomes 1
      // and fragment, stage 4, becomes 5.
      resources.CreateShaderResource(stageId, static_cast<v::ShaderResourceType>(type + 1));
    }
    auto *stage = new QVShaderStage(document, this, resources.CreateShaderParameters(stageId));
    // Only a stage that was really copied from a template is marked with its id; one with the
    // empty substitute shader keeps the field as it was.
    if (resources.GetShaderResource(templateId))
      stage->builtInId = templateId;
    stage->enabled = type == v::ShaderStage::Vertex || type == v::ShaderStage::Fragment;
    SetShaderStage(static_cast<std::size_t>(type), stage);
  }
  selectedStage_ = v::ShaderStage::Fragment;

  // The resets also build the matrices. The setters could not do it here: the fields already hold
  // the default values, so they would see no change and return early.
  ResetProjectionTransform();
  ResetViewTransform();
  ResetModelTransform();
  // Gives GetMVPMatrix a valid product before the first Update.
  ComputeMvp();
  if (document) {
    document->sizeChanged.AddHandler(
        v::EventHandler<QVRenderPass, v::VoidEventArg>(this, &QVRenderPass::OnDocumentSizeChanged));
  }
}

// Unsubscribes first, so that a size change can no longer reach a pass being taken apart, then
// drops the render target before the textures it may still point at.
QVRenderPass::~QVRenderPass() {
  if (QVDocument *document = GetDocument()) {
    document->sizeChanged.RemoveHandler(
        v::EventHandler<QVRenderPass, v::VoidEventArg>(this, &QVRenderPass::OnDocumentSizeChanged));
  }
  renderTarget_.reset();
  RemoveTextures();
  frames_.reset();
  mesh_.reset();
}

const char *QVRenderPass::GetTemplateId(int stageType, bool master) {
  switch (stageType) {
  case v::ShaderStage::Vertex:
    return QVBuiltInResources::kVertex;
  case v::ShaderStage::TessControl:
    return QVBuiltInResources::kTessControl;
  case v::ShaderStage::TessEval:
    return QVBuiltInResources::kTessEval;
  case v::ShaderStage::Geometry:
    return QVBuiltInResources::kGeometry;
  // The fragment stage is the only one whose template depends on the master flag; a type outside
  // the five drawing stages yields an empty id.
  case v::ShaderStage::Fragment:
    return master ? QVBuiltInResources::kFragment : QVBuiltInResources::kFragmentPass;
  default:
    return "";
  }
}

QVMappableFunction QVRenderPass::SelectStageFunction(int stageType) {
  return (stageType >= 0 && stageType <= 4) ? QVMappableFunction(3 + stageType)
                                            : QVMappableFunction(-1);
}

QVMappableFunction QVRenderPass::EnableStageFunction(int stageType) {
  return (stageType >= 1 && stageType <= 3) ? QVMappableFunction(7 + stageType)
                                            : QVMappableFunction(-1);
}

std::uint32_t QVRenderPass::GetSupportedStages(const v::RenderCaps &caps) {
  // With stage types 0 to 4 this starts as bits 0 and 4, or 17; tessellation adds bits 1 and 2 and
  // makes it 23. Render tests a stage with 1 << type.
  std::uint32_t stages = (1u << v::ShaderStage::Vertex) | (1u << v::ShaderStage::Fragment);
  if (caps.SHADER_TESSELLATION) {
    stages |= (1u << v::ShaderStage::TessControl) | (1u << v::ShaderStage::TessEval);
  }
  if (caps.SHADER_GEOMETRY) {
    stages |= 1u << v::ShaderStage::Geometry;
  }
  if (caps.SHADER_COMPUTE) {
    stages |= 1u << v::ShaderStage::Compute;
  }
  return stages;
}

void QVRenderPass::SetFullScreenQuad(v::VertexFormat *format, v::VertexBuffer *quad) {
  gQuadFormat = format;
  gQuad = quad;
}

v::VertexFormat *QVRenderPass::GetQuadFormat() {
  return gQuadFormat;
}

v::VertexBuffer *QVRenderPass::GetQuad() {
  return gQuad;
}

// Mapping ------------------------------------------------------------------

std::string QVRenderPass::GetMappableName() const {
  return "Render Pass " + GetName();
}

std::string QVRenderPass::GetMappableFunctionName(const QVMappableFunction &function) const {
  // Function numbers start at 1, so function 4 reads entry 3, "Select Tess.Control Shader Stage".
  // The order must match the ranges that SetMappableValue and GetMappableValue decode; numbers
  // outside 1 to 10 go to the base class.
  static const char *const kNames[] = {"Enable",
                                       "Select",
                                       "Select Vertex Shader Stage",
                                       "Select Tess.Control Shader Stage",
                                       "Select Tess.Eval Shader Stage",
                                       "Select Geometry Shader Stage",
                                       "Select Fragment Shader Stage",
                                       "Enable Tess.Control Shader Stage",
                                       "Enable Tess.Eval Shader Stage",
                                       "Enable Geometry Shader Stage"};
  if (function >= 1 && function <= 10) {
    return kNames[function - 1];
  }
  return QVPass::GetMappableFunctionName(function);
}

// The functions read the value differently. Enabling the pass needs at least 1, so 0.5 switches it
// off, whereas a stage is enabled by anything but 0, so 0.5 switches it on. Selections act at 1 or
// more and ignore lower values, so a control falling back to 0 does not undo them. Subtracting 7
// gives the stage type: function 9 is stage 2, tessellation evaluation.
void QVRenderPass::SetMappableValue(QVMappableFunction function, float value) {
  if (function == 1) {
    SetEnabled(value >= 1.0f);
  } else if (function == 2) {
    if (value >= 1.0f && GetDocument()) {
      GetDocument()->SelectPass(this);
    }
  } else if (function >= 3 && function <= 7) {
    if (value >= 1.0f) {
      SelectShaderStage(static_cast<std::size_t>(function - 3));
    }
  } else if (function >= 8 && function <= 10) {
    SetShaderStageEnabled(function - 7, value != 0.0f);
  }
}

// The inverse of SetMappableValue: the state comes back as 0 or 1 in x, the other components stay
// 0, and an unknown function gives all zeros.
glm::vec4 QVRenderPass::GetMappableValue(QVMappableFunction function) const {
  float x = 0.0f;
  if (function == 1) {
    x = IsEnabled() ? 1.0f : 0.0f;
  } else if (function == 2) {
    x = (GetDocument() && GetDocument()->GetSelectedPass() == this) ? 1.0f : 0.0f;
  } else if (function >= 3 && function <= 7) {
    x = GetSelectedShaderStage() == static_cast<std::size_t>(function - 3) ? 1.0f : 0.0f;
  } else if (function >= 8 && function <= 10) {
    x = IsShaderStageEnabled(function - 7) ? 1.0f : 0.0f;
  }
  return glm::vec4(x, 0.0f, 0.0f, 0.0f);
}

// Frame --------------------------------------------------------------------

void QVRenderPass::Update() {
  // Before the base update, so that parameters fed from the product get this frame's matrices and
  // not the last frame's.
  ComputeMvp();
  QVPass::Update();
}

void QVRenderPass::Render(v::RenderContext &context) {
  // Parameters, through the virtual slot so that a subclass's update runs.
  Update();

  // Only stages that are switched on and that the device can run; the
  // context refuses a draw without vertex and fragment entries itself.
  const std::uint32_t supported = GetSupportedStages(context.GetCaps());
  // Every slot is written each frame, null included, so a stage switched off since the last frame
  // does not stay bound. A stage that is enabled but not supported by the device is left out the
  // same way.
  for (int type = v::ShaderStage::Vertex; type <= v::ShaderStage::Fragment; ++type) {
    QVShaderStage *stage = GetShaderStage(static_cast<std::size_t>(type));
    const bool use = stage && stage->enabled && (supported & (1u << type)) != 0;
    renderState_.parameters[type] = use ? stage->GetShaderParameters() : nullptr;
  }
  renderState_.parameters[v::ShaderStage::Compute] = nullptr;

  // The mesh's buffers, or the renderer's full-screen quad.
  v::Buffer *counted = nullptr;
  if (mesh_) {
    renderState_.vertexFormat = mesh_->vertexFormat;
    renderState_.vertexBuffers[0] = mesh_->vertexBuffer;
    renderState_.indexBuffer = mesh_->indexBuffer;
    // An indexed draw counts indices, not vertices: four corners joined by six indices must be
    // drawn with a count of 6.
    counted = mesh_->indexBuffer ? static_cast<v::Buffer *>(mesh_->indexBuffer)
                                 : static_cast<v::Buffer *>(mesh_->vertexBuffer);
  } else {
    renderState_.vertexFormat = gQuadFormat;
    renderState_.vertexBuffers[0] = gQuad;
    renderState_.indexBuffer = nullptr;
    counted = gQuad;
  }
  // Without a layout or a buffer the pass still clears its target, but nothing is drawn and no
  // texture reads are looked for.
  const bool draws = renderState_.vertexFormat != nullptr && counted != nullptr;

  // The document's previous frame, when this draw reads it.
  QVDocument *document = GetDocument();
  // The previous frame is filled on demand, and a pass that finds it already filled skips the
  // work. ReadsTexture examines renderState_, so stages and buffers have to be bound above before
  // it is asked. The fill also has to come before this pass pushes its own target.
  v::Texture2D *previousFrame = document ? document->FindPreviousFrameTexture() : nullptr;
  if (draws && previousFrame && !document->IsPreviousFrameFilled() &&
      context.ReadsTexture(renderState_, *previousFrame)) {
    document->FillPreviousFrame();
  }

  // The pass draws straight into its colour texture, unless the draw reads
  // that texture (last frame's output): then it draws into a texture of its
  // ring and copies that in afterwards.
  v::Texture2D *target = colorTexture_.get();
  // Sampling a texture while drawing into it is undefined on graphics hardware. With the ring as
  // target, the colour texture keeps last frame's image for the shader to read until the copy at
  // the end.
  const bool readsItself = draws && context.ReadsTexture(renderState_, *colorTexture_);
  if (readsItself) {
    if (!frames_) {
      // Kind, format and size are taken from the colour texture, so that the final copy is like
      // for like. Once made, the ring is kept until UpdateTextures drops it, even if later draws
      // no longer read the colour texture.
      frames_ = std::make_unique<v::TextureBuffer>(
          2, static_cast<std::int32_t>(colorTexture_->GetKind()), colorTexture_->GetFormat(),
          v::TextureBuffer::Size{colorTexture_->GetWidth(), colorTexture_->GetHeight(), 4},
          kRenderTargetUsage, false, kTextureFlags);
    }
    frames_->Advance();
    target = frames_->GetCurrent();
  }
  // Attached anew in each frame, because the target can switch between the colour texture and the
  // ring, and because UpdateTextures leaves both attachments empty. The depth texture is the same
  // in both cases.
  renderTarget_->SetColorAttachment(0, target, true);
  renderTarget_->SetDepthAttachment(depthTexture_.get());

  // Target, viewport, clear.
  const v::RenderContext::Viewport savedViewport = context.viewport;
  context.PushRenderTarget(renderTarget_.get());
  context.viewport = {0, 0, size_[0], size_[1]};
  clearState_.color = clearColor;
  clearState_.depth = depthClear;
  context.Clear(clearState_);

  // Patches whenever tessellation takes part.
  if (draws) {
    // The evaluation stage accepts nothing but patches. The chosen primitiveMode_ is not
    // overwritten, so it applies again as soon as that stage is off.
    const v::PrimitiveType mode = renderState_.parameters[v::ShaderStage::TessEval]
                                      ? v::PrimitiveType::PATCHES
                                      : primitiveMode_;
    // A negative count has to become 0 before the cast: as an unsigned number -1 would ask for
    // 4294967295 elements. The instance count needs no such guard, since its setter keeps it
    // between 1 and kMaxInstanceCount.
    const auto count = static_cast<std::uint32_t>(std::max(counted->GetElementCount(), 0));
    context.Draw(mode, 0, count, renderState_, static_cast<std::uint32_t>(instanceCount_));
  }

  // Back to the caller's target and viewport.
  context.PopRenderTarget();
  context.viewport = savedViewport;

  if (readsItself) {
    // Runs after the pop, when the pass's own target is no longer the current one. From here on
    // the colour texture shows this frame to later passes and to the next draw of this one.
    QVTextureCopy::GetInstance().Copy(target, colorTexture_.get(), false, nullptr, v::BlendState{});
  }
}

// Render target --------------------------------------------------------------

std::string QVRenderPass::GetColorTextureId() const {
  return "QVRenderPass[" + GetId() + "].color";
}

std::string QVRenderPass::GetDepthTextureId() const {
  return "QVRenderPass[" + GetId() + "].depth";
}

// A side below 1 is refused before anything else, which also keeps the height usable as a divisor
// for the aspect ratio.
void QVRenderPass::SetResolution(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) {
    return;
  }
  // A project may ask for more than the device can hold.
  const std::int32_t limit = GetMaxTextureSize();
  // Clamped before the comparison below, so that asking again for 8192 x 8192 under a limit of
  // 4096 warns but does not rebuild textures that are already 4096 x 4096.
  if (limit > 0 && (width > limit || height > limit)) {
    const std::int32_t asked[2] = {width, height};
    width = std::min(width, limit);
    height = std::min(height, limit);
    poco_warning(logger_, Poco::format("SetResolution: %d x %d is larger than the render device's "
                                       "largest texture (%d); using %d x %d",
                                       asked[0], asked[1], limit, width, height));
  }
  if (width == size_[0] && height == size_[1]) {
    return;
  }
  // The size is stored first since both calls below read it, and the event goes out last, so
  // listeners find the new projections and textures in place.
  size_ = {width, height};
  ComputeProjections();
  UpdateTextures();
  targetChanged.Notify(this);
}

void QVRenderPass::SetResolutionMode(ResolutionMode mode) {
  if (mode == resolutionMode_) {
    return;
  }
  resolutionMode_ = mode;
  // Does nothing in custom mode, which therefore keeps the size reached so far. If the size does
  // change, targetChanged fires twice: once inside SetResolution and once below.
  FollowDocumentSize();
  targetChanged.Notify(this);
}

void QVRenderPass::FollowDocumentSize() {
  QVDocument *document = GetDocument();
  if (!document) {
    return;
  }
  if (resolutionMode_ == PROJECT) {
    SetResolution(document->GetWidth(), document->GetHeight());
  } else if (resolutionMode_ == PROJECT_HALF) {
    // The shift rounds down: 1081 becomes 540. A side of 1 becomes 0, which SetResolution ignores,
    // so the pass then keeps its former size.
    SetResolution(document->GetWidth() >> 1, document->GetHeight() >> 1);
  }
}

bool QVRenderPass::OnDocumentSizeChanged(void *, v::VoidEventArg &) {
  FollowDocumentSize();
  return false;
}

// Frees the two ids so that UpdateTextures can create resources under them again. The render
// target must have let go of the textures by now: UpdateTextures detaches them and the destructor
// deletes the target first.
void QVRenderPass::RemoveTextures() {
  v::Resources &resources = v::Resources::GetInstance();
  resources.RemoveResource(GetColorTextureId());
  resources.RemoveResource(GetDepthTextureId());
  colorTexture_.reset();
  depthTexture_.reset();
}

// Pointers obtained earlier from GetColorTexture, GetDepthTexture or GetFrames are stale after
// this call. It fires no event itself; SetResolution does so once it returns.
void QVRenderPass::UpdateTextures() {
  Poco::Logger &log = v::GetFrameworkLogger();
  poco_debug(log, "qv.QVRenderPass[" + GetId() + "] UpdateTextures...");
  // The target must not point at textures that are about to go.
  renderTarget_->SetColorAttachment(0, nullptr, false);
  renderTarget_->SetDepthAttachment(nullptr);
  RemoveTextures();
  v::Resources &resources = v::Resources::GetInstance();
  const std::string colorId = GetColorTextureId();
  resources.CreateTextureResource(colorId, 0, format, size_[0], size_[1], 4, kRenderTargetUsage,
                                  false, kTextureFlags);
  colorTexture_.reset(resources.GetTexture2D(colorId));
  const std::string depthId = GetDepthTextureId();
  resources.CreateTextureResource(depthId, 0, v::TextureFormat::D16, size_[0], size_[1], 1,
                                  kRenderTargetUsage, false, kTextureFlags);
  // Nothing is attached to the render target here; the next Render does that.
  depthTexture_.reset(resources.GetTexture2D(depthId));
  // The ring is made again at the new size when a draw first needs it.
  frames_.reset();
  poco_debug(log, "qv.QVRenderPass[" + GetId() + "] UpdateTextures... DONE!");
}

// Render state -----------------------------------------------------------------

void QVRenderPass::SetBlendState(const v::BlendState &blend) {
  // The comparison also ends feedback: a listener that writes the same state back triggers no
  // second event. The other setters below rely on the same early return.
  if (blend == renderState_.blend) {
    return;
  }
  renderState_.blend = blend;
  renderStateChanged.Notify(this);
}

void QVRenderPass::SetColorMask(const v::ColorWriteMask &mask) {
  if (mask == renderState_.colorWrite) {
    return;
  }
  renderState_.colorWrite = mask;
  renderStateChanged.Notify(this);
}

void QVRenderPass::SetCullState(const v::CullState &cull) {
  if (cull == renderState_.cull) {
    return;
  }
  renderState_.cull = cull;
  renderStateChanged.Notify(this);
}

void QVRenderPass::SetRenderState(const v::RenderState &state) {
  // Only the fixed-function part is compared, so a state that differs merely in its shader or
  // buffer bindings counts as equal and fires nothing.
  if (renderState_.FixedFunctionEquals(state)) {
    return;
  }
  renderState_.CopyFixedFunction(state);
  renderStateChanged.Notify(this);
}

// Geometry -----------------------------------------------------------------------

void QVRenderPass::SetPrimitiveMode(v::PrimitiveType mode) {
  if (mode == primitiveMode_) {
    return;
  }
  primitiveMode_ = mode;
  primitiveChanged.Notify(this);
}

// Returns a mesh the caller shares from then on, or null, which Render takes as the full-screen
// quad. QUAD and unknown indices reach the default case and end as null without a warning.
std::shared_ptr<v::Mesh> QVRenderPass::LoadMesh(std::int64_t index) const {
  v::Mesh *mesh = nullptr;
  switch (index) {
  case BOX:
    mesh = QVBuiltInModels::CreateMesh(QVBuiltInModels::Model::Box);
    break;
  case SPHERE:
    mesh = v::Mesh::CreateSphere(1.0f, 32.0f, 48.0f, true, true);
    break;
  case TEAPOT:
    mesh = QVBuiltInModels::CreateMesh(QVBuiltInModels::Model::Teapot);
    break;
  case MONKEY:
    mesh = QVBuiltInModels::CreateMesh(QVBuiltInModels::Model::Monkey);
    break;
  case MODEL_FILE:
    // No file chosen yet (a project sets the index before the path, the
    // menu before the file dialog): the quad, and nothing to complain of.
    if (primitivePath_.empty()) {
      return nullptr;
    }
    mesh = v::Mesh::CreateFromFile(primitivePath_);
    break;
  default:
    break;
  }
  // A model that could not be read comes back without vertices: the pass
  // then draws the full-screen quad.
  if (mesh && (!mesh->vertexBuffer || mesh->vertexBuffer->GetElementCount() == 0)) {
    poco_warning(logger_, Poco::format("Model of primitive %d could not be loaded: '%s'",
                                       static_cast<int>(index),
                                       index == MODEL_FILE ? primitivePath_ : std::string()));
    // Still a raw pointer here, as the shared pointer is made only on return, so a rejected mesh
    // must be deleted by hand.
    delete mesh;
    mesh = nullptr;
  }
  return std::shared_ptr<v::Mesh>(mesh);
}

void QVRenderPass::SetPrimitiveIndex(std::int64_t index) {
  // Choosing the current index again returns here and reloads nothing; SetPrimitivePath is the way
  // to read a model file again.
  if (index == primitiveIndex_) {
    return;
  }
  primitiveIndex_ = index;
  if (index >= QUAD && index <= MODEL_FILE) {
    // Replaced before the event, so listeners see the new mesh. For MODEL_FILE with no path yet
    // this sets null, and the quad is drawn until SetPrimitivePath loads the file.
    SetMesh(LoadMesh(index));
  }
  primitiveChanged.Notify(this);
}

void QVRenderPass::SetPrimitivePath(const std::string &path) {
  if (path != primitivePath_) {
    primitivePath_ = path;
    primitiveChanged.Notify(this);
  }
  // Outside the change test on purpose of reloading: setting the same path again picks up a file
  // edited on disk. For other indices the path is just remembered.
  if (primitiveIndex_ == MODEL_FILE) {
    SetMesh(LoadMesh(MODEL_FILE));
  }
}

void QVRenderPass::SetMesh(std::shared_ptr<v::Mesh> mesh) {
  // Compares the pointers, not the contents. When the pass held the last share, the assignment
  // below deletes the old mesh, and pointers taken from GetMesh go stale.
  if (mesh == mesh_) {
    return;
  }
  mesh_ = std::move(mesh);
}

void QVRenderPass::SetInstanceCount(std::int32_t count) {
  // Cut before the comparison: 2000000 becomes 1048576, and a repeated request warns again but
  // fires no event.
  if (count > kMaxInstanceCount) {
    poco_warning(logger_, Poco::format("Instance count %d is more than %d: using %d.",
                                       static_cast<int>(count), static_cast<int>(kMaxInstanceCount),
                                       static_cast<int>(kMaxInstanceCount)));
    count = kMaxInstanceCount;
  }
  if (count < 1 || count == instanceCount_) {
    return;
  }
  instanceCount_ = count;
  instanceCountChanged.Notify(this);
}

// Transforms ---------------------------------------------------------------------

glm::mat4 QVRenderPass::ComputeOrthographic(const glm::vec4 &bounds, const glm::vec2 &nearFar) {
  const float l = bounds[0], r = bounds[1], b = bounds[2], t = bounds[3];
  const float n = nearFar[0], f = nearFar[1];
  glm::mat4 m(0.0f);
  // Each pair of bounds must differ, as its difference is a divisor. With bounds of -1 to 1 and
  // depths of -10 to 10, x and y pass unchanged and z is scaled by -0.1: z = 10 lands on -1 and z
  // = -10 on 1.
  m[0][0] = 2.0f / (r - l);
  m[1][1] = 2.0f / (t - b);
  m[2][2] = -2.0f / (f - n);
  m[3][0] = -(r + l) / (r - l);
  m[3][1] = -(t + b) / (t - b);
  m[3][2] = -(f + n) / (f - n);
  m[3][3] = 1.0f;
  return m;
}

glm::mat4 QVRenderPass::ComputePerspective(float fieldOfView, float aspect,
                                           const glm::vec2 &nearFar) {
  const float n = nearFar[0], f = nearFar[1];
  // The constant is pi / 180, and the half angle is used: 60 degrees give tan(30 degrees) = 0.577,
  // so y is scaled by 1.732 and, at 1280 x 720, x by 0.974.
  const float t = std::tan(fieldOfView * 0.017453292f * 0.5f);
  glm::mat4 m(0.0f);
  m[0][0] = 1.0f / (aspect * t);
  m[1][1] = 1.0f / t;
  // With near 1 and far 1000 this is about -1.002 and the offset below about -2.002. A point at z
  // = -1 then gets depth -1 and one at z = -1000 gets 1, after the division by w = -z.
  m[2][2] = -(f + n) / (f - n);
  m[2][3] = -1.0f;                   // row 3, column 2
  m[3][2] = -2.0f * f * n / (f - n); // row 2, column 3
  return m;
}

glm::mat4 QVRenderPass::ComputeView(const glm::vec3 &eye, const glm::vec3 &center,
                                    const glm::vec3 &up) {
  // The eye must differ from the centre and up must not be parallel to the view direction, or a
  // zero vector is normalized. Up need be neither unit length nor perpendicular, since the true
  // upward axis is derived from it below.
  const glm::vec3 forward = glm::normalize(center - eye);
  const glm::vec3 side = glm::normalize(glm::cross(forward, up));
  const glm::vec3 upward = glm::cross(side, forward);
  glm::mat4 m(1.0f);
  for (int i = 0; i < 3; ++i) {
    m[i][0] = side[i];
    m[i][1] = upward[i];
    m[i][2] = -forward[i];
  }
  // Moves the eye to the origin. For an eye at (0, 0, 4) looking at the origin, forward is (0, 0,
  // -1) and the last term is -4, so the world origin ends up 4 units in front.
  m[3][0] = -glm::dot(side, eye);
  m[3][1] = -glm::dot(upward, eye);
  m[3][2] = glm::dot(forward, eye);
  return m;
}

glm::mat4 QVRenderPass::ComputeModel(const glm::vec3 &scale, const glm::vec3 &rotation,
                                     const glm::vec3 &translation) {
  // The translation is itself rotated and scaled. With scale 2, a quarter turn about z and
  // translation (1, 0, 0), the origin goes to (1, 0, 0), then (0, 1, 0), then (0, 2, 0).
  glm::mat4 m = glm::scale(glm::mat4(1.0f), scale);
  m = glm::rotate(m, rotation.x, glm::vec3(1.0f, 0.0f, 0.0f));
  m = glm::rotate(m, rotation.y, glm::vec3(0.0f, 1.0f, 0.0f));
  m = glm::rotate(m, rotation.z, glm::vec3(0.0f, 0.0f, 1.0f));
  return glm::translate(m, translation);
}

void QVRenderPass::ComputeProjections() {
  orthographicMatrix_ = ComputeOrthographic(orthographicBounds_, orthographicNearFar_);
  // Converted before dividing, because 1280 / 720 in integers would be 1 instead of 1.778.
  const float aspect = static_cast<float>(size_[0]) / static_cast<float>(size_[1]);
  perspectiveMatrix_ = ComputePerspective(fieldOfView_, aspect, perspectiveNearFar_);
}

void QVRenderPass::ComputeMvp() {
  // Read from right to left: a vertex goes through the model, then the view, then the selected
  // projection.
  mvpMatrix_ = GetProjectionMatrix() * viewMatrix_ * modelMatrix_;
}

namespace {

// Stores the value and says whether it changed (floats compared exactly).
template <class T> bool Assign(T &target, const T &value) {
  // For a vector one differing component is enough. NaN never equals itself, so storing it counts
  // as a change each time.
  if (target == value) {
    return false;
  }
  target = value;
  return true;
}

} // namespace

void QVRenderPass::SetModelScale(float x, float y, float z) {
  if (Assign(modelScale_, glm::vec3(x, y, z))) {
    // Rebuilt from the three stored parts instead of adjusting the old matrix, so repeated edits
    // do not pile up rounding errors.
    modelMatrix_ = ComputeModel(modelScale_, modelRotation_, modelTranslation_);
    modelChanged.Notify(this);
  }
}

void QVRenderPass::SetModelRotation(float x, float y, float z) {
  if (Assign(modelRotation_, glm::vec3(x, y, z))) {
    modelMatrix_ = ComputeModel(modelScale_, modelRotation_, modelTranslation_);
    modelChanged.Notify(this);
  }
}

void QVRenderPass::SetModelTranslation(float x, float y, float z) {
  if (Assign(modelTranslation_, glm::vec3(x, y, z))) {
    modelMatrix_ = ComputeModel(modelScale_, modelRotation_, modelTranslation_);
    modelChanged.Notify(this);
  }
}

void QVRenderPass::SetViewEye(float x, float y, float z) {
  if (Assign(viewEye_, glm::vec3(x, y, z))) {
    viewMatrix_ = ComputeView(viewEye_, viewCenter_, viewUp_);
    viewChanged.Notify(this);
  }
}

void QVRenderPass::SetViewCenter(float x, float y, float z) {
  if (Assign(viewCenter_, glm::vec3(x, y, z))) {
    viewMatrix_ = ComputeView(viewEye_, viewCenter_, viewUp_);
    viewChanged.Notify(this);
  }
}

void QVRenderPass::SetViewUp(float x, float y, float z) {
  if (Assign(viewUp_, glm::vec3(x, y, z))) {
    viewMatrix_ = ComputeView(viewEye_, viewCenter_, viewUp_);
    viewChanged.Notify(this);
  }
}

void QVRenderPass::SetOrthographicBounds(float left, float right, float bottom, float top) {
  if (Assign(orthographicBounds_, glm::vec4(left, right, bottom, top))) {
    // Renews both projections, including the one not selected, which is why SetProjectionType only
    // has to flip a flag.
    ComputeProjections();
    projectionChanged.Notify(this);
  }
}

void QVRenderPass::SetOrthographicNearFar(float nearZ, float farZ) {
  if (Assign(orthographicNearFar_, glm::vec2(nearZ, farZ))) {
    ComputeProjections();
    projectionChanged.Notify(this);
  }
}

void QVRenderPass::SetPerspectiveNearFar(float nearZ, float farZ) {
  if (Assign(perspectiveNearFar_, glm::vec2(nearZ, farZ))) {
    ComputeProjections();
    projectionChanged.Notify(this);
  }
}

void QVRenderPass::SetFieldOfView(float degrees) {
  if (degrees == fieldOfView_) {
    return;
  }
  // Expected strictly between 0 and 180 degrees; at 0 the tangent in ComputePerspective is zero
  // and becomes a divisor.
  fieldOfView_ = degrees;
  ComputeProjections();
  projectionChanged.Notify(this);
}

void QVRenderPass::SetProjectionType(bool perspective) {
  if (perspective == perspective_) {
    return;
  }
  perspective_ = perspective;
  projectionChanged.Notify(this);
}

void QVRenderPass::ResetModelTransform() {
  modelScale_ = glm::vec3(1.0f);
  modelRotation_ = glm::vec3(0.0f);
  modelTranslation_ = glm::vec3(0.0f);
  // These values yield the identity matrix.
  modelMatrix_ = ComputeModel(modelScale_, modelRotation_, modelTranslation_);
  modelChanged.Notify(this);
}

void QVRenderPass::ResetViewTransform() {
  viewEye_ = glm::vec3(0.0f, 0.0f, 4.0f);
  viewCenter_ = glm::vec3(0.0f);
  viewUp_ = glm::vec3(0.0f, 1.0f, 0.0f);
  viewMatrix_ = ComputeView(viewEye_, viewCenter_, viewUp_);
  viewChanged.Notify(this);
}

void QVRenderPass::ResetProjectionTransform() {
  orthographicBounds_ = glm::vec4(-1.0f, 1.0f, -1.0f, 1.0f);
  orthographicNearFar_ = glm::vec2(-10.0f, 10.0f);
  fieldOfView_ = 60.0f;
  perspectiveNearFar_ = glm::vec2(1.0f, 1000.0f);
  // Also reads size_ for the aspect ratio, so the constructor may call this reset only after the
  // size is settled.
  ComputeProjections();
  projectionChanged.Notify(this);
}
