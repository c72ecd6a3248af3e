/*
 * Tests the embedded shader set without a window or a driver, from the compressed document through
 * the loaded resources to the shader text. The fixture loads the set before each of its tests, and
 * the expectations come from Set(). SPIR-V modules are validated and reflected, while GLSL is
 * fetched under a temporary NamedDevice and then compiled and linked by glslang. The last test
 * compares declarations as text, which covers mismatches that a successful link can miss.
 */
#include "v/v_BuiltInResources.h"

#include "v_BuiltInResourcesTestSupport.h"
#include "v/sc_Glslang.h"
#include "v/sc_SPIRVCross.h"
#include "v/v_Resource.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NodeList.h>
#include <Poco/InflatingStream.h>
#include <Poco/MemoryStream.h>
#include <Poco/StreamCopier.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

extern const unsigned char qv_data_v_builtin_shaders_xml_z[];
extern const std::size_t qv_data_v_builtin_shaders_xml_z_size;

namespace {

using namespace builtintest;
using v::ShaderParameterType;
using v::ShaderResourceType;

sc::Glslang &Glue() {
  static sc::Glslang glue;
  return glue;
}

// Copies with memcpy, since a string's bytes need not be aligned for 32-bit reads. Bytes after the
// last full word are dropped: 10 bytes give 2 words.
std::vector<std::uint32_t> Words(const std::string &bytes) {
  std::vector<std::uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

class BuiltInResources : public ::testing::Test {
protected:
  // The Resources singleton outlives a test, so when tests share a process this often loads over a
  // set that is already there.
  void SetUp() override { v::LoadBuiltInResources(); }
};

TEST(BuiltInDocument, IsCompressedAndHoldsTheSetInOrder) {
  ExpectCompressedDocumentOf(qv_data_v_builtin_shaders_xml_z, qv_data_v_builtin_shaders_xml_z_size, Set());
}

TEST_F(BuiltInResources, StagesDeclarationsAndStoredProfiles) {
  ExpectSetLoaded(Set());
}

TEST_F(BuiltInResources, LoadingTwiceKeepsTheSameSet) {
  const std::string before = R().ShaderToXML("v.Internal.G2D.Shader.Fragment.Grid");
  v::LoadBuiltInResources();
  EXPECT_EQ(R().ShaderToXML("v.Internal.G2D.Shader.Fragment.Grid"), before);
  // Grid declares five parameters; a load that appended to the existing ones would give more.
  EXPECT_EQ(R().GetShaderResource("v.Internal.G2D.Shader.Fragment.Grid")->GetParameterCount(), 5u);
}

// The modules are valid and their interface is the one the draw code relies
// on: the declared samplers are the module's, stages meet on v_texcoord and
// v_color, fragments write fragColor.
TEST_F(BuiltInResources, SpirvModulesMatchTheirDeclarations) {
  NamedDevice device("GL3", 150);
  const sc::SPIRVCross cross;
  for (const auto &expected : Set()) {
    if (!std::count(expected.profiles.begin(), expected.profiles.end(), "SPV"))
      continue;
    SCOPED_TRACE(expected.id);
    const auto words = Words(R().GetShaderSource(expected.id, "SPV"));
    ASSERT_FALSE(words.empty());
    // This is the SPIR-V magic number; a match also shows that the words are in the host's byte
    // order.
    EXPECT_EQ(words[0], 0x07230203u);
    std::string log;
    EXPECT_TRUE(sc::SPIRVCross::ValidateSpirv(words, log)) << log;

    const auto names = cross.Reflect(words);
    auto has = [&](const std::string &name) { return names.count(name) == 1; };
    // Only samplers are looked up by name; parameters of other types, such as vs_pcs.mvp, are not
    // checked here.
    for (const auto &p : expected.parameters) {
      if (p.type == ShaderParameterType::Sampler) {
        EXPECT_TRUE(has(p.id)) << p.id;
      }
    }
    EXPECT_TRUE(has("v_texcoord"));
    if (expected.type == ShaderResourceType::Vertex) {
      EXPECT_EQ(names.at("a_position"), 0);
      EXPECT_TRUE(has("a_texcoord"));
    } else {
      EXPECT_EQ(names.at("fragColor"), 0);
    }
  }
}

// Every shader, stored or generated, compiles and links with the vertex
// shader it is drawn with, for every GL back-end and shading version.
TEST_F(BuiltInResources, EveryGlslProfileCompilesAndLinks) {
  const struct {
    const char *device;
    std::optional<int> version;
  } devices[] = {{"GL2", std::nullopt}, {"GL3", 150}, {"GL3", 330}, {"ES2", 100},
                 {"ES3", 300},          {"ES3", 310}, {"ES3", 320}};

  for (const auto &d : devices) {
    NamedDevice device(d.device, d.version);
    // The first letter separates ES2 and ES3 from GL2 and GL3.
    const bool es = d.device[0] == 'E';
    for (const auto &expected : Set()) {
      if (expected.type != ShaderResourceType::Fragment)
        continue;
      // Rectangle textures exist on desktop OpenGL only.
      if (es && IsRectCopy(expected.id))
        continue;
      const std::string fragment = expected.id;
      const std::string vertex = VertexFor(fragment);
      SCOPED_TRACE(std::string(d.device) + "-" + std::to_string(d.version.value_or(0)) + " " +
                   fragment);

      // Slot 0 is the vertex stage and slot 1 the fragment stage; the others stay
      // default-constructed.
      std::array<std::string, sc::Glslang::kSlotCount> sources;
      sources[0] = BackEndText(d.device, R().GetShaderSource(vertex, ""));
      sources[1] = BackEndText(d.device, R().GetShaderSource(fragment, ""));
      // Stops at text that holds no entry point, such as an empty result, before the compiler is
      // asked about it.
      ASSERT_NE(sources[0].find("main"), std::string::npos);
      ASSERT_NE(sources[1].find("main"), std::string::npos);
      std::array<std::string, sc::Glslang::kSlotCount> logs;
      std::string programLog;
      EXPECT_TRUE(Glue().ValidateProgram(sources, logs, programLog))
          << logs[0] << logs[1] << programLog << "\n--- vertex\n"
          << sources[0] << "\n--- fragment\n"
          << sources[1];
    }
  }
}

// Declarations "<qualifier> <type> <name>;" of the given qualifiers, as
// "type name", in order.
std::vector<std::string> Varyings(const std::string &text, const std::string &qualifiers) {
  // The newline alternative lets a declaration start on any line, and the match ends at the
  // semicolon, leaving the following newline for the next match. The layout part is optional and
  // not captured: "layout(location = 0) in vec2 v_texcoord;" yields "vec2 v_texcoord". A precision
  // word between qualifier and type prevents a match.
  const std::regex declaration("(?:^|\\n)\\s*(?:layout\\([^)]*\\)\\s*)?(?:" + qualifiers +
                               ")\\s+(\\w+)\\s+(\\w+)\\s*;");
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it)
    found.push_back((*it)[1].str() + " " + (*it)[2].str());
  return found;
}

// The hand-written sources are the ones a device of that profile gets, and
// read only varyings that the generated vertex shader writes. Drivers do not
// reliably reject a fragment input that no vertex output feeds.
TEST_F(BuiltInResources, StoredSourcesServeTheirDevicesAndMeetTheVertexShader) {
  // The stored profile need not equal the device's name and version: GL2 at 450 and ES2 at 100
  // both get the GL2 text of YUV2RGB, and GL3 at 330 gets the GL3 text of CopyRect.
  const struct {
    const char *device;
    std::optional<int> version;
    const char *id;
    const char *storedProfile;
  } cases[] = {
      {"GL3", 150, "v.Internal.G2D.Shader.Fragment", "GL3-150"},
      {"GL2", std::nullopt, "v.Internal.TextureUtil.Shader.Fragment.CopyRect", "GL2"},
      {"GL3", 330, "v.Internal.TextureUtil.Shader.Fragment.CopyRect", "GL3"},
      {"GL2", std::nullopt, "v.Internal.AVPlayer.Shader.Fragment.YUV2RGB", "GL2"},
      {"GL2", 450, "v.Internal.AVPlayer.Shader.Fragment.YUV2RGB", "GL2"},
      {"ES2", 100, "v.Internal.AVPlayer.Shader.Fragment.YUV2RGB", "GL2"},
      {"ES3", 300, "v.Internal.G2D.Shader.Fragment", "ES3-300"},
      {"ES3", 310, "v.Internal.G2D.Shader.Fragment", "ES3-310"},
      {"ES3", 320, "v.Internal.G2D.Shader.Fragment.Image.Alpha", "ES3-320"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.device) + "-" + std::to_string(c.version.value_or(0)) + " " + c.id);
    NamedDevice device(c.device, c.version);
    const std::string stored = R().GetShaderSource(c.id, c.storedProfile);
    // Without this, two empty results would compare equal below.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(R().GetShaderSource(c.id, ""), stored);

    // Older GLSL uses varying in both stages and newer GLSL uses in and out, so each pattern
    // accepts both forms.
    const auto inputs = Varyings(stored, "in|varying");
    const auto outputs = Varyings(R().GetShaderSource(VertexFor(c.id), ""), "out|varying");
    // A pattern that found nothing would let the loop below pass without checking anything.
    EXPECT_FALSE(inputs.empty());
    // The type is part of the compared text, so "vec2 v_color" would not meet "vec4 v_color".
    for (const auto &input : inputs)
      EXPECT_EQ(std::count(outputs.begin(), outputs.end(), input), 1) << input;
  }
}

} // namespace
