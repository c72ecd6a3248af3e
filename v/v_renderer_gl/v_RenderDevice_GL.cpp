#include "v_renderer_gl/v_RenderDevice_GL.h"

#include "v/v_Buffer.h"
#include "v/v_Log.h"
#include "v/v_Texture.h"
#include "v_renderer_gl/v_Buffer_GL.h"
#include "v_renderer_gl/v_GLFunctions.h"
#include "v_renderer_gl/v_NativeRenderContext_GLFW_GL.h"
#include "v_renderer_gl/v_RenderContext_GL.h"
#include "v_renderer_gl/v_Sampler_GL.h"
#include "v_renderer_gl/v_Shader_GL.h"
#include "v_renderer_gl/v_Texture_GL.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/StringTokenizer.h>
#include <Poco/Types.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace v::VGL_NAMESPACE {

namespace {

const std::string kSeparator(80, '/');

Poco::Int64 Identity(const void *object) {
  return static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(object));
}

std::string GetGLString(GLenum name) {
  const GLubyte *text = gl::GetString(name);
  return text != nullptr ? reinterpret_cast<const char *>(text) : "";
}

} // namespace

void detail::QueryLimit(GLenum name, std::int32_t &field) {
  GLint value = field;
  gl::GetIntegerv(name, &value);
  field = value;
}

void detail::QueryViewportDims(RenderCaps &caps) {
  GLint dims[2] = {caps.MAX_VIEWPORT_DIMS[0], caps.MAX_VIEWPORT_DIMS[1]};
  gl::GetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  caps.MAX_VIEWPORT_DIMS[0] = dims[0];
  caps.MAX_VIEWPORT_DIMS[1] = dims[1];
}

#if VGL_API3
void detail::QueryComputeGroupCounts(RenderCaps &caps) {
  for (GLuint axis = 0; axis < 3; ++axis) {
    GLint value = caps.MAX_COMPUTE_WORK_GROUP_COUNT[axis];
    gl::GetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, axis, &value);
    caps.MAX_COMPUTE_WORK_GROUP_COUNT[axis] = value;
  }
}
#endif

ExtensionSet detail::LoaderExtensions() {
  ExtensionSet present;
  for (std::size_t i = 0; i < gl::kExtensionCount; ++i) {
    const auto ext = static_cast<gl::Ext>(i);
    if (gl::sys::HasExtension(ext))
      present.insert(gl::sys::GetExtensionName(ext));
  }
  return present;
}

PdrRenderDevice::PdrRenderDevice()
    : RenderDevice(kBackend.deviceName),
      logger_(Log::GetLogger(std::string("v.") + kBackend.space + ".PdrRenderDevice")) {
  poco_debug(logger_, Poco::format("CONSTRUCT: ID[%?d]", Identity(this)));
  Init();
}

PdrRenderDevice::~PdrRenderDevice() {
  poco_debug(logger_, Poco::format("DESTRUCT: ID[%?d]", Identity(this)));
  // Native objects are deleted in the device's own context, never in
  // whatever the caller left current (or in none).
  GLFWwindow *previous = glfwGetCurrentContext();
  if (previous == native_->GetWindow() && !native_->IsWindowShared())
    previous = nullptr; // destroyed below; a window lent to a display stays
  native_->MakeCurrent();
  ReleaseAll();
  // Contexts that outlive the device must not reach back into it.
  for (RenderContext *context : contexts_)
    static_cast<PdrRenderContext *>(context)->DetachDevice();
  contexts_.clear();
  native_.reset();
  if (previous != nullptr)
    glfwMakeContextCurrent(previous);
}

void PdrRenderDevice::Init() {
  poco_notice(logger_, "Init...");

  native_ = std::make_unique<PdrNativeRenderContext>(VarMap(), nullptr);
  properties_["api"] = std::string(kBackend.api);
  gl::sys::LoadFunctionsOrExit(logger_);
  properties_["window"] = Identity(native_->GetWindow());

  info_["VERSION"] = GetGLString(GL_VERSION);
  info_["VENDOR"] = GetGLString(GL_VENDOR);
  info_["RENDERER"] = GetGLString(GL_RENDERER);
  info_["SHADING_LANGUAGE_VERSION"] = GetGLString(GL_SHADING_LANGUAGE_VERSION);
  info_["EXTENSIONS"] = detail::ReadExtensions();

  poco_notice(logger_, kSeparator);
  poco_notice(logger_, "VERSION                  : " + info_["VERSION"]);
  poco_notice(logger_, "VENDOR                   : " + info_["VENDOR"]);
  poco_notice(logger_, "RENDERER                 : " + info_["RENDERER"]);
  poco_notice(logger_, "SHADING_LANGUAGE_VERSION : " + info_["SHADING_LANGUAGE_VERSION"]);
  poco_notice(logger_, kSeparator);

  detail::QueryLimits(caps_);

  // The loader parsed the version the way each API states it: the integer
  // queries on a core context, the GL_VERSION string otherwise.
  const GLVersion version{gl::sys::GetMajorVersion(), gl::sys::GetMinorVersion()};
  properties_["majorversion"] = version.major;
  properties_["minorversion"] = version.minor;
  poco_debug(logger_, Poco::format("Parsed version: %?d.%?d", version.major, version.minor));

  if (kBackend.shadingVersion != GLBackend::ShadingVersion::kNone) {
    const std::string &text = info_["SHADING_LANGUAGE_VERSION"];
    const int shadingVersion = kBackend.shadingVersion == GLBackend::ShadingVersion::kES
                                   ? ParseESShadingLanguageVersion(text)
                                   : ParseShadingLanguageVersion(text);
    properties_["shadingversion"] = shadingVersion;
    poco_debug(logger_, Poco::format("Parsed shadingLanguageVersion: %?d", shadingVersion));
  }
  if (kBackend.logExtensions) {
    poco_notice(logger_, "OpenGL ES Extensions:");
    poco_notice(logger_, kSeparator);
    Poco::StringTokenizer words(info_["EXTENSIONS"], " ",
                                Poco::StringTokenizer::TOK_IGNORE_EMPTY |
                                    Poco::StringTokenizer::TOK_TRIM);
    for (const std::string &word : words)
      poco_notice(logger_, word);
    poco_notice(logger_, kSeparator);
  }

  detail::SetFeatures(caps_, version, detail::PresentExtensions(info_["EXTENSIONS"]));
  if (!caps_.FRAMEBUFFER_OBJECT) {
    poco_fatal(logger_, "FRAMEBUFFER OBJECT NOT SUPPORTED!");
    std::exit(1);
  }
  detail::QueryFeatureLimits(caps_);

  LogCapabilities(logger_);
#if VGL_API3
  // GL 4.1 or ARB_separate_shader_objects, OpenGL ES 3.1: the loader keeps
  // these entry points only where the context has them.
  separableSupported_ = gl::ProgramParameteri && gl::GenProgramPipelines &&
                        gl::DeleteProgramPipelines && gl::BindProgramPipeline &&
                        gl::UseProgramStages && gl::ValidateProgramPipeline &&
                        gl::GetProgramPipelineiv && gl::GetProgramPipelineInfoLog &&
                        gl::ProgramUniform1iv && gl::ProgramUniform2iv && gl::ProgramUniform3iv &&
                        gl::ProgramUniform4iv && gl::ProgramUniform1fv && gl::ProgramUniform2fv &&
                        gl::ProgramUniform3fv && gl::ProgramUniform4fv &&
                        gl::ProgramUniformMatrix2fv && gl::ProgramUniformMatrix3fv &&
                        gl::ProgramUniformMatrix4fv && gl::GetProgramInterfaceiv &&
                        gl::GetProgramResourceName && gl::GetProgramResourceiv;
#endif
  separable_ = separableSupported_;
  poco_debug(logger_, std::string("Separable stage programs: ") + (separable_ ? "yes" : "no"));
  poco_notice(logger_, kSeparator);
  poco_notice(logger_, "Init... DONE!");
}

RenderContext *PdrRenderDevice::NewRenderContext(const VarMap &mergedOptions) {
  std::unique_ptr<PdrRenderContext> context;
  try {
    context = std::make_unique<PdrRenderContext>(*this, mergedOptions);
  } catch (const Poco::Exception &e) {
    poco_error(logger_, "CreateRenderContext failed: bad option: " + e.displayText());
    return nullptr;
  }
  if (context->GetNativeContext().GetWindow() == nullptr) {
    poco_error(logger_, "CreateRenderContext failed: no window for the context");
    return nullptr;
  }
  return context.release();
}

// --- object tables -------------------------------------------------------------

bool PdrRenderDevice::SlotsLess::operator()(const PdrShaderProgram::Slots &a,
                                            const PdrShaderProgram::Slots &b) const {
  // std::less gives unrelated pointers a total order; operator< does not.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      std::less<PdrShader *>());
}

PdrBuffer *PdrRenderDevice::GetPdrBuffer(Buffer *buffer) {
  if (buffer == nullptr)
    return nullptr;
  auto found = buffers_.find(buffer);
  if (found != buffers_.end()) {
    BufferRing &ring = found->second;
    // The upload that follows clears the mark, so a buffer refilled before
    // every use takes one copy per use.
    if (buffer->IsModified())
      ring.current = (ring.current + 1) % ring.copies.size();
    return ring.copies[ring.current].get();
  }
  BufferRing ring;
  const auto count = static_cast<std::size_t>(std::max(buffer->GetCopies(), 1));
  ring.copies.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    ring.copies.push_back(std::make_unique<PdrBuffer>(*this, *buffer));
  return buffers_.emplace(buffer, std::move(ring)).first->second.copies.front().get();
}

PdrShader *PdrRenderDevice::GetPdrShader(ShaderResource *resource) {
  if (resource == nullptr)
    return nullptr;
  std::unique_ptr<PdrShader> &entry = shaders_[resource];
  if (!entry)
    entry = std::make_unique<PdrShader>(*this, resource);
  return entry.get();
}

PdrShaderProgram *PdrRenderDevice::GetPdrShaderProgram(const PdrShaderProgram::Slots &slots) {
  if (std::all_of(slots.begin(), slots.end(), [](PdrShader *s) { return s == nullptr; }))
    return nullptr;
  std::unique_ptr<PdrShaderProgram> &entry = programs_[slots];
  if (!entry)
    entry = NewProgram(slots);
  return entry.get();
}

namespace {

// The program's info log; empty when the driver gives none.
std::string ProgramLog(GLuint program) {
  GLint length = 0;
  gl::GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0)
    return {};
  std::vector<GLchar> text(static_cast<std::size_t>(length) + 1, '\0');
  gl::GetProgramInfoLog(program, length, nullptr, text.data());
  return text.data();
}

} // namespace

std::unique_ptr<PdrShaderProgram>
PdrRenderDevice::NewLinkedProgram(const PdrShaderProgram::Slots &slots) {
  auto program = std::make_unique<PdrShaderProgram>(slots);
  // The application checks every text before it stores it, but not the set
  // of stages a pass switches on or off: OpenGL ES, for one, will not link
  // an evaluation stage without a control stage. Such a program draws
  // nothing, so it says why, once, as it is made.
  if (!program->IsLinked()) {
    std::string log = ProgramLog(program->GetName());
    if (log.empty())
      log = "the driver gives no reason";
    poco_warning(logger_, "Draw: the stages do not link, so the pass draws nothing: " + log);
  }
  ReportTypeMismatches(*program);
  return program;
}

void PdrRenderDevice::ReportTypeMismatches(const PdrShaderProgram &program) const {
  for (const std::string &text : program.GetTypeMismatches())
    poco_warning(logger_, text);
}

void PdrRenderDevice::LinkWhole(const PdrShaderProgram::Slots &slots) {
  const auto found = programs_.find(slots);
  if (found == programs_.end() || !found->second->IsPipeline())
    return;
  DeleteProgram(found);
  programs_[slots] = NewLinkedProgram(slots);
}

void PdrRenderDevice::SetSeparablePrograms(bool on) {
  separable_ = on && separableSupported_;
}

#if VGL_API3
namespace {

// Whether separable programs connect every input of a stage to the output
// of the stage before it that a linked program would: where the two lists
// are the same, by name; otherwise only where each input has an output of
// its name, type and size at the same known location. Unmatched outputs do
// no harm then, but an input without a location of its own may be fed from
// any output (the driver places them as it likes).
bool Feeds(const PdrShaderProgram::Interface &outputs, const PdrShaderProgram::Interface &inputs) {
  if (outputs == inputs)
    return true;
  return std::all_of(inputs.begin(), inputs.end(), [&](const auto &input) {
    return input.location >= 0 &&
           std::binary_search(outputs.begin(), outputs.end(), input);
  });
}

// Whether no two stage programs have an active uniform of one name with
// two types. One linked program of such stages does not link, and draws
// nothing; separable programs would each draw with a uniform of its own.
bool UniformTypesAgree(const PdrShaderProgram::Stages &stages) {
  for (std::size_t a = 0; a < stages.size(); ++a) {
    for (std::size_t b = a + 1; stages[a] != nullptr && b < stages.size(); ++b) {
      if (stages[b] == nullptr)
        continue;
      const std::map<std::string, GLenum> &others = stages[b]->GetUniformTypes();
      for (const auto &[name, type] : stages[a]->GetUniformTypes()) {
        const auto other = others.find(name);
        if (other != others.end() && other->second != type)
          return false;
      }
    }
  }
  return true;
}

} // namespace
#endif

std::unique_ptr<PdrShaderProgram> PdrRenderDevice::NewProgram(const PdrShaderProgram::Slots &slots) {
#if VGL_API3
  // A compute program has one stage and nothing to share: it stays linked.
  if (separable_ && slots[ShaderStage::Compute] == nullptr) {
    PdrShaderProgram::Stages stages{};
    const PdrShaderProgram *previous = nullptr;
    bool fits = true;
    for (std::size_t s = 0; s < slots.size() && fits; ++s) {
      if (slots[s] == nullptr || slots[s]->GetName() == 0)
        continue;
      stages[s] = GetStageProgram(*slots[s], s);
      fits = stages[s]->IsLinked() &&
             (previous == nullptr || Feeds(previous->GetOutputs(), stages[s]->GetInputs()));
      previous = stages[s];
    }
#if VGL_ES
    // OpenGL ES runs no evaluation stage without a control stage. Its
    // separable programs still link and the pipeline validates, so only the
    // draw is refused, and silently; linked whole, the driver says why.
    if (stages[ShaderStage::TessEval] != nullptr && stages[ShaderStage::TessControl] == nullptr)
      fits = false;
#endif
    fits = fits && UniformTypesAgree(stages);
    if (fits) {
      auto pipeline = std::make_unique<PdrShaderProgram>(slots, stages);
      ReportTypeMismatches(*pipeline);
      return pipeline;
    }
    // A stage that does not link alone (it failed to compile, or the driver
    // cannot make its kind separable), stages whose interfaces differ (an
    // output the next stage does not read is enough), or a uniform name
    // with two types: the pass links as one program, which matches its
    // stages by name and fails and reports exactly as it always did.
    poco_debug(logger_, "The stages do not fit together as separable programs; the pass links "
                        "whole");
  }
#endif
  return NewLinkedProgram(slots);
}

#if VGL_API3
PdrShaderProgram *PdrRenderDevice::GetStageProgram(PdrShader &shader, std::size_t stage) {
  std::unique_ptr<PdrShaderProgram> &entry = stagePrograms_[&shader];
  if (!entry) {
    PdrShaderProgram::Slots slots{};
    slots[stage] = &shader;
    entry = std::make_unique<PdrShaderProgram>(slots, PdrShaderProgram::SeparableTag{});
    ReportTypeMismatches(*entry);
  }
  return entry.get();
}
#endif

PdrTexture2D *PdrRenderDevice::GetPdrTexture2D(TextureResource *resource) {
  if (resource == nullptr)
    return nullptr;
  std::unique_ptr<PdrTexture2D> &entry = textures2D_[resource];
  if (!entry)
    entry = std::make_unique<PdrTexture2D>(*this, resource);
  return entry.get();
}

PdrTexture2DArray *PdrRenderDevice::GetPdrTexture2DArray(const Texture2DArray *texture) {
  if (texture == nullptr)
    return nullptr;
  std::unique_ptr<PdrTexture2DArray> &entry = textureArrays_[texture];
  if (!entry)
    entry = std::make_unique<PdrTexture2DArray>(*this, *texture);
  return entry.get();
}

PdrTextureCube *PdrRenderDevice::GetPdrTextureCube(const TextureCube *texture) {
  if (texture == nullptr)
    return nullptr;
  std::unique_ptr<PdrTextureCube> &entry = textureCubes_[texture];
  if (!entry)
    entry = std::make_unique<PdrTextureCube>(*this, *texture);
  return entry.get();
}

PdrTexture *PdrRenderDevice::GetPdrTexture(const Texture *texture) {
  if (texture == nullptr)
    return nullptr;
  // The kind is a plain field: a base texture may carry any of them, so the
  // object's class is checked as well.
  switch (texture->GetKind()) {
  case TextureKind::Texture2D:
    if (const auto *t = dynamic_cast<const Texture2D *>(texture))
      return GetPdrTexture2D(t->GetResource());
    break;
  case TextureKind::Texture2DArray:
    return GetPdrTexture2DArray(dynamic_cast<const Texture2DArray *>(texture));
  case TextureKind::Cube:
    return GetPdrTextureCube(dynamic_cast<const TextureCube *>(texture));
  }
  return nullptr;
}

PdrSampler *PdrRenderDevice::GetPdrSampler(const SamplerState &state) {
  std::unique_ptr<PdrSampler> &entry = samplers_[state.GetKey()];
  if (!entry)
    entry = std::make_unique<PdrSampler>(*this, state);
  return entry.get();
}

PdrRenderDevice::ObjectCounts PdrRenderDevice::CountObjects() const {
  ObjectCounts counts;
  counts.buffers = buffers_.size();
  counts.programs = programs_.size();
  counts.stagePrograms = stagePrograms_.size();
  counts.shaders = shaders_.size();
  counts.textures2D = textures2D_.size();
  counts.textureArrays = textureArrays_.size();
  counts.textureCubes = textureCubes_.size();
  counts.samplers = samplers_.size();
  return counts;
}

// --- release -------------------------------------------------------------------

namespace {

// Releases may come from a framework object's destructor when no GL context
// is current (every window closed); the GL names are then deleted in the
// device's own context, which shares them, and none is current afterwards.
class ReleaseScope {
public:
  explicit ReleaseScope(const PdrNativeRenderContext &device)
      : borrowed_(glfwGetCurrentContext() == nullptr) {
    if (borrowed_)
      device.MakeCurrent();
  }
  ~ReleaseScope() {
    if (borrowed_)
      glfwMakeContextCurrent(nullptr);
  }
  ReleaseScope(const ReleaseScope &) = delete;
  ReleaseScope &operator=(const ReleaseScope &) = delete;

private:
  bool borrowed_;
};

} // namespace

void PdrRenderDevice::ForEachContext(const std::function<void(PdrRenderContext &)> &forget) {
  if (contexts_.empty())
    return;
  GLFWwindow *const caller = glfwGetCurrentContext();
  for (RenderContext *context : contexts_) {
    auto &pdr = static_cast<PdrRenderContext &>(*context);
    GLFWwindow *window = pdr.GetNativeContext().GetWindow();
    if (window != nullptr && window != glfwGetCurrentContext())
      glfwMakeContextCurrent(window);
    forget(pdr);
  }
  if (glfwGetCurrentContext() != caller)
    glfwMakeContextCurrent(caller);
}

void PdrRenderDevice::DeleteProgram(
    std::map<PdrShaderProgram::Slots, std::unique_ptr<PdrShaderProgram>, SlotsLess>::iterator
        entry) {
  PdrShaderProgram *program = entry->second.get();
  ForEachContext([program](PdrRenderContext &c) { c.ReleaseProgram(program); });
  programs_.erase(entry);
}

void PdrRenderDevice::DeleteTexture(std::unique_ptr<PdrTexture> texture) {
  PdrTexture *raw = texture.get();
  ForEachContext([raw](PdrRenderContext &c) { c.ReleaseTexture(raw); });
  texture.reset();
}

void PdrRenderDevice::ReleaseAll() {
  poco_debug(logger_, "ReleaseAll...");
  const ReleaseScope scope(*native_);
  ForEachContext([](PdrRenderContext &c) { c.ReleaseAll(); });
  buffers_.clear();
  // Programs go before the stage programs they combine, and those before
  // the shaders their slots name.
  programs_.clear();
  stagePrograms_.clear();
  shaders_.clear();
  DeleteCheckedShaders();
  textures2D_.clear();
  textureArrays_.clear();
  textureCubes_.clear();
  samplers_.clear();
  poco_debug(logger_, "ReleaseAll... DONE!");
}

// Vertex formats have no native object in the GL back-ends.
void PdrRenderDevice::ReleaseVertexFormat(VertexFormat *) {}

// Framebuffer objects are per context: each context deletes its own.
void PdrRenderDevice::ReleaseRenderTarget(RenderTarget *target) {
  if (target == nullptr || contexts_.empty())
    return;
  const ReleaseScope scope(*native_);
  ForEachContext([target](PdrRenderContext &c) { c.ReleaseRenderTarget(target); });
}

void PdrRenderDevice::ReleaseShader(ShaderResource *shader) {
  auto found = shaders_.find(shader);
  if (found == shaders_.end())
    return;
  const ReleaseScope scope(*native_);
  PdrShader *pdr = found->second.get();
  // No program may outlive one of its stages.
  for (auto it = programs_.begin(); it != programs_.end();) {
    const PdrShaderProgram::Slots &slots = it->first;
    if (std::find(slots.begin(), slots.end(), pdr) != slots.end())
      DeleteProgram(it++);
    else
      ++it;
  }
  // Only pipelines use a stage program, and those that did are gone.
  stagePrograms_.erase(pdr);
  shaders_.erase(found);
}

void PdrRenderDevice::ReleaseTexture(TextureResource *texture) {
  auto found = textures2D_.find(texture);
  if (found == textures2D_.end())
    return;
  const ReleaseScope scope(*native_);
  std::unique_ptr<PdrTexture> pdr = std::move(found->second);
  textures2D_.erase(found);
  DeleteTexture(std::move(pdr));
}

// Array and cube textures are kept under the framework object: when it dies,
// a new texture at the same address must not find the old entry.
void PdrRenderDevice::ReleaseTextureObject(Texture *texture) {
  std::unique_ptr<PdrTexture> pdr;
  if (auto found = textureArrays_.find(texture); found != textureArrays_.end()) {
    pdr = std::move(found->second);
    textureArrays_.erase(found);
  } else if (auto cube = textureCubes_.find(texture); cube != textureCubes_.end()) {
    pdr = std::move(cube->second);
    textureCubes_.erase(cube);
  }
  if (!pdr)
    return;
  const ReleaseScope scope(*native_);
  DeleteTexture(std::move(pdr));
}

void PdrRenderDevice::ReleaseIndexBuffer(IndexBuffer *buffer) {
  ReleaseBuffer(buffer);
}

void PdrRenderDevice::ReleaseVertexBuffer(VertexBuffer *buffer) {
  ReleaseBuffer(buffer);
}

void PdrRenderDevice::ReleaseBuffer(const Buffer *buffer) {
  auto found = buffers_.find(buffer);
  if (found == buffers_.end())
    return;
  const ReleaseScope scope(*native_);
  for (std::unique_ptr<PdrBuffer> &copy : found->second.copies) {
    PdrBuffer *raw = copy.get();
    ForEachContext([raw](PdrRenderContext &c) { c.ReleaseBuffer(raw); });
    copy.reset();
  }
  buffers_.erase(found);
}

// --- shader checks -------------------------------------------------------------

namespace {

// The GL shader type of each ShaderStage::Type; 0 where the back-end has none.
#if VGL_API3
constexpr std::array<GLenum, ShaderStage::kCount> kStageTypes{
    GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
    GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
#else
constexpr std::array<GLenum, ShaderStage::kCount> kStageTypes{GL_VERTEX_SHADER,   0, 0, 0,
                                                              GL_FRAGMENT_SHADER, 0};
#endif

const char *const kEmptySource = "ERROR: 0:0: empty source string!";

// GL numbers its sampler types in a few runs, from GL_SAMPLER_1D up to the
// multisample arrays; not every back-end's header names them all.
bool IsSamplerType(GLenum type) {
  constexpr std::array<std::pair<GLenum, GLenum>, 6> kRuns{{
      {0x8B5D, 0x8B64}, // SAMPLER_1D .. SAMPLER_2D_RECT_SHADOW
      {0x8D66, 0x8D66}, // SAMPLER_EXTERNAL_OES
      {0x8DC0, 0x8DC5}, // SAMPLER_1D_ARRAY .. SAMPLER_CUBE_SHADOW
      {0x8DC9, 0x8DD8}, // INT_SAMPLER_1D .. UNSIGNED_INT_SAMPLER_BUFFER
      {0x900C, 0x900F}, // the cube map array samplers
      {0x9108, 0x910D}, // the multisample samplers
  }};
  return std::any_of(kRuns.begin(), kRuns.end(),
                     [type](const auto &run) { return type >= run.first && type <= run.second; });
}

// A freshly linked program has every sampler on unit 0, and validation
// refuses samplers of two kinds on one unit, although the renderer gives each
// its own unit before a draw. So the check gives them distinct units first and
// validation judges what a draw will meet. The current program is restored.
void SpreadSamplerUnits(GLuint program) {
  GLint previous = 0;
  gl::GetIntegerv(GL_CURRENT_PROGRAM, &previous);
  gl::UseProgram(program);
  GLint count = 0;
  gl::GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  GLint unit = 0;
  std::vector<GLint> units;
  for (GLint i = 0; i < count; ++i) {
    GLchar name[256] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl::GetActiveUniform(program, static_cast<GLuint>(i), sizeof name, &length, &size, &type,
                         name);
    if (!IsSamplerType(type) || size < 1)
      continue;
    units.resize(static_cast<std::size_t>(size));
    for (GLint &u : units)
      u = unit++;
    gl::Uniform1iv(gl::GetUniformLocation(program, name), size, units.data());
  }
  gl::UseProgram(static_cast<GLuint>(previous));
}

// The refusal of a stage the device cannot run, or null when it can.
const char *Unsupported(int stage, const RenderCaps &caps) {
  switch (stage) {
  case ShaderStage::Vertex:
  case ShaderStage::Fragment:
    return nullptr;
  case ShaderStage::TessControl:
  case ShaderStage::TessEval:
    return caps.SHADER_TESSELLATION && kStageTypes[static_cast<std::size_t>(stage)] != 0
               ? nullptr
               : "ERROR: 0:0: tessellation shader stages not supported!";
  case ShaderStage::Geometry:
    return caps.SHADER_GEOMETRY && kStageTypes[ShaderStage::Geometry] != 0
               ? nullptr
               : "ERROR: 0:0: geometry shader stage not supported!";
  case ShaderStage::Compute:
    return caps.SHADER_COMPUTE && kStageTypes[ShaderStage::Compute] != 0
               ? nullptr
               : "ERROR: 0:0: compute shader stage not supported!";
  default:
    return "ERROR: 0:0: unknown shader stage!";
  }
}

// GLSL code is ASCII; only comments may hold other characters. Mesa does not
// refuse such a byte in code: it quietly drops the rest of the text, so the
// stage compiles to nothing and the link then misses `main` with no line to
// show. The refusal of the first one outside a comment, in the compiler's
// "0:line(column)" form so the editor marks its line; empty when there is
// none.
std::string NonAsciiRefusal(const std::string &source) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  bool inLineComment = false;
  bool inBlockComment = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    const char next = i + 1 < source.size() ? source[i + 1] : '\0';
    if (c == '\n') {
      ++line;
      lineStart = i + 1;
      inLineComment = false;
    } else if (inLineComment) {
    } else if (inBlockComment) {
      if (c == '*' && next == '/') {
        inBlockComment = false;
        ++i;
      }
    } else if (c == '/' && next == '/') {
      inLineComment = true;
      ++i;
    } else if (c == '/' && next == '*') {
      inBlockComment = true;
      ++i;
    } else if ((static_cast<unsigned char>(c) & 0x80u) != 0) {
      // The column counts characters, not the bytes of their encodings.
      std::size_t column = 1;
      for (std::size_t k = lineStart; k < i; ++k)
        column += (static_cast<unsigned char>(source[k]) & 0xC0u) != 0x80u ? 1 : 0;
      // A whole UTF-8 sequence is quoted; a stray byte (a binary file) is
      // named by its value, so the message stays readable text.
      const auto lead = static_cast<unsigned char>(c);
      const std::size_t length = lead >= 0xF0u && lead <= 0xF4u   ? 4
                                 : lead >= 0xE0u && lead <= 0xEFu ? 3
                                 : lead >= 0xC2u && lead <= 0xDFu ? 2
                                                                   : 0;
      bool whole = length > 0 && i + length <= source.size();
      for (std::size_t k = 1; whole && k < length; ++k)
        whole = (static_cast<unsigned char>(source[i + k]) & 0xC0u) == 0x80u;
      const std::string what =
          whole ? "the character \"" + source.substr(i, length) + "\""
                : Poco::format("the byte 0x%02X", static_cast<unsigned>(lead));
      return Poco::format("0:%z(%z): error: %s is not allowed outside a comment (shader code "
                          "is ASCII)\n",
                          line, column, what);
    }
  }
  return {};
}

// A text that does not begin with its version line is drawn with the
// back-end's own version line in front (PdrShader::PrefixSource), so a
// version line further down (after a comment or a blank line) makes the
// draw's compile fail while the text alone compiles: the pass would draw
// nothing with no word in the editor. The refusal names that line in the
// compiler's "0:line(column)" form; empty when the text draws as checked.
std::string LateVersionRefusal(const std::string &source) {
  if (!PdrShader::NeedsPrefix(source))
    return {};
  std::size_t line = 1;
  for (std::size_t start = 0; start < source.size(); ++line) {
    std::size_t end = source.find('\n', start);
    if (end == std::string::npos)
      end = source.size();
    std::size_t at = source.find_first_not_of(" \t\r", start);
    if (at < end && source[at] == '#') {
      at = source.find_first_not_of(" \t", at + 1);
      if (at < end && source.compare(at, 7, "version") == 0)
        return Poco::format("0:%z(1): error: #version must be the first line of the text: "
                            "without it there, this back-end compiles the text after its own "
                            "version line\n",
                            line);
    }
    start = end + 1;
  }
  return {};
}

// Compiles the source as a shader of the stage; on failure the driver's log
// (when it gives one) replaces `log`. The shader's name, 0 when it did not
// compile (it is then deleted).
GLuint CompileStage(int stage, const std::string &source, std::string &log) {
  std::string refusal = NonAsciiRefusal(source);
  if (refusal.empty())
    refusal = LateVersionRefusal(source);
  if (!refusal.empty()) {
    log = std::move(refusal);
    return 0;
  }
  const GLuint shader = gl::CreateShader(kStageTypes[static_cast<std::size_t>(stage)]);
  const GLchar *text = source.c_str();
  const auto length = static_cast<GLint>(source.size());
  gl::ShaderSource(shader, 1, &text, &length);
  gl::CompileShader(shader);
  GLint status = GL_FALSE;
  gl::GetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE)
    return shader;
  GLint logLength = 0;
  gl::GetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  if (logLength > 0) {
    std::vector<GLchar> text(static_cast<std::size_t>(logLength) + 1, '\0');
    gl::GetShaderInfoLog(shader, logLength, nullptr, text.data());
    log = text.data();
  }
  gl::DeleteShader(shader);
  return 0;
}

} // namespace

bool PdrRenderDevice::CheckShaderStage(ShaderStage::Type stage, const std::string &source,
                                       std::string &log) {
  if (source.empty()) {
    log = kEmptySource;
    return false;
  }
  if (const char *refusal = Unsupported(stage, caps_)) {
    log = refusal;
    return false;
  }
  const GLuint shader = CompileStage(stage, source, log);
  if (shader == 0)
    return false;
  // An evaluation that passes stores the text, and the next draw builds a
  // shader from it: the one compiled here serves, unless the draw will
  // compile another text (the back-end's version prefix in front).
  if (!PdrShader::NeedsPrefix(source))
    KeepCheckedShader(kStageTypes[static_cast<std::size_t>(stage)], source, shader);
  else
    gl::DeleteShader(shader);
  return true;
}

namespace {

// Enough for every stage of a pass, or the fragment stages of a few passes,
// checked in one evaluation before the frame draws them.
constexpr std::size_t kKeptCheckedShaders = 8;

} // namespace

void PdrRenderDevice::KeepCheckedShader(GLenum type, const std::string &text, GLuint shader) {
  if (const GLuint same = TakeCheckedShader(type, text); same != 0) {
    gl::DeleteShader(same);
  } else if (checkedShaders_.size() >= kKeptCheckedShaders) {
    gl::DeleteShader(checkedShaders_.front().name);
    checkedShaders_.erase(checkedShaders_.begin());
  }
  checkedShaders_.push_back({type, text, shader});
}

GLuint PdrRenderDevice::TakeCheckedShader(GLenum type, const std::string &text) {
  auto found =
      std::find_if(checkedShaders_.begin(), checkedShaders_.end(),
                   [&](const CheckedShader &c) { return c.type == type && c.text == text; });
  if (found == checkedShaders_.end())
    return 0;
  const GLuint name = found->name;
  checkedShaders_.erase(found);
  return name;
}

void PdrRenderDevice::DeleteCheckedShaders() {
  for (const CheckedShader &kept : checkedShaders_)
    gl::DeleteShader(kept.name);
  checkedShaders_.clear();
}

namespace {

// A resource name as the driver reports it, without an array's index and
// without what the buffer cut.
std::string ResourceName(const GLchar *buffer, GLsizei length) {
  std::string name(buffer, static_cast<std::size_t>(std::max<GLsizei>(length, 0)));
  if (const std::size_t bracket = name.find('['); bracket != std::string::npos)
    name.resize(bracket);
  return name;
}

void AddOnce(std::vector<std::string> &names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end())
    names.push_back(std::move(name));
}

void AddOnce(std::vector<ProgramVariable> &variables, ProgramVariable variable) {
  if (std::find(variables.begin(), variables.end(), variable) == variables.end())
    variables.push_back(std::move(variable));
}

#if VGL_API3
// The stages referenced-by properties of the program interface query, in
// stage order.
constexpr std::array<GLenum, ShaderStage::Compute> kReferenced{
    GL_REFERENCED_BY_VERTEX_SHADER, GL_REFERENCED_BY_TESS_CONTROL_SHADER,
    GL_REFERENCED_BY_TESS_EVALUATION_SHADER, GL_REFERENCED_BY_GEOMETRY_SHADER,
    GL_REFERENCED_BY_FRAGMENT_SHADER};
#endif

// The active plain uniforms of a linked program of the `linked` stages (a
// bit per type), each with the stages that read it: where the driver
// answers the interface query (4.3, OpenGL ES 3.1) by its answer, else
// every stage linked. Members of uniform blocks are left out.
void ReadUniforms(GLuint program, std::uint32_t linked, const RenderCaps &caps,
                  ProgramReads &reads) {
  std::vector<GLint> members;
#if VGL_API3
  GLint blocks = 0;
  gl::GetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
  for (GLint block = 0; block < blocks; ++block) {
    GLint count = 0;
    gl::GetActiveUniformBlockiv(program, static_cast<GLuint>(block),
                                GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &count);
    if (count <= 0)
      continue;
    const std::size_t first = members.size();
    members.resize(first + static_cast<std::size_t>(count));
    gl::GetActiveUniformBlockiv(program, static_cast<GLuint>(block),
                                GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES, &members[first]);
  }
#else
  (void)caps;
#endif
  // Every stage but compute, which links alone.
  constexpr auto kStagesLinked = static_cast<std::size_t>(ShaderStage::Compute);
  GLchar buffer[256];
  GLint count = 0;
  gl::GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    if (std::find(members.begin(), members.end(), i) != members.end())
      continue;
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl::GetActiveUniform(program, static_cast<GLuint>(i), sizeof buffer, &length, &size, &type,
                         buffer);
    const std::string name = ResourceName(buffer, length);
    if (name.empty() || name.compare(0, 3, "gl_") == 0)
      continue;
    for (std::size_t stage = 0; stage < kStagesLinked; ++stage) {
      if ((linked & (1u << stage)) == 0)
        continue;
      GLint by = 1;
#if VGL_API3
      // The active uniform indices are the uniform interface's resource
      // indices.
      if (gl::GetProgramResourceiv && Unsupported(static_cast<int>(stage), caps) == nullptr)
        gl::GetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(i), 1,
                                 &kReferenced[stage], 1, nullptr, &by);
#endif
      if (by != 0)
        AddOnce(reads.uniforms[stage], ProgramVariable{name, GLSLValueTypeName(type)});
    }
  }
}

#if VGL_API3
// The active outputs of the fragment stage of a linked program, where the
// driver answers the interface query; none otherwise.
void ReadFragmentOutputs(GLuint program, ProgramReads &reads) {
  if (!gl::GetProgramInterfaceiv || !gl::GetProgramResourceName || !gl::GetProgramResourceiv)
    return;
  GLint count = 0;
  gl::GetProgramInterfaceiv(program, GL_PROGRAM_OUTPUT, GL_ACTIVE_RESOURCES, &count);
  for (GLint i = 0; i < count; ++i) {
    GLchar buffer[256];
    GLsizei length = 0;
    gl::GetProgramResourceName(program, GL_PROGRAM_OUTPUT, static_cast<GLuint>(i), sizeof buffer,
                               &length, buffer);
    const std::string name = ResourceName(buffer, length);
    if (name.empty() || name.compare(0, 3, "gl_") == 0)
      continue;
    const GLenum property = GL_TYPE;
    GLint type = 0;
    gl::GetProgramResourceiv(program, GL_PROGRAM_OUTPUT, static_cast<GLuint>(i), 1, &property, 1,
                             nullptr, &type);
    AddOnce(reads.fragmentOutputs,
            ProgramVariable{name, GLSLValueTypeName(static_cast<GLenum>(type))});
  }
}
#endif

// What a linked program of the `linked` stages (a bit per type) reads from
// outside its stages and writes: its active vertex inputs, each stage's
// active uniform blocks and plain uniforms and the fragment stage's
// outputs, read once after the link, each list by name.
ProgramReads ReadProgramReads(GLuint program, std::uint32_t linked, const RenderCaps &caps) {
  ProgramReads reads;
  GLchar buffer[256];
  GLint count = 0;
  gl::GetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl::GetActiveAttrib(program, static_cast<GLuint>(i), sizeof buffer, &length, &size, &type,
                        buffer);
    std::string name = ResourceName(buffer, length);
    if (!name.empty() && name.compare(0, 3, "gl_") != 0)
      AddOnce(reads.attributes, std::move(name));
  }
#if VGL_API3
  count = 0;
  gl::GetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto block = static_cast<GLuint>(i);
    GLsizei length = 0;
    gl::GetActiveUniformBlockName(program, block, sizeof buffer, &length, buffer);
    const std::string name = ResourceName(buffer, length);
    if (name.empty() || name.compare(0, 3, "gl_") == 0)
      continue;
    // Which stages read the block: each stage the device runs where the
    // driver answers the interface query (4.3, OpenGL ES 3.1), else vertex
    // and fragment, the two stages every version can tell.
    std::array<GLint, ShaderStage::kCount> by{};
    if (gl::GetProgramResourceiv) {
      for (std::size_t stage = 0; stage < kReferenced.size(); ++stage) {
        if (Unsupported(static_cast<int>(stage), caps) == nullptr)
          gl::GetProgramResourceiv(program, GL_UNIFORM_BLOCK, block, 1, &kReferenced[stage], 1,
                                   nullptr, &by[stage]);
      }
    } else {
      gl::GetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_REFERENCED_BY_VERTEX_SHADER,
                                  &by[ShaderStage::Vertex]);
      gl::GetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER,
                                  &by[ShaderStage::Fragment]);
    }
    for (std::size_t stage = 0; stage < by.size(); ++stage) {
      if (by[stage] != 0)
        AddOnce(reads.uniformBlocks[stage], name);
    }
  }
  ReadFragmentOutputs(program, reads);
#endif
  // No uniform blocks before OpenGL 3.1 and OpenGL ES 3, nor a query of the
  // fragment outputs.
  ReadUniforms(program, linked, caps, reads);
  // By name: drivers list them in an order of their own.
  const auto byName = [](const ProgramVariable &a, const ProgramVariable &b) {
    return a.name < b.name;
  };
  std::sort(reads.attributes.begin(), reads.attributes.end());
  for (std::vector<std::string> &blocks : reads.uniformBlocks)
    std::sort(blocks.begin(), blocks.end());
  for (std::vector<ProgramVariable> &uniforms : reads.uniforms)
    std::sort(uniforms.begin(), uniforms.end(), byName);
  std::sort(reads.fragmentOutputs.begin(), reads.fragmentOutputs.end(), byName);
  return reads;
}

} // namespace

bool PdrRenderDevice::CheckShaderProgram(
    const std::array<std::string, ShaderStage::kCount> &sources,
    std::array<std::string, ShaderStage::kCount> &stageLogs, std::string &programLog,
    ProgramReads *reads) {
  const GLuint program = gl::CreateProgram();
  for (int stage = 0; stage < ShaderStage::kCount; ++stage) {
    const auto i = static_cast<std::size_t>(stage);
    const bool required = stage == ShaderStage::Vertex || stage == ShaderStage::Fragment;
    if (sources[i].empty()) {
      if (!required)
        continue;
      stageLogs[i] = kEmptySource;
      gl::DeleteProgram(program);
      return false;
    }
    if (const char *refusal = Unsupported(stage, caps_)) {
      stageLogs[i] = refusal;
      gl::DeleteProgram(program);
      return false;
    }
    const GLuint shader = CompileStage(stage, sources[i], stageLogs[i]);
    if (shader == 0) {
      gl::DeleteProgram(program);
      return false;
    }
    // Stays attached until the program is deleted.
    gl::AttachShader(program, shader);
    gl::DeleteShader(shader);
  }

  GLint status = GL_FALSE;
  gl::LinkProgram(program);
  gl::GetProgramiv(program, GL_LINK_STATUS, &status);
  if (status == GL_TRUE) {
    SpreadSamplerUnits(program);
    gl::ValidateProgram(program);
    gl::GetProgramiv(program, GL_VALIDATE_STATUS, &status);
  }
  if (status == GL_TRUE && reads != nullptr) {
    std::uint32_t linked = 0;
    for (std::size_t i = 0; i < sources.size(); ++i)
      linked |= sources[i].empty() ? 0u : 1u << i;
    *reads = ReadProgramReads(program, linked, caps_);
  }
  if (status != GL_TRUE) {
    if (std::string log = ProgramLog(program); !log.empty())
      programLog = std::move(log);
  }
  gl::DeleteProgram(program);
  return status == GL_TRUE;
}

} // namespace v::VGL_NAMESPACE
