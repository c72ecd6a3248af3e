// Every sample of the catalogue, through the loader: it inflates, parses to
// one document in one of the two stored format versions, and each enabled
// stage of each pass passes the shading-language front-end for the OpenGL 3
// and OpenGL ES 3 back-ends, as the editor would compile it.
#include "qvtest_StockSamples.h"

#include "QVComputePass.h"
#include "QVDocument.h"
#include "QVLoader.h"
#include "QVModelTestSupport.h"
#include "QVPass.h"
#include "QVShaderEvaluation.h"
#include "QVShaderStage.h"

#include "v/sc_Glslang.h"
#include "v/v_Resource.h"
#include "v/v_ShaderTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The text each back-end compiles: a compute stage gets its pass's
// work-group size as the editor's evaluation gives it.
std::string CompiledText(QVPass *pass, QVShaderStage *stage, int type, const std::string &profile) {
  std::string text = v::Resources::GetInstance().GetShaderSource(stage->GetShaderId(), profile);
  if (type == v::ShaderStage::Compute) {
    if (auto *compute = dynamic_cast<QVComputePass *>(pass)) {
      const auto &threads = compute->GetThreads();
      text = QVShaderEvaluation::InsertLocalSize(text, threads[0], threads[1], threads[2]);
    }
  }
  return text;
}

class StockProjectSamples : public modeltest::ModelTest {};

TEST_F(StockProjectSamples, EachSampleLoadsAsOneUnmodifiedDocumentWhoseStagesValidate) {
  sc::Glslang glslang;
  std::set<std::string> versions;
  const std::vector<qvtest::StockSample> samples = qvtest::StockSamples();
  for (const qvtest::StockSample &sample : samples) {
    SCOPED_TRACE(sample.file);
    const std::string &text = sample.text;
    ASSERT_FALSE(text.empty());
    std::smatch root;
    ASSERT_TRUE(std::regex_search(text, root, std::regex("<qvxml v='([0-9]+)'")));
    versions.insert(root[1]);

    std::vector<QVDocument *> loaded = QVLoader::LoadString(text);
    ASSERT_EQ(loaded.size(), 1u);
    std::unique_ptr<QVDocument> document(loaded.front());
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(document->path.empty());
    EXPECT_FALSE(document->comment.empty());
    ASSERT_FALSE(document->GetPasses().empty());

    int validated = 0;
    for (QVPass *pass : document->GetPasses()) {
      for (int type = 0; type < v::ShaderStage::kCount; ++type) {
        QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
        if (stage == nullptr || !stage->enabled)
          continue;
        for (const char *profile : {"GL3", "ES3"}) {
          SCOPED_TRACE(std::string(profile) + " stage " + std::to_string(type));
          const std::string source = CompiledText(pass, stage, type, profile);
          ASSERT_FALSE(source.empty());
          std::string log;
          EXPECT_TRUE(glslang.Validate(
              v::ShaderStageToCrossStage(static_cast<v::ShaderStage::Type>(type)), source, log))
              << log << "\n"
              << source;
          ++validated;
        }
      }
    }
    EXPECT_GE(validated, 2);
  }
  EXPECT_GT(samples.size(), 6u);
  EXPECT_EQ(versions, (std::set<std::string>{"16", "18"}));
}

} // namespace
