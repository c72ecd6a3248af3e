#pragma once

// Shared by the 2D renderer's tests: the renderer on a fake device with the
// built-in shaders loaded and a context that records every draw as the
// renderer issued it (range, scissor, fragment shader and its texture).

#include "v/v_BuiltInResources.h"
#include "v/v_Graphics2D.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v_RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace g2dtest {

struct DrawCall {
  v::PrimitiveType primitive;
  std::uint32_t first;
  std::uint32_t count;
  v::ScissorState scissor;
  v::ShaderParameters *fragment;
  v::Texture *texture0; // what the fragment set's "texture0" held
  std::vector<float> uniform; // the value of `watched` in the fragment set, if any
};

class RecordingContext : public rdtest::FakeContext {
public:
  using rdtest::FakeContext::FakeContext;

  void Draw(v::PrimitiveType primitive, std::uint32_t first, std::uint32_t count,
            const v::RenderState &state, std::uint32_t instances) override {
    rdtest::FakeContext::Draw(primitive, first, count, state, instances);
    DrawCall call{primitive, first, count, state.scissor,
                  state.parameters[v::ShaderStage::Fragment], nullptr, {}};
    if (call.fragment) {
      if (const v::ShaderParameter *p = call.fragment->GetParameter("texture0"))
        call.texture0 = p->GetTexture();
      for (const std::string &id : watched) {
        if (const v::ShaderParameter *p = call.fragment->GetParameter(id)) {
          const auto *f = reinterpret_cast<const float *>(p->GetData());
          call.uniform.insert(call.uniform.end(), f, f + p->GetDataSize() / sizeof(float));
        }
      }
    }
    draws.push_back(call);
  }

  std::vector<DrawCall> draws;
  // Uniforms whose values each draw records.
  std::vector<std::string> watched;
};

class Graphics2DTest : public rdtest::WithFakeDevice {
protected:
  void SetUp() override {
    rdtest::WithFakeDevice::SetUp();
    device->Caps().MAX_TEXTURE_SIZE = atlasSide;
    v::LoadBuiltInResources();
    g = std::make_unique<v::Graphics2D>(800, 600, v::Graphics2D::kVertexCapacity,
                                        v::Graphics2D::kIndexCapacity);
  }
  void TearDown() override {
    g.reset();
    textures.clear();
    for (const std::string &id : textureIds)
      v::Resources::GetInstance().RemoveResource(id);
    rdtest::WithFakeDevice::TearDown();
  }

  // A texture of its own resource, owned by the test; the resource is
  // removed when the test ends, so the next test's texture of that name is
  // made afresh.
  v::Texture2D *MakeTexture(const std::string &id, v::TextureFormat format, int width, int height,
                            int depth) {
    v::Resources::GetInstance().CreateTextureResource(id, 0, format, width, height, depth, 0,
                                                      false, 0);
    textureIds.push_back(id);
    textures.emplace_back(v::Resources::GetInstance().GetTexture2D(id));
    return textures.back().get();
  }

  // The vertices written since the last flush, as (x, y).
  std::vector<glm::vec2> Positions(int first, int count) const {
    std::vector<glm::vec2> out;
    for (int k = first; k < first + count; ++k)
      out.push_back({g->GetVertices()[k].x, g->GetVertices()[k].y});
    return out;
  }

  int atlasSide = 1024;
  RecordingContext context;
  rdtest::CurrentContext current{&context};
  std::unique_ptr<v::Graphics2D> g;
  std::vector<std::unique_ptr<v::Texture2D>> textures;
  std::vector<std::string> textureIds;
};

} // namespace g2dtest
