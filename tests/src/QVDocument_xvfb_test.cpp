/*
 * Exercises QVDocument through its public methods: adding, removing, swapping and selecting
 * passes, the parameter lists, change tracking, output textures, filter preferences and property
 * setters. Many tests are tables of cases, each run on a fresh document, so no state passes from
 * one row to the next. Where the order of events matters, a Recorder is attached after the setup
 * and turns what the document and its passes report into text lines, which are compared as one
 * list. Tests of deferred deletion hold v::Link references, which turn false once their target is
 * gone, and call DeliverEvents to let the waiting deletions run.
 */
#include "QVDocument.h"

#include "QVLoader.h"
#include "QVModelTestSupport.h"
#include "QVParameterTexture2D.h"

#include "v/v_EventHandler.h"
#include "v/v_Notification.h"
#include "v/v_Texture.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using modeltest::PassNames;
using modeltest::VariableNames;

// Writes the document's and its passes' events as text lines.
struct Recorder {
  // Subscribes to the passes present at this moment, so a pass added later logs nothing of its
  // own. Create the recorder after the passes are added and the starting selection is made, or the
  // setup shows up in the log.
  explicit Recorder(QVDocument &d) : document(d) {
    d.selectedPassChanged.AddHandler(
        v::EventHandler<Recorder, v::VoidEventArg>(this, &Recorder::OnSelected));
    d.passRemoved.AddHandler(v::EventHandler<Recorder, QVPass *>(this, &Recorder::OnRemoved));
    d.passesSwapped.AddHandler(
        v::EventHandler<Recorder, QVDocument::PassPair>(this, &Recorder::OnSwapped));
    for (QVPass *pass : d.GetPasses()) {
      pass->selectionChanged.AddHandler(
          v::EventHandler<Recorder, v::VoidEventArg>(this, &Recorder::OnPassSelected));
      pass->mappableValueChanged.AddHandler(
          v::EventHandler<Recorder, QVMappableFunction>(this, &Recorder::OnFunction));
    }
  }
  // The event carries no index, so the handler asks the document for it. A logged "selected 1"
  // therefore also shows that the index was already updated when the event fired.
  bool OnSelected(void *, v::VoidEventArg &) {
    log.push_back("selected " + std::to_string(document.GetSelectedPassIndex()));
    return false;
  }
  // Reads the name through the pointer, so the pass must still be alive while passRemoved is being
  // raised.
  bool OnRemoved(void *, QVPass *&pass) {
    log.push_back("removed " + pass->GetName());
    return false;
  }
  // Logs the pair in the order it arrives: SwapPasses(2, 0) is expected as "swapped 2,0", not
  // sorted.
  bool OnSwapped(void *, QVDocument::PassPair &pair) {
    log.push_back("swapped " + std::to_string(pair.first) + "," + std::to_string(pair.second));
    return false;
  }
  // The cast holds because this handler is attached to events of passes alone, whose sender is the
  // pass. Attaching it to an event of the document would make the cast invalid.
  bool OnPassSelected(void *sender, v::VoidEventArg &) {
    log.push_back("pass " + static_cast<QVPass *>(sender)->GetName());
    return false;
  }
  bool OnFunction(void *sender, QVMappableFunction &function) {
    log.push_back("function " + static_cast<QVPass *>(sender)->GetName() + " " +
                  std::to_string(function));
    return false;
  }
  QVDocument &document;
  std::vector<std::string> log;
};

class Document : public modeltest::ModelTest {
protected:
  // A document with passes A, B and C.
  std::unique_ptr<QVDocument> ThreePasses() {
    // The names A, B and C come from the automatic naming in AddRenderPass. The first pass is the
    // selected one afterwards, which the SelectPass test relies on.
    auto document = std::make_unique<QVDocument>();
    for (int i = 0; i < 3; ++i) {
      document->AddRenderPass();
    }
    return document;
  }
};

// The search for a name starts at the number of passes already there and goes up until a name is
// free. With A and C present the count is 2, which gives C; that is taken, so the result is D.
// With 26 passes the letters are used up and the name is the number 26.
TEST_F(Document, PassNamesAreLettersThenNumbersSkippingNamesInUse) {
  struct Case {
    std::vector<std::string> existing; // names given to the passes before the new one
    std::string expected;
  };
  std::vector<std::string> letters;
  for (char c = 'A'; c <= 'Z'; ++c) {
    letters.push_back(std::string(1, c));
  }
  std::vector<std::string> withTwentySix = letters;
  // Still 26 passes, but now "26" is taken and "A" is free. The expected "27" shows that the
  // search only goes up and does not return to a free letter.
  withTwentySix[0] = "26";
  const std::vector<Case> cases = {
      {{}, "A"},    {{"A"}, "B"},    {{"A", "C"}, "D"},     {{"B", "A"}, "C"},
      {{"a"}, "B"}, {letters, "26"}, {withTwentySix, "27"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.existing));
    QVDocument document;
    for (const std::string &name : c.existing) {
      document.AddRenderPass()->SetName(name);
    }
    EXPECT_EQ(document.AddRenderPass()->GetName(), c.expected);
  }
}

// If the selected pass is the one removed, the selection first moves to the pass before it, or to
// the second pass when the first is removed, and only then does the removal happen. Removing a
// pass in front of the selection lowers the index by one and raises the selection events again,
// although the selected pass is the same. An index past the end changes nothing.
TEST_F(Document, RemovePassKeepsTheSelectionOnTheSamePassOrItsNeighbour) {
  struct Case {
    std::size_t selected, removed;
    std::vector<std::string> names;
    std::size_t index;
    std::string selectedName;
    std::vector<std::string> events;
  };
  // In the first row A is selected and removed: the selection goes to B at index 1, A is removed,
  // and B then slides to index 0. That gives two rounds of selection events around one removal.
  const std::vector<Case> cases = {
      {0,
       0,
       {"B", "C"},
       0,
       "B",
       {"selected 1", "pass B", "function B 2", "removed A", "selected 0", "pass B",
        "function B 2"}},
      {1, 0, {"B", "C"}, 0, "B", {"removed A", "selected 0", "pass B", "function B 2"}},
      {2, 2, {"A", "B"}, 1, "B", {"selected 1", "pass B", "function B 2", "removed C"}},
      {1, 1, {"A", "C"}, 0, "A", {"selected 0", "pass A", "function A 2", "removed B"}},
      {1, 2, {"A", "B"}, 1, "B", {"removed C"}},
      {0, 1, {"A", "C"}, 0, "A", {"removed B"}},
      {2, 3, {"A", "B", "C"}, 2, "C", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "selected " << c.selected << ", removed " << c.removed);
    auto document = ThreePasses();
    document->SelectPass(c.selected);
    Recorder recorder(*document);
    document->RemovePass(c.removed);
    EXPECT_EQ(PassNames(*document), c.names);
    EXPECT_EQ(document->GetSelectedPassIndex(), c.index);
    EXPECT_EQ(document->GetSelectedPass()->GetName(), c.selectedName);
    EXPECT_EQ(recorder.log, c.events);
  }
}

// A document keeps at least one pass, so that a selected pass exists. The refused removal raises
// no event either.
TEST_F(Document, TheOnlyPassIsNeverRemoved) {
  QVDocument document;
  document.AddRenderPass();
  Recorder recorder(document);
  document.RemovePass(0);
  EXPECT_EQ(PassNames(document), std::vector<std::string>{"A"});
  EXPECT_TRUE(recorder.log.empty());
}

// The selection follows the pass, not the position. The swap is reported first, and the selection
// events come after it only if the selected pass moved.
TEST_F(Document, SwapPassesKeepsTheSelectionOnTheSamePass) {
  struct Case {
    std::size_t selected, first, second;
    std::vector<std::string> names;
    std::size_t index;
    std::vector<std::string> events;
  };
  // With C selected at index 2, swapping 0 and 2 puts it at index 0, so "selected 0" follows the
  // swap. With B selected at index 1 the same swap leaves the index alone and logs the swap only.
  // Swapping a pass with itself, or with index 3 of three passes, is ignored without an event.
  const std::vector<Case> cases = {
      {2, 0, 2, {"C", "B", "A"}, 0, {"swapped 0,2", "selected 0", "pass C", "function C 2"}},
      {0, 0, 2, {"C", "B", "A"}, 2, {"swapped 0,2", "selected 2", "pass A", "function A 2"}},
      {2, 2, 0, {"C", "B", "A"}, 0, {"swapped 2,0", "selected 0", "pass C", "function C 2"}},
      {1, 0, 2, {"C", "B", "A"}, 1, {"swapped 0,2"}},
      {1, 1, 1, {"A", "B", "C"}, 1, {}},
      {0, 0, 3, {"A", "B", "C"}, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "selected " << c.selected << ", swap " << c.first << "," << c.second);
    auto document = ThreePasses();
    document->SelectPass(c.selected);
    // Taken before the swap, because afterwards the same index may belong to another pass.
    const std::string selectedName = document->GetSelectedPass()->GetName();
    Recorder recorder(*document);
    document->SwapPasses(c.first, c.second);
    EXPECT_EQ(PassNames(*document), c.names);
    EXPECT_EQ(document->GetSelectedPassIndex(), c.index);
    EXPECT_EQ(document->GetSelectedPass()->GetName(), selectedName);
    EXPECT_EQ(recorder.log, c.events);
  }
}

TEST_F(Document, SelectPassIgnoresTheCurrentIndexAndIndexesOutOfRange) {
  auto document = ThreePasses();
  Recorder recorder(*document);
  // The cast picks the index overload. A plain 0 also converts to a null pass pointer, which would
  // make the call ambiguous.
  document->SelectPass(std::size_t(0));
  document->SelectPass(std::size_t(3));
  QVDocument other;
  other.AddRenderPass();
  // A pass of another document is not found here and is ignored, even though its own index, 0,
  // would be valid in this document.
  document->SelectPass(other.GetPass(0));
  EXPECT_TRUE(recorder.log.empty());
  document->SelectPass(document->GetPass(2));
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"selected 2", "pass C", "function C 2"}));
}

TEST_F(Document, DefaultDocumentHoldsTheDefaultParametersInEachList) {
  // CreateDefault hands over a raw pointer that the caller must delete.
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  ASSERT_EQ(document->GetPasses().size(), 1u);
  QVPass *pass = document->GetPass(0);
  EXPECT_EQ(pass->GetName(), "A");
  EXPECT_TRUE(static_cast<QVRenderPass *>(pass)->IsMaster());
  EXPECT_EQ(pass->GetSelectedShaderStage(), std::size_t(v::ShaderStage::Fragment));
  EXPECT_TRUE(pass->GetParameters().empty());

  std::vector<QVParameterKind::Type> kinds;
  for (const QVParameter *parameter : document->GetParameters()) {
    kinds.push_back(parameter->GetKind());
  }
  EXPECT_THAT(kinds, ElementsAre(0, 16, 5, 12));
  EXPECT_THAT(VariableNames(document->GetParameters()),
              ElementsAre("time", "resolution", "mouse", "spectrum"));
  std::vector<std::string> displayNames;
  for (const QVParameter *parameter : document->GetParameters()) {
    displayNames.push_back(parameter->GetDisplayName());
  }
  EXPECT_THAT(displayNames,
              ElementsAre("Clock", "Frame Resolution", "Mouse", "Audio Spectrum Split"));

  struct StageList {
    int type;
    std::vector<std::string> names;
    std::vector<QVParameterKind::Type> kinds;
  };
  // An empty list and a missing stage are different things: the tessellation control stage exists
  // without parameters, while asking this render pass for its compute stage gives null, as checked
  // below the loop.
  const std::vector<StageList> stages = {
      {v::ShaderStage::Vertex, {"mvp"}, {24}},
      {v::ShaderStage::TessControl, {}, {}},
      {v::ShaderStage::TessEval, {"mvp"}, {24}},
      {v::ShaderStage::Geometry, {"mvp"}, {24}},
      {v::ShaderStage::Fragment,
       {"prevFrame", "prevPass", "texture0", "texture1", "texture2", "texture3"},
       {18, 19, 37, 37, 37, 37}},
  };
  for (const StageList &expected : stages) {
    SCOPED_TRACE(expected.type);
    QVShaderStage *stage = pass->GetShaderStage(expected.type);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(VariableNames(stage->GetParameters()), expected.names);
    std::vector<QVParameterKind::Type> stageKinds;
    for (const QVParameter *parameter : stage->GetParameters()) {
      stageKinds.push_back(parameter->GetKind());
    }
    EXPECT_EQ(stageKinds, expected.kinds);
  }
  EXPECT_EQ(pass->GetShaderStage(v::ShaderStage::Compute), nullptr);

  const auto &textures = pass->GetShaderStage(v::ShaderStage::Fragment)->GetParameters();
  // Starts at 2 to skip prevFrame and prevPass. Display names count from one while variable names
  // count from zero, so texture0 at index 2 is shown as "Texture 1".
  for (std::size_t i = 2; i < textures.size(); ++i) {
    EXPECT_EQ(textures[i]->GetDisplayName(), "Texture " + std::to_string(i - 1));
    EXPECT_FALSE(textures[i]->uiExpanded);
  }
  EXPECT_TRUE(textures[0]->uiExpanded);
  EXPECT_FALSE(document->IsModified());
}

// IsModified compares the present project text with the digest stored at the last saved state,
// rather than keeping a flag. Setting a value back to what it was therefore makes the document
// unmodified again.
TEST_F(Document, ModificationFollowsTheDigestOfTheProjectText) {
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  EXPECT_FALSE(document->IsModified());
  EXPECT_EQ(document->GetSavedStateDigest().size(), 32u);

  document->uiExpandedAudio = false;
  EXPECT_TRUE(document->IsModified());
  document->uiExpandedAudio = true;
  EXPECT_FALSE(document->IsModified()) << "the same text again is not a change";

  QVShaderStage *fragment = document->GetPass(0)->GetShaderStage(v::ShaderStage::Fragment);
  v::ShaderResource *shader =
      v::Resources::GetInstance().GetShaderResource(fragment->GetShaderId());
  ASSERT_NE(shader, nullptr);
  // The source lives in the shader resource, not in the document, yet it is part of the project
  // text and so counts as a change.
  shader->SetSource("void main() {}\n", "GL3");
  EXPECT_TRUE(document->IsModified());
  // Makes the present text the new reference without undoing the edit.
  document->StoreSavedState();
  EXPECT_FALSE(document->IsModified());

  // Run-time state the project does not keep is no change.
  document->frameNumber = 100;
  document->combinedImageFrame = 3;
  EXPECT_FALSE(document->IsModified());

  document->GetPass(0)->SetShaderStageHidden(v::ShaderStage::Geometry, true);
  EXPECT_TRUE(document->IsModified());
}

// Removal takes an object off its list at once but deletes it only when events are next delivered,
// so code still holding the pointer during the present event can go on using it.
TEST_F(Document, RemovedParametersAndPassesLiveUntilTheNextDelivery) {
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  document->AddRenderPass();
  QVPass *pass = document->GetPass(1);
  pass->AddParameter(new QVParameter("Integer", "value1", 25, v::ShaderParameterType::Int1));
  QVShaderStage *fragment = pass->GetShaderStage(v::ShaderStage::Fragment);

  // The links are taken before the removals, because afterwards index 0 names the next parameter,
  // or nothing at all in the pass's list.
  v::Link<QVParameter> documentParameter(document->GetParameters()[0]);
  v::Link<QVParameter> passParameter(pass->GetParameters()[0]);
  v::Link<QVParameter> stageParameter(fragment->GetParameters()[0]);
  document->RemoveParameter(0);
  pass->RemoveParameter(0);
  fragment->RemoveParameter(0);
  // An index past the end is ignored: of the four default parameters only the one removed above is
  // gone, which leaves three.
  document->RemoveParameter(99);
  EXPECT_EQ(document->GetParameters().size(), 3u);
  EXPECT_TRUE(pass->GetParameters().empty());
  ASSERT_TRUE(documentParameter && passParameter && stageParameter);
  EXPECT_EQ(documentParameter->GetVariableName(), "time");
  EXPECT_EQ(passParameter->GetVariableName(), "value1");
  EXPECT_EQ(stageParameter->GetVariableName(), "prevFrame");

  v::Link<QVPass> removedPass(pass);
  // The pass goes while parameters of its own and of its stage still wait for deletion. One
  // delivery must clear all of them.
  document->RemovePass(1);
  EXPECT_TRUE(removedPass);
  EXPECT_EQ(document->GetPasses().size(), 1u);

  DeliverEvents();
  EXPECT_FALSE(documentParameter);
  EXPECT_FALSE(passParameter);
  EXPECT_FALSE(stageParameter);
  EXPECT_FALSE(removedPass);
}

TEST_F(Document, DisposalsStillWaitingAreDeletedWithTheirOwner) {
  // Declared outside the block so that the links outlive the document and can show that its
  // destructor deleted what was still waiting.
  v::Link<QVParameter> parameter;
  v::Link<QVPass> pass;
  {
    std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
    document->AddRenderPass();
    parameter = document->GetParameters()[1];
    pass = document->GetPass(1);
    document->RemoveParameter(1);
    document->RemovePass(1);
    EXPECT_TRUE(parameter && pass);
  }
  EXPECT_FALSE(parameter);
  EXPECT_FALSE(pass);
  DeliverEvents(); // nothing left to deliver to
}

TEST_F(Document, StructuralChangesMarkTheParameterLayoutDirty) {
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  QVPass *pass = document->GetPass(0);
  using Change = void (*)(QVDocument &, QVPass &);
  // The rows run in order on one document and build on each other. "Pass parameter removed" needs
  // the parameter added in the row before it, and "pass removed" needs the second pass just added,
  // since the only pass of a document cannot be removed.
  const std::vector<std::pair<std::string, Change>> changes = {
      {"document parameter added",
       [](QVDocument &d, QVPass &) {
         d.AddParameter(new QVParameter("F", "f", 29, v::ShaderParameterType::Float1));
       }},
      {"document parameter removed", [](QVDocument &d, QVPass &) { d.RemoveParameter(0); }},
      {"pass parameter added",
       [](QVDocument &, QVPass &p) {
         p.AddParameter(new QVParameter("F", "g", 29, v::ShaderParameterType::Float1));
       }},
      {"pass parameter removed", [](QVDocument &, QVPass &p) { p.RemoveParameter(0); }},
      {"stage parameter removed",
       [](QVDocument &, QVPass &p) {
         p.GetShaderStage(v::ShaderStage::Fragment)->RemoveParameter(0);
       }},
      {"pass added", [](QVDocument &d, QVPass &) { d.AddRenderPass(); }},
      {"pass removed", [](QVDocument &d, QVPass &) { d.RemovePass(1); }},
  };
  for (const auto &[name, change] : changes) {
    SCOPED_TRACE(name);
    // Cleared before each change, so that a set flag can come only from that change.
    document->SetParametersDirty(false);
    change(*document, *pass);
    EXPECT_TRUE(document->AreParametersDirty());
  }

  document->SetParametersDirty(false);
  // Disabling a pass leaves the layout flag alone, while enabling it again sets the flag.
  pass->SetEnabled(false);
  EXPECT_FALSE(document->AreParametersDirty()) << "disabling does not";
  pass->SetEnabled(true);
  EXPECT_TRUE(document->AreParametersDirty());
}

TEST_F(Document, VariableNamesAreLookedUpInEveryListByTheFirstUniform) {
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  // The default pass has no parameters of its own, so one is added to have a name to find in that
  // list too. The other names come from the document's and the stages' lists.
  document->GetPass(0)->AddParameter(
      new QVParameter("Integer", "value1", 25, v::ShaderParameterType::Int1));
  for (const char *name : {"time", "spectrum", "value1", "mvp", "prevPass", "texture3"}) {
    EXPECT_TRUE(document->IsVariableNameUsed(name)) << name;
  }
  // The comparison is exact: "Time" differs from "time" in case alone, and "Clock" is a display
  // name, which does not count.
  for (const char *name : {"Time", "time1", "texture4", "", "Clock"}) {
    EXPECT_FALSE(document->IsVariableNameUsed(name)) << name;
  }
}

TEST_F(Document, SetSizeRecreatesTheOutputTexturesBeforeItsEvent) {
  QVDocument document;
  int events = 0;
  struct Counter {
    int *count;
    QVDocument *document;
    int width = 0;
    // Reads the width inside the handler, because a check made after SetSize returns could not
    // tell whether the textures were replaced before or after the event.
    bool OnSize(void *, v::VoidEventArg &) {
      ++*count;
      width = document->GetMasterTexture()->GetWidth();
      return false;
    }
  } counter{&events, &document};
  document.sizeChanged.AddHandler(
      v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::OnSize));
  EXPECT_EQ(document.GetMasterTexture()->GetWidth(), 1280);
  EXPECT_EQ(document.GetMasterTexture()->GetHeight(), 720);
  EXPECT_EQ(document.GetMasterTexture()->GetFormat(), v::TextureFormat::RGBA32F);

  // A zero width or height is refused, and the size the document already has is no change, so none
  // of the three calls raises the event.
  document.SetSize(0, 720);
  document.SetSize(1920, 0);
  document.SetSize(1280, 720);
  EXPECT_EQ(events, 0);

  v::Texture2D *before = document.GetMasterTexture();
  document.SetSize(1920, 1080);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(counter.width, 1920) << "textures are new when the event fires";
  EXPECT_NE(document.GetMasterTexture(), before);
  for (v::Texture2D *texture :
       {document.GetMasterTexture(), document.GetEditorTexture(), document.GetCombinedTexture()}) {
    EXPECT_EQ(texture->GetWidth(), 1920);
    EXPECT_EQ(texture->GetHeight(), 1080);
  }
  // FindPreviousFrameTexture only looks, while GetPreviousFrameTexture creates the texture when it
  // is missing. After a resize the lookup gives null again until the next Get.
  EXPECT_EQ(document.FindPreviousFrameTexture(), nullptr) << "made on first use only";
  ASSERT_NE(document.GetPreviousFrameTexture(), nullptr);
  EXPECT_EQ(document.GetPreviousFrameTexture()->GetWidth(), 1920);
  document.SetSize(640, 360);
  EXPECT_EQ(document.FindPreviousFrameTexture(), nullptr) << "dropped with the old size";
  EXPECT_NE(v::Resources::GetInstance().GetResource(document.GetId() + ".Combined"), nullptr);
}

TEST_F(Document, OutputTexturesLeaveTheResourceManagerWithTheDocument) {
  std::string id;
  {
    QVDocument document;
    id = document.GetId();
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_TRUE(v::Resources::GetInstance().HasResource(id + ".Master"));
    // The previous frame texture is made on demand. Without this call the check of its suffix
    // below would pass even if the destructor forgot it.
    ASSERT_NE(document.GetPreviousFrameTexture(), nullptr);
  }
  for (const char *suffix : {".Master", ".Editor", ".Combined", ".PreviousFrame"}) {
    EXPECT_FALSE(v::Resources::GetInstance().HasResource(id + suffix)) << suffix;
  }
}

TEST_F(Document, FilterPreferencesSelectTheMasterTextureFilters) {
  // Set before the document is constructed, since the constructor reads the preferences.
  // "bilinear" is not a known name and falls back to 0.
  app->GetConfig().SetString("output.filter.min", "linear_linear");
  app->GetConfig().SetString("output.filter.mag", "bilinear");
  QVDocument document;
  EXPECT_EQ(document.GetMinFilter(), 5);
  EXPECT_EQ(document.GetMagFilter(), 0);
  EXPECT_EQ(document.GetMasterTexture()->GetSamplerState().minFilter, 5);
  EXPECT_EQ(document.GetMasterTexture()->GetSamplerState().magFilter, 0);

  app->GetConfig().SetString("output.filter.mag", "Linear");
  // The notification is handed straight to the document, which then applies the new value to the
  // master texture it already has.
  v::ConfigNotification changed("output.filter.mag");
  document.OnConfigNotification(&changed);
  EXPECT_EQ(document.GetMasterTexture()->GetSamplerState().magFilter, 1);
  EXPECT_EQ(document.GetEditorTexture()->GetSamplerState(), v::SamplerState())
      << "only the output image follows the preferences";
}

// Case is ignored, but spaces are not trimmed, so " LINEAR" falls back to 0. The magnification
// filter knows only NEAREST and LINEAR: "LINEAR_LINEAR" gives 5 for minification and 0 for
// magnification.
TEST(TextureFilterNames, ParseUpperCasedAndFallBackToNearest) {
  struct Case {
    std::string name;
    std::int32_t min, mag;
  };
  const std::vector<Case> cases = {
      {"NEAREST", 0, 0},         {"linear", 1, 1},
      {"Nearest_Nearest", 2, 0}, {"NEAREST_LINEAR", 3, 0},
      {"linear_nearest", 4, 0},  {"LINEAR_LINEAR", 5, 0},
      {"bilinear", 0, 0},        {"", 0, 0},
      {" LINEAR", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextureMinFilterFromString(c.name), c.min);
    EXPECT_EQ(TextureMagFilterFromString(c.name), c.mag);
  }
  const std::vector<std::string> names = {"NEAREST",        "LINEAR",         "NEAREST_NEAREST",
                                          "NEAREST_LINEAR", "LINEAR_NEAREST", "LINEAR_LINEAR"};
  // The list is indexed by code, so its order must match the numbers the parser returns. Codes
  // outside 0 to 5 come back as NEAREST.
  for (std::int32_t code = 0; code < 6; ++code) {
    EXPECT_EQ(TextureMinFilterToString(code), names[code]);
  }
  EXPECT_EQ(TextureMinFilterToString(6), "NEAREST");
  EXPECT_EQ(TextureMinFilterToString(-1), "NEAREST");
}

TEST_F(Document, DisplayNameIsTheFileNameWithoutItsLastExtension) {
  QVDocument document;
  EXPECT_EQ(document.GetDisplayName(), "Untitled");
  // Only the part after the last dot is dropped, so "scene.final.qvproj" is shown as
  // "scene.final". An empty path, as above, gives "Untitled".
  document.path = "/home/user/projects/scene.final.qvproj";
  EXPECT_EQ(document.GetDisplayName(), "scene.final");
  document.path = "/tmp/plain";
  EXPECT_EQ(document.GetDisplayName(), "plain");
}

TEST_F(Document, PropertySettersFireOnlyOnAChange) {
  QVDocument document;
  struct Counter {
    int count = 0;
    bool On(void *, v::VoidEventArg &) {
      ++count;
      return false;
    }
  } enabled, source, path;
  document.enabledChanged.AddHandler(
      v::EventHandler<Counter, v::VoidEventArg>(&enabled, &Counter::On));
  document.audioSourceTypeChanged.AddHandler(
      v::EventHandler<Counter, v::VoidEventArg>(&source, &Counter::On));
  document.audioFilePathChanged.AddHandler(
      v::EventHandler<Counter, v::VoidEventArg>(&path, &Counter::On));
  // These are the values a new document already has, so no setter may report a change.
  document.SetEnabled(true);
  document.SetAudioSourceType(0);
  document.SetAudioFilePath("");
  EXPECT_EQ(enabled.count + source.count + path.count, 0);
  document.SetEnabled(false);
  document.SetAudioSourceType(7);
  document.SetAudioFilePath("a.wav");
  // The same path a second time must not fire again, which is why the count expected below is 1
  // after two calls.
  document.SetAudioFilePath("a.wav");
  EXPECT_EQ(enabled.count, 1);
  EXPECT_EQ(source.count, 1);
  EXPECT_EQ(path.count, 1);
  EXPECT_FALSE(document.IsEnabled());
  EXPECT_EQ(document.GetAudioSourceType(), 7) << "no range check here";
}

} // namespace
