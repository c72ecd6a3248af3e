#pragma once

#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"

#include <array>
#include <string>

namespace qvbench {

// A render device that only names a profile (its name) and a shading-language
// version: what the resource manager asks a device for when it looks up or
// makes a shader's source. It compiles nothing and makes no contexts.
class ProfileDevice : public v::RenderDevice {
public:
  ProfileDevice(const std::string &name, int shadingVersion) : v::RenderDevice(name) {
    properties_["shadingversion"] = shadingVersion;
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

// Registers the back-end name while it lives; its devices are ProfileDevices.
class ProfileDeviceFactory : public v::RenderDeviceFactory {
public:
  ProfileDeviceFactory(const std::string &name, int shadingVersion)
      : v::RenderDeviceFactory(name), shadingVersion_(shadingVersion) {}
  v::RenderDevice *Create() override { return new ProfileDevice(GetName(), shadingVersion_); }

private:
  int shadingVersion_;
};

} // namespace qvbench
