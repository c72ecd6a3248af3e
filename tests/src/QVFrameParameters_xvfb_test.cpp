// The frame parameters: counter, delta, resolution, and the editor,
// previous-frame and previous-pass images.

#include "QVModelTestSupport.h"
#include "QVParameterEditorFrame.h"
#include "QVParameterFrameDelta.h"
#include "QVParameterFrameNumber.h"
#include "QVParameterFrameResolution.h"
#include "QVParameterPrevFrame.h"
#include "QVParameterPrevPass.h"

#include "v/v_EventHandler.h"
#include "v/v_Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using modeltest::FakeTime;

// Counts how often an event reaches it. Handlers are bound to its address, so a test keeps it as a
// local beside the parameter it observes.
struct Counter {
  int count = 0;
  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
};

// Copies the first sizeof(T) bytes of the uniform's untyped data, so T must match what the
// parameter stores there: a 32-bit integer for the frame number, one float for the delta, two for
// the resolution.
template <class T> T Read(const QVParameter &parameter) {
  T value{};
  std::memcpy(&value, parameter.GetUniform()->GetData(), sizeof(T));
  return value;
}

// Two adjacent floats, width first, so that Read can fill both from the uniform in one copy.
struct Size {
  float width, height;
};

class FrameParameters : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    // A fatal failure or a skip in the base SetUp only returns from that function, so it has to be
    // asked for here before anything is built on top of it.
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    document = std::make_unique<QVDocument>();
    // Added in this order, first has index 0 and second index 1, which is the index RemovePass
    // gets below.
    first = static_cast<QVRenderPass *>(document->AddRenderPass());
    second = static_cast<QVRenderPass *>(document->AddRenderPass());
  }
  void TearDown() override {
    // Members outlive TearDown, so without this reset the document would be destroyed only after
    // the base class had torn down its part.
    document.reset();
    modeltest::ModelTest::TearDown();
  }
  std::unique_ptr<QVDocument> document;
  QVRenderPass *first = nullptr;
  QVRenderPass *second = nullptr;
};

TEST_F(FrameParameters, FrameNumberFollowsTheDocumentAndResetsIt) {
  QVParameterFrameNumber number("Frame Number", "frame1", document.get());
  document->frameNumber = 41;
  number.Update();
  EXPECT_EQ(Read<std::int32_t>(number), 41);
  number.ResetFrameNumber();
  EXPECT_EQ(document->frameNumber, 0);
  // The reset writes to the document; the uniform is checked only after another update has copied
  // the 0.
  number.Update();
  EXPECT_EQ(Read<std::int32_t>(number), 0);
}

TEST_F(FrameParameters, FrameDeltaMeasuresFromConstructionThenBetweenUpdates) {
  // Declared before the parameter because the first delta counts from construction, which must
  // already see the fake clock.
  FakeTime time;
  QVParameterFrameDelta delta("Frame Delta", "delta1");
  time.Advance(2000000);
  delta.Update();
  EXPECT_FLOAT_EQ(Read<float>(delta), 2.0f);
  // Time advances in microseconds: 2000000 gave 2.0 s, and 16667 now gives 0.016667 rather than
  // 2.016667, since each update starts a new interval.
  time.Advance(16667);
  delta.Update();
  EXPECT_FLOAT_EQ(Read<float>(delta), 0.016667f);
}

TEST_F(FrameParameters, ResolutionFollowsTheLinkedPassOrTheDocument) {
  QVParameterFrameResolution resolution("Frame Resolution", "resolution1", document.get());
  Counter settings;
  resolution.settingsChanged.AddHandler(
      v::EventHandler<Counter, v::VoidEventArg>(&settings, &Counter::On));
  resolution.Update();
  Size size = Read<Size>(resolution);
  EXPECT_EQ(size.width, 1280.0f);
  EXPECT_EQ(size.height, 720.0f);

  second->SetResolution(640, 360);
  resolution.SetRenderPass(second);
  resolution.SetRenderPass(second);
  EXPECT_EQ(settings.count, 1) << "linking the same pass again fires nothing";
  resolution.Update();
  size = Read<Size>(resolution);
  EXPECT_EQ(size.width, 640.0f);
  EXPECT_EQ(size.height, 360.0f);

  second->SetName("Half");
  EXPECT_EQ(settings.count, 2) << "a rename of the linked pass";
  first->SetName("Other");
  EXPECT_EQ(settings.count, 2);

  // Index 1 is the linked pass. The link is checked once pending events have been delivered.
  document->RemovePass(1);
  DeliverEvents();
  EXPECT_EQ(resolution.GetRenderPass(), nullptr);
  resolution.Update();
  size = Read<Size>(resolution);
  EXPECT_EQ(size.width, 1280.0f) << "the document's size again";
}

TEST_F(FrameParameters, PreviousPassSamplesTheLinkedPassesColourOrDepth) {
  QVParameterPrevPass prevPass("Previous Pass", "prevPass1", document.get());
  Counter settings;
  prevPass.settingsChanged.AddHandler(
      v::EventHandler<Counter, v::VoidEventArg>(&settings, &Counter::On));
  v::Texture2D placeholder(nullptr);
  prevPass.SetTexture(&placeholder);
  prevPass.Update();
  EXPECT_EQ(prevPass.GetUniform()->GetTexture(), &placeholder) << "no link keeps the texture";

  prevPass.SetRenderPass(first);
  prevPass.Update();
  EXPECT_EQ(prevPass.GetUniform()->GetTexture(), first->GetColorTexture());
  prevPass.SetAttachment(false);
  prevPass.SetAttachment(false);
  // One event from linking the pass and one from the first switch to depth; repeating the same
  // value adds none.
  EXPECT_EQ(settings.count, 2);
  prevPass.Update();
  EXPECT_EQ(prevPass.GetUniform()->GetTexture(), first->GetDepthTexture());
  EXPECT_EQ(first->GetDepthTexture()->GetFormat(), v::TextureFormat::D16);
}

TEST_F(FrameParameters, PreviousFrameSamplesTheDocumentsPreviousFrameTexture) {
  QVParameterPrevFrame prevFrame("Previous Frame", "prevFrame1", document.get());
  prevFrame.Update();
  v::Texture2D *previous = document->FindPreviousFrameTexture();
  ASSERT_NE(previous, nullptr) << "made by the first update";
  EXPECT_EQ(prevFrame.GetUniform()->GetTexture(), previous);
  EXPECT_NE(previous, document->GetMasterTexture());
  document->Update();
  prevFrame.Update();
  EXPECT_EQ(prevFrame.GetUniform()->GetTexture(), previous);

  // A new size drops the texture; the next update links one of that size.
  document->SetSize(64, 32);
  prevFrame.Update();
  // Not compared with the old pointer, since a new texture may get the same address; the 64 by 32
  // size shows that it was replaced.
  v::Texture *resized = prevFrame.GetUniform()->GetTexture();
  ASSERT_NE(resized, nullptr);
  EXPECT_EQ(resized, document->FindPreviousFrameTexture());
  EXPECT_EQ(document->FindPreviousFrameTexture()->GetWidth(), 64);
  EXPECT_EQ(document->FindPreviousFrameTexture()->GetHeight(), 32);
}

TEST_F(FrameParameters, EditorFrameAsksForTheCurrentDocumentsEditorImage) {
  // A second document besides the fixture's. The parameter is given no document, so its update has
  // to find this one through the application.
  QVDocument *current = QVDocument::CreateDefault();
  app->AddDocument(current);
  current->frameNumber = 12;
  QVParameterEditorFrame editor("Editor", "texture1");
  EXPECT_EQ(editor.GetKind(), 17);
  Counter values;
  // Attached after construction, so the single event counted comes from the update.
  editor.valueChanged.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&values, &Counter::On));
  editor.Update();
  EXPECT_EQ(current->editorImageFrame, 12);
  EXPECT_EQ(editor.GetUniform()->GetTexture(), current->GetEditorTexture());
  EXPECT_EQ(values.count, 1);
}

} // namespace
