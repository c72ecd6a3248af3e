#pragma once

// Shared by the DX9 back-end's tests: a stand-in render device that only
// publishes a recorded Direct3D 9 device under "device", a debug-level
// scope for the back-end's loggers, and the comparison of a call log with a
// checked-in text.

#include "v/v_Log.h"
#include "v/v_RenderDevice.h"

#include "d3d9rec_Recorder.h"
#include "qvtest_Env.h"

#include <gtest/gtest.h>

#include <Poco/Types.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace dx9test {

// The render device the buffers, declarations, textures and shaders are
// made for: only its "device" property is read.
class DeviceStub : public v::RenderDevice {
public:
  explicit DeviceStub(d3d9::IDirect3DDevice9 *device) : v::RenderDevice("DX9") {
    properties_["device"] = static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(device));
  }
  void ReleaseAll() override {}
  void ReleaseVertexFormat(v::VertexFormat *) override {}
  void ReleaseRenderTarget(v::RenderTarget *) override {}
  void ReleaseShader(v::ShaderResource *) override {}
  void ReleaseTexture(v::TextureResource *) override {}
  void ReleaseIndexBuffer(v::IndexBuffer *) override {}
  void ReleaseVertexBuffer(v::VertexBuffer *) override {}
  bool CheckShaderStage(v::ShaderStage::Type, const std::string &, std::string &) override {
    return false;
  }
  bool CheckShaderProgram(const std::array<std::string, v::ShaderStage::kCount> &,
                          std::array<std::string, v::ShaderStage::kCount> &,
                          std::string &, v::ProgramReads *) override {
    return false;
  }

protected:
  v::RenderContext *NewRenderContext(const v::VarMap &) override { return nullptr; }
};

// A device made directly through the interface object (a window of its own
// only where the realisation needs one).
inline d3d9::IDirect3DDevice9 *CreateDevice() {
  d3d9::IDirect3D9 *d3d = d3d9::Direct3DCreate9(d3d9::D3D_SDK_VERSION);
  if (d3d == nullptr)
    return nullptr;
  d3d9::D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = 64;
  parameters.BackBufferHeight = 64;
  parameters.Windowed = 1;
  d3d9::IDirect3DDevice9 *device = nullptr;
  d3d->CreateDevice(0, d3d9::D3DDEVTYPE_HAL, nullptr, d3d9::D3DCREATE_HARDWARE_VERTEXPROCESSING,
                    &parameters, &device);
  return device;
}

// A device of the recorder made directly, without a window (its calls are
// left out of the log).
inline d3d9rec::Device *MakeDevice(d3d9rec::Recorder &recorder) {
  d3d9::IDirect3DDevice9 *device = CreateDevice();
  recorder.ClearCalls();
  return static_cast<d3d9rec::Device *>(device);
}

// Lowers the named loggers to debug level for the life of the object.
class DebugLogs {
public:
  DebugLogs(std::initializer_list<const char *> names) {
    for (const char *name : names) {
      Poco::Logger &logger = v::Log::GetLogger(name);
      saved_.emplace_back(&logger, logger.getLevel());
      logger.setLevel(Poco::Message::PRIO_DEBUG);
    }
  }
  ~DebugLogs() {
    for (auto &[logger, level] : saved_)
      logger->setLevel(level);
  }

private:
  std::vector<std::pair<Poco::Logger *, int>> saved_;
};

// The text equals the file below tests/data/. With QV_UPDATE_GOLDEN=1 in the
// environment the file is written instead, for a change of order that is
// meant; the diff then shows in review.
inline void ExpectGolden(const std::string &text, const std::string &file) {
  const std::string path = qvtest::DataDir() + file;
  const char *update = std::getenv("QV_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    qvtest::WriteFile(path, text);
    return;
  }
  EXPECT_EQ(text, qvtest::ReadFile(path)) << "golden text " << path;
}

} // namespace dx9test
