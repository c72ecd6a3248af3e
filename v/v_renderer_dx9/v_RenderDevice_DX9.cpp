// The Direct3D 9 render device, in sections:
//   construction   Init, capabilities, destruction, contexts
//   object tables  get-or-create of every kind of native object
//   releases       dropping native objects
//   shader checks  the editor's test compiles
//   device loss    the lost counter and the reset

#include "v_renderer_dx9/v_RenderDevice_DX9.h"

#include "v/v_Buffer.h"
#include "v/v_Log.h"
#include "v_renderer_dx9/v_D3DDevice_DX9.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v_renderer_dx9/v_FragmentShader_DX9.h"
#include "v_renderer_dx9/v_IndexBuffer_DX9.h"
#include "v_renderer_dx9/v_NativeRenderContext_GLFW_DX9.h"
#include "v_renderer_dx9/v_RenderContext_DX9.h"
#include "v_renderer_dx9/v_ShaderCompiler_DX9.h"
#include "v_renderer_dx9/v_Texture2DArray_DX9.h"
#include "v_renderer_dx9/v_Texture2D_DX9.h"
#include "v_renderer_dx9/v_TextureCube_DX9.h"
#include "v_renderer_dx9/v_VertexBuffer_DX9.h"
#include "v_renderer_dx9/v_VertexFormat_DX9.h"
#include "v_renderer_dx9/v_VertexShader_DX9.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Types.h>

#include <algorithm>
#include <cstdint>

namespace v::dx9 {

using namespace d3d9;

namespace {

const std::string kSeparator(80, '/');

// The casts hand Poco's type-checked %u a plain unsigned, whatever integer type DWORD is. A
// version of 0xFFFE0300 has major byte 3 and minor byte 0 and gives "3.0".
std::string ShaderVersionText(DWORD version) {
  return Poco::format("%u.%u", static_cast<unsigned>(D3DSHADER_VERSION_MAJOR(version)),
                      static_cast<unsigned>(D3DSHADER_VERSION_MINOR(version)));
}

// Get-or-create of a plain table.
template <class Map, class Make>
auto *Lookup(Map &map, const typename Map::key_type key, Make make) {
  // operator[] puts in an empty pointer when the key is new, and make() then fills it. If make()
  // throws, the empty entry stays and the next call tries again. The returned pointer is to the
  // object on the heap, so it survives later growth of the table and ends with the erase or clear
  // of its entry.
  auto &entry = map[key];
  if (!entry)
    entry = make();
  return entry.get();
}

// The current copy of a buffer's ring, made with its copies on first use.
template <class Native, class Framework, class Ring>
Native *LookupRing(std::unordered_map<const Framework *, Ring> &map, Framework *buffer,
                   RenderDevice &device) {
  if (buffer == nullptr)
    return nullptr;
  auto found = map.find(buffer);
  if (found != map.end()) {
    Ring &ring = found->second;
    // Moving on leaves the copy handed out before untouched, so new data does not overwrite what
    // earlier draws may still read. With 3 copies the index goes 0, 1, 2 and back to 0.
    if (buffer->IsModified())
      ring.current = (ring.current + 1) % ring.copies.size();
    return ring.copies[ring.current].get();
  }
  Ring ring;
  // At least one copy, even for a count of zero or less: the modulo above would otherwise divide
  // by zero and front() below would have nothing to return.
  const auto count = static_cast<std::size_t>(std::max(buffer->GetCopies(), 1));
  for (std::size_t i = 0; i < count; ++i)
    ring.copies.push_back(std::make_unique<Native>(device, *buffer));
  // Moving the ring into the table moves only its pointers, so the native objects keep their
  // addresses. The first use answers copy 0 even for a modified buffer, since no copy has been
  // used yet.
  return map.emplace(buffer, std::move(ring)).first->second.copies.front().get();
}

} // namespace

// --- construction ------------------------------------------------------------------

PdrRenderDevice::PdrRenderDevice()
    : RenderDevice("DX9"), logger_(Log::GetLogger("v.dx9.PdrRenderDevice")) {
  poco_debug(logger_, Poco::format("CONSTRUCT: ID[%?d]", Identity(this)));
  Init();
}

// Runs once, from the constructor. The native context has to come first because the adapter
// queries go through the interface object it brings up, and the capabilities must be filled in
// before LogCapabilities prints them.
void PdrRenderDevice::Init() {
  poco_notice(logger_, "Init...");

  // The own context: the hidden window and the interface object only.
  native_ = std::make_unique<PdrNativeRenderContext>(VarMap{{"nodevice", true}});

  // Properties.
  properties_["api"] = std::string("DX");
  properties_["majorversion"] = 9;
  properties_["minorversion"] = 0;
  properties_["shadingversion"] = 30;

  // The adapter.
  IDirect3D9 *d3d = PdrNativeRenderContext::GetDirect3D();
  // Both structures start zeroed, so a query that fills nothing in leaves zero capabilities and an
  // empty adapter name instead of stack contents.
  D3DCAPS9 caps{};
  D3DADAPTER_IDENTIFIER9 identifier{};
  d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
  d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier);
  // The description is a fixed-size array, so its last byte is forced to NUL before the conversion
  // to std::string searches for the end.
  identifier.Description[sizeof identifier.Description - 1] = '\0';
  info_["ADAPTER"] = identifier.Description;
  info_["VERTEX_SHADER_VERSION"] = ShaderVersionText(caps.VertexShaderVersion);
  info_["PIXEL_SHADER_VERSION"] = ShaderVersionText(caps.PixelShaderVersion);

  poco_notice(logger_, kSeparator);
  poco_notice(logger_, Poco::format("D3D SDK VERSION             : %?d", D3D_SDK_VERSION));
  poco_notice(logger_, "ADAPTER                     : " + info_["ADAPTER"]);
  poco_notice(logger_, "VERTEX_SHADER_VERSION       : " + info_["VERTEX_SHADER_VERSION"]);
  poco_notice(logger_, "PIXEL_SHADER_VERSION        : " + info_["PIXEL_SHADER_VERSION"]);
  poco_notice(logger_, kSeparator);

  // Capabilities; the rest stay as the base left them.
  caps_.MAX_TEXTURE_SIZE = 4096;
  caps_.MAX_TEXTURE_UNITS = static_cast<std::int32_t>(caps.MaxSimultaneousTextures);
  caps_.MAX_DRAW_BUFFERS = static_cast<std::int32_t>(caps.NumSimultaneousRTs);
  caps_.MAX_SAMPLES = ProbeSamples(*d3d);
  // A probe that answers 1 means no multisampling; 2 or more turns it on.
  multisampling_ = caps_.MAX_SAMPLES > 1;
  caps_.TEXTURE_DEPTH = true;
  LogCapabilities(logger_);

  poco_notice(logger_, kSeparator);
  poco_notice(logger_, "Init... DONE!");
}

// Asks from the highest count down, so the first success is the maximum: an adapter with only 4
// and 2 samples refuses 16 to 5 and gives 4. The cast works because the enumerators for 2 to 16
// samples have the sample count as their value. The loop ends at 2 because the enumerator with
// value 1 means "nonmaskable", not one sample.
std::int32_t PdrRenderDevice::ProbeSamples(IDirect3D9 &d3d) {
  for (DWORD samples = 16; samples >= 2; --samples) {
    // Full-screen, no quality levels asked.
    if (SUCCEEDED(
            d3d.CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 0,
                                           static_cast<D3DMULTISAMPLE_TYPE>(samples), nullptr)))
      return static_cast<std::int32_t>(samples);
  }
  return 1;
}

// The order matters: ReleaseAll walks contexts_ to unbind the native objects, so the list must
// still be full there, and the contexts are detached only afterwards. Left to member destruction,
// the tables would go while contexts still had their objects bound. Inside a destructor the
// virtual ReleaseAll call resolves to this class's own version.
PdrRenderDevice::~PdrRenderDevice() {
  poco_debug(logger_, Poco::format("DESTRUCT: ID[%?d]", Identity(this)));
  native_->Release();
  native_.reset();
  ReleaseAll();
  // Contexts that outlive the device must not reach back into it.
  for (RenderContext *context : contexts_)
    static_cast<PdrRenderContext *>(context)->DetachDevice();
  contexts_.clear();
}

// Only Poco exceptions, such as those from a badly typed option, become a null result; anything
// else passes through to the caller. On success ownership leaves with the returned pointer.
RenderContext *PdrRenderDevice::NewRenderContext(const VarMap &mergedOptions) {
  std::unique_ptr<PdrRenderContext> context;
  try {
    context = std::make_unique<PdrRenderContext>(*this, mergedOptions);
  } catch (const Poco::Exception &e) {
    poco_error(logger_, "CreateRenderContext failed: bad option: " + e.displayText());
    return nullptr;
  }
  // Recorded here and not in Init, because the device's own context was made with "nodevice" and
  // so brought no Direct3D device with it.
  properties_["device"] = Identity(PdrNativeRenderContext::GetDirect3DDevice());
  return context.release();
}

// The downcast relies on NewRenderContext making only PdrRenderContext objects. The callback must
// not add or remove contexts, since that would invalidate the running iteration.
template <class Forget> void PdrRenderDevice::ForEachContext(Forget forget) {
  for (RenderContext *context : contexts_)
    forget(*static_cast<PdrRenderContext *>(context));
}

// --- object tables -----------------------------------------------------------------

PdrShader *PdrRenderDevice::GetPdrShader(ShaderResource *resource) {
  if (resource == nullptr)
    return nullptr;
  // Lookup is not used here: it inserts an entry before making the object, so a resource of
  // another stage would leave a null one behind. This way the table is touched only once a shader
  // exists.
  auto found = shaders_.find(resource);
  if (found != shaders_.end())
    return found->second.get();
  std::unique_ptr<PdrShader> shader;
  if (resource->GetType() == ShaderResourceType::Vertex)
    shader = std::make_unique<PdrVertexShader>(*this, resource);
  else if (resource->GetType() == ShaderResourceType::Fragment)
    shader = std::make_unique<PdrFragmentShader>(*this, resource);
  else
    return nullptr;
  return shaders_.emplace(resource, std::move(shader)).first->second.get();
}

PdrVertexBuffer *PdrRenderDevice::GetPdrVertexBuffer(VertexBuffer *buffer) {
  return LookupRing<PdrVertexBuffer>(vertexBuffers_, buffer, *this);
}

PdrIndexBuffer *PdrRenderDevice::GetPdrIndexBuffer(IndexBuffer *buffer) {
  return LookupRing<PdrIndexBuffer>(indexBuffers_, buffer, *this);
}

PdrTexture2D *PdrRenderDevice::GetPdrTexture2D(TextureResource *resource) {
  if (resource == nullptr)
    return nullptr;
  // The key is the bare address of the framework object. It has to be released here before it is
  // destroyed, or a new object at the same address would be given the old native one.
  return Lookup(textures2D_, resource,
                [&] { return std::make_unique<PdrTexture2D>(*this, resource); });
}

PdrTextureCube *PdrRenderDevice::GetPdrTextureCube(const TextureCube *texture) {
  if (texture == nullptr)
    return nullptr;
  // The table is keyed by the base class Texture, which lets ReleaseTextureObject search it
  // without knowing the concrete type; the lambda keeps the typed pointer that the constructor
  // needs.
  return Lookup(textureCubes_, texture,
                [&] { return std::make_unique<PdrTextureCube>(*this, *texture); });
}

PdrTexture2DArray *PdrRenderDevice::GetPdrTexture2DArray(const Texture2DArray *texture) {
  if (texture == nullptr)
    return nullptr;
  return Lookup(textureArrays_, texture,
                [&] { return std::make_unique<PdrTexture2DArray>(*this); });
}

PdrVertexFormat *PdrRenderDevice::GetPdrVertexFormat(const VertexFormat *format) {
  if (format == nullptr)
    return nullptr;
  return Lookup(vertexFormats_, format,
                [&] { return std::make_unique<PdrVertexFormat>(*this, *format); });
}

// --- releases ----------------------------------------------------------------------

void PdrRenderDevice::ReleaseAll() {
  poco_debug(logger_, "ReleaseAll...");
  // Contexts hold plain pointers to native objects, so they let go of them before the tables
  // destroy those objects. Framework objects are not touched, and the next Get call for one builds
  // its native object anew.
  ForEachContext([](PdrRenderContext &context) { context.UnbindAll(); });
  vertexBuffers_.clear();
  indexBuffers_.clear();
  shaders_.clear();
  textures2D_.clear();
  textureArrays_.clear();
  textureCubes_.clear();
  vertexFormats_.clear();
  poco_debug(logger_, "ReleaseAll... DONE!");
}

// A format that was never used has no entry, and releasing it does nothing. Otherwise the contexts
// forget the native pointer first and the erase destroys the object second; the other way round
// they would briefly hold a dangling pointer. The shader, texture and index buffer releases keep
// the same order.
void PdrRenderDevice::ReleaseVertexFormat(VertexFormat *format) {
  auto found = vertexFormats_.find(format);
  if (found == vertexFormats_.end())
    return;
  const PdrVertexFormat *native = found->second.get();
  ForEachContext([native](PdrRenderContext &context) { context.ForgetVertexFormat(native); });
  vertexFormats_.erase(found);
}

void PdrRenderDevice::ReleaseRenderTarget(RenderTarget *) {}

void PdrRenderDevice::ReleaseShader(ShaderResource *shader) {
  auto found = shaders_.find(shader);
  if (found == shaders_.end())
    return;
  const PdrShader *native = found->second.get();
  ForEachContext([native](PdrRenderContext &context) { context.ForgetShader(native); });
  shaders_.erase(found);
}

// Affects every 2D texture that shares the resource, since they have one native object between
// them. It is made again if one of them is used later.
void PdrRenderDevice::ReleaseTexture(TextureResource *texture) {
  auto found = textures2D_.find(texture);
  if (found == textures2D_.end())
    return;
  const PdrTexture *native = found->second.get();
  ForEachContext([native](PdrRenderContext &context) { context.ForgetTexture(native); });
  textures2D_.erase(found);
}

// The argument does not tell whether it is a cube or an array texture, so both tables are
// searched. Finding it in neither is fine and does nothing.
void PdrRenderDevice::ReleaseTextureObject(Texture *texture) {
  if (auto found = textureCubes_.find(texture); found != textureCubes_.end()) {
    const PdrTexture *native = found->second.get();
    ForEachContext([native](PdrRenderContext &context) { context.ForgetTexture(native); });
    textureCubes_.erase(found);
  }
  if (auto found = textureArrays_.find(texture); found != textureArrays_.end()) {
    const PdrTexture *native = found->second.get();
    ForEachContext([native](PdrRenderContext &context) { context.ForgetTexture(native); });
    textureArrays_.erase(found);
  }
}

void PdrRenderDevice::ReleaseIndexBuffer(IndexBuffer *buffer) {
  auto found = indexBuffers_.find(buffer);
  if (found == indexBuffers_.end())
    return;
  // A context may have any copy of the ring bound, not just the current one, so each copy is
  // announced by its own pointer before it is destroyed.
  for (std::unique_ptr<PdrIndexBuffer> &copy : found->second.copies) {
    const PdrIndexBuffer *native = copy.get();
    ForEachContext([native](PdrRenderContext &context) { context.ForgetIndexBuffer(native); });
    copy.reset();
  }
  indexBuffers_.erase(found);
}

// Contexts keep no vertex buffers: nothing to tell them.
void PdrRenderDevice::ReleaseVertexBuffer(VertexBuffer *buffer) {
  vertexBuffers_.erase(buffer);
}

// --- shader checks -----------------------------------------------------------------

namespace {

// The "not supported" text of a stage this device cannot run; null for the
// vertex and fragment stages.
const char *UnsupportedText(ShaderStage::Type stage) {
  switch (stage) {
  case ShaderStage::TessControl:
  case ShaderStage::TessEval:
    return "ERROR(0,0): tessellation shader stages not supported!";
  case ShaderStage::Geometry:
    return "ERROR(0,0): geometry shader stage not supported!";
  case ShaderStage::Compute:
    return "ERROR: 0:0: compute shader stage not supported!";
  default:
    return nullptr;
  }
}

} // namespace

bool PdrRenderDevice::CheckShaderStage(ShaderStage::Type stage, const std::string &source,
                                       std::string &log) {
  // Tested before the stage, so an empty source fails here even for a stage that cannot run, while
  // CheckShaderProgram lets such an empty stage pass.
  if (source.empty()) {
    log = "ERROR(0,0) empty source string!";
    return false;
  }
  if (const char *unsupported = UnsupportedText(stage)) {
    log = unsupported;
    return false;
  }
  // UnsupportedText has already turned the other known stages away, so whatever is not vertex is
  // compiled as a pixel shader.
  const bool vertex = stage == ShaderStage::Vertex;
  const std::string sourceName = vertex ? "Vertex Shader" : "Pixel Shader";
  ID3DBlob *code = nullptr;
  // Without a compiler library this returns an error and leaves log as the caller passed it; the
  // trimming below then works on that text.
  const HRESULT result = ShaderCompiler::Compile(source, sourceName, vertex ? "vs_main" : "ps_main",
                                                 vertex ? "vs_3_0" : "ps_3_0", &code, log);
  if (code != nullptr)
    code->Release(); // nothing is kept
  if (result == 0)
    return true;
  // "Pixel Shader(3,1): error ..." becomes "(3,1): error ...", so that its
  // first number is the line.
  const std::size_t at = log.find(sourceName);
  // Cuts everything up to the end of the first occurrence: "Pixel Shader" has 12 characters, so a
  // name found at 0 leaves the text from 12 on. Later messages in the same log keep their prefix,
  // and a log without the name stays whole.
  if (at != std::string::npos)
    log = log.substr(at + sourceName.size());
  return false;
}

bool PdrRenderDevice::CheckShaderProgram(
    const std::array<std::string, ShaderStage::kCount> &sources,
    std::array<std::string, ShaderStage::kCount> &stageLogs, std::string &, ProgramReads *) {
  bool result = true;
  // The loop goes on after a failure, so each missing required stage and each unsupported stage
  // with a source still gets its own message.
  for (int i = 0; i < ShaderStage::kCount; ++i) {
    const auto stage = static_cast<ShaderStage::Type>(i);
    const std::string &source = sources[static_cast<std::size_t>(i)];
    std::string &log = stageLogs[static_cast<std::size_t>(i)];
    if (const char *unsupported = UnsupportedText(stage)) {
      // A stage this device cannot run fails only when it has a source.
      if (!source.empty()) {
        log = unsupported;
        result = false;
      }
    } else if (source.empty()) {
      log = "ERROR(0,0): empty source string!";
      result = false;
    } else if (result) {
      // Reached only while nothing has failed, so a later success cannot overwrite an earlier
      // failure. After a failure the remaining stages are not compiled and their logs stay as they
      // came in.
      result = CheckShaderStage(stage, source, log);
    }
  }
  return result;
}

// --- device loss -------------------------------------------------------------------

void PdrRenderDevice::MarkDeviceLost() {
  // Only the first report starts the count. A second context that finds the device lost while the
  // counter is 1 or 2 changes nothing, so it cannot delay a pending reset.
  if (lostCounter_ == 0)
    lostCounter_ = 1;
}

void PdrRenderDevice::NotifyDeviceLost() {
  if (lostCounter_ != 0)
    ++lostCounter_;
}

void PdrRenderDevice::ResetDevice() {
  // In the frame of the loss the counter is still 1 and this returns; the next NotifyDeviceLost
  // makes it 2 and the reset runs.
  if (lostCounter_ < 2)
    return;
  poco_debug(logger_, "Resetting Direct3DDevice...");
  // Direct3D 9 refuses a Reset while resources in its default pool are alive, so every native
  // object goes first.
  ReleaseAll();
  if (IDirect3DDevice9 *device = PdrNativeRenderContext::GetDirect3DDevice())
    device->Reset(&native_->GetPresentParameters());
  // Also after a failed reset: the next present reports the loss again.
  lostCounter_ = 0;
}

} // namespace v::dx9
