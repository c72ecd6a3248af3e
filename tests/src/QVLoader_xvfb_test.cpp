#include "QVLoader.h"

#include "QVModelTestSupport.h"

#include <gmock/gmock.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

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

class Writer : public modeltest::ModelTest {};

TEST_F(Writer, DocumentTextHoldsEveryPassStageAndProfileInOrder) {
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  QVShaderStage *fragment = document->GetPass(0)->GetShaderStage(v::ShaderStage::Fragment);
  v::Resources &resources = v::Resources::GetInstance();
  const std::string id = fragment->GetShaderId();
  resources.SetShaderSource(id, "es source", "ES3");
  resources.SetShaderSource(id, "dx source", "DX9");

  const std::string text = QVLoader::WriteDocumentXML(document.get());
  EXPECT_EQ(text.rfind("<document><properties>", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 27), "</pass></passes></document>");
  const std::string markup =
      std::regex_replace(text, std::regex("<!\\[CDATA\\[[^\\]]*\\]\\]>"), "");
  EXPECT_EQ(markup.find('\n'), std::string::npos) << "no line break outside text sections";
  EXPECT_THAT(Attributes(text, "pass", "type"), ElementsAre("RENDER"));
  EXPECT_THAT(Attributes(text, "stage", "type"),
              ElementsAre("VERTEX", "TESS_CONTROL", "TESS_EVAL", "GEOMETRY", "FRAGMENT"));
  const std::size_t fragmentStage = text.find("<stage type='FRAGMENT'>");
  EXPECT_THAT(Attributes(text.substr(fragmentStage), "source", "profile"),
              ElementsAre("DX9", "ES3", "GL3"));
  EXPECT_THAT(text, HasSubstr("<source profile='ES3'><![CDATA[es source]]></source>"));
  EXPECT_THAT(text, HasSubstr("<variableName><![CDATA[texture3]]></variableName>"));
  EXPECT_EQ(QVLoader::WriteDocumentXML(document.get()), text) << "writing changes nothing";
  EXPECT_EQ(QVLoader::WriteDocumentXML(nullptr), "");
}

TEST_F(Writer, TextSectionsKeepTheirEndMarkerReadable) {
  QVDocument document;
  document.AddRenderPass();
  document.author = "a]]>b";
  const std::string text = QVLoader::WriteDocumentXML(&document);
  EXPECT_THAT(text, HasSubstr("<author><![CDATA[a]]]]><![CDATA[>b]]></author>"));
}

TEST_F(Writer, ValuesOfConstantsCountAsContent) {
  QVDocument document;
  document.AddRenderPass();
  auto *value = new QVParameter("Float", "value1", 29, v::ShaderParameterType::Float1);
  document.AddParameter(value);
  document.StoreSavedState();
  value->GetUniform()->SetFloat(0.25f);
  EXPECT_TRUE(document.IsModified());
  EXPECT_THAT(QVLoader::WriteDocumentXML(&document), HasSubstr("<value>0.25</value>"));
}

} // namespace
