// The mapping event helper of its own (beside the engine's): what it leaves
// on a document when it goes, renames of a pass added while it follows, and
// its move to another document.
#include "QVMappingEventHelper.h"

#include "QVModelTestSupport.h"
#include "QVViewTestSupport.h"

#include "v/v_EventHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The handler count of every event a follower of the document subscribes
// to: the document's five, each pass's four, each stage's parameter-added.
std::vector<std::size_t> HandlerCounts(const QVDocument &document) {
  std::vector<std::size_t> counts = {
      document.passAdded.HandlerCount(),     document.passRemoved.HandlerCount(),
      document.selectedPassChanged.HandlerCount(), document.parameterAdded.HandlerCount(),
      document.parameterRemoved.HandlerCount()};
  for (const QVPass *pass : document.GetPasses()) {
    for (const auto *event : {&pass->selectionChanged, &pass->nameChanged, &pass->parameterAdded,
                              &pass->parameterRemoved})
      counts.push_back(event->HandlerCount());
    for (std::size_t type = 0; type < v::ShaderStage::kCount; ++type)
      if (const QVShaderStage *stage = pass->GetShaderStage(type))
        counts.push_back(stage->parameterAdded.HandlerCount());
  }
  return counts;
}

class MappingEventHelper : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    first = QVDocument::CreateDefault();
    first->AddComputePass();
    app->AddDocument(first);
    // The engine's own helper follows the document from here on.
    app->SelectPass(0);
    DeliverEvents();
  }
  void TearDown() override {
    DropHelper();
    modeltest::ModelTest::TearDown();
  }
  // A helper of the test's, its notifications counted while it lives.
  void MakeHelper() {
    helper = std::make_unique<QVMappingEventHelper>();
    changes = std::make_unique<viewtest::EventCount>(helper->changed);
  }
  void DropHelper() {
    changes.reset();
    helper.reset();
  }
  int Changes() const { return changes->count; }

  QVDocument *first = nullptr; // owned by the application
  std::unique_ptr<QVMappingEventHelper> helper;
  std::unique_ptr<viewtest::EventCount> changes;
};

TEST_F(MappingEventHelper, AfterItGoesNoHandlerOfItStaysOnTheDocumentItsPassesOrStages) {
  const std::vector<std::size_t> without = HandlerCounts(*first);
  MakeHelper();
  app->SelectPass(1);
  // Added while it follows: the new pass and its stages are followed too.
  first->AddRenderPass();
  DeliverEvents();
  const std::vector<std::size_t> following = HandlerCounts(*first);
  ASSERT_GT(following.size(), without.size());
  for (std::size_t i = 0; i < without.size(); ++i)
    EXPECT_EQ(following[i], without[i] + 1) << "event " << i;

  DropHelper();
  std::vector<std::size_t> expected = HandlerCounts(*first);
  // What the engine's helper holds on the new pass stays; nothing more.
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(expected[i], following[i] - 1) << "event " << i;
}

TEST_F(MappingEventHelper, ANewPassIsFollowedAndItsRenamesNotifyOnceEach) {
  MakeHelper();
  app->SelectPass(0);
  DeliverEvents();
  ASSERT_EQ(Changes(), 1);
  QVPass *added = first->AddRenderPass();
  DeliverEvents();
  EXPECT_EQ(Changes(), 2);
  added->SetName("Renamed");
  EXPECT_EQ(Changes(), 2) << "queued until the next delivery";
  DeliverEvents();
  EXPECT_EQ(Changes(), 3);
  added->SetName("Again");
  DeliverEvents();
  EXPECT_EQ(Changes(), 4);
}

TEST_F(MappingEventHelper, APassOfAnotherDocumentMovesTheLinkAndTheOldDocumentFallsSilent) {
  MakeHelper();
  app->SelectPass(0);
  DeliverEvents();
  ASSERT_EQ(helper->GetDocument(), first);
  const std::vector<std::size_t> firstFollowed = HandlerCounts(*first);

  QVDocument *second = QVDocument::CreateDefault();
  app->AddDocument(second);
  app->SelectDocument(1);
  app->SelectPass(0);
  DeliverEvents();
  EXPECT_EQ(helper->GetDocument(), second);
  changes->count = 0;

  first->AddRenderPass();
  first->GetPass(0)->SetName("Old");
  DeliverEvents();
  EXPECT_EQ(Changes(), 0);
  std::vector<std::size_t> firstAfter = HandlerCounts(*first);
  firstAfter.resize(firstFollowed.size()); // the pass added since is not compared
  for (std::size_t i = 0; i < firstFollowed.size(); ++i)
    EXPECT_LT(firstAfter[i], firstFollowed[i]) << "event " << i;

  second->AddRenderPass();
  DeliverEvents();
  EXPECT_EQ(Changes(), 1);
}

} // namespace
