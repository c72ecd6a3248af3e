#pragma once

// The Direct3D 9 back-end: its registration for the process entry, and its
// render device (internal to the back-end and its tests).

#include "v/v_RenderDevice.h"
#include "v_renderer_dx9/d3d9_subset.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {
class Texture2DArray;
class TextureCube;
} // namespace v

namespace v::dx9 {

class PdrFragmentShader;
class PdrIndexBuffer;
class PdrNativeRenderContext;
class PdrShader;
class PdrTexture2D;
class PdrTexture2DArray;
class PdrTextureCube;
class PdrVertexBuffer;
class PdrVertexFormat;
class PdrVertexShader;

// Registers the back-end's factory under "DX9" (the one factory of the
// process, made on the first call; entered again on every call) and answers
// true; Direct3D 9 is never probed, so `noProbe` is not read. The process
// installs the Direct3D 9 runtime and compiler library the device uses
// before it makes one (on Linux the layer on OpenGL and its compiler shim).
bool CheckAndRegisterRenderDevice(bool noProbe);
// Registers the same factory with a check of the installed runtime that runs
// only when the registry is read or the pending probes run (see
// RenderDevice::RegisterFactoryToProbe): making the runtime's test context
// costs tens of milliseconds that start-up need not wait for. A check that
// answers false takes the factory out again, silently.
void RegisterRenderDeviceToProbe(std::function<bool()> available);

// The Direct3D 9 render device. It describes the adapter, keeps one native
// object per framework object (made on first use, from the framework
// object's CPU data, and kept until a release), test-compiles shader stages
// for the editor and runs Direct3D 9's device-loss protocol:
//   a context whose present finds the device lost calls MarkDeviceLost
//   (counter 0 → 1); NotifyDeviceLost, once per frame before the displays,
//   raises a pending counter; ResetDevice, once per frame after them, drops
//   every native object and resets the device once the counter reached 2,
//   then sets it to 0 whatever the reset answered.
// So a loss seen while presenting frame N is reset at the end of frame N+1.
// Main thread only; no lock.
class PdrRenderDevice : public RenderDevice {
public:
  // Runs Init: the device's own hidden window context (without a Direct3D
  // device), the properties, the adapter's information and capabilities.
  PdrRenderDevice();
  // Releases its own context, then every native object. The process's
  // interface object and device stay.
  ~PdrRenderDevice() override;

  void ReleaseAll() override;
  void ReleaseVertexFormat(VertexFormat *format) override;
  // Render targets have no native object of their own here.
  void ReleaseRenderTarget(RenderTarget *target) override;
  void ReleaseShader(ShaderResource *shader) override;
  void ReleaseTexture(TextureResource *texture) override;
  // Cube and array textures are kept under the texture object.
  void ReleaseTextureObject(Texture *texture) override;
  void ReleaseIndexBuffer(IndexBuffer *buffer) override;
  void ReleaseVertexBuffer(VertexBuffer *buffer) override;

  // Compiles a vertex or fragment stage as shader model 3 HLSL; the other
  // stages are not supported. A failure's text starts at the position in
  // parentheses, the source name before it trimmed off.
  bool CheckShaderStage(ShaderStage::Type stage, const std::string &source,
                        std::string &log) override;
  // The vertex and fragment stages must be present and compile; another
  // stage fails only when it has a source (it cannot run here).
  bool CheckShaderProgram(const std::array<std::string, ShaderStage::kCount> &sources,
                          std::array<std::string, ShaderStage::kCount> &stageLogs,
                          std::string &programLog, ProgramReads *reads) override;

  void NotifyDeviceLost() override;
  void ResetDevice() override;
  // A context's present found the device lost.
  void MarkDeviceLost();
  std::uint32_t GetDeviceLostCounter() const { return lostCounter_; }

  // --- object tables ------------------------------------------------------------
  // Each returns the native object of a framework object, made on first use
  // (a failed one is kept like a good one, without its Direct3D object). A
  // null argument gives null.

  // Null (and nothing kept) for a resource that is not a vertex or fragment
  // stage.
  PdrShader *GetPdrShader(ShaderResource *resource);
  // The current copy of the buffer's ring of copy-count copies; a buffer
  // marked modified moves on to the next copy first, so a buffer refilled
  // once a frame takes a copy per frame. Only an upload clears the mark.
  PdrVertexBuffer *GetPdrVertexBuffer(VertexBuffer *buffer);
  PdrIndexBuffer *GetPdrIndexBuffer(IndexBuffer *buffer);
  // Keyed by the resource: every 2D texture on one resource shares it.
  PdrTexture2D *GetPdrTexture2D(TextureResource *resource);
  PdrTextureCube *GetPdrTextureCube(const TextureCube *texture);
  PdrTexture2DArray *GetPdrTexture2DArray(const Texture2DArray *texture);
  PdrVertexFormat *GetPdrVertexFormat(const VertexFormat *format);

  // True when the adapter renders more than one sample.
  bool IsMultisampling() const { return multisampling_; }
  PdrNativeRenderContext &GetNativeContext() const { return *native_; }

protected:
  // A new PdrRenderContext, or null (logged).
  RenderContext *NewRenderContext(const VarMap &mergedOptions) override;

private:
  template <class T> struct BufferRing {
    std::vector<std::unique_ptr<T>> copies;
    std::size_t current = 0;
  };

  void Init();
  // Calls `forget` with every render context in the list.
  template <class Forget> void ForEachContext(Forget forget);
  // The highest sample count from 16 down to 2 the adapter renders into
  // A8R8G8B8, or 1.
  static std::int32_t ProbeSamples(d3d9::IDirect3D9 &d3d);

  std::uint32_t lostCounter_ = 0;
  std::unique_ptr<PdrNativeRenderContext> native_;
  std::unordered_map<const ShaderResource *, std::unique_ptr<PdrShader>> shaders_;
  std::unordered_map<const VertexBuffer *, BufferRing<PdrVertexBuffer>> vertexBuffers_;
  std::unordered_map<const IndexBuffer *, BufferRing<PdrIndexBuffer>> indexBuffers_;
  std::unordered_map<const TextureResource *, std::unique_ptr<PdrTexture2D>> textures2D_;
  std::unordered_map<const Texture *, std::unique_ptr<PdrTextureCube>> textureCubes_;
  std::unordered_map<const Texture *, std::unique_ptr<PdrTexture2DArray>> textureArrays_;
  std::unordered_map<const VertexFormat *, std::unique_ptr<PdrVertexFormat>> vertexFormats_;
  bool multisampling_ = false;
  Poco::Logger &logger_;
};

} // namespace v::dx9
