#pragma once

// Shared by the tests of render passes, compute passes and the texture
// copier: a render context that records what reaches it, the full-screen
// quad the document renderer hands to passes, a fixture with the
// application object, its built-in shaders and a fake default device whose
// capabilities a test chooses, and one that adds an inspector of a
// document's render pass.

#include "QVBuiltInResources.h"
#include "QVModelTestSupport.h"
#include "QVRenderPass.h"
#include "QVViewTestSupport.h"

#include "../v/v/v_RenderTestSupport.h"

#include "v/v_Buffer.h"
#include "v/v_RenderTarget.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_VertexFormat.h"

#include <glm/mat4x4.hpp>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace rendertest {

// One Clear, Draw or Dispatch as the context received it, with what was
// current at that moment.
struct Call {
  enum Kind { CLEAR, DRAW, DISPATCH } kind;
  v::RenderTarget *target = nullptr;
  v::Texture2D *color = nullptr; // colour attachment 0 of the target
  v::Texture2D *depth = nullptr;
  v::RenderContext::Viewport viewport;
  v::ClearState clear;
  v::PrimitiveType mode = v::PrimitiveType::POINTS;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint32_t instances = 0;
  v::RenderState state;
  // "texture0" of the fragment entry and "vs_pcs.mvp" of the vertex entry,
  // when they have them (what a texture copy draws with).
  v::Texture *texture0 = nullptr;
  // How texture0 was to be sampled at the draw.
  v::SamplerState texture0Sampling;
  glm::mat4 copyMvp{0.0f};
  v::DispatchState dispatch;
};

class RecordingContext : public rdtest::FakeContext {
public:
  explicit RecordingContext(v::RenderDevice *device) : rdtest::FakeContext(device) {}

  void Clear(const v::ClearState &state) override {
    Call call = Current(Call::CLEAR);
    call.clear = state;
    calls.push_back(call);
  }
  void Draw(v::PrimitiveType mode, std::uint32_t first, std::uint32_t count,
            const v::RenderState &state, std::uint32_t instances) override {
    Call call = Current(Call::DRAW);
    call.mode = mode;
    call.first = first;
    call.count = count;
    call.instances = instances;
    call.state = state;
    if (v::ShaderParameters *fragment = state.parameters[v::ShaderStage::Fragment]) {
      if (v::ShaderParameter *texture = fragment->GetParameter("texture0")) {
        call.texture0 = texture->GetTexture();
        if (call.texture0) {
          call.texture0Sampling = call.texture0->GetSamplerState();
        }
      }
    }
    if (v::ShaderParameters *vertex = state.parameters[v::ShaderStage::Vertex]) {
      if (v::ShaderParameter *mvp = vertex->GetParameter("vs_pcs.mvp")) {
        std::memcpy(&call.copyMvp, mvp->GetData(), sizeof call.copyMvp);
      }
    }
    calls.push_back(call);
  }
  void Dispatch(const v::DispatchState &state) override {
    Call call = Current(Call::DISPATCH);
    call.dispatch = state;
    calls.push_back(call);
  }
  // What a compiler would tell: the parameters named in `unused` were
  // removed from every program.
  bool KeepsParameter(const v::RenderState &, int, const std::string &id) override {
    return unused.count(id) == 0;
  }

  std::vector<Call> Of(Call::Kind kind) const {
    std::vector<Call> found;
    for (const Call &call : calls) {
      if (call.kind == kind) {
        found.push_back(call);
      }
    }
    return found;
  }

  std::vector<Call> calls;
  // As the built-in templates compile: they declare the previous frame
  // without reading it. A test of a shader that reads it empties the set.
  std::set<std::string> unused{"prevFrame"};

private:
  Call Current(Call::Kind kind) const {
    Call call{};
    call.kind = kind;
    call.target = renderTarget;
    call.color = renderTarget ? renderTarget->GetColorAttachment(0) : nullptr;
    call.depth = renderTarget ? renderTarget->GetDepthAttachment() : nullptr;
    call.viewport = viewport;
    return call;
  }
};

// The document renderer's layout and quad: position (x, y), normal, texture
// coordinate; two triangles over clip space. Handed to passes while it lives.
class FullScreenQuad {
public:
  FullScreenQuad() : buffer(6, 28, v::Buffer::STATIC, 1) {
    format.AddAttribute("a_position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION);
    format.AddAttribute("a_normal", v::VertexElementType::FLOAT3, v::VertexSemantic::NORMAL);
    format.AddAttribute("a_texcoord", v::VertexElementType::FLOAT2, v::VertexSemantic::TEXCOORD);
    const float vertices[6][7] = {
        {-1, -1, 0, 0, 1, 0, 0}, {1, -1, 0, 0, 1, 1, 0}, {-1, 1, 0, 0, 1, 0, 1},
        {-1, 1, 0, 0, 1, 0, 1},  {1, -1, 0, 0, 1, 1, 0}, {1, 1, 0, 0, 1, 1, 1},
    };
    std::memcpy(buffer.Lock(v::Buffer::WRITE), vertices, sizeof vertices);
    buffer.Unlock();
    QVRenderPass::SetFullScreenQuad(&format, &buffer);
  }
  ~FullScreenQuad() { QVRenderPass::SetFullScreenQuad(nullptr, nullptr); }

  v::VertexFormat format;
  v::VertexBuffer buffer;
};

// The application object, its built-in shaders and a fake default device.
// Tests set `device->Caps()` before they make a context.
class RenderModelTest : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    v::RenderDevice::SetPreferredNames({"FAKE"});
    device = static_cast<rdtest::FakeDevice *>(v::RenderDevice::GetDefaultRenderDevice(true));
    ASSERT_NE(device, nullptr);
    QVBuiltInResources::Load();
  }
  void TearDown() override {
    context.reset();
    current.reset();
    document.reset();
    modeltest::ModelTest::TearDown();
    v::RenderDevice::DestroyDefaultRenderDevice();
    v::RenderDevice::SetPreferredNames({});
  }

  // A context with the device's capabilities as they are now, current on
  // this thread (the texture copier draws through the current context).
  RecordingContext &MakeContext() {
    current.reset();
    context = std::make_unique<RecordingContext>(device);
    current = std::make_unique<rdtest::CurrentContext>(context.get());
    return *context;
  }

  // A document with one master render pass (its default stage parameters
  // included).
  QVRenderPass *MakePass() {
    document = std::make_unique<QVDocument>();
    return static_cast<QVRenderPass *>(document->AddRenderPass());
  }

  rdtest::FakeFactory factory{"FAKE"};
  rdtest::FakeDevice *device = nullptr;
  std::unique_ptr<RecordingContext> context;
  std::unique_ptr<rdtest::CurrentContext> current;
  std::unique_ptr<QVDocument> document;
};

// A document of a render pass (selected) and a compute pass, shown by a new
// inspector `View` linked to it. A test that needs other device
// capabilities sets them in SetUpDevice, before the passes are made.
template <class View> class InspectorTest : public RenderModelTest {
protected:
  void SetUp() override {
    RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    SetUpDevice();
    doc = std::make_unique<QVDocument>();
    pass = static_cast<QVRenderPass *>(doc->AddRenderPass());
    doc->AddComputePass();
    view.reset(new View);
    view->SetDocument(doc.get());
  }
  void TearDown() override {
    view.reset();
    doc.reset();
    RenderModelTest::TearDown();
  }
  virtual void SetUpDevice() {}

  std::unique_ptr<QVDocument> doc;
  QVRenderPass *pass = nullptr;
  viewtest::Held<View> view;
};

} // namespace rendertest
