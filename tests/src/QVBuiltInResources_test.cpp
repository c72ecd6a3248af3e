// The application's built-in shader set: the document held in the program,
// what loading it declares, and that every stage compiles and links, as the
// front-end validator sees it, in the pipelines the application builds, for
// every GL back-end and shading-language version.

#include "QVBuiltInResources.h"

#include "QVBuiltInResourcesTestSupport.h"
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

#include <cstring>
#include <string>
#include <vector>

extern const unsigned char qv_data_qv_app_shaders_xml_z[];
extern const std::size_t qv_data_qv_app_shaders_xml_z_size;

namespace {

using namespace appshadertest;
using builtintest::ExpectCompressedDocumentOf;
using builtintest::ExpectSetLoaded;
using builtintest::NamedDevice;
using builtintest::Sorted;

v::Resources &Res() {
  return v::Resources::GetInstance();
}

sc::Glslang &Glue() {
  static sc::Glslang glue;
  return glue;
}

class QVBuiltInResourcesTest : public ::testing::Test {
protected:
  void SetUp() override { QVBuiltInResources::Load(); }
};

TEST(QVBuiltInDocumentTest, IsCompressedAndHoldsTheSetInOrder) {
  ExpectCompressedDocumentOf(qv_data_qv_app_shaders_xml_z, qv_data_qv_app_shaders_xml_z_size, Set());
}

TEST_F(QVBuiltInResourcesTest, StagesDeclarationsAndStoredProfiles) {
  ExpectSetLoaded(Set());
}

TEST_F(QVBuiltInResourcesTest, LoadingTwiceKeepsTheSameSet) {
  const std::string before = Res().ShaderToXML(QVBuiltInResources::kFragment);
  QVBuiltInResources::Load();
  EXPECT_EQ(Res().ShaderToXML(QVBuiltInResources::kFragment), before);
  EXPECT_EQ(Res().GetShaderResource(QVBuiltInResources::kFragment)->GetParameterCount(), 10u);
}

// A copied template is what a new pass edits: it must carry every source and
// declaration of the template, independent of it.
TEST_F(QVBuiltInResourcesTest, ATemplateCopiesIntoAPassStage) {
  const std::string stage = std::string(QVBuiltInResources::kVertex) + ".0000000000000001";
  Res().CopyShaderResource(QVBuiltInResources::kVertex, stage);
  const v::ShaderResource *copy = Res().GetShaderResource(stage);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetType(), v::ShaderResourceType::Vertex);
  EXPECT_EQ(copy->GetParameterCount(), 5u);
  EXPECT_EQ(Sorted(Res().GetShaderProfiles(stage)),
            Sorted(Res().GetShaderProfiles(QVBuiltInResources::kVertex)));
  EXPECT_EQ(Res().GetShaderSource(stage, "GL3"),
            Res().GetShaderSource(QVBuiltInResources::kVertex, "GL3"));
}

// The hand-written GLSL templates declare the parameters under their ids as
// plain uniforms, which is how the application feeds them.
TEST_F(QVBuiltInResourcesTest, TemplateGlslDeclaresEveryParameterAsAUniform) {
  for (const char *id : {QVBuiltInResources::kVertex, QVBuiltInResources::kTessControl,
                         QVBuiltInResources::kTessEval, QVBuiltInResources::kGeometry,
                         QVBuiltInResources::kFragment, QVBuiltInResources::kFragmentPass}) {
    const v::ShaderResource *shader = Res().GetShaderResource(id);
    ASSERT_NE(shader, nullptr);
    for (const std::string &profile : Res().GetShaderProfiles(id)) {
      if (profile == "DX9" || profile == "MTL")
        continue;
      const std::string text = Res().GetShaderSource(id, profile);
      for (std::size_t i = 0; i < shader->GetParameterCount(); ++i) {
        const std::string &name = shader->GetParameter(i)->id;
        EXPECT_NE(text.find(" " + name + ";"), std::string::npos)
            << id << " " << profile << " lacks " << name;
      }
    }
  }
}

// The portable sources keep the interface the draw code relies on.
TEST_F(QVBuiltInResourcesTest, SpirvModulesMatchTheirDeclarations) {
  NamedDevice device("GL3", 150);
  const sc::SPIRVCross cross;
  for (const char *id : {QVBuiltInResources::kVertexCopy, QVBuiltInResources::kFragmentCopy,
                         QVBuiltInResources::kFragmentYUV2RGB, QVBuiltInResources::kFragmentFXAA}) {
    SCOPED_TRACE(id);
    const std::string bytes = Res().GetShaderSource(id, "SPV");
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    ASSERT_FALSE(words.empty());
    std::string log;
    EXPECT_TRUE(sc::SPIRVCross::ValidateSpirv(words, log)) << log;
    const auto names = cross.Reflect(words);
    EXPECT_EQ(names.count("v_texcoord"), 1u);
    const v::ShaderResource *shader = Res().GetShaderResource(id);
    for (std::size_t i = 0; i < shader->GetParameterCount(); ++i) {
      const auto *p = shader->GetParameter(i);
      if (p->type == v::ShaderParameterType::Sampler) {
        EXPECT_EQ(names.count(p->id), 1u) << p->id;
      }
    }
  }
}

// Every pipeline the application builds from the set parses and links with
// the sources that each GL back-end gets for its shading version: stored
// ones where the set has them, generated ones otherwise.
TEST_F(QVBuiltInResourcesTest, EveryPipelineCompilesForEveryGlslProfile) {
  const Device devices[] = {{"GL2", std::nullopt}, {"GL3", 150}, {"GL3", 330}, {"GL3", 450},
                            {"ES2", 100},          {"ES3", 300}, {"ES3", 310}, {"ES3", 320}};
  for (const Device &d : devices) {
    NamedDevice device(d.name, d.version);
    for (const Pipeline &pipeline : PipelinesFor(d)) {
      SCOPED_TRACE(d.Label() + " " + pipeline.label);
      const auto sources = PipelineSources(pipeline, d);
      for (std::size_t slot = 0; slot < sources.size(); ++slot) {
        if (pipeline.ids[slot] == nullptr)
          continue;
        ASSERT_NE(sources[slot].find("main"), std::string::npos) << pipeline.ids[slot];
        // The validator would take desktop GLSL for an ES device; its driver
        // would not.
        const std::string first = sources[slot].substr(0, sources[slot].find('\n'));
        const bool esVersion =
            first == "#version 100" || (first.size() > 3 && first.substr(first.size() - 3) == " es");
        if (d.IsES()) {
          EXPECT_TRUE(esVersion) << pipeline.ids[slot] << ": " << first;
        }
      }
      std::array<std::string, sc::Glslang::kSlotCount> logs;
      std::string programLog;
      std::string all;
      for (const auto &text : sources)
        all += "\n---\n" + text;
      EXPECT_TRUE(Glue().ValidateProgram(sources, logs, programLog))
          << logs[0] << logs[1] << logs[2] << logs[3] << logs[4] << logs[5] << programLog << all;
    }
  }
}

// The language version a device gets is the one its driver compiles.
TEST_F(QVBuiltInResourcesTest, EachDeviceGetsTheTemplateOfItsLanguageVersion) {
  const struct {
    Device device;
    const char *id;
    const char *versionLine; // empty: none, the back-end adds it
  } cases[] = {
      {{"GL2", std::nullopt}, QVBuiltInResources::kVertex, ""},
      {{"ES2", 100}, QVBuiltInResources::kFragment, ""},
      {{"GL3", 150}, QVBuiltInResources::kFragment, "#version 150"},
      {{"GL3", 450}, QVBuiltInResources::kTessControl, "#version 400 core"},
      {{"ES3", 300}, QVBuiltInResources::kVertex, "#version 300 es"},
      {{"ES3", 310}, QVBuiltInResources::kFragmentPass, "#version 310 es"},
      {{"ES3", 310}, QVBuiltInResources::kGeometry, "#version 310 es"},
      {{"ES3", 320}, QVBuiltInResources::kTessEval, "#version 320 es"},
      {{"ES3", 320}, QVBuiltInResources::kCompute, "#version 310 es"},
      {{"GL3", 450}, QVBuiltInResources::kCompute, "#version 430"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.device.Label() + " " + c.id);
    NamedDevice device(c.device.name, c.device.version);
    const std::string text = Res().GetShaderSource(c.id, "");
    ASSERT_FALSE(text.empty());
    const std::string first = text.substr(0, text.find('\n'));
    if (*c.versionLine == '\0')
      EXPECT_EQ(text.find("#version"), std::string::npos) << first;
    else
      EXPECT_EQ(first, c.versionLine);
  }
}

} // namespace
