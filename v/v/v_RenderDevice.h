#pragma once

#include "v/v_FactoryBase.h"
#include "v/v_ShaderTypes.h"
#include "v/v_VarMap.h"

#include <Poco/Logger.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {

class RenderContext;
class RenderTarget;
class VertexFormat;
class VertexBuffer;
class IndexBuffer;
class ShaderResource;
class TextureResource;
class Texture;

// A plain uniform or a fragment output of a linked program: its name and
// the GLSL name of its type ("mat4", "vec3"), empty for a type that holds no
// value (a sampler, an image).
struct ProgramVariable {
  std::string name;
  std::string type;
  bool operator==(const ProgramVariable &) const = default;
};

// What a program of a pass's stages reads from outside them and writes, as
// the driver reports it after linking the stages: the names of its active
// vertex inputs; per stage the names of the active uniform blocks and the
// active plain uniforms that stage reads (a driver that cannot tell which
// stage reads a plain uniform has it read by every stage linked); and the
// fragment stage's active outputs. Built-in names ("gl_VertexID") are left
// out, an array is named without its index, each list is in the order of
// the names. A back-end that cannot tell leaves them empty.
struct ProgramReads {
  std::vector<std::string> attributes;
  std::array<std::vector<std::string>, ShaderStage::kCount> uniformBlocks;
  std::array<std::vector<ProgramVariable>, ShaderStage::kCount> uniforms;
  std::vector<ProgramVariable> fragmentOutputs;
  bool operator==(const ProgramReads &) const = default;
};

// Limits and features of a render device, filled by its back-end when it
// initialises. Render contexts and the application keep copies by value.
struct RenderCaps {
  std::int32_t MAX_VIEWPORT_DIMS[2] = {0, 0}; // width, height
  std::int32_t MAX_TEXTURE_SIZE = 0;
  std::int32_t MAX_CUBE_MAP_TEXTURE_SIZE = 0;
  std::int32_t MAX_TEXTURE_UNITS = 0; // all stages together
  std::int32_t MAX_TEXTURE_UNITS_VERTEX = 0;
  std::int32_t MAX_TEXTURE_UNITS_TESS_CONTROL = 0;
  std::int32_t MAX_TEXTURE_UNITS_TESS_EVAL = 0;
  std::int32_t MAX_TEXTURE_UNITS_GEOMETRY = 0;
  std::int32_t MAX_TEXTURE_UNITS_FRAGMENT = 0;
  std::int32_t MAX_TEXTURE_UNITS_COMPUTE = 0;
  std::int32_t MAX_VERTEX_ATTRIBUTES = 0;
  bool FRAMEBUFFER_OBJECT = false; // render targets work only when true
  std::int32_t MAX_SAMPLES = 0;
  std::int32_t MAX_DRAW_BUFFERS = 0; // also the colour slots of a framebuffer object
  std::int32_t MAX_RENDERBUFFER_SIZE = 0;
  bool TEXTURE_DEPTH = false;
  bool TEXTURE_ARRAY = false;
  std::int32_t TEXTURE_ARRAY_MAX_LAYERS = 0;
  // Work groups a compute dispatch may ask for along x, y and z; 0 without
  // compute shaders.
  std::int32_t MAX_COMPUTE_WORK_GROUP_COUNT[3] = {0, 0, 0};
  bool TEXTURE_SWIZZLE = false;
  bool TEXTURE_SAMPLER = false;
  bool TEXTURE_STORAGE = false;
  bool TEXTURE_SHADER_STORE = false;
  bool BUFFER_STORAGE = false;
  bool BUFFER_SHADER_STORE = false;
  bool INSTANCING_DRAW = false;
  bool SHADER_GEOMETRY = false;
  bool SHADER_TESSELLATION = false;
  bool SHADER_COMPUTE = false;
  bool SHADER_SPIRV = false;
  bool TIMER_QUERY = false;
  bool DEBUG_MARKER = false;
  bool DEBUG_LABEL = false;
  bool DEBUG_OUTPUT = false;
};

class RenderDevice;

// The factory of one render back-end. Constructing it registers it under its
// name, replacing a factory registered earlier under the same name; destroying
// it takes it out of the registry again when it is still the one registered
// there, so the registry never points at a dead factory. Back-ends keep their
// one instance in a function-local static of their registration function.
class RenderDeviceFactory : public FactoryBase<RenderDevice> {
public:
  explicit RenderDeviceFactory(const std::string &name);
  ~RenderDeviceFactory() override;

  RenderDeviceFactory(const RenderDeviceFactory &) = delete;
  RenderDeviceFactory &operator=(const RenderDeviceFactory &) = delete;

  const std::string &GetName() const { return name_; }

private:
  std::string name_;
};

// The render device every back-end implements. Framework drawing data
// (textures, buffers, vertex formats, render targets, shaders) is
// device-independent; a back-end builds its native object on first use and
// drops it when told through the Release operations, which the framework
// objects call on the default device only (and not at all without one).
class RenderDevice {
public:
  using FactoryMap = std::unordered_map<std::string, FactoryBase<RenderDevice> *>;

  // Entries that every new render context receives under the caller's own
  // options. Set at start-up, before any context exists.
  static VarMap defaultContextOptions;

  explicit RenderDevice(const std::string &name);
  // Does not delete the contexts: their owners destroy them first.
  virtual ~RenderDevice();

  RenderDevice(const RenderDevice &) = delete;
  RenderDevice &operator=(const RenderDevice &) = delete;

  // A new render context owned by the caller: the caller's options laid over
  // a copy of defaultContextOptions, handed to the back-end.
  RenderContext *CreateRenderContext(const VarMap &options);

  // Drops every cached native object of every kind.
  virtual void ReleaseAll() = 0;
  virtual void ReleaseVertexFormat(VertexFormat *format) = 0;
  virtual void ReleaseRenderTarget(RenderTarget *target) = 0;
  virtual void ReleaseShader(ShaderResource *shader) = 0;
  virtual void ReleaseTexture(TextureResource *texture) = 0;
  // Drops the native texture kept under a framework texture object itself
  // (array and cube textures; 2D textures are kept under their resource).
  // Called when such a texture dies, so that a new object at the same
  // address never finds the old entry. Back-ends without such caches keep
  // the empty body.
  virtual void ReleaseTextureObject(Texture *texture) { (void)texture; }
  virtual void ReleaseIndexBuffer(IndexBuffer *buffer) = 0;
  virtual void ReleaseVertexBuffer(VertexBuffer *buffer) = 0;

  // Compiles one stage alone; false with the errors in `log`, one a line.
  virtual bool CheckShaderStage(ShaderStage::Type stage, const std::string &source,
                                std::string &log) = 0;
  // Compiles the present stages (an empty source is an absent stage) and
  // links them. A program that links fills `reads` where it is not null
  // (the link's own report, no draw needed); otherwise `reads` is left
  // alone.
  virtual bool CheckShaderProgram(const std::array<std::string, ShaderStage::kCount> &sources,
                                  std::array<std::string, ShaderStage::kCount> &stageLogs,
                                  std::string &programLog, ProgramReads *reads) = 0;

  // Once per render pass, before any display renders.
  virtual void NotifyDeviceLost() {}
  // Once per render pass, after every display has rendered and swapped.
  virtual void ResetDevice() {}

  const std::string &GetName() const { return name_; }
  const RenderCaps &GetCaps() const { return caps_; }
  const std::unordered_map<std::string, std::string> &GetInfo() const { return info_; }
  const VarMap &GetProperties() const { return properties_; }

  std::int32_t GetFrameCounter() const { return frameCounter_; }
  // The application counts its render passes here.
  void IncrementFrameCounter() { ++frameCounter_; }

  // The contexts that the Release operations visit (not owned).
  const std::vector<RenderContext *> &GetContexts() const { return contexts_; }
  void AddContext(RenderContext *context);
  void RemoveContext(RenderContext *context);

  // The capability record, one field a line: the name padded to 31
  // characters, ": " and the value.
  std::vector<std::string> GetCapabilityLines() const;
  // Prints GetCapabilityLines at notice priority.
  void LogCapabilities(Poco::Logger &logger) const;

  // The registry of back-end factories by name; it does not own them. Both
  // readers first run the probes still pending, so what they see is
  // complete.
  static const FactoryMap &GetFactories();
  // The registered names in registration order (a replaced factory keeps its
  // place). This order decides the fallback among back-ends that are not
  // preferred.
  static std::vector<std::string> GetFactoryNames();
  // The names whose back-ends need no probe or have passed theirs, in
  // registration order; runs no probe. For a view that lists the back-ends
  // while start-up still defers the probes: it lists these and fills in the
  // rest once ProbePendingFactories has run.
  static std::vector<std::string> GetProbedFactoryNames();
  // Registers a factory under a name, replacing an earlier one.
  static void RegisterFactory(const std::string &name, FactoryBase<RenderDevice> *factory);
  // Registers a factory whose back-end still has to prove that it works: the
  // probe runs once, when the factory is about to make the default device,
  // when the registry is read, or at ProbePendingFactories, whichever comes
  // first; a probe that fails takes the factory out again. Start-up uses it
  // so that only the back-end it chooses is probed before the first frame.
  static void RegisterFactoryToProbe(const std::string &name, FactoryBase<RenderDevice> *factory,
                                     std::function<bool()> probe);
  // The same with a probe told whether the factory makes the default device
  // right after it (`creating`): such a probe may leave what it opened (a
  // window and its context) for the device to take over, so that the device
  // does not open its own.
  static void RegisterFactoryToProbe(const std::string &name, FactoryBase<RenderDevice> *factory,
                                     std::function<bool(bool creating)> probe);
  // Runs every pending probe, in registration order. Main thread only: the
  // probes open windows.
  static void ProbePendingFactories();
  // Takes the name out of the registry when `factory` is what it maps to.
  static void UnregisterFactory(const std::string &name, const FactoryBase<RenderDevice> *factory);

  // The names to try first, in order, when the default device is created.
  static void SetPreferredNames(const std::vector<std::string> &names);
  static std::vector<std::string> GetPreferredNames();

  // The default device, created on demand when `create` is true: each
  // preferred name in order, then every registered name; null when nothing
  // gives a device, or when none exists and `create` is false.
  static RenderDevice *GetDefaultRenderDevice(bool create);
  // Creates the default device with the factory of that name when there is
  // none yet; returns the default device (null for an unregistered name).
  static RenderDevice *CreateDefaultRenderDevice(const std::string &name);
  // Deletes the default device, after the release handlers have run.
  static void DestroyDefaultRenderDevice();

  // --- process-wide objects that hold device state ---------------------------------
  // Single instances that keep GPU objects or resources for the default
  // device (the glyph atlas, the texture copies' shader parameters and quad)
  // register a handler that lets go of them. The handlers run, in the order
  // they were added, before the default device is deleted and before the
  // resource manager releases every resource (Resources::ReleaseAll); each
  // object builds what it let go of again on its next use, for the default
  // device of that time. So a process that makes one device after another
  // (a back-end switch, a test process) sees what separate processes would.
  // A handler must not add or remove handlers. Main thread only.
  using ReleaseHandler = std::function<void()>;
  // The key that removes the handler again.
  static std::int32_t AddReleaseHandler(ReleaseHandler handler);
  static void RemoveReleaseHandler(std::int32_t key);
  static void RunReleaseHandlers();

protected:
  // Creates the back-end's context from the merged options.
  virtual RenderContext *NewRenderContext(const VarMap &mergedOptions) = 0;

  RenderCaps caps_;
  std::unordered_map<std::string, std::string> info_;
  VarMap properties_;
  std::vector<RenderContext *> contexts_;

private:
  std::string name_;
  std::int32_t frameCounter_ = 1;
};

} // namespace v
