/*
 * Checks how shader resources are read from XML documents and written back as XML. Most tests load
 * a document into the one resource registry, look at the result through R() and Sources(), and use
 * the captured log to see what was skipped or refused. The fixture does not clear the registry
 * itself, so the tests work with ids of their own and remove a resource first where a leftover
 * would hide a failure. The fake device takes part too: its factory records the releases that
 * loading causes, and its properties steer the shader source generated from SPIR-V.
 */
#include "v/v_Resource.h"

#include "qvtest_Env.h"
#include "sc_TestSupport.h"
#include "v_RenderTestSupport.h"
#include "v/sc_Glslang.h"

#include <Poco/DeflatingStream.h>
#include <Poco/Path.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using rdtest::Call;
using v::Resources;
using v::ShaderParameterType;
using v::ShaderResourceType;

Resources &R() {
  return Resources::GetInstance();
}

// Goes by the profiles the resource lists, because asking GetShaderSource for another one can
// generate it, as the SPIR-V test below relies on. The sorted map makes comparisons independent of
// the order of the profiles.
std::map<std::string, std::string> Sources(const std::string &id) {
  std::map<std::string, std::string> sources;
  for (const std::string &profile : R().GetShaderProfiles(id)) {
    sources[profile] = R().GetShaderSource(id, profile);
  }
  return sources;
}

// STREAM_ZLIB gives a zlib header rather than a gzip one. The close() must come before str(): it
// writes the final block and checksum, without which the result would be a truncated stream.
std::string Deflate(const std::string &text) {
  std::ostringstream out;
  Poco::DeflatingOutputStream deflater(out, Poco::DeflatingStreamBuf::STREAM_ZLIB);
  deflater << text;
  deflater.close();
  return out.str();
}

class ResourceXML : public rdtest::WithFakeDevice {
protected:
  void SetUp() override {
    rdtest::WithFakeDevice::SetUp();
    // The log capture is shared between tests, so it is emptied after the base setup, which also
    // drops what creating the device may have logged.
    Log().Clear();
  }
  static qvtest::LogCapture &Log() { return qvtest::LogCapture::Get(); }
};

// "SPV" is the Base64 of the bytes 03 02 23 07 01 00 ("AwIjBwEA"), broken
// over two lines; "MTL" is the Base64 of "MTLB!" ("TVRMQiE=").
const char *const kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- resources under test -->
<root>
  <shader id="x.vertex" type='VERTEX'>
    <parameter id='vs_pcs.mvp' type='FLOAT_MAT44' name='Model view projection'/>
    <parameter id='weird' type='DOUBLE' name=''/>
    <parameter id='vs_pcs.mvp' type='FLOAT1' name='second declaration ignored'/>
    <parameter type='FLOAT1' name='no id'/>
    <source profile='GL3'><![CDATA[first]]></source>
    <source profile='GL3'><![CDATA[

    second
]]></source>
    <source profile='ES2'><![CDATA[es2 as given]]></source>
    <source profile='SPV'><![CDATA[
AwIj
BwEA
]]></source>
    <source profile='MTL'><![CDATA[  TVRMQiE=]]></source>
    <source profile='DX9'><![CDATA[
AAEC]]></source>
    <source><![CDATA[no profile]]></source>
  </shader>
  <shader id='x.unknown' type='PIXEL'/>
  <shader id='x.conflict' type='FRAGMENT'>
    <source profile='GL3'><![CDATA[replaced?]]></source>
  </shader>
  <shader type='VERTEX'/>
  <shader id='x.texture' type='COMPUTE'><source profile='GL3'>plain text</source></shader>
</root>
)";

TEST_F(ResourceXML, DocumentFillsShadersAsWritten) {
  // Two ids are occupied before loading: "x.conflict" by a vertex shader where the document says
  // FRAGMENT, and "x.texture" by a texture where it declares a shader.
  v::ShaderResource *conflict = R().CreateShaderResource("x.conflict", ShaderResourceType::Vertex);
  R().SetShaderSource("x.conflict", "kept", "GL3");
  R().CreateTextureResource("x.texture", 0, v::TextureFormat::RGBA8, 1, 1, 4, 0, false, 0);

  R().LoadFromString(kDocument);

  v::ShaderResource *vertex = R().GetShaderResource("x.vertex");
  ASSERT_NE(vertex, nullptr);
  EXPECT_EQ(vertex->GetType(), ShaderResourceType::Vertex);
  // Four parameters are declared and two remain. The repeated "vs_pcs.mvp" loses to the first one,
  // and the one without an id is skipped. "weird" stays, since an empty name is not a missing one
  // and an unknown type becomes None.
  ASSERT_EQ(vertex->GetParameterCount(), 2u);
  EXPECT_EQ(vertex->GetParameter(0)->id, "vs_pcs.mvp");
  EXPECT_EQ(vertex->GetParameter(0)->type, ShaderParameterType::FloatMat44);
  EXPECT_EQ(vertex->GetParameter(0)->name, "Model view projection");
  EXPECT_EQ(vertex->GetParameter(0)->count, 1);
  EXPECT_EQ(vertex->GetParameter(1)->type, ShaderParameterType::None) << "unknown type";
  // The second GL3 source replaces the first; its leading blank lines and indentation go, its last
  // newline stays. SPV and MTL are decoded from Base64, whereas DX9 keeps its text "AAEC"
  // undecoded.
  EXPECT_EQ(Sources("x.vertex"), (std::map<std::string, std::string>{
                                     {"GL3", "second\n"},
                                     {"ES2", "es2 as given"},
                                     {"SPV", std::string("\x03\x02\x23\x07\x01\x00", 6)},
                                     {"MTL", "MTLB!"},
                                     {"DX9", "AAEC"},
                                 }));
  EXPECT_TRUE(Log().Contains("Source without 'profile' in 'x.vertex' skipped!"));
  EXPECT_TRUE(Log().Contains("Parameter without 'id', 'type' or 'name' in 'x.vertex' skipped!"));

  ASSERT_NE(R().GetShaderResource("x.unknown"), nullptr);
  // An unrecognised type such as PIXEL still yields a shader, of type Unknown; a missing id or
  // type makes the element be skipped.
  EXPECT_EQ(R().GetShaderResource("x.unknown")->GetType(), ShaderResourceType::Unknown);

  EXPECT_TRUE(Log().Contains(
      "ReadShaderNode: Shader type differs from existing resource! Bailing reload!"));
  // On a type conflict the existing resource stays as it was: same object, same type and same
  // source.
  EXPECT_EQ(R().GetShaderResource("x.conflict"), conflict);
  EXPECT_EQ(conflict->GetType(), ShaderResourceType::Vertex);
  EXPECT_EQ(Sources("x.conflict"), (std::map<std::string, std::string>{{"GL3", "kept"}}));
  EXPECT_TRUE(Log().Contains("ReadShaderNode: Shader without 'id' or 'type' skipped!"));

  // The texture under a shader's id gives way, and the device hears of it.
  ASSERT_NE(R().GetShaderResource("x.texture"), nullptr);
  EXPECT_EQ(Sources("x.texture"), (std::map<std::string, std::string>{{"GL3", "plain text"}}));
  // Counted by name because loading shaders records ReleaseShader calls in the same list.
  EXPECT_EQ(std::count_if(factory.calls.begin(), factory.calls.end(),
                          [](const Call &c) { return c.name == "ReleaseTexture"; }),
            1);
}

TEST_F(ResourceXML, ReadingAgainResetsAndRefills) {
  const std::string document = "<root><shader id='again' type='FRAGMENT'>"
                               "<parameter id='a' type='FLOAT1' name='A'/>"
                               "<parameter id='b' type='SAMPLER' name='B'/>"
                               "<source profile='GL3'><![CDATA[text]]></source>"
                               "</shader></root>";
  R().LoadFromString(document);
  v::ShaderResource *shader = R().GetShaderResource("again");
  ASSERT_NE(shader, nullptr);
  // A source and a parameter that the document lacks; both must be gone after the second read,
  // which shows that it resets the shader rather than merging into it.
  R().SetShaderSource("again", "added later", "ES3");
  shader->AddParameter("c", "", ShaderParameterType::Int1, 1);
  // Drops the calls of the first load and of the two additions. The second read then gives four:
  // two for the reset and one each for parameters "a" and "b".
  factory.calls.clear();

  R().LoadFromString(document);
  EXPECT_EQ(R().GetShaderResource("again"), shader) << "the same resource, refilled";
  ASSERT_EQ(shader->GetParameterCount(), 2u);
  EXPECT_EQ(shader->GetParameter(1)->id, "b");
  EXPECT_EQ(Sources("again"), (std::map<std::string, std::string>{{"GL3", "text"}}));
  // Reset (twice: before and after clearing), then one per declaration.
  EXPECT_EQ(factory.calls, std::vector<Call>(4, Call{"ReleaseShader", shader}));
}

TEST_F(ResourceXML, WrittenShaderReadsBackUnchanged) {
  // The id holds the characters that need escaping in an attribute. The newline matters as well:
  // an XML parser turns a raw one in an attribute value into a space, so it survives only as a
  // character reference. The same goes for the tab in the parameter name below.
  v::ShaderResource *shader = R().CreateShaderResource("rt.<&'\"\n", ShaderResourceType::Geometry);
  shader->AddParameter("p.a", "it's <a> & \"b\"\tc", ShaderParameterType::Float4, 1);
  shader->AddParameter("s", "", ShaderParameterType::Sampler, 1);
  // The length 10 is passed explicitly because the data contains zero bytes; without it the string
  // would stop at the first one, after four bytes.
  const std::string binary("\x03\x02\x23\x07\x00\xff]]>\x00", 10);
  // The GL3 text contains "]]>", which would end a CDATA section early if written as it is. The
  // empty ES3 source has to come back as an empty entry, not vanish.
  const std::map<std::string, std::string> sources = {
      {"GL3", "void main() { a[b[0]]>c; } // ]]> twice ]]>\n"},
      {"SPV", binary + std::string(200, '\x01')}, // longer than one Base64 line
      {"MTL", "MTLB" + binary},                   // a compiled library
      {"ES3", ""},
  };
  for (const auto &[profile, text] : sources) {
    R().SetShaderSource(shader->GetId(), text, profile);
  }
  const std::string xml = R().ShaderToXML(shader->GetId());
  ASSERT_FALSE(xml.empty());

  // Removing the original makes the load build a new resource instead of refilling this one. The
  // shader pointer must not be used afterwards, so the id is spelled out from here on.
  R().RemoveResource(shader->GetId());
  ASSERT_FALSE(R().HasResource("rt.<&'\"\n"));
  // ShaderToXML returns a bare shader element, so it needs a root element around it to form a
  // document.
  R().LoadFromString("<root>" + xml + "</root>");
  EXPECT_FALSE(Log().Contains("Error")) << xml;

  v::ShaderResource *read = R().GetShaderResource("rt.<&'\"\n");
  ASSERT_NE(read, nullptr) << xml;
  EXPECT_EQ(read->GetType(), ShaderResourceType::Geometry);
  ASSERT_EQ(read->GetParameterCount(), 2u);
  EXPECT_EQ(read->GetParameter(0)->name, "it's <a> & \"b\"\tc");
  EXPECT_EQ(read->GetParameter(0)->type, ShaderParameterType::Float4);
  EXPECT_EQ(read->GetParameter(1)->id, "s");
  EXPECT_EQ(Sources(read->GetId()), sources);
}

TEST_F(ResourceXML, WriterFormAndNonShaders) {
  R().CreateShaderResource("plain", ShaderResourceType::Compute);
  EXPECT_EQ(R().ShaderToXML("plain"), "\n<shader id='plain' type='COMPUTE'>\n</shader>\n");

  R().GetShaderResource("plain")->AddParameter("t", "T", ShaderParameterType::Sampler, 1);
  // Base64 works on groups of three bytes: 03 02 23 becomes "AwIj", and the single byte 07 left
  // over becomes "Bw==" with padding.
  R().SetShaderSource("plain", std::string("\x03\x02\x23\x07", 4), "SPV");
  EXPECT_EQ(R().ShaderToXML("plain"), "\n<shader id='plain' type='COMPUTE'>\n"
                                      "<parameter id='t' type='SAMPLER' name='T'/>\n"
                                      "<source profile='SPV'><![CDATA[AwIjBw==]]></source>\n"
                                      "</shader>\n");

  R().CreateTextureResource("tex", 0, v::TextureFormat::RGBA8, 1, 1, 4, 0, false, 0);
  // A resource that is not a shader and an id that does not exist both give an empty string.
  EXPECT_EQ(R().ShaderToXML("tex"), "");
  EXPECT_EQ(R().ShaderToXML("absent"), "");
}

TEST_F(ResourceXML, CompressedDocumentsFromEverySource) {
  const std::string compressed =
      Deflate("<root><shader id='z.shader' type='VERTEX'>"
              "<source profile='GL2'><![CDATA[zipped]]></source></shader></root>");
  // A zlib stream with the usual 32 KB window begins with the byte 0x78, the letter x. The loader
  // takes data starting with it as compressed, as the case "xml is not zlib" in the next test
  // shows.
  ASSERT_EQ(compressed[0], 'x');
  qvtest::TempHome home;
  const std::string path = Poco::Path(home.Path(), "resources.xml.z").toString();
  qvtest::WriteFile(path, compressed);

  const struct {
    const char *what;
    std::function<void()> load;
  } cases[] = {
      {"memory", [&] { R().LoadFromMemory(compressed.data(), compressed.size()); }},
      {"string", [&] { R().LoadFromString(compressed); }},
      {"file", [&] { R().LoadFromFile(path); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the shader loaded in the previous round would satisfy the checks even if this
    // load did nothing.
    R().RemoveResource("z.shader");
    c.load();
    ASSERT_NE(R().GetShaderResource("z.shader"), nullptr);
    EXPECT_EQ(Sources("z.shader"), (std::map<std::string, std::string>{{"GL2", "zipped"}}));
  }
}

TEST_F(ResourceXML, UnreadableInputIsLoggedAndAddsNothing) {
  // Left unclosed on purpose: it is one of the inputs as it stands, and the other documents are
  // completed from it.
  const std::string shader = "<root><shader id='bad.doc' type='VERTEX'>";
  std::string oversized = shader + "</shader>";
  // The padding alone is as long as the cap, so the tags around it push the document over. Runs of
  // spaces deflate to very little, so the compressed input stays small and the limit is met while
  // inflating.
  oversized.append(Resources::kMaxDocumentBytes, ' ');
  oversized += "</root>";
  const std::string deflated = Deflate(shader + "</shader></root>");

  const struct {
    const char *what;
    std::string input;
    const char *logged;
  } cases[] = {
      {"unclosed elements", shader, "Error parsing XML: '"},
      {"empty", "", "Error parsing XML: '"},
      {"not XML", "<root>\x01</root>", "Error parsing XML: '"},
      {"plain text starting with x", "xml is not zlib", "Error inflating resource data: '"},
      {"truncated zlib stream", deflated.substr(0, deflated.size() / 2),
       "Error inflating resource data: '"},
      {"inflates past the cap", Deflate(oversized), "Resource data inflates past 67108864 bytes"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Log().Clear();
    R().LoadFromString(c.input);
    EXPECT_TRUE(Log().Contains(c.logged));
    // In several inputs the opening tag with this id comes before the fault, so a reader that
    // created shaders while still parsing would leave "bad.doc" behind.
    EXPECT_FALSE(R().HasResource("bad.doc"));
  }

  Log().Clear();
  R().LoadFromFile("/nonexistent/resources.xml");
  EXPECT_TRUE(Log().Contains("Can't find file: '/nonexistent/resources.xml'"));
  qvtest::TempHome home;
  // A directory is reported in the same way as a missing file.
  R().LoadFromFile(home.Path());
  EXPECT_TRUE(Log().Contains("Can't find file: '" + home.Path() + "'"));

  // Bad Base64 loses that one source, not the shader.
  Log().Clear();
  // The asterisk is not in the Base64 alphabet, so the SPV source cannot be decoded, while its GL3
  // sibling is plain text and loads.
  R().LoadFromString("<root><shader id='bad.b64' type='VERTEX'>"
                     "<source profile='SPV'>A*B=</source>"
                     "<source profile='GL3'>kept</source></shader></root>");
  EXPECT_TRUE(Log().Contains("Bad Base64 in source 'SPV' of 'bad.b64'"));
  EXPECT_EQ(Sources("bad.b64"), (std::map<std::string, std::string>{{"GL3", "kept"}}));
}

TEST_F(ResourceXML, ExternalEntitiesAreNotFetched) {
  qvtest::TempHome home;
  const std::string secret = Poco::Path(home.Path(), "secret.txt").toString();
  // The file really exists, so a failed load cannot be put down to a missing target of the entity.
  qvtest::WriteFile(secret, "SECRET-CONTENT");
  R().LoadFromString("<?xml version='1.0'?>\n"
                     "<!DOCTYPE root [<!ENTITY leak SYSTEM 'file://" +
                     secret +
                     "'>]>\n"
                     "<root><shader id='ent' type='VERTEX'>"
                     "<source profile='GL3'>a&leak;b</source></shader></root>");
  // The reference cannot be resolved, so the document is refused whole.
  EXPECT_TRUE(Log().Contains("Error parsing XML: '"));
  EXPECT_FALSE(R().HasResource("ent"));
  // The expectation above does not stop the test, so if a shader were created after all, this
  // shows whether the file's content got into it.
  for (const auto &[profile, text] : Sources("ent")) {
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << profile;
  }
}

// "SPV" read from a document is translated only after it passes validation;
// a built-in document is trusted as it is.
TEST_F(ResourceXML, SpirvFromDocumentsIsValidated) {
  // Sets the GLSL version of generated source; the last check of this test looks for it as
  // "#version 150".
  device->Properties()["shadingversion"] = 150;
  sc::Glslang glslang;
  std::vector<std::uint32_t> words;
  std::string log;
  ASSERT_TRUE(
      glslang.CompileToSpirv(v::ShaderCrossStage::Vertex, sctest::kVertexSource, words, log));
  // Sources are stored as byte strings, so the module is copied as raw bytes, four for each 32-bit
  // word.
  std::string module(reinterpret_cast<const char *>(words.data()), words.size() * 4);
  R().CreateShaderResource("spv.doc", ShaderResourceType::Vertex);
  R().SetShaderSource("spv.doc", module, "SPV");
  const std::string good = R().ShaderToXML("spv.doc");
  // Break the module: keep its header, end it in words that make no
  // instruction.
  R().SetShaderSource("spv.doc", module.substr(0, 20) + std::string(16, '\xff'), "SPV");
  const std::string bad = R().ShaderToXML("spv.doc");

  const struct {
    const char *what;
    std::string document;
    bool generates;
  } cases[] = {{"valid module", good, true}, {"corrupt module", bad, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    R().RemoveResource("spv.doc");
    R().LoadFromString("<root>" + c.document + "</root>");
    // Cleared after the load because validation happens when source is generated, not when the
    // document is read.
    Log().Clear();
    // The document has no GL3 source, so this request translates the SPV one; a rejected module
    // gives an empty string.
    EXPECT_EQ(R().GetShaderSource("spv.doc", "GL3").empty(), !c.generates);
    EXPECT_EQ(Log().Contains("Generating source for [spv.doc]: SPV rejected!"), !c.generates);
  }

  // The same valid module from the program's own set skips the validator.
  R().RemoveResource("spv.doc");
  const std::string builtIn = "<root>" + good + "</root>";
  // The flag belongs to this one load, and the loads above do not pass it.
  R().LoadFromMemory(builtIn.data(), builtIn.size(), Resources::kTrustedDocument);
  Log().Clear();
  // With a start position of 0, rfind can match at the very beginning only, so this is a test for
  // the prefix.
  EXPECT_EQ(R().GetShaderSource("spv.doc", "GL3").rfind("#version 150", 0), 0u);
}

} // namespace
