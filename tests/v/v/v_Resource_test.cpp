/*
 * These tests drive the process-wide Resources registry and check what it stores, what it returns
 * and which calls it makes on the default render device. A fake factory records the device calls
 * in order, so a test can compare the whole list after a step. Source look-ups are traced through
 * an exact profile, fallback and versioned keys, and finally generation from portable text through
 * SPIR-V, with captured log lines showing which path was taken. The registry outlives a single
 * test, so tests use distinct ids and remove a resource first when a loop needs a fresh start.
 */
#include "v/v_Resource.h"

#include "sc_TestSupport.h"
#include "v_RenderTestSupport.h"
#include "v/v_ShaderParameters.h"
#include "v/v_TextureResource.h"

#include "v/sc_Glslang.h"

#include <Poco/Format.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using rdtest::Call;
using v::Resources;
using v::ShaderParameterType;
using v::ShaderResourceType;
using v::TextureFormat;

// Takes its argument by value so the caller's list keeps its order. Profile lists are sorted
// before comparing, so those checks don't depend on the order in which the registry reports
// profiles.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The registry is a singleton: resources and sources left behind by one test are still there in
// the next. A new test should pick an id prefix of its own, or call RemoveResource first.
Resources &R() {
  return Resources::GetInstance();
}

class ResourcesWithDevice : public rdtest::WithFakeDevice {};

// The table is a sequence, not a set of independent cases. "b" added in the first case is the
// declared id of the second, and "clear empty" relies on the clear before it, so reordering rows
// changes what they test.
TEST_F(ResourcesWithDevice, ChangesAndRemovalsTellTheDefaultDevice) {
  v::ShaderResource *shader = R().CreateShaderResource("calls.shader", ShaderResourceType::Vertex);
  v::TextureResource *keep =
      R().CreateTextureResource("calls.keep", 0, TextureFormat::A8, 4, 4, 1, 0, true, 0);
  ASSERT_NE(shader, nullptr);
  ASSERT_NE(keep, nullptr);
  // Declared before the log is cleared, so that "remove declared" has an "a" to remove and the
  // release caused by this declaration isn't counted in the first case.
  shader->AddParameter("a", "", ShaderParameterType::Float1, 1);
  factory.calls.clear();

  const std::uint8_t bytes[16] = {1};
  const struct {
    const char *what;
    std::function<void()> run;
    // The exact list of device calls, where an empty list means the device must not be told.
    // Refused or pointless changes (a duplicate id, an absent id) are silent, but clearing an
    // already empty shader still releases it once.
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
    // Without this, calls from the previous case would carry over and the exact comparison below
    // would fail.
    factory.calls.clear();
    c.run();
    EXPECT_EQ(factory.calls, c.expected);
  }

  // After the removals the two pointers serve as bare addresses to compare with the recorded ones.
  // The expected list also fixes the order: the texture's release comes first because it is
  // removed first.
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
  // The texture is gone from the registry by now, so the pointer is compared but not dereferenced.
  EXPECT_EQ(factory.calls, (std::vector<Call>{{"ReleaseTexture", texture}}));
}

// ReleaseAll reaches the device as one call with a null resource, not as one call per resource.
// Unlike RemoveResource, it leaves the source texts in place, so a shader created again under the
// same id finds them.
TEST_F(ResourcesWithDevice, ReleaseAllKeepsSourcesButDropsResources) {
  R().CreateShaderResource("all.shader", ShaderResourceType::Fragment);
  R().SetShaderSource("all.shader", "gl3 text", "GL3");
  // "ES2" is stored under the key "GL2", which is why the profile list at the end has GL2 in it.
  R().SetShaderSource("all.shader", "gl2 text", "ES2");
  R().CreateTextureResource("all.texture", 0, TextureFormat::RGBA8, 2, 2, 4, 0, false, 0);
  factory.calls.clear();

  R().ReleaseAll();
  EXPECT_EQ(factory.calls, (std::vector<Call>{{"ReleaseAll", nullptr}}));
  EXPECT_FALSE(R().HasResource("all.shader"));
  EXPECT_FALSE(R().HasResource("all.texture"));
  EXPECT_EQ(Sorted(R().GetShaderProfiles("all.shader")), (std::vector<std::string>{"GL2", "GL3"}));
}

// This test doesn't use the device fixture, because it needs to decide itself whether a default
// device exists. It registers its own factory and prefers that name, so a device created by
// mistake would show up in the factory's counter.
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
    // The factory lives across both passes, so its counter carries over. The check is therefore
    // against the value at this point, not against zero.
    const int created = factory.created;
    factory.calls.clear();

    v::ShaderResource *shader = R().CreateShaderResource("none.shader", ShaderResourceType::Vertex);
    shader->AddParameter("a", "", ShaderParameterType::Float1, 1);
    shader->RemoveParameter("a");
    shader->ClearParameters();
    v::TextureResource *texture =
        R().CreateTextureResource("none.texture", 0, TextureFormat::L8, 2, 2, 1, 0, true, 0);
    // A 2 by 2 texture with one byte per pixel takes exactly 4 bytes, matching the size passed to
    // SetData.
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    texture->SetData(bytes, 4, true);
    texture->SetData(bytes, 4, false); // no current context either
    texture->ReleaseFromDevice();
    R().RemoveResource("none.texture");
    R().RemoveResource("none.shader");
    R().ReleaseAll();

    EXPECT_TRUE(factory.calls.empty());
    EXPECT_EQ(factory.created, created);
    // Passing false asks for the default device without creating one, so the check itself can't
    // bring a device into being.
    EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(false), nullptr);
  }
  // The preferred names are global state. They are emptied here so that later tests don't look for
  // the "FAKE" factory, which ends with this test.
  v::RenderDevice::SetPreferredNames({});
}

// Declarations are addressed by index as well as by id, so their order is part of the contract.
// Removing "b" from a, b, c moves "c" from index 2 to index 1.
TEST(ShaderResource, DeclarationsKeepOrderAndIgnoreDuplicates) {
  v::ShaderResource *s = R().CreateShaderResource("decl.shader", ShaderResourceType::Compute);
  s->AddParameter("a", "A", ShaderParameterType::Float1, 1);
  s->AddParameter("b", "B", ShaderParameterType::Sampler, 1);
  s->AddParameter("c", "C", ShaderParameterType::Int2, 4);
  // The second "b" differs in name, type and count. The whole declaration is dropped: the count
  // stays 3, and index 1 still holds "B" as a Sampler.
  s->AddParameter("b", "other", ShaderParameterType::Float4, 2);
  ASSERT_EQ(s->GetParameterCount(), 3u);
  EXPECT_EQ(s->GetParameter(1)->name, "B");
  EXPECT_EQ(s->GetParameter(1)->type, ShaderParameterType::Sampler);
  // Index 3 is one past the last of three declarations. It gives null instead of reading beyond
  // the end.
  EXPECT_EQ(s->GetParameter(3), nullptr);
  EXPECT_EQ(s->FindParameter("c")->count, 4);
  EXPECT_EQ(s->FindParameter("d"), nullptr);

  s->RemoveParameter("b");
  ASSERT_EQ(s->GetParameterCount(), 2u);
  EXPECT_EQ(s->GetParameter(0)->id, "a");
  EXPECT_EQ(s->GetParameter(1)->id, "c");
  EXPECT_EQ(v::ShaderResource::TypeFromString("GEOMETRY"), ShaderResourceType::Geometry);
}

// Shaders and textures share one id space. An id taken by one kind can't be created as the other,
// and GetShaderResource gives null for a texture's id while GetResource still finds it.
TEST(Resources, GettersNeverCreateAndKindsStayApart) {
  EXPECT_EQ(R().GetShaderResource("get.absent"), nullptr);
  EXPECT_EQ(R().GetResource("get.absent"), nullptr);
  EXPECT_FALSE(R().HasResource("get.absent"));

  v::ShaderResource *shader = R().CreateShaderResource("get.shader", ShaderResourceType::Vertex);
  // Creating an existing shader again returns the same object and ignores the requested stage, so
  // a caller can't rely on the returned shader having the type it asked for.
  EXPECT_EQ(R().CreateShaderResource("get.shader", ShaderResourceType::Fragment), shader);
  EXPECT_EQ(shader->GetType(), ShaderResourceType::Vertex) << "existing id left unchanged";
  EXPECT_EQ(shader->GetKind(), v::ResourceKind::Shader);

  v::TextureResource *texture =
      R().CreateTextureResource("get.texture", 0, TextureFormat::RGBA8, 1, 1, 4, 0, false, 0);
  EXPECT_EQ(R().CreateShaderResource("get.texture", ShaderResourceType::Vertex), nullptr);
  EXPECT_EQ(R().GetShaderResource("get.texture"), nullptr);
  EXPECT_EQ(R().GetResource("get.texture"), texture);
  // The same refusal in the other direction: "get.shader" is a shader, so no texture is made and
  // the shader stays.
  EXPECT_EQ(R().CreateTextureResource("get.shader", 0, TextureFormat::A8, 1, 1, 1, 0, false, 0),
            nullptr);

  EXPECT_EQ(R().CreateShaderParameters("get.texture"), nullptr);
  EXPECT_EQ(R().CreateShaderParameters("get.absent"), nullptr);
  shader->AddParameter("u", "", ShaderParameterType::Float4, 1);
  // The caller owns the returned set, hence the unique_ptr. The parameter "u" is declared before
  // this call so that the new set contains it.
  std::unique_ptr<v::ShaderParameters> set(R().CreateShaderParameters("get.shader"));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetShader(), shader);
  EXPECT_NE(set->GetParameterOfType("u", ShaderParameterType::Float4), nullptr);
}

// Sources are stored by id, separately from the resource object. Removal erases them only when the
// id names a resource, so texts loaded ahead of their shader survive a stray RemoveResource.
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

// A copy carries the declarations and the source texts. The stage is taken from the source only
// when the target has to be created; an existing target keeps its own.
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
  // A profile the source lacks. It must be gone after the copy, which shows that the target's
  // sources are replaced and not merged: GL3 and V remain, ES3 doesn't.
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
  // A refused copy must not leave source texts behind under the texture's id either, since sources
  // are stored by id whatever the id names.
  EXPECT_TRUE(R().GetShaderProfiles("copy.tex").empty());
  // Replacing a target means dropping its old contents first, so copying an id onto itself could
  // empty it. Both declarations and both sources must still be there.
  R().CopyShaderResource("copy.src", "copy.src");
  EXPECT_EQ(src->GetParameterCount(), 2u);
  EXPECT_EQ(Sorted(R().GetShaderProfiles("copy.src")), (std::vector<std::string>{"GL3", "V"}));
}

// Adds log capture to the fake device fixture, for tests that tell look-up paths apart by their
// messages.
class ShaderSources : public rdtest::WithFakeDevice {
protected:
  void SetUp() override {
    // The base set-up runs first, and the log is cleared last so that messages from it don't reach
    // the test's own checks.
    rdtest::WithFakeDevice::SetUp();
    v::Log::GetLogger("v.Resources").setLevel(Poco::Message::PRIO_DEBUG);
    qvtest::LogCapture::Get().Clear();
  }
};

TEST_F(ShaderSources, LookupByProfileThenFallbacks) {
  // The device's version decides which versioned key is tried. With 150, a request for GL3 also
  // looks at "GL3-150", while one for ES3 looks at "ES3-150" and so misses the stored "ES3-310".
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
    // An expected text that starts with the terminator is the empty string, meaning nothing is
    // found. The message must appear in exactly those cases and in no successful one.
    EXPECT_EQ(qvtest::LogCapture::Get().Contains(missing), *c.expected == '\0');
    // The quiet look-up finds the same, and says nothing when it finds none.
    qvtest::LogCapture::Get().Clear();
    // An optional separates "no source" from a source that is empty, a difference GetShaderSource
    // can't express because it returns an empty string for a miss.
    const std::optional<std::string> found = R().FindShaderSource("src.a", c.profile);
    EXPECT_EQ(found.has_value(), *c.expected != '\0');
    EXPECT_EQ(found.value_or(""), c.expected);
    EXPECT_FALSE(qvtest::LogCapture::Get().Contains("No source found"));
  }

  // ShaderResource::GetSource goes through the same look-up.
  v::ShaderResource *shader = R().CreateShaderResource("src.a", ShaderResourceType::Vertex);
  EXPECT_EQ(shader->GetSource(""), "fake text");

  qvtest::LogCapture::Get().Clear();
  EXPECT_EQ(R().GetShaderSource("src.none", "GL3"), "");
  EXPECT_TRUE(
      qvtest::LogCapture::Get().Contains("No source found for Profile/Shader: ['GL3'/'src.none']"));
}

// A text stored without telling the device is not what a rebuild draws:
// the text stored before it is, until SetSource stores one again.
TEST_F(ShaderSources, AStoredTextIsDrawnOnlyOnceItIsSet) {
  // Two texts are in play for each profile: the one last stored, given by GetSource, and the one
  // to draw, given by GetDrawnSource. StoreSource moves only the first; SetSource moves both and
  // tells the device.
  v::ShaderResource *shader = R().CreateShaderResource("drawn.a", ShaderResourceType::Fragment);
  shader->SetSource("good", "");
  EXPECT_EQ(shader->GetDrawnSource(""), "good");

  factory.calls.clear();
  shader->StoreSource("broken", "");
  EXPECT_EQ(factory.calls, std::vector<Call>{}) << "the device keeps what it built";
  EXPECT_EQ(shader->GetSource(""), "broken");
  EXPECT_EQ(shader->GetDrawnSource(""), "good");
  // The empty profile stands for the device's own name, here "FAKE", so both spellings must lead
  // to the same kept text.
  EXPECT_EQ(shader->GetDrawnSource("FAKE"), "good");
  // Stored again, still not taken: the first text stays the drawn one.
  shader->StoreSource("broken again", "");
  EXPECT_EQ(shader->GetDrawnSource(""), "good");

  // Each profile keeps its own: one stored for the first time has nothing
  // older to draw; "ES2" is "GL2".
  shader->StoreSource("gl2 first", "ES2");
  EXPECT_EQ(shader->GetDrawnSource("GL2"), "gl2 first");
  shader->SetSource("gl2 good", "GL2");
  shader->StoreSource("gl2 broken", "GL2");
  EXPECT_EQ(shader->GetDrawnSource("ES2"), "gl2 good");
  EXPECT_EQ(shader->GetDrawnSource(""), "good");

  // Set, the text is drawn; storing the very text drawn keeps nothing.
  factory.calls.clear();
  shader->SetSource("mended", "");
  EXPECT_EQ(factory.calls, (std::vector<Call>{{"ReleaseShader", shader}}));
  EXPECT_EQ(shader->GetDrawnSource(""), "mended");
  shader->StoreSource("mended", "");
  // This shows that storing "mended" again kept no older text. Had "mended" been set aside as the
  // drawn text, it would be returned here instead of "loaded".
  R().SetShaderSource("drawn.a", "loaded", "");
  EXPECT_EQ(shader->GetDrawnSource(""), "loaded");
  // GL2 still has "gl2 good" set aside behind "gl2 broken". Setting a text has to discard that
  // one, otherwise the old text would go on being drawn.
  shader->SetSource("next", "GL2");
  EXPECT_EQ(shader->GetDrawnSource("GL2"), "next");
  R().RemoveResource("drawn.a");
}

// A default device of that name and shading version for its lifetime, so a
// test can stand in for any back-end.
class NamedDevice {
public:
  // The factory must be registered before the default device is requested, and the name preferred
  // so that this factory is chosen. The cast relies on that choice. A version of nullopt leaves
  // the property absent, which differs from storing 0.
  NamedDevice(const std::string &name, std::optional<int> version) : factory_(name) {
    v::RenderDevice::SetPreferredNames({name});
    device_ = static_cast<rdtest::FakeDevice *>(v::RenderDevice::GetDefaultRenderDevice(true));
    if (version) {
      device_->Properties()["shadingversion"] = *version;
    }
  }
  // The device is destroyed in the destructor body, while the factory that made it is still alive,
  // because members are destroyed after the body has run. The preferred names are then reset for
  // the next device.
  ~NamedDevice() {
    v::RenderDevice::DestroyDefaultRenderDevice();
    v::RenderDevice::SetPreferredNames({});
  }
  rdtest::FakeDevice *Get() const { return device_; }

private:
  rdtest::FakeFactory factory_;
  rdtest::FakeDevice *device_ = nullptr;
};

// There is no device in this fixture. A test creates a NamedDevice itself, and may do so
// repeatedly with other names and versions while the registry keeps its contents.
class ShaderGeneration : public ::testing::Test {
protected:
  void SetUp() override {
    v::Log::GetLogger("v.Resources").setLevel(Poco::Message::PRIO_DEBUG);
    Log().Clear();
  }
  static qvtest::LogCapture &Log() { return qvtest::LogCapture::Get(); }
  // How many captured lines carry exactly that message (after the
  // formatter's "[time][priority][source] " prefix).
  static int CountLines(const std::string &text) {
    const auto lines = Log().Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string &l) {
      return l == text || l.ends_with("] " + text);
    }));
  }
  // Stores the portable text under "V", the profile from which SPIR-V is compiled. The resource is
  // needed as well, because the compile takes its stage from it. For an id that already exists,
  // the existing shader is returned.
  static v::ShaderResource *PortableVertex(const std::string &id) {
    v::ShaderResource *shader = R().CreateShaderResource(id, ShaderResourceType::Vertex);
    R().SetShaderSource(id, sctest::kVertexSource, "V");
    return shader;
  }
};

// One shader is requested on seven devices in turn. A result is stored under the device name and
// version, such as "GL3-330", so GL3 at 150 and at 330 don't overwrite each other. An absent
// version counts as 0, giving "GL2-0" and "#version 120".
TEST_F(ShaderGeneration, PortableStageToEveryGlslProfileOnceEach) {
  PortableVertex("gen.vs");
  const struct {
    const char *device;
    std::optional<int> version;
    const char *storedAs;
    const char *firstLine;
  } cases[] = {
      {"GL2", std::nullopt, "GL2-0", "#version 120"}, {"GL3", 150, "GL3-150", "#version 150"},
      {"GL3", 330, "GL3-330", "#version 330"},        {"GL4", 0, "GL4-0", "#version 410"},
      {"ES2", 100, "ES2-100", "#version 100"},        {"ES3", 300, "ES3-300", "#version 300 es"},
      {"ES3", 310, "ES3-310", "#version 310 es"},
  };
  bool first = true;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.storedAs);
    // The device is replaced on each pass, while "gen.vs" and its SPIR-V stay in the registry.
    // That is why only the first pass may log a compile.
    NamedDevice device(c.device, c.version);
    Log().Clear();
    const std::string text = R().GetShaderSource("gen.vs", "");
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the version line.
    EXPECT_EQ(text.rfind(c.firstLine, 0), 0u) << text;
    EXPECT_NE(text.find("vs_pcs"), std::string::npos) << "the push-constant block stays";
    EXPECT_NE(text.find("main"), std::string::npos);
    EXPECT_EQ(CountLines("Compiling [gen.vs]: V -> SPV"), first ? 1 : 0)
        << "the SPIR-V of the first request serves every later profile";
    EXPECT_EQ(CountLines(Poco::format("Generating source for [gen.vs]: SPV -> %s (%d)",
                                      std::string(c.device), c.version.value_or(0))),
              1);
    const auto profiles = R().GetShaderProfiles("gen.vs");
    EXPECT_NE(std::find(profiles.begin(), profiles.end(), c.storedAs), profiles.end());

    // The second request is served from the cache, through the resource too.
    Log().Clear();
    EXPECT_EQ(R().GetShaderResource("gen.vs")->GetSource(""), text);
    EXPECT_EQ(R().GetShaderSource("gen.vs", c.device), text);
    // No log line at all means that neither a compile nor a translation ran for the two requests
    // above.
    EXPECT_TRUE(Log().Lines().empty());
    first = false;
  }
}

TEST_F(ShaderGeneration, SpirvRequestCompilesAndKeepsTheModule) {
  NamedDevice device("GL3", 150);
  PortableVertex("gen.spv");
  const std::string bytes = R().GetShaderSource("gen.spv", "SPV");
  // A SPIR-V module starts with a header of five 32-bit words, so 20 bytes is the least a valid
  // one can have. The string holds binary data and may contain zero bytes.
  ASSERT_GE(bytes.size(), 20u);
  EXPECT_EQ(bytes.size() % 4, 0u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x03\x02\x23\x07", 4)) << "little-endian magic";
  // Asking for SPV stops at the module: no GLSL is generated for the current device as a side
  // effect.
  EXPECT_EQ(Sorted(R().GetShaderProfiles("gen.spv")), (std::vector<std::string>{"SPV", "V"}));

  Log().Clear();
  EXPECT_EQ(R().GetShaderSource("gen.spv", "SPV"), bytes);
  // The GL3 text is translated from the module already kept, so the compile count checked next
  // stays 0.
  EXPECT_FALSE(R().GetShaderSource("gen.spv", "GL3").empty());
  EXPECT_EQ(CountLines("Compiling [gen.spv]: V -> SPV"), 0);
}

// A failed compile leaves the profile list as it was, with just "V". The second attempt must log
// the compile again, which shows that the failure isn't remembered.
TEST_F(ShaderGeneration, FailuresStoreNothingAndAreRetried) {
  NamedDevice device("GL3", 150);
  v::ShaderResource *shader = R().CreateShaderResource("gen.bad", ShaderResourceType::Vertex);
  R().SetShaderSource("gen.bad", "#version 410\nvoid main() { undeclared = 1; }\n", "V");
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    Log().Clear();
    EXPECT_EQ(R().GetShaderSource("gen.bad", "GL3"), "");
    EXPECT_EQ(CountLines("Compiling [gen.bad]: V -> SPV"), 1);
    EXPECT_EQ(CountLines("No source found for Profile/Shader: ['GL3'/'gen.bad']"), 1);
    EXPECT_EQ(R().GetShaderProfiles("gen.bad"), (std::vector<std::string>{"V"}));
  }
  // Because no empty module was kept, a corrected source is picked up.
  shader->SetSource(sctest::kVertexSource, "V");
  EXPECT_EQ(R().GetShaderSource("gen.bad", "GL3").rfind("#version 150", 0), 0u);

  // A profile the translator does not know gives nothing and stores nothing.
  Log().Clear();
  // Profile names are case-sensitive here: "gl3" matches neither the stored "GL3-150" nor a known
  // translation target, even though the module is available.
  EXPECT_EQ(R().GetShaderSource("gen.bad", "gl3"), "");
  EXPECT_TRUE(Log().Contains("No source found for Profile/Shader: ['gl3'/'gen.bad']"));
  EXPECT_EQ(Sorted(R().GetShaderProfiles("gen.bad")),
            (std::vector<std::string>{"GL3-150", "SPV", "V"}));

  // Sources without a shader resource have no stage to compile for.
  R().SetShaderSource("gen.orphan", sctest::kVertexSource, "V");
  Log().Clear();
  EXPECT_EQ(R().GetShaderSource("gen.orphan", "GL3"), "");
  EXPECT_TRUE(Log().Contains("No source found for Profile/Shader: ['GL3'/'gen.orphan']"));
}

// A module can also be supplied directly under "SPV", with no portable text to recompile from.
// Damaged data must then give the ordinary miss, with no text and no stored GL3-150.
TEST_F(ShaderGeneration, SpirvFromOutsideIsValidatedBeforeTranslation) {
  NamedDevice device("GL3", 150);
  sc::Glslang glslang;
  std::vector<std::uint32_t> words;
  std::string log;
  ASSERT_TRUE(
      glslang.CompileToSpirv(v::ShaderCrossStage::Vertex, sctest::kVertexSource, words, log));
  // The compiler yields 32-bit words while sources are kept as strings, so the words are taken
  // over as raw bytes with an explicit length, four per word.
  const std::string good(reinterpret_cast<const char *>(words.data()), words.size() * 4);
  // The magic number and a header, then words that make no instruction.
  std::string bad = good.substr(0, 20) + std::string(16, '\xff');

  const struct {
    const char *what;
    std::string bytes;
    bool generates;
  } cases[] = {
      {"valid module", good, true},
      {"corrupt module", bad, false},
      {"partial word only", std::string("\x03\x02\x23", 3), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the resource also erases its sources. Without this, the GL3-150 text generated in
    // the valid case would be found again and the corrupt case would seem to succeed.
    R().RemoveResource("gen.ext");
    R().CreateShaderResource("gen.ext", ShaderResourceType::Vertex);
    R().SetShaderSource("gen.ext", c.bytes, "SPV");
    Log().Clear();
    const std::string text = R().GetShaderSource("gen.ext", "GL3");
    EXPECT_EQ(!text.empty(), c.generates);
    EXPECT_EQ(Log().Contains("No source found for Profile/Shader: ['GL3'/'gen.ext']"),
              !c.generates);
    const auto profiles = R().GetShaderProfiles("gen.ext");
    EXPECT_EQ(std::find(profiles.begin(), profiles.end(), "GL3-150") != profiles.end(),
              c.generates);
  }
}

// The device is named GL3 throughout, and its version alone is what the versioned key uses. A
// request for ES3 on a device of version 310 therefore reads "ES3-310", while version 300 doesn't
// match it and falls through to generation.
TEST_F(ShaderGeneration, StoredSourcesComeBeforeGeneration) {
  const struct {
    const char *what;
    std::optional<int> version;
    std::map<std::string, std::string> sources;
    const char *profile;
    const char *expected;
  } cases[] = {
      {"exact before versioned", 150, {{"GL3", "exact"}, {"GL3-150", "versioned"}}, "GL3", "exact"},
      {"ES2 falls back to GL2", 100, {{"GL2", "gl2"}, {"ES2-100", "versioned"}}, "ES2", "gl2"},
      {"versioned for the device's version", 310, {{"ES3-310", "es310"}}, "ES3", "es310"},
      {"not for another version", 300, {{"ES3-310", "es310"}}, "ES3", ""},
      {"versioned before the portable source", 150, {{"GL3-150", "versioned"}}, "GL3", "versioned"},
      {"no property reads as version 0", std::nullopt, {{"GL3-0", "zero"}}, "GL3", "zero"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    NamedDevice device("GL3", c.version);
    R().RemoveResource("order.s");
    // The portable text is present in each case, so generation would be possible. An expected text
    // with a compile count of 0 proves that the stored source was preferred.
    PortableVertex("order.s");
    for (const auto &[profile, text] : c.sources) {
      R().SetShaderSource("order.s", text, profile);
    }
    if (*c.expected) {
      Log().Clear();
      EXPECT_EQ(R().GetShaderSource("order.s", c.profile), c.expected);
      EXPECT_EQ(CountLines("Compiling [order.s]: V -> SPV"), 0);
    } else {
      // The one case with no expected text: "ES3-310" is passed over for version 300, and the text
      // is made from the portable source and starts with "#version 300 es".
      const std::string generated = R().GetShaderSource("order.s", c.profile);
      EXPECT_EQ(generated.rfind("#version 300 es", 0), 0u) << "made for this device";
    }
  }
}

// Storing for the device the very text it reads already adds no profile:
// the built-in shaders keep their OpenGL ES 3 texts under the versioned key
// ("ES3-320"), and the same text stored under "ES3" beside it would change
// the project's text without a change of the user's. Another text goes
// under the device's own name, on every back-end.
TEST(ShaderSourcesForTheDevice, TheTextTheDeviceReadsIsNoNewSource) {
  const struct {
    const char *device;
    std::optional<int> version;
    const char *storedAs; // where the device reads the text from
    const char *editedAs; // where another text goes
  } cases[] = {
      {"ES3", 320, "ES3-320", "ES3"}, {"ES3", 300, "ES3-300", "ES3"},
      {"ES2", 100, "ES2-100", "GL2"}, {"GL3", 150, "GL3", "GL3"},
      {"GL2", 120, "GL2", "GL2"},     {"DX9", std::nullopt, "DX9", "DX9"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.storedAs);
    NamedDevice device(c.device, c.version);
    R().RemoveResource("device.s");
    v::ShaderResource *shader = R().CreateShaderResource("device.s", ShaderResourceType::Fragment);
    R().SetShaderSource("device.s", "text", c.storedAs);
    // A text for a version none of the devices has. It must neither be returned nor disappear from
    // the profile list compared below.
    R().SetShaderSource("device.s", "other version", "ES3-310");
    // Taken before the three ways of storing are tried. Equality afterwards shows that none of
    // them added a key.
    const std::vector<std::string> profiles = Sorted(R().GetShaderProfiles("device.s"));

    // Taken by an evaluation, kept at a back-end switch, set by a loader.
    shader->SetSource("text", "");
    shader->StoreSource("text", "");
    R().SetShaderSource("device.s", "text", "");
    EXPECT_EQ(Sorted(R().GetShaderProfiles("device.s")), profiles);
    EXPECT_EQ(shader->GetSource(""), "text");
    EXPECT_EQ(shader->GetDrawnSource(""), "text");

    shader->SetSource("edited", "");
    EXPECT_EQ(R().GetShaderSource("device.s", c.editedAs), "edited");
    // With ES3 at 320, "edited" goes under "ES3" and "ES3-320" keeps "text"; the device still
    // reads "edited" because the exact name comes before the versioned one. With GL3 both keys are
    // the same, so the text is overwritten.
    EXPECT_EQ(R().GetShaderSource("device.s", c.storedAs),
              std::string(c.storedAs) == c.editedAs ? "edited" : "text");
    EXPECT_EQ(shader->GetSource(""), "edited");
  }
  R().RemoveResource("device.s");
}

// The property exists here but holds an empty value, unlike a device that lacks it. It is read as
// version 0, so GL3 finds "GL3-0", and a message is logged. No shader resource is needed, since a
// stored text is found by id alone.
TEST_F(ShaderGeneration, UnreadableShadingVersionCountsAsZero) {
  NamedDevice device("GL3", std::nullopt);
  device.Get()->Properties()["shadingversion"] = Poco::Dynamic::Var();
  R().SetShaderSource("ver.s", "zero", "GL3-0");
  EXPECT_EQ(R().GetShaderSource("ver.s", ""), "zero");
  EXPECT_TRUE(Log().Contains("Device property 'shadingversion' unreadable"));
}

} // namespace
