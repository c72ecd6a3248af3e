#include "v/v_Resource.h"

#include "sc_TestSupport.h"
#include "v_RenderTestSupport.h"
#include "v/v_ShaderParameters.h"
#include "v/v_TextureResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using rdtest::Call;
using v::Resources;
using v::ShaderParameterType;
using v::ShaderResourceType;
using v::TextureFormat;

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

Resources &R() {
  return Resources::GetInstance();
}

class ResourcesWithDevice : public rdtest::WithFakeDevice {};

TEST_F(ResourcesWithDevice, ChangesAndRemovalsTellTheDefaultDevice) {
  v::ShaderResource *shader = R().CreateShaderResource("calls.shader", ShaderResourceType::Vertex);
  v::TextureResource *keep =
      R().CreateTextureResource("calls.keep", 0, TextureFormat::A8, 4, 4, 1, 0, true, 0);
  ASSERT_NE(shader, nullptr);
  ASSERT_NE(keep, nullptr);
  shader->AddParameter("a", "", ShaderParameterType::Float1, 1);
  factory.calls.clear();

  const std::uint8_t bytes[16] = {1};
  const struct {
    const char *what;
    std::function<void()> run;
    std::vector<Call> expected;
  } cases[] = {
      {"new declaration",
       [&] { shader->AddParameter("b", "", ShaderParameterType::Float2, 1); },
       {{"ReleaseShader", shader}}},
      {"declared id, other type",
       [&] { shader->AddParameter("b", "x", ShaderParameterType::Int4, 3); },
       {}},
      {"remove declared", [&] { shader->RemoveParameter("a"); }, {{"ReleaseShader", shader}}},
      {"remove absent", [&] { shader->RemoveParameter("zzz"); }, {}},
      {"clear", [&] { shader->ClearParameters(); }, {{"ReleaseShader", shader}}},
      {"clear empty", [&] { shader->ClearParameters(); }, {{"ReleaseShader", shader}}},
      {"set source",
       [&] { shader->SetSource("void main(){}", "GL3"); },
       {{"ReleaseShader", shader}}},
      {"texture release", [&] { keep->ReleaseFromDevice(); }, {{"ReleaseTexture", keep}}},
      {"deferred texture data",
       [&] { keep->SetData(bytes, 16, true); },
       {{"ReleaseTexture", keep}}},
      {"copy shader", [&] { R().CopyShaderResource("calls.shader", "calls.copy"); }, {}},
      {"remove absent id", [&] { R().RemoveResource("calls.absent"); }, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    factory.calls.clear();
    c.run();
    EXPECT_EQ(factory.calls, c.expected);
  }

  factory.calls.clear();
  R().RemoveResource("calls.keep");
  R().RemoveResource("calls.shader");
  EXPECT_EQ(factory.calls,
            (std::vector<Call>{{"ReleaseTexture", keep}, {"ReleaseShader", shader}}));
  EXPECT_FALSE(R().HasResource("calls.keep"));
  EXPECT_FALSE(R().HasResource("calls.shader"));
  EXPECT_EQ(factory.created, 1) << "every call went to the one default device";
}

TEST_F(ResourcesWithDevice, RemoveResourceByItsOwnIdString) {
  v::TextureResource *texture =
      R().CreateTextureResource("own.id", 0, TextureFormat::RGBA8, 2, 2, 4, 0, true, 0);
  factory.calls.clear();
  // The argument is the resource's own id, which dies during the removal.
  R().RemoveResource(texture->GetId());
  EXPECT_FALSE(R().HasResource("own.id"));
  EXPECT_EQ(factory.calls, (std::vector<Call>{{"ReleaseTexture", texture}}));
}

TEST_F(ResourcesWithDevice, ReleaseAllKeepsSourcesButDropsResources) {
  R().CreateShaderResource("all.shader", ShaderResourceType::Fragment);
  R().SetShaderSource("all.shader", "gl3 text", "GL3");
  R().SetShaderSource("all.shader", "gl2 text", "ES2");
  R().CreateTextureResource("all.texture", 0, TextureFormat::RGBA8, 2, 2, 4, 0, false, 0);
  factory.calls.clear();

  R().ReleaseAll();
  EXPECT_EQ(factory.calls, (std::vector<Call>{{"ReleaseAll", nullptr}}));
  EXPECT_FALSE(R().HasResource("all.shader"));
  EXPECT_FALSE(R().HasResource("all.texture"));
  EXPECT_EQ(Sorted(R().GetShaderProfiles("all.shader")), (std::vector<std::string>{"GL2", "GL3"}));
}

TEST(ResourcesWithoutDevice, ReleasePathsCallNothingAndCreateNoDevice) {
  rdtest::FakeFactory factory("FAKE");
  v::RenderDevice::SetPreferredNames({"FAKE"});

  // Once with a device that is then destroyed, once with none ever made.
  for (bool hadDevice : {true, false}) {
    SCOPED_TRACE(hadDevice ? "after the device was destroyed" : "no device yet");
    if (hadDevice) {
      ASSERT_NE(v::RenderDevice::GetDefaultRenderDevice(true), nullptr);
      v::RenderDevice::DestroyDefaultRenderDevice();
    }
    const int created = factory.created;
    factory.calls.clear();

    v::ShaderResource *shader = R().CreateShaderResource("none.shader", ShaderResourceType::Vertex);
    shader->AddParameter("a", "", ShaderParameterType::Float1, 1);
    shader->RemoveParameter("a");
    shader->ClearParameters();
    v::TextureResource *texture =
        R().CreateTextureResource("none.texture", 0, TextureFormat::L8, 2, 2, 1, 0, true, 0);
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    texture->SetData(bytes, 4, true);
    texture->SetData(bytes, 4, false); // no current context either
    texture->ReleaseFromDevice();
    R().RemoveResource("none.texture");
    R().RemoveResource("none.shader");
    R().ReleaseAll();

    EXPECT_TRUE(factory.calls.empty());
    EXPECT_EQ(factory.created, created);
    EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(false), nullptr);
  }
  v::RenderDevice::SetPreferredNames({});
}

TEST(ShaderResource, DeclarationsKeepOrderAndIgnoreDuplicates) {
  v::ShaderResource *s = R().CreateShaderResource("decl.shader", ShaderResourceType::Compute);
  s->AddParameter("a", "A", ShaderParameterType::Float1, 1);
  s->AddParameter("b", "B", ShaderParameterType::Sampler, 1);
  s->AddParameter("c", "C", ShaderParameterType::Int2, 4);
  s->AddParameter("b", "other", ShaderParameterType::Float4, 2);
  ASSERT_EQ(s->GetParameterCount(), 3u);
  EXPECT_EQ(s->GetParameter(1)->name, "B");
  EXPECT_EQ(s->GetParameter(1)->type, ShaderParameterType::Sampler);
  EXPECT_EQ(s->GetParameter(3), nullptr);
  EXPECT_EQ(s->FindParameter("c")->count, 4);
  EXPECT_EQ(s->FindParameter("d"), nullptr);

  s->RemoveParameter("b");
  ASSERT_EQ(s->GetParameterCount(), 2u);
  EXPECT_EQ(s->GetParameter(0)->id, "a");
  EXPECT_EQ(s->GetParameter(1)->id, "c");
  EXPECT_EQ(v::ShaderResource::TypeFromString("GEOMETRY"), ShaderResourceType::Geometry);
}

TEST(Resources, GettersNeverCreateAndKindsStayApart) {
  EXPECT_EQ(R().GetShaderResource("get.absent"), nullptr);
  EXPECT_EQ(R().GetResource("get.absent"), nullptr);
  EXPECT_FALSE(R().HasResource("get.absent"));

  v::ShaderResource *shader = R().CreateShaderResource("get.shader", ShaderResourceType::Vertex);
  EXPECT_EQ(R().CreateShaderResource("get.shader", ShaderResourceType::Fragment), shader);
  EXPECT_EQ(shader->GetType(), ShaderResourceType::Vertex) << "existing id left unchanged";
  EXPECT_EQ(shader->GetKind(), v::ResourceKind::Shader);

  v::TextureResource *texture =
      R().CreateTextureResource("get.texture", 0, TextureFormat::RGBA8, 1, 1, 4, 0, false, 0);
  EXPECT_EQ(R().CreateShaderResource("get.texture", ShaderResourceType::Vertex), nullptr);
  EXPECT_EQ(R().GetShaderResource("get.texture"), nullptr);
  EXPECT_EQ(R().GetResource("get.texture"), texture);
  EXPECT_EQ(R().CreateTextureResource("get.shader", 0, TextureFormat::A8, 1, 1, 1, 0, false, 0),
            nullptr);

  EXPECT_EQ(R().CreateShaderParameters("get.texture"), nullptr);
  EXPECT_EQ(R().CreateShaderParameters("get.absent"), nullptr);
  shader->AddParameter("u", "", ShaderParameterType::Float4, 1);
  std::unique_ptr<v::ShaderParameters> set(R().CreateShaderParameters("get.shader"));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetShader(), shader);
  EXPECT_NE(set->GetParameterOfType("u", ShaderParameterType::Float4), nullptr);
}

TEST(Resources, RemovingAShaderErasesItsSources) {
  R().CreateShaderResource("rm.shader", ShaderResourceType::Vertex);
  R().SetShaderSource("rm.shader", "text", "GL3");
  R().RemoveResource("rm.shader");
  EXPECT_TRUE(R().GetShaderProfiles("rm.shader").empty());

  // Sources of an id that names no resource are kept as they are.
  R().SetShaderSource("rm.orphan", "text", "GL3");
  R().RemoveResource("rm.orphan");
  EXPECT_EQ(R().GetShaderProfiles("rm.orphan"), (std::vector<std::string>{"GL3"}));
}

TEST(Resources, CopyShaderResource) {
  v::ShaderResource *src = R().CreateShaderResource("copy.src", ShaderResourceType::Fragment);
  src->AddParameter("a", "A", ShaderParameterType::Float1, 1);
  src->AddParameter("t", "T", ShaderParameterType::Sampler, 1);
  R().SetShaderSource("copy.src", "gl3", "GL3");
  R().SetShaderSource("copy.src", "v", "V");

  // To an absent target: a shader of the source's stage.
  R().CopyShaderResource("copy.src", "copy.new");
  v::ShaderResource *created = R().GetShaderResource("copy.new");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->GetType(), ShaderResourceType::Fragment);
  ASSERT_EQ(created->GetParameterCount(), 2u);
  EXPECT_EQ(created->GetParameter(1)->id, "t");
  EXPECT_EQ(created->GetParameter(1)->type, ShaderParameterType::Sampler);
  EXPECT_EQ(Sorted(R().GetShaderProfiles("copy.new")), (std::vector<std::string>{"GL3", "V"}));

  // To an existing shader of another stage: type kept, declarations and all
  // sources replaced.
  v::ShaderResource *existing = R().CreateShaderResource("copy.old", ShaderResourceType::Vertex);
  existing->AddParameter("z", "", ShaderParameterType::Int1, 1);
  R().SetShaderSource("copy.old", "old", "ES3");
  R().CopyShaderResource("copy.src", "copy.old");
  EXPECT_EQ(existing->GetType(), ShaderResourceType::Vertex);
  EXPECT_EQ(existing->FindParameter("z"), nullptr);
  EXPECT_NE(existing->FindParameter("a"), nullptr);
  EXPECT_EQ(Sorted(R().GetShaderProfiles("copy.old")), (std::vector<std::string>{"GL3", "V"}));

  // Refused: from a texture, from an absent id, onto a texture, onto itself.
  R().CreateTextureResource("copy.tex", 0, TextureFormat::RGBA8, 1, 1, 4, 0, false, 0);
  R().CopyShaderResource("copy.tex", "copy.fromtex");
  R().CopyShaderResource("copy.absent", "copy.fromabsent");
  EXPECT_FALSE(R().HasResource("copy.fromtex"));
  EXPECT_FALSE(R().HasResource("copy.fromabsent"));
  R().CopyShaderResource("copy.src", "copy.tex");
  EXPECT_EQ(R().GetResource("copy.tex")->GetKind(), v::ResourceKind::Texture);
  EXPECT_TRUE(R().GetShaderProfiles("copy.tex").empty());
  R().CopyShaderResource("copy.src", "copy.src");
  EXPECT_EQ(src->GetParameterCount(), 2u);
  EXPECT_EQ(Sorted(R().GetShaderProfiles("copy.src")), (std::vector<std::string>{"GL3", "V"}));
}

class ShaderSources : public rdtest::WithFakeDevice {
protected:
  void SetUp() override {
    rdtest::WithFakeDevice::SetUp();
    v::Log::GetLogger("v.Resources").setLevel(Poco::Message::PRIO_DEBUG);
    qvtest::LogCapture::Get().Clear();
  }
};

TEST_F(ShaderSources, LookupByProfileThenFallbacks) {
  device->Properties()["shadingversion"] = 150;
  R().SetShaderSource("src.a", "fake text", "");      // the device's own name
  R().SetShaderSource("src.a", "gl2 text", "ES2");    // stored as GL2
  R().SetShaderSource("src.a", "gl3-150", "GL3-150"); // a versioned source
  R().SetShaderSource("src.a", "es3-310", "ES3-310");
  EXPECT_EQ(Sorted(R().GetShaderProfiles("src.a")),
            (std::vector<std::string>{"ES3-310", "FAKE", "GL2", "GL3-150"}));

  const struct {
    const char *profile;
    const char *expected;
  } cases[] = {
      {"", "fake text"},  {"FAKE", "fake text"}, {"ES2", "gl2 text"}, {"GL2", "gl2 text"},
      {"GL3", "gl3-150"}, {"ES3", ""},           {"DX9", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.profile);
    qvtest::LogCapture::Get().Clear();
    EXPECT_EQ(R().GetShaderSource("src.a", c.profile), c.expected);
    const std::string missing =
        std::string("No source found for Profile/Shader: ['") + c.profile + "'/'src.a']";
    EXPECT_EQ(qvtest::LogCapture::Get().Contains(missing), *c.expected == '\0');
  }

  // ShaderResource::GetSource goes through the same look-up.
  v::ShaderResource *shader = R().CreateShaderResource("src.a", ShaderResourceType::Vertex);
  EXPECT_EQ(shader->GetSource(""), "fake text");

  qvtest::LogCapture::Get().Clear();
  EXPECT_EQ(R().GetShaderSource("src.none", "GL3"), "");
  EXPECT_TRUE(
      qvtest::LogCapture::Get().Contains("No source found for Profile/Shader: ['GL3'/'src.none']"));
}

} // namespace
