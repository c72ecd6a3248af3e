#pragma once

// Shared by the render-device, render-object and resource tests: a device
// that records the release calls it receives, its factory, and a render
// context that records what reaches its back-end operations.

#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rdtest {

// One call a fake device or context received: its name and the object.
struct Call {
  std::string name;
  const void *object;
  bool operator==(const Call &other) const { return name == other.name && object == other.object; }
};

inline std::ostream &operator<<(std::ostream &os, const Call &call) {
  return os << call.name << "(" << call.object << ")";
}

// Records into a list owned by its factory, so the record outlives the device.
class FakeDevice : public v::RenderDevice {
public:
  FakeDevice(const std::string &name, std::vector<Call> &calls)
      : v::RenderDevice(name), calls_(calls) {}

  void ReleaseAll() override { calls_.push_back({"ReleaseAll", nullptr}); }
  void ReleaseVertexFormat(v::VertexFormat *f) override {
    calls_.push_back({"ReleaseVertexFormat", f});
  }
  void ReleaseRenderTarget(v::RenderTarget *t) override {
    calls_.push_back({"ReleaseRenderTarget", t});
  }
  void ReleaseShader(v::ShaderResource *s) override { calls_.push_back({"ReleaseShader", s}); }
  void ReleaseTexture(v::TextureResource *t) override { calls_.push_back({"ReleaseTexture", t}); }
  void ReleaseTextureObject(v::Texture *t) override {
    calls_.push_back({"ReleaseTextureObject", t});
  }
  void ReleaseIndexBuffer(v::IndexBuffer *b) override {
    calls_.push_back({"ReleaseIndexBuffer", b});
  }
  void ReleaseVertexBuffer(v::VertexBuffer *b) override {
    calls_.push_back({"ReleaseVertexBuffer", b});
  }
  // Answers with checkResult and checkLog, recording the stage and the text.
  bool CheckShaderStage(v::ShaderStage::Type stage, const std::string &source,
                        std::string &log) override {
    checked.emplace_back(stage, source);
    log = checkLog;
    return checkResult;
  }
  bool checkResult = false;
  std::string checkLog;
  std::vector<std::pair<v::ShaderStage::Type, std::string>> checked;
  // Answers with linkRule's answer when there is one, else linkResult; a
  // failure with linkLog (as the program log). Records the sources.
  bool CheckShaderProgram(const std::array<std::string, v::ShaderStage::kCount> &sources,
                          std::array<std::string, v::ShaderStage::kCount> &,
                          std::string &programLog, v::ProgramReads *) override {
    linked.push_back(sources);
    const bool links = linkRule ? linkRule(sources) : linkResult;
    if (!links)
      programLog = linkLog;
    return links;
  }
  std::function<bool(const std::array<std::string, v::ShaderStage::kCount> &)> linkRule;
  bool linkResult = true;
  std::string linkLog;
  std::vector<std::array<std::string, v::ShaderStage::kCount>> linked;

  v::RenderCaps &Caps() { return caps_; }
  v::VarMap &Properties() { return properties_; }
  std::unordered_map<std::string, std::string> &Info() { return info_; }

  // The options the last context request reached the back-end with.
  v::VarMap lastContextOptions;

protected:
  v::RenderContext *NewRenderContext(const v::VarMap &mergedOptions) override {
    lastContextOptions = mergedOptions;
    return nullptr;
  }

private:
  std::vector<Call> &calls_;
};

// Registers under its name while it lives. `gives` false makes Create fail.
class FakeFactory : public v::RenderDeviceFactory {
public:
  explicit FakeFactory(const std::string &name, bool gives = true)
      : v::RenderDeviceFactory(name), gives_(gives) {}

  v::RenderDevice *Create() override {
    ++created;
    return gives_ ? new FakeDevice(GetName(), calls) : nullptr;
  }

  int created = 0;
  std::vector<Call> calls;

private:
  bool gives_;
};

// Uses one fake back-end "FAKE" as the default device; destroys it after the
// test.
class WithFakeDevice : public ::testing::Test {
protected:
  void SetUp() override {
    v::RenderDevice::SetPreferredNames({"FAKE"});
    device = static_cast<FakeDevice *>(v::RenderDevice::GetDefaultRenderDevice(true));
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->GetName(), "FAKE");
  }
  void TearDown() override {
    v::RenderDevice::DestroyDefaultRenderDevice();
    v::RenderDevice::SetPreferredNames({});
  }

  FakeFactory factory{"FAKE"};
  FakeDevice *device = nullptr;
};

// Records texture uploads and the calls of the frame bracket; Draw and Clear
// count like a back-end that issues one native call each.
class FakeContext : public v::RenderContext {
public:
  struct Upload {
    bool region;
    v::TextureResource *texture;
    int level, x, y, width, height;
    v::TextureFormat format;
    const void *pixels;
  };

  explicit FakeContext(v::RenderDevice *device = nullptr, const v::VarMap &options = v::VarMap())
      : v::RenderContext(device, options) {}

  void BindVertexBuffer(v::VertexBuffer *) override { calls.push_back("BindVertexBuffer"); }
  void BindIndexBuffer(v::IndexBuffer *) override { calls.push_back("BindIndexBuffer"); }
  void UpdateTexture(v::TextureResource *t, int level, int x, int y, int w, int h,
                     v::TextureFormat format, const void *pixels) override {
    uploads.push_back({false, t, level, x, y, w, h, format, pixels});
  }
  void UpdateTextureRegion(v::TextureResource *t, int level, int x, int y, int w, int h,
                           v::TextureFormat format, const void *pixels) override {
    uploads.push_back({true, t, level, x, y, w, h, format, pixels});
  }
  // Answers with gpuFrameAnswer when set, else as the base does.
  bool BeginGPUFrame() override {
    calls.push_back("BeginGPUFrame");
    return gpuFrameAnswer ? *gpuFrameAnswer : v::RenderContext::BeginGPUFrame();
  }
  void EndGPUFrame() override {
    calls.push_back("EndGPUFrame");
    v::RenderContext::EndGPUFrame();
  }
  void SwapBuffers() override { calls.push_back("SwapBuffers"); }
  void Draw(v::PrimitiveType, std::uint32_t, std::uint32_t count, const v::RenderState &,
            std::uint32_t) override {
    calls.push_back("Draw");
    elementsThisFrame_ += count;
    ++callsThisFrame_;
  }
  void Clear(const v::ClearState &) override {
    calls.push_back("Clear");
    ++callsThisFrame_;
  }

  std::vector<Upload> uploads;
  std::vector<std::string> calls;
  std::optional<bool> gpuFrameAnswer;
};

// Makes a context current on this thread for its lifetime.
class CurrentContext {
public:
  explicit CurrentContext(v::RenderContext *context) { v::RenderContext::SetCurrent(context); }
  ~CurrentContext() { v::RenderContext::SetCurrent(nullptr); }
};

} // namespace rdtest
