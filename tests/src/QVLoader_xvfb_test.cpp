#include "QVLoader.h"

#include "QVComputePass.h"
#include "QVParameterNoise.h"
#include "QVModelTestSupport.h"
#include "QVProjectEnums.h"
#include "QVShaderEvaluation.h"

#include "../v/v/v_RenderTestSupport.h"
#include "qvtest_Env.h"
#include "qvtest_Growth.h"
#include "qvtest_LogCapture.h"
#include "qvtest_Zlib.h"

#include "v/v_Preferences.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <gmock/gmock.h>

#include <zlib.h>
#include <malloc.h>

#include <array>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The values of one attribute in order of appearance.
std::vector<std::string> Attributes(const std::string &text, const std::string &element,
                                    const std::string &attribute) {
  std::vector<std::string> values;
  const std::regex pattern("<" + element + " " + attribute + "='([^']*)'>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    values.push_back((*it)[1]);
  }
  return values;
}

// The text with every CDATA section taken out.
std::string WithoutTextSections(const std::string &text) {
  std::string markup;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find("<![CDATA[", at);
    markup += text.substr(at, open == std::string::npos ? std::string::npos : open - at);
    if (open == std::string::npos) {
      return markup;
    }
    const std::size_t close = text.find("]]>", open);
    if (close == std::string::npos) {
      return markup;
    }
    at = close + 3;
  }
}

// A zlib stream of the prefix, `count` copies of a byte and the suffix,
// made without holding the whole text.
std::string DeflateRepeated(const std::string &prefix, char byte, std::size_t count,
                            const std::string &suffix) {
  z_stream stream{};
  deflateInit(&stream, Z_BEST_SPEED);
  std::string out;
  std::string chunk(1 << 20, '\0');
  const std::string fill(1 << 20, byte);
  const auto feed = [&](const std::string &data, std::size_t size, int flush) {
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(size);
    do {
      stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
      stream.avail_out = static_cast<uInt>(chunk.size());
      deflate(&stream, flush);
      out.append(chunk.data(), chunk.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  };
  feed(prefix, prefix.size(), Z_NO_FLUSH);
  for (std::size_t left = count; left > 0;) {
    const std::size_t step = std::min(left, fill.size());
    feed(fill, step, Z_NO_FLUSH);
    left -= step;
  }
  feed(suffix, suffix.size(), Z_FINISH);
  deflateEnd(&stream);
  return out;
}

std::string Deflate(const std::string &text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef *>(out.data()), &size,
            reinterpret_cast<const Bytef *>(text.data()), text.size(), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

// The plain XML export of the application: the same document text,
// uncompressed, with four line feeds around it.
std::string PlainExport(const QVDocument &document, const std::string &renderer) {
  return "<?xml version='1.0' encoding='UTF-8'?>\n<qvxml v='21' a='" + renderer + "'>\n" +
         QVLoader::WriteDocumentXML(&document) + "\n</qvxml>\n";
}

// A folder of its own for each test, removed afterwards.
class TempDir {
public:
  TempDir() : path_(Poco::Path(Poco::TemporaryFile::tempName()).makeDirectory().toString()) {
    Poco::File(path_).createDirectories();
  }
  ~TempDir() {
    ::chmod(path_.c_str(), 0755);
    Poco::File(path_).remove(true);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &Path() const { return path_; }
  std::string operator/(const std::string &name) const { return path_ + name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (Poco::DirectoryIterator it(path_), end; it != end; ++it) {
      names.push_back(it.name());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::string path_;
};

using Documents = std::vector<std::unique_ptr<QVDocument>>;

Documents Own(const std::vector<QVDocument *> &documents) {
  Documents owned;
  for (QVDocument *document : documents) {
    owned.emplace_back(document);
  }
  return owned;
}

std::string Source(QVDocument &document, const std::string &profile,
                   int stage = v::ShaderStage::Fragment);

class Loader : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    qvtest::LogCapture::Get().Clear();
  }
  void TearDown() override {
    v::RenderDevice::DestroyDefaultRenderDevice();
    modeltest::ModelTest::TearDown();
  }

  static bool Logged(const std::string &text) { return qvtest::LogCapture::Get().Contains(text); }

  // A document whose every property differs from the defaults, with a
  // render pass and a compute pass.
  static std::unique_ptr<QVDocument> ChangedDocument() {
    std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
    document->author = "Ann <&> ]]> \xE2\x9C\x93";
    document->comment = "line 1\nline 2";
    document->SetSize(640, 360);
    document->format = v::TextureFormat::RGBA16F;
    document->UpdateTextures();
    document->clearColor = {0.25f, 0.5f, 0.75f, 0.125f};
    document->SetAudioSourceType(1);
    document->SetAudioFilePath("music/a.wav");
    document->uiExpandedAudio = false;
    document->uiExpandedPreviewDocument = false;

    auto *render = static_cast<QVRenderPass *>(document->GetPass(0));
    render->SetName("Main");
    render->SelectShaderStage(v::ShaderStage::Vertex);
    render->SetPrimitiveIndex(QVRenderPass::SPHERE);
    render->SetPrimitiveMode(v::PrimitiveType::LINES);
    render->SetInstanceCount(3);
    render->uiExpanded[0] = 0;
    v::RenderState state = render->GetRenderState();
    state.colorWrite.green = false;
    state.blend.enabled = true;
    state.blend.srcColor = v::SrcBlendFactor::ONE;
    state.blend.dstAlpha = v::DstBlendFactor::SRC_COLOR;
    state.blend.alphaEquation = v::BlendEquation::MAX;
    state.cull.enabled = true;
    state.cull.ccw = false;
    state.depthTest = true;
    state.depthWrite = true;
    state.depthFunc = v::CompareFunc::GREATER_EQUAL;
    render->SetRenderState(state);
    render->SetResolutionMode(QVRenderPass::CUSTOM);
    render->SetResolution(320, 200);
    render->format = v::TextureFormat::RGBA8;
    render->UpdateTextures();
    render->clearColor = {1.0f, 0.0f, 0.5f, 1.0f};
    render->depthClear = 0.5;
    render->SetProjectionType(true);
    render->SetFieldOfView(45.0f);
    render->SetPerspectiveNearFar(0.5f, 50.0f);
    render->SetOrthographicBounds(-2.0f, 2.0f, -1.0f, 1.0f);
    render->SetViewEye(1.0f, 2.0f, 3.0f);
    render->SetModelRotation(0.5f, 0.25f, 0.125f);
    render->uiExpanded[9] = 1;
    render->SetShaderStageEnabled(v::ShaderStage::Geometry, true);
    render->SetShaderStageHidden(v::ShaderStage::Fragment, true);

    auto *compute = static_cast<QVComputePass *>(document->AddComputePass());
    compute->SetGroups(8, 4, 2);
    compute->SetThreads(16, 1, 1);
    compute->SetName("Sim");
    document->SelectPass(1);
    return document;
  }
};

// Saving ------------------------------------------------------------------------

TEST_F(Loader, DocumentTextHoldsEveryPassStageAndProfileInOrder) {
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  document->AddComputePass();
  QVShaderStage *fragment = document->GetPass(0)->GetShaderStage(v::ShaderStage::Fragment);
  v::Resources &resources = v::Resources::GetInstance();
  const std::string id = fragment->GetShaderId();
  resources.SetShaderSource(id, "es source", "ES3");
  resources.SetShaderSource(id, "dx source", "DX9");

  const std::string text = QVLoader::WriteDocumentXML(document.get());
  EXPECT_EQ(text.rfind("<document><properties>", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 27), "</pass></passes></document>");
  EXPECT_EQ(WithoutTextSections(text).find('\n'), std::string::npos)
      << "no line break outside text sections";
  EXPECT_THAT(Attributes(text, "pass", "type"), ElementsAre("RENDER", "COMPUTE"));
  EXPECT_THAT(Attributes(text, "stage", "type"), ElementsAre("VERTEX", "TESS_CONTROL", "TESS_EVAL",
                                                             "GEOMETRY", "FRAGMENT", "COMPUTE"));
  const std::size_t fragmentStage = text.find("<stage type='FRAGMENT'>");
  const std::size_t computeStage = text.find("<stage type='COMPUTE'>");
  EXPECT_THAT(
      Attributes(text.substr(fragmentStage, computeStage - fragmentStage), "source", "profile"),
      ElementsAre("DX9", "ES3", "ES3-300", "ES3-310", "ES3-320", "GL2", "GL3", "MTL"));
  EXPECT_THAT(text, HasSubstr("<source profile='ES3'><![CDATA[es source]]></source>"));
  EXPECT_EQ(QVLoader::WriteDocumentXML(document.get()), text) << "writing changes nothing";
  EXPECT_EQ(QVLoader::WriteDocumentXML(nullptr), "");
}

// Texts read back as they were written: their sections' end marker, and
// carriage returns (a reader turns those into line feeds within a section).
TEST_F(Loader, TextsReadBackExactly) {
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  document->author = "a]]>b";
  document->comment = "one\r\ntwo\rthree\r";
  auto *pass = static_cast<QVRenderPass *>(document->GetPass(0));
  pass->SetPrimitiveIndex(QVRenderPass::MODEL_FILE);
  pass->SetPrimitivePath("\rmodels/a.obj");
  const std::string id = pass->GetShaderStage(v::ShaderStage::Fragment)->GetShaderId();
  v::Resources::GetInstance().SetShaderSource(id, "void main() {}\r\n// end\r\n", "GL3");
  const std::string text = QVLoader::WriteDocumentXML(document.get());
  EXPECT_THAT(text, HasSubstr("<author><![CDATA[a]]]]><![CDATA[>b]]></author>"));
  EXPECT_THAT(text, HasSubstr("<![CDATA[one]]>&#13;<![CDATA[\ntwo]]>&#13;<![CDATA[three]]>&#13;"
                              "<![CDATA[]]>"));

  Documents again = Own(QVLoader::LoadString(QVLoader::WriteProjectXML(document.get())));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]->author, "a]]>b");
  EXPECT_EQ(again[0]->comment, "one\r\ntwo\rthree\r");
  EXPECT_EQ(static_cast<QVRenderPass *>(again[0]->GetPass(0))->GetPrimitivePath(),
            "\rmodels/a.obj");
  EXPECT_EQ(Source(*again[0], "GL3"), "void main() {}\r\n// end\r\n");
  EXPECT_EQ(QVLoader::WriteDocumentXML(again[0].get()), text);
}

TEST_F(Loader, ValuesOfConstantsCountAsContent) {
  QVDocument document;
  document.AddRenderPass();
  auto *value = new QVParameter("Float", "value1", 29, v::ShaderParameterType::Float1);
  document.AddParameter(value);
  document.StoreSavedState();
  value->GetUniform()->SetFloat(0.25f);
  EXPECT_TRUE(document.IsModified());
  EXPECT_THAT(QVLoader::WriteDocumentXML(&document), HasSubstr("<value>0.25</value>"));
}

TEST_F(Loader, RenderAndComputePassesWriteOnlyTheirOwnProperties) {
  std::unique_ptr<QVDocument> document = ChangedDocument();
  const std::string text = QVLoader::WriteDocumentXML(document.get());
  const std::size_t computeAt = text.find("<pass type='COMPUTE'>");
  const std::string render = text.substr(0, computeAt);
  const std::string compute = text.substr(computeAt);
  EXPECT_THAT(render, HasSubstr("<label><![CDATA[Main]]></label><enabled>1</enabled>"
                                "<selectedShaderStageIndex>0</selectedShaderStageIndex>"
                                "<primitiveIndex>2</primitiveIndex>"
                                "<primitiveType><![CDATA[LINES]]></primitiveType>"
                                "<instanceCount>3</instanceCount><uiExpanded>0</uiExpanded>"
                                "<renderstate><colormask><r>1</r><g>0</g>"));
  EXPECT_THAT(render, HasSubstr("<rendertarget><size><x>320</x><y>200</y></size>"
                                "<resolutionMode><![CDATA[CUSTOM]]></resolutionMode>"));
  EXPECT_THAT(render, HasSubstr("<depth><clear>0.5</clear>"));
  EXPECT_THAT(render, Not(HasSubstr("primitivePath"))) << "written only for the mesh file";
  EXPECT_THAT(render, Not(HasSubstr("<groups>")));
  EXPECT_THAT(compute, HasSubstr("<label><![CDATA[Sim]]></label><enabled>1</enabled>"
                                 "<selectedShaderStageIndex>5</selectedShaderStageIndex>"
                                 "<groups><x>8</x><y>4</y><z>2</z></groups>"
                                 "<threads><x>16</x><y>1</y><z>1</z></threads></properties>"));
  const std::string computeProperties = compute.substr(0, compute.find("</properties>"));
  for (const char *renderOnly :
       {"<uiExpanded>", "<renderstate>", "<rendertarget>", "<transform>", "<primitiveIndex>"}) {
    EXPECT_THAT(computeProperties, Not(HasSubstr(renderOnly))) << renderOnly;
  }
  EXPECT_THAT(text, HasSubstr("<creatorVersion><![CDATA[" + app->GetAppVersion() + "]]>"));
  EXPECT_THAT(text, HasSubstr("<versionMajor>1</versionMajor><versionMinor>1</versionMinor>"
                              "<versionPatch>1</versionPatch>"));
}

TEST_F(Loader, SaveWritesACompressedFileThatLoadsBackToTheSameDocument) {
  TempDir dir;
  rdtest::FakeFactory gl3("GL3");
  ASSERT_TRUE(app->SetRenderer("GL3"));
  std::unique_ptr<QVDocument> document = ChangedDocument();
  const std::string text = QVLoader::WriteDocumentXML(document.get());

  ASSERT_TRUE(QVLoader::Save(document.get(), dir / "scene"));
  EXPECT_EQ(document->path, dir / "scene.qvproj");
  EXPECT_FALSE(document->IsModified());
  EXPECT_THAT(dir.Names(), ElementsAre("scene.qvproj")) << "no temporary file left";
  const std::string bytes = qvtest::ReadFile(dir / "scene.qvproj");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);
  const std::string inflated = qvtest::Inflate(bytes.data(), bytes.size());
  EXPECT_EQ(inflated,
            "<?xml version='1.0' encoding='UTF-8'?><qvxml v='21' a='GL3'>" + text + "</qvxml>");
  EXPECT_TRUE(Logged("QVLoader: Saving project: '" + dir / "scene.qvproj" + "'..."));
  EXPECT_TRUE(Logged("QVLoader: Saving project: DONE!"));

  Documents loaded = Own(QVLoader::Load(dir / "scene.qvproj"));
  ASSERT_EQ(loaded.size(), 1u);
  QVDocument &copy = *loaded[0];
  EXPECT_FALSE(copy.IsModified());
  EXPECT_EQ(QVLoader::WriteDocumentXML(&copy), text);
  EXPECT_EQ(QVLoader::s_CurrentPath, "");
  EXPECT_TRUE(Logged("QVLoader: Loading version 21 project file..."));

  // A few values checked by hand besides the text.
  EXPECT_EQ(copy.author, document->author);
  EXPECT_EQ(copy.GetWidth(), 640);
  EXPECT_EQ(copy.format, v::TextureFormat::RGBA16F);
  EXPECT_EQ(copy.GetSelectedPassIndex(), 1u);
  ASSERT_EQ(copy.GetPasses().size(), 2u);
  auto *render = dynamic_cast<QVRenderPass *>(copy.GetPass(0));
  auto *compute = dynamic_cast<QVComputePass *>(copy.GetPass(1));
  ASSERT_NE(render, nullptr);
  ASSERT_NE(compute, nullptr);
  EXPECT_TRUE(render->IsMaster());
  EXPECT_EQ(render->GetWidth(), 320);
  EXPECT_EQ(render->GetRenderState().depthFunc, v::CompareFunc::GREATER_EQUAL);
  EXPECT_EQ(render->GetRenderState().blend.dstAlpha, v::DstBlendFactor::SRC_COLOR);
  EXPECT_FALSE(render->GetRenderState().colorWrite.green);
  EXPECT_EQ(render->depthClear, 0.5);
  EXPECT_TRUE(render->IsPerspective());
  EXPECT_EQ(render->GetViewEye(), glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_TRUE(render->IsShaderStageEnabled(v::ShaderStage::Geometry));
  EXPECT_TRUE(render->IsShaderStageHidden(v::ShaderStage::Fragment));
  EXPECT_EQ(compute->GetGroups(), (std::array<std::uint32_t, 3>{8, 4, 2}));
  EXPECT_EQ(compute->GetName(), "Sim");
  EXPECT_EQ(modeltest::VariableNames(copy.GetParameters()),
            modeltest::VariableNames(document->GetParameters()));
}

TEST_F(Loader, PlainExportReadsLikeTheSavedFile) {
  TempDir dir;
  std::unique_ptr<QVDocument> document = ChangedDocument();
  const std::string plain = PlainExport(*document, "");
  const std::string markup = WithoutTextSections(plain);
  EXPECT_EQ(std::count(markup.begin(), markup.end(), '\n'), 4);
  qvtest::WriteFile(dir / "scene.xml", plain);
  ASSERT_TRUE(QVLoader::Save(document.get(), dir / "scene.qvproj"));

  Documents fromPlain = Own(QVLoader::Load(dir / "scene.xml"));
  Documents fromSaved = Own(QVLoader::Load(dir / "scene.qvproj"));
  ASSERT_EQ(fromPlain.size(), 1u);
  ASSERT_EQ(fromSaved.size(), 1u);
  EXPECT_EQ(QVLoader::WriteDocumentXML(fromPlain[0].get()),
            QVLoader::WriteDocumentXML(fromSaved[0].get()));
  // A byte-order mark is not taken for compressed data either.
  Documents fromMarked = Own(QVLoader::LoadString("\xEF\xBB\xBF" + plain));
  ASSERT_EQ(fromMarked.size(), 1u);
  EXPECT_EQ(QVLoader::WriteDocumentXML(fromMarked[0].get()),
            QVLoader::WriteDocumentXML(fromSaved[0].get()));
}

TEST_F(Loader, AttributeTextsAreEscapedAndReadBackUnchanged) {
  const std::string odd = "G'L<&>\"";
  rdtest::FakeFactory factory(odd);
  ASSERT_TRUE(app->SetRenderer(odd));
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  const std::string id =
      document->GetPass(0)->GetShaderStage(v::ShaderStage::Fragment)->GetShaderId();
  v::Resources::GetInstance().SetShaderSource(id, "odd source", odd);

  const std::string text = QVLoader::WriteProjectXML(document.get());
  EXPECT_THAT(text, HasSubstr("a='G&apos;L&lt;&amp;&gt;&quot;'>"));
  EXPECT_THAT(text, HasSubstr("<source profile='G&apos;L&lt;&amp;&gt;&quot;'>"));
  Documents loaded = Own(QVLoader::LoadString(text));
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(Source(*loaded[0], odd), "odd source");
  EXPECT_EQ(QVLoader::WriteDocumentXML(loaded[0].get()),
            QVLoader::WriteDocumentXML(document.get()));
}

TEST_F(Loader, SaveAppendsTheExtensionUnlessThePathEndsInItExactly) {
  TempDir dir;
  QVDocument document;
  document.AddRenderPass();
  const struct {
    std::string given;
    std::string written;
  } cases[] = {
      {"a", "a.qvproj"},
      {"b.qvproj", "b.qvproj"},
      {"c.QVPROJ", "c.QVPROJ.qvproj"},
      {"d.xml", "d.xml.qvproj"},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(QVLoader::Save(&document, dir / c.given)) << c.given;
    EXPECT_EQ(document.path, dir / c.written);
    EXPECT_TRUE(Poco::File(dir / c.written).isFile()) << c.written;
  }
}

TEST_F(Loader, TextsThatXMLCannotHoldAreRepairedSoTheFileStaysReadable) {
  TempDir dir;
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  document->author = std::string("caf\xE9 \x01ok", 8); // Latin-1 byte and a control byte
  QVShaderStage *fragment = document->GetPass(0)->GetShaderStage(v::ShaderStage::Fragment);
  v::Resources::GetInstance().SetShaderSource(
      fragment->GetShaderId(), std::string("// \xFF\x02\nvoid main() {}", 20), "GL3");
  ASSERT_TRUE(QVLoader::Save(document.get(), dir / "odd.qvproj"));
  EXPECT_FALSE(document->IsModified());
  Documents loaded = Own(QVLoader::Load(dir / "odd.qvproj"));
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->author, "caf\xEF\xBF\xBD ok");
  QVShaderStage *copy = loaded[0]->GetPass(0)->GetShaderStage(v::ShaderStage::Fragment);
  EXPECT_EQ(v::Resources::GetInstance().GetShaderSource(copy->GetShaderId(), "GL3"),
            "// \xEF\xBF\xBD\nvoid main() {}");
}

TEST_F(Loader, ModificationFollowsSavesLoadsAndChanges) {
  TempDir dir;
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  document->StoreSavedState(true);
  EXPECT_TRUE(document->IsModified()) << "an empty digest counts as modified";
  ASSERT_TRUE(QVLoader::Save(document.get(), dir / "m"));
  EXPECT_FALSE(document->IsModified());

  Documents loaded = Own(QVLoader::Load(dir / "m.qvproj"));
  ASSERT_EQ(loaded.size(), 1u);
  QVDocument &copy = *loaded[0];
  const std::vector<std::function<void()>> changes = {
      [&] { copy.uiExpandedProperties = !copy.uiExpandedProperties; },
      [&] { copy.GetPass(0)->uiExpanded[4] ^= 1; },
      [&] { copy.GetPass(0)->GetShaderStage(v::ShaderStage::Vertex)->locked ^= true; },
      [&] {
        v::Resources::GetInstance().SetShaderSource(
            copy.GetPass(0)->GetShaderStage(v::ShaderStage::Fragment)->GetShaderId(), "edited",
            "GL3");
      },
      [&] { static_cast<QVRenderPass *>(copy.GetPass(0))->depthClear = 0.25; },
      [&] { app->SetSelectedDialbayPanelIndex(app->GetSelectedDialbayPanelIndex() + 1); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    copy.StoreSavedState(false);
    EXPECT_FALSE(copy.IsModified()) << i;
    changes[i]();
    EXPECT_TRUE(copy.IsModified()) << "change " << i;
  }
}

// A compute stage is compiled with its pass's work-group size defined after
// its "#version" line; the document holds the text as the user wrote it, so
// opening a compute project does not make it modified, and saves and
// exports carry no definitions.
TEST_F(Loader, TheWorkGroupSizeDefinitionsStayOutOfTheDocumentText) {
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  auto *compute = static_cast<QVComputePass *>(document->AddComputePass());
  compute->SetThreads(8, 4, 1);
  const std::string id = compute->GetShaderStage(v::ShaderStage::Compute)->GetShaderId();
  v::Resources &resources = v::Resources::GetInstance();
  const std::string written = "#version 430\nvoid main() {}\n";
  resources.SetShaderSource(id, written, "GL3");
  document->StoreSavedState(false);
  const std::string text = QVLoader::WriteDocumentXML(document.get());

  const std::string compiled = QVShaderEvaluation::InsertLocalSize(written, 8, 4, 1);
  ASSERT_NE(compiled, written);
  resources.SetShaderSource(id, compiled, "GL3");
  EXPECT_TRUE(QVLoader::WriteDocumentXML(document.get()) == text) << "the text differs";
  EXPECT_FALSE(document->IsModified());
  EXPECT_EQ(QVLoader::WriteProjectXML(document.get()).find("#define LOCAL_SIZE_X"),
            std::string::npos);

  // Text of the user's own that only looks alike is kept.
  const std::string own = "#version 430\n#define LOCAL_SIZE_X 2\nvoid main() {}\n";
  resources.SetShaderSource(id, own, "GL3");
  EXPECT_THAT(QVLoader::WriteDocumentXML(document.get()), HasSubstr("#define LOCAL_SIZE_X 2"));
}

// Reading crafted files ----------------------------------------------------------

std::string Project(const std::string &documentBody, const std::string &root = "v='21'") {
  return "<?xml version='1.0' encoding='UTF-8'?><qvxml " + root + "><document>" + documentBody +
         "</document></qvxml>";
}

std::string Pass(const std::string &properties, const std::string &stages = "",
                 const std::string &type = "RENDER") {
  return "<pass type='" + type + "'><properties>" + properties + "</properties><stages>" + stages +
         "</stages></pass>";
}

std::string Passes(const std::string &passes) {
  return "<passes>" + passes + "</passes>";
}

QVRenderPass &RenderPass(QVDocument &document, std::size_t index = 0) {
  auto *pass = dynamic_cast<QVRenderPass *>(document.GetPass(index));
  EXPECT_NE(pass, nullptr);
  return *pass;
}

std::string Source(QVDocument &document, const std::string &profile, int stage) {
  return v::Resources::GetInstance().GetShaderSource(
      document.GetPass(0)->GetShaderStage(stage)->GetShaderId(), profile);
}

TEST_F(Loader, CraftedFilesReadAsSpecified) {
  const struct {
    std::string name;
    std::string text;
    std::function<void(QVDocument &)> check;
  } cases[] = {
      {"target size truncated toward zero",
       Project(Passes(Pass("<rendertarget><size><x>640.9</x><y>360</y></size>"
                           "<resolutionMode>CUSTOM</resolutionMode></rendertarget>"))),
       [](QVDocument &d) {
         EXPECT_EQ(RenderPass(d).GetWidth(), 640);
         EXPECT_EQ(RenderPass(d).GetHeight(), 360);
       }},
      {"a mode other than custom overrides the size",
       Project(Passes(Pass("<rendertarget><size><x>64</x><y>36</y></size>"
                           "<resolutionMode>PROJECT_HALF</resolutionMode></rendertarget>"))),
       [](QVDocument &d) { EXPECT_EQ(RenderPass(d).GetWidth(), d.GetWidth() / 2); }},
      {"blend, equation and comparison names are upper-cased; unknown ones fall back",
       Project(Passes(Pass("<renderstate><blendstate><srcBlendRGB>one</srcBlendRGB>"
                           "<dstBlendRGB>bogus</dstBlendRGB><equationA>max</equationA>"
                           "</blendstate><depthstate><func>greater</func></depthstate>"
                           "</renderstate>"))),
       [](QVDocument &d) {
         const v::RenderState &s = RenderPass(d).GetRenderState();
         EXPECT_EQ(s.blend.srcColor, v::SrcBlendFactor::ONE);
         EXPECT_EQ(s.blend.dstColor, v::DstBlendFactor::ZERO);
         EXPECT_EQ(s.blend.alphaEquation, v::BlendEquation::MAX);
         EXPECT_EQ(s.depthFunc, v::CompareFunc::GREATER);
       }},
      {"format texts are compared with their case",
       Project("<properties><format>RGBA16F</format></properties>" +
               Passes(Pass("<rendertarget><color><format>rgba16f</format></color>"
                           "</rendertarget>"))),
       [](QVDocument &d) {
         EXPECT_EQ(d.format, v::TextureFormat::RGBA16F);
         EXPECT_EQ(RenderPass(d).format, v::TextureFormat::RGBA8);
       }},
      {"only COMPUTE in capitals builds a compute pass",
       Project(Passes(Pass("") + Pass("<groups><x>2</x><y>3</y><z>4</z></groups>", "", "COMPUTE") +
                      Pass("", "", "compute"))),
       [](QVDocument &d) {
         ASSERT_EQ(d.GetPasses().size(), 3u);
         auto *compute = dynamic_cast<QVComputePass *>(d.GetPass(1));
         ASSERT_NE(compute, nullptr);
         EXPECT_EQ(compute->GetGroups(), (std::array<std::uint32_t, 3>{2, 3, 4}));
         EXPECT_NE(dynamic_cast<QVRenderPass *>(d.GetPass(2)), nullptr);
       }},
      {"a later source of the same profile wins; ES2 is kept as GL2",
       Project(Passes(Pass("", "<stage type='FRAGMENT'><shader>"
                               "<source profile='GL3'><![CDATA[first]]></source>"
                               "<source profile='GL3'><![CDATA[second]]></source>"
                               "<source profile='ES2'><![CDATA[es two]]></source>"
                               "<source profile=''><![CDATA[nameless]]></source>"
                               "<source profile='DX9'></source>"
                               "</shader></stage>"))),
       [](QVDocument &d) {
         EXPECT_EQ(Source(d, "GL3"), "second");
         EXPECT_EQ(Source(d, "GL2"), "es two");
         EXPECT_NE(Source(d, "DX9"), "") << "an empty source element keeps the template's";
       }},
      {"an empty section is an empty source, as an emptied stage is saved",
       Project(Passes(Pass("", "<stage type='FRAGMENT'><shader>"
                               "<source profile='GL3'><![CDATA[]]></source>"
                               "<source profile='GL2'><![CDATA[ \n ]]></source>"
                               "</shader></stage>"))),
       [](QVDocument &d) {
         EXPECT_EQ(Source(d, "GL3"), "");
         EXPECT_EQ(Source(d, "GL2"), "");
         const std::string text = QVLoader::WriteDocumentXML(&d);
         Documents again = Own(QVLoader::LoadString(QVLoader::WriteProjectXML(&d)));
         ASSERT_EQ(again.size(), 1u);
         EXPECT_EQ(QVLoader::WriteDocumentXML(again[0].get()), text);
       }},
      {"only ASCII white space leads are removed; split sections read whole",
       Project(Passes(Pass("", "<stage type='FRAGMENT'><shader>"
                               "<source profile='GL3'><![CDATA[\n\n\tvoid a]]]]><![CDATA[>b]]>"
                               "</source><source profile='ES3'><![CDATA[ \xC2\xA0x]]></source>"
                               "</shader></stage>"))),
       [](QVDocument &d) {
         EXPECT_EQ(Source(d, "GL3"), "void a]]>b");
         EXPECT_EQ(Source(d, "ES3"), "\xC2\xA0x");
       }},
      {"stages of another pass kind or misspelt are skipped",
       Project(Passes(Pass("", "<stage type='vertex'><properties><hidden>1</hidden></properties>"
                               "</stage><stage type='COMPUTE'><shader><source profile='GL3'>"
                               "<![CDATA[c]]></source></shader></stage>"
                               "<stage type='UNKNOWN'/><stage/>") +
                      Pass("",
                           "<stage type='VERTEX'><properties><hidden>1</hidden>"
                           "</properties></stage>",
                           "COMPUTE"))),
       [](QVDocument &d) {
         EXPECT_FALSE(RenderPass(d).IsShaderStageHidden(v::ShaderStage::Vertex));
         EXPECT_NE(Source(d, "GL3", v::ShaderStage::Fragment), "c");
         EXPECT_FALSE(d.GetPass(1)->IsShaderStageHidden(v::ShaderStage::Compute));
       }},
      {"vertex and fragment stay enabled; tessellation flags are stored apart",
       Project(Passes(Pass("", "<stage type='VERTEX'><properties><enabled>0</enabled>"
                               "</properties></stage><stage type='TESS_CONTROL'><properties>"
                               "<enabled>1</enabled></properties></stage>"
                               "<stage type='TESS_EVAL'><properties><enabled>0</enabled>"
                               "<fileWatch>1</fileWatch><fileWatchPath>a.glsl</fileWatchPath>"
                               "</properties></stage>"))),
       [](QVDocument &d) {
         QVRenderPass &p = RenderPass(d);
         EXPECT_TRUE(p.IsShaderStageEnabled(v::ShaderStage::Vertex));
         EXPECT_TRUE(p.IsShaderStageEnabled(v::ShaderStage::TessControl));
         EXPECT_FALSE(p.IsShaderStageEnabled(v::ShaderStage::TessEval));
         EXPECT_TRUE(p.GetShaderStage(v::ShaderStage::TessEval)->fileWatch);
         EXPECT_EQ(p.GetShaderStageFilePath(v::ShaderStage::TessEval), "a.glsl");
       }},
      {"a vector with a missing component is ignored; audio type clamped",
       Project("<properties><size><x>100</x></size><audioSourceType>5</audioSourceType>"
               "<clearColor><x>1</x><y>0</y><z>0</z><w>x</w></clearColor></properties>" +
               Passes(Pass(""))),
       [](QVDocument &d) {
         EXPECT_EQ(d.GetWidth(), 1280);
         EXPECT_EQ(d.GetAudioSourceType(), 1);
         EXPECT_EQ(d.clearColor, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
       }},
      {"hexadecimal clear colour, overridden by the target's clear",
       Project(Passes(Pass("<clearColor>#ff000080</clearColor>") +
                      Pass("<clearColor>zz</clearColor>") +
                      Pass("<clearColor>#ff0000</clearColor><rendertarget><color><clear>"
                           "<x>0</x><y>1</y><z>0</z><w>1</w></clear></color></rendertarget>"))),
       [](QVDocument &d) {
         EXPECT_EQ(RenderPass(d, 0).clearColor[3], 128.0f / 255.0f);
         EXPECT_EQ(RenderPass(d, 0).clearColor[0], 1.0f);
         EXPECT_EQ(RenderPass(d, 1).clearColor, (std::array<float, 4>{0, 0, 0, 0}));
         EXPECT_EQ(RenderPass(d, 2).clearColor, (std::array<float, 4>{0, 1, 0, 1}));
       }},
      {"the selected pass names a read pass; a pass without stages keeps its settings",
       Project("<properties><selectedRenderPassIndex>2</selectedRenderPassIndex></properties>" +
               Passes("<pass><properties><label>X</label></properties></pass>" +
                      Pass("<label>B</label>") + Pass("<label>C</label>"))),
       [](QVDocument &d) {
         EXPECT_EQ(d.GetSelectedPassIndex(), 2u);
         EXPECT_NE(d.GetPass(0)->GetName(), "X");
         EXPECT_TRUE(RenderPass(d, 1).IsMaster()) << "the first pass with stages is the master";
         EXPECT_FALSE(RenderPass(d, 2).IsMaster());
       }},
      {"the primitive path is read whatever the index",
       Project(Passes(Pass("<primitiveIndex>1</primitiveIndex>"
                           "<primitivePath>/nowhere/m.obj</primitivePath>"))),
       [](QVDocument &d) {
         EXPECT_EQ(RenderPass(d).GetPrimitiveIndex(), 1);
         EXPECT_EQ(RenderPass(d).GetPrimitivePath(), "/nowhere/m.obj");
       }},
      {"creator and the version numbers are not read; unknown elements are ignored",
       Project("<properties><creator>x</creator><versionMajor>9</versionMajor><what/>"
               "<author>A</author></properties>" +
               Passes(Pass("<label>P</label><unknown>1</unknown>"))),
       [](QVDocument &d) {
         EXPECT_EQ(d.author, "A");
         EXPECT_EQ(d.GetPass(0)->GetName(), "P");
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Documents loaded = Own(QVLoader::LoadString(c.text));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_FALSE(loaded[0]->IsModified());
    c.check(*loaded[0]);
  }
}

TEST_F(Loader, DocumentsComeInFileOrderAndOtherRootChildrenAreIgnored) {
  const std::string text =
      "<qvxml v='21'><document><properties><author>one</author></properties></document>"
      "<other/><document><properties><author>two</author></properties>" +
      Passes(Pass("")) + "</document></qvxml>";
  Documents loaded = Own(QVLoader::LoadString(text));
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0]->author, "one");
  EXPECT_TRUE(loaded[0]->GetPasses().empty()) << "no passes element, no passes";
  EXPECT_EQ(loaded[1]->author, "two");
  EXPECT_TRUE(Logged("QVLoader: Loading project: DONE!"));
}

TEST_F(Loader, TheFilesBackEndIsAppliedBeforeTheDocumentsAndAnUnusableOneIsLogged) {
  rdtest::FakeFactory gl2("GL2");
  rdtest::FakeFactory gl3("GL3");
  rdtest::FakeFactory broken("ES3", false);
  ASSERT_TRUE(app->SetRenderer("GL2"));

  Documents loaded = Own(QVLoader::LoadString(Project(Passes(Pass("")), "v='21' a='GL3'")));
  EXPECT_EQ(loaded.size(), 1u);
  EXPECT_EQ(app->GetRendererName(), "GL3");
  ASSERT_NE(v::RenderDevice::GetDefaultRenderDevice(false), nullptr);
  EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(false)->GetName(), "GL3");

  // A back-end that cannot start: the device layer falls back to another
  // registered one, and the name follows the device actually made.
  qvtest::LogCapture::Get().Clear();
  loaded = Own(QVLoader::LoadString(Project(Passes(Pass("")), "v='21' a='ES3'")));
  EXPECT_EQ(loaded.size(), 1u) << "the load goes on";
  EXPECT_EQ(broken.created, 1);
  ASSERT_NE(v::RenderDevice::GetDefaultRenderDevice(false), nullptr);
  const std::string fallback = v::RenderDevice::GetDefaultRenderDevice(false)->GetName();
  EXPECT_NE(fallback, "ES3");
  EXPECT_EQ(app->GetRendererName(), fallback);
  EXPECT_EQ(app->GetConfig().GetString(v::Pref::GeneralRenderer, ""), fallback);
  EXPECT_TRUE(Logged("SetRenderer: Renderer 'ES3' failed to start; using '" + fallback + "'."));

  // Unknown, empty and missing names change nothing.
  for (const std::string root : {"v='21' a='NOPE'", "v='21' a=''", "v='21'"}) {
    SCOPED_TRACE(root);
    loaded = Own(QVLoader::LoadString(Project(Passes(Pass("")), root)));
    EXPECT_EQ(loaded.size(), 1u) << "the load goes on";
    EXPECT_EQ(app->GetRendererName(), fallback);
    EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(false)->GetName(), fallback);
  }
  EXPECT_EQ(broken.created, 1);
  EXPECT_FALSE(app->SetRenderer("NOPE"));
  EXPECT_TRUE(Logged("SetRenderer: Unknown renderer 'NOPE'; keeping '" + fallback + "'."));
}

TEST_F(Loader, OlderVersionsGoToTheirOwnReaders) {
  rdtest::FakeFactory gl2("GL2");
  rdtest::FakeFactory gl3("GL3");
  const struct {
    std::string root;
    std::string logged;
  } cases[] = {
      {"v='3' a='GL3'", "version 3 project file"},
      {"v='2' a='GL3'", "version 2 project file"},
      {"v='abc' a='GL3'", "version 0 project file"},
      {"a='GL3'", "version 0 project file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.root);
    ASSERT_TRUE(app->SetRenderer("GL2"));
    qvtest::LogCapture::Get().Clear();
    Documents loaded = Own(QVLoader::LoadString(Project(Passes(Pass("")), c.root)));
    EXPECT_TRUE(Logged("QVLoader: Loading " + c.logged + "..."));
    // Their readers know neither document elements nor properties: one
    // render pass from the pass element (version 3) or for the whole file.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->GetPasses().size(), 1u);
    EXPECT_FALSE(loaded[0]->IsModified());
    EXPECT_EQ(app->GetRendererName(), "GL3") << "the old readers switch to their file's back-end";
  }
}

// A file of a few kilobytes could otherwise ask for thousands of passes, each
// with its render targets and its own copy of every stage source.
TEST_F(Loader, FilesAreReadUpToTheirDocumentAndPassBounds) {
  const std::string documentsBound = "QVLoader: Only the first 16 documents of a project file are "
                                     "read.";
  const std::string passesBound = "QVLoader: Only the first 64 passes of a project file are read.";
  ASSERT_EQ(QVLoader::kMaxDocuments, 16u);
  ASSERT_EQ(QVLoader::kMaxPasses, 64u);
  const struct {
    const char *name;
    std::string text;
    std::vector<std::size_t> passes; // of each document read
    std::string logged;
  } cases[] = {
      {"documents at the bound",
       "<qvxml v='21'>" + qvtest::Repeat("<document><passes><pass/></passes></document>", 16) +
           "</qvxml>",
       std::vector<std::size_t>(16, 1), ""},
      {"documents past the bound",
       "<qvxml v='21'>" + qvtest::Repeat("<document/>", 17) + "</qvxml>",
       std::vector<std::size_t>(16, 0), documentsBound},
      {"passes at the bound",
       "<qvxml v='21'><document><passes>" + qvtest::Repeat("<pass/>", 64) +
           "</passes></document></qvxml>",
       {64},
       ""},
      {"passes past the bound, counted over the documents",
       "<qvxml v='21'><document><passes>" + qvtest::Repeat("<pass/>", 40) +
           "</passes></document><document><passes>" + qvtest::Repeat("<pass type='COMPUTE'/>", 40) +
           "</passes></document><document><passes><pass/></passes></document></qvxml>",
       {40, 24, 0},
       passesBound},
      {"passes of version 3 past the bound",
       "<p v='3'>" + qvtest::Repeat("<pass/>", 1000) + "</p>",
       {64},
       passesBound},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::LogCapture::Get().Clear();
    Documents loaded = Own(QVLoader::LoadString(c.text));
    std::vector<std::size_t> passes;
    for (const auto &document : loaded) {
      passes.push_back(document->GetPasses().size());
    }
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(Logged(documentsBound), c.logged == documentsBound);
    EXPECT_EQ(Logged(passesBound), c.logged == passesBound);
  }
}

// Small files that once ended the program or held its main thread for a
// minute: nesting whose release overflowed the stack, and single tokens that
// the parser scanned again for each small piece it was fed.
TEST_F(Loader, HostileFilesAreRefusedOrReadInTime) {
  TempDir dir;
  qvtest::WriteFile(dir / "deep.qvproj", Deflate("<qvxml v='21'>" + qvtest::Repeat("<p>", 200000) +
                                                 qvtest::Repeat("</p>", 200000) + "</qvxml>"));
  qvtest::WriteFile(dir / "deeper.qvproj",
                    Deflate("<qvxml v='21'>" + qvtest::Repeat("<p>", 257) + "</qvxml>"));
  for (const std::string file : {"deep.qvproj", "deeper.qvproj"}) {
    SCOPED_TRACE(file);
    ASSERT_LT(Poco::File(dir / file).getSize(), 128u << 10) << "a small file";
    qvtest::LogCapture::Get().Clear();
    EXPECT_TRUE(Own(QVLoader::Load(dir / file)).empty());
    EXPECT_TRUE(Logged("QVLoader: Error parsing XML: 'elements nested deeper than 256 levels'"));
  }

  // A token of 8 MiB is read against 32 files whose token is a 32nd as
  // long, in the same run: linear work costs about the same, quadratic work
  // (the fault took a minute of processor for 20 MiB) about ten times more,
  // in any build (the sanitizers' reads these files several times slower)
  // and on any load. Every read starts with the memory the earlier ones
  // freed given back to the system, so that both pay alike for faulting in
  // fresh pages (see XMLParser.LongTokensCostLinearTime).
  constexpr int kPieces = 32;
  const std::string head = "<qvxml v='21'><document><properties><author>A</author>";
  const std::string tail = "</properties></document></qvxml>";
  const std::size_t length = std::size_t(8) << 20;
  const struct {
    std::string name, open, close;
  } tokens[] = {
      {"attribute", "<x a='", "'/>"},
      {"comment", "<!--", "-->"},
      {"name", "<x", "/>"},
  };
  for (const auto &t : tokens) {
    SCOPED_TRACE(t.name);
    const std::string whole = dir / (t.name + ".qvproj");
    const std::string piece = dir / (t.name + "-piece.qvproj");
    qvtest::WriteFile(whole, DeflateRepeated(head + t.open, 'a', length, t.close + tail));
    qvtest::WriteFile(piece, DeflateRepeated(head + t.open, 'a', length / kPieces, t.close + tail));
    ASSERT_LT(Poco::File(whole).getSize(), 128u << 10) << "a small file";
    int read = 0;
    const auto reads = [&](const std::string &file) {
      malloc_trim(0);
      Documents loaded = Own(QVLoader::Load(file));
      read += loaded.size() == 1 && loaded[0]->author == "A" ? 1 : 0;
    };
    constexpr int kRuns = 3;
    const double ratio = qvtest::GrowthRatio([&] { reads(whole); },
                                             [&] {
                                               for (int i = 0; i < kPieces; ++i)
                                                 reads(piece);
                                             },
                                             kRuns);
    EXPECT_EQ(read, kRuns * (1 + kPieces));
    EXPECT_LT(ratio, 4.0);
  }
}

// Sizes and counts in a project are cut to what the device takes before they
// cost anything, each with one line; inside the limits they stay.
TEST_F(Loader, SizesAndCountsAreCutToTheDevicesLimitsWithOneLineEach) {
  rdtest::FakeFactory factory("FAKE");
  v::RenderDevice::SetPreferredNames({"FAKE"});
  auto *device = static_cast<rdtest::FakeDevice *>(v::RenderDevice::GetDefaultRenderDevice(true));
  v::RenderDevice::SetPreferredNames({});
  ASSERT_NE(device, nullptr);
  device->Caps().MAX_TEXTURE_SIZE = 16384;
  device->Caps().MAX_COMPUTE_WORK_GROUP_COUNT[0] = 65535;
  device->Caps().MAX_COMPUTE_WORK_GROUP_COUNT[1] = 65535;
  device->Caps().MAX_COMPUTE_WORK_GROUP_COUNT[2] = 65535;
  const auto project = [](const std::string &size, const std::string &noise,
                          const std::string &instances, const std::string &groups) {
    return "<qvxml v='21'><document><properties><size>" + size +
           "</size></properties><params><param type='NOISE'><displayName>N</displayName>"
           "<variableName>n</variableName><resolution>" +
           noise +
           "</resolution></param></params><passes><pass type='RENDER'><properties>"
           "<instanceCount>" +
           instances +
           "</instanceCount></properties><stages/></pass><pass type='COMPUTE'><properties>"
           "<groups>" +
           groups + "</groups></properties><stages/></pass></passes></document></qvxml>";
  };
  const std::string lines[] = {
      "Document size 16448x4 is larger than the device's largest texture (16384): using 16384x4.",
      "Noise resolution 16384x1 of 'n' clamped to 4096x1!",
      "Instance count 2147483647 is more than 1048576: using 1048576.",
      "Work groups 4000000000x1x70000 are more than the device dispatches: using 65535x1x65535.",
  };
  const struct {
    const char *name;
    std::string text;
    std::array<int, 2> size, noise;
    int instances;
    std::array<std::uint32_t, 3> groups;
    bool cut;
  } cases[] = {
      {"past the limits",
       project("<x>16448</x><y>4</y>", "<x>16384</x><y>1</y>", "2147483647",
               "<x>4000000000</x><y>1</y><z>70000</z>"),
       {16384, 4}, {4096, 1}, QVRenderPass::kMaxInstanceCount, {65535, 1, 65535}, true},
      {"at the limits",
       project("<x>16384</x><y>4</y>", "<x>4096</x><y>1</y>", "1048576",
               "<x>65535</x><y>1</y><z>65535</z>"),
       {16384, 4}, {4096, 1}, 1048576, {65535, 1, 65535}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::LogCapture::Get().Clear();
    Documents loaded = Own(QVLoader::LoadString(c.text));
    ASSERT_EQ(loaded.size(), 1u);
    QVDocument &document = *loaded[0];
    EXPECT_EQ(document.GetWidth(), c.size[0]);
    EXPECT_EQ(document.GetHeight(), c.size[1]);
    EXPECT_EQ(document.GetMasterTexture()->GetWidth(), c.size[0]);
    ASSERT_EQ(document.GetParameters().size(), 1u);
    const auto *noise = dynamic_cast<const QVParameterNoise *>(document.GetParameters()[0]);
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->GetWidth(), c.noise[0]);
    EXPECT_EQ(noise->GetHeight(), c.noise[1]);
    ASSERT_EQ(document.GetPasses().size(), 2u);
    EXPECT_EQ(static_cast<QVRenderPass *>(document.GetPass(0))->GetInstanceCount(), c.instances);
    EXPECT_EQ(static_cast<QVComputePass *>(document.GetPass(1))->GetGroups(), c.groups);
    const std::vector<std::string> log = qvtest::LogCapture::Get().Lines();
    for (const std::string &line : lines) {
      const auto ends = [&line](const std::string &logged) {
        return logged.size() >= line.size() &&
               logged.compare(logged.size() - line.size(), line.size(), line) == 0;
      };
      EXPECT_EQ(std::count_if(log.begin(), log.end(), ends), c.cut ? 1 : 0) << line;
    }
  }
}

// Failures ---------------------------------------------------------------------------

TEST_F(Loader, UnreadableFilesGiveNothingAndOneLogLine) {
  TempDir dir;
  qvtest::WriteFile(dir / "malformed.qvproj", "<qvxml v='21'><document></qvxml>");
  qvtest::WriteFile(dir / "doctype.qvproj",
                    "<?xml version='1.0'?><!-- c --><!DOCTYPE qvxml [<!ENTITY a 'aaaa'>]>"
                    "<qvxml v='21'><document/></qvxml>");
  qvtest::WriteFile(dir / "fake.qvproj", "xml is not zlib");
  qvtest::WriteFile(dir / "cut.qvproj", Deflate(Project(Passes(Pass("")))).substr(0, 20));
  // A small file that inflates past the limit, made here rather than kept.
  qvtest::WriteFile(dir / "bomb.qvproj",
                    DeflateRepeated("<qvxml v='21'><document><properties><author><![CDATA[", 'a',
                                    QVLoader::kMaxTextBytes,
                                    "]]></author></properties></document></qvxml>"));
  // Larger than any project: a sparse file costs nothing.
  {
    std::FILE *file = std::fopen((dir / "huge.qvproj").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    ASSERT_EQ(
        ::truncate((dir / "huge.qvproj").c_str(), static_cast<off_t>(QVLoader::kMaxFileBytes + 1)),
        0);
  }
  ASSERT_EQ(::mkfifo((dir / "fifo.qvproj").c_str(), 0600), 0) << "a pipe never blocks the load";
  qvtest::WriteFile(dir / "empty.qvproj", "");
  qvtest::WriteFile(dir / "nodocument.qvproj", "<qvxml v='21'><other/></qvxml>");

  const struct {
    std::string path;
    std::string logged;
  } cases[] = {
      {"", ""},
      {dir / "missing.qvproj", "QVLoader: Can't read file: '" + dir / "missing.qvproj" + "'"},
      {dir.Path(), "QVLoader: Can't read file: '" + dir.Path() + "'"},
      {dir / "fifo.qvproj", "QVLoader: Can't read file: '" + dir / "fifo.qvproj" + "'"},
      {dir / "huge.qvproj", "QVLoader: Can't read file: '" + dir / "huge.qvproj" + "'"},
      {dir / "malformed.qvproj", "QVLoader: Error parsing XML: '"},
      {dir / "doctype.qvproj", "QVLoader: Error parsing XML: 'document type declarations"},
      {dir / "fake.qvproj", "QVLoader: Error inflating project file: '" + dir / "fake.qvproj"},
      {dir / "cut.qvproj", "QVLoader: Error inflating project file: '" + dir / "cut.qvproj"},
      {dir / "bomb.qvproj", "inflates past 268435456 bytes"},
      {dir / "empty.qvproj", "QVLoader: Loading project: '" + dir / "empty.qvproj"},
      {dir / "nodocument.qvproj", "QVLoader: Loading version 21 project file..."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    qvtest::LogCapture::Get().Clear();
    EXPECT_TRUE(QVLoader::Load(c.path).empty());
    EXPECT_EQ(QVLoader::s_CurrentPath, "") << "cleared on every way out";
    if (c.logged.empty()) {
      EXPECT_TRUE(qvtest::LogCapture::Get().Lines().empty());
    } else {
      EXPECT_TRUE(Logged(c.logged)) << c.logged;
    }
  }
  EXPECT_TRUE(QVLoader::LoadString("").empty());
}

TEST_F(Loader, AFailedSaveChangesNeitherTheFileNorTheDocument) {
  TempDir dir;
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  document->path = "before.qvproj";
  document->StoreSavedState(true);

  qvtest::WriteFile(dir / "locked.qvproj", "old content");
  ASSERT_EQ(::chmod((dir / "locked.qvproj").c_str(), 0444), 0);
  Poco::File(dir / "folder.qvproj").createDirectories();
  ASSERT_EQ(::mkfifo((dir / "pipe.qvproj").c_str(), 0600), 0);
  qvtest::WriteFile(dir / "earlier.qvproj", "old content");
  // A folder that is a file: nothing can be created in it, by any user.
  qvtest::WriteFile(dir / "notafolder", "");

  const auto check = [&](const std::string &target) {
    SCOPED_TRACE(target);
    qvtest::LogCapture::Get().Clear();
    EXPECT_FALSE(QVLoader::Save(document.get(), target));
    EXPECT_TRUE(Logged("QVLoader: Can't write to file: '" + target + "'"));
    EXPECT_EQ(document->path, "before.qvproj");
    EXPECT_TRUE(document->IsModified()) << "the saved state is unchanged";
  };
  for (const std::string &target :
       {dir / "locked.qvproj", dir / "folder.qvproj", dir / "missing/x.qvproj", dir / "pipe.qvproj",
        dir / "notafolder/x.qvproj"}) {
    check(target);
  }
  // The new text cannot be written whole: the earlier file stays as it was,
  // and a file that did not exist is not made.
  {
    qvtest::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.Ok());
    check(dir / "earlier.qvproj");
    check(dir / "new.qvproj");
  }
  EXPECT_EQ(qvtest::ReadFile(dir / "locked.qvproj"), "old content");
  EXPECT_EQ(qvtest::ReadFile(dir / "earlier.qvproj"), "old content");
  EXPECT_THAT(dir.Names(), ElementsAre("earlier.qvproj", "folder.qvproj", "locked.qvproj",
                                       "notafolder", "pipe.qvproj"))
      << "no empty or temporary file left";
}

// A private project stays private when saved: the new file takes the
// earlier one's mode before it replaces it.
TEST_F(Loader, SavingKeepsTheFilesMode) {
  TempDir dir;
  QVDocument document;
  document.AddRenderPass();
  for (const mode_t mode : {0600, 0640, 0664}) {
    SCOPED_TRACE(mode);
    qvtest::WriteFile(dir / "kept.qvproj", "old");
    ASSERT_EQ(::chmod((dir / "kept.qvproj").c_str(), mode), 0);
    ASSERT_TRUE(QVLoader::Save(&document, dir / "kept.qvproj"));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "kept.qvproj").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode);
    EXPECT_EQ(static_cast<unsigned char>(qvtest::ReadFile(dir / "kept.qvproj")[0]), 0x78);
  }
}

TEST_F(Loader, SavingThroughALinkReplacesTheLinkedFile) {
  TempDir dir;
  QVDocument document;
  document.AddRenderPass();
  qvtest::WriteFile(dir / "real.qvproj", "old");
  ASSERT_EQ(::symlink((dir / "real.qvproj").c_str(), (dir / "link.qvproj").c_str()), 0);
  ASSERT_TRUE(QVLoader::Save(&document, dir / "link.qvproj"));
  EXPECT_TRUE(Poco::File(dir / "link.qvproj").isLink());
  EXPECT_EQ(static_cast<unsigned char>(qvtest::ReadFile(dir / "real.qvproj")[0]), 0x78);
}

} // namespace
