// The MIDI Input sample on the real driver, fed by the port service over the
// stand-in port library: a note played on a port from the library's own
// thread reaches the picture at the next delivery of the event queue.

#include "QVAppGLTestSupport.h"
#include "QVDocument.h"
#include "QVRenderer.h"
#include "Quorvane.h"

#include "qvtest_FakeMIDIPorts.h"
#include "qvtest_ReadBack.h"

#include "v/v_MIDI.h"
#include "v/v_Texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class MIDIInputSample : public rendertest::AppGLTest {
protected:
  void SetUp() override {
    rendertest::AppGLTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ports.SetInputs({{"Keys", "hw:1"}});
    midi = ports.MakeService();
    v::MIDI::SetInstance(midi.get());
    renderer = std::make_unique<QVRenderer>();
  }
  void BeforeTearDown() override { renderer.reset(); }
  // The parameters let go of the service when the documents die with the
  // application: it goes after them, as the process-wide one does.
  void TearDown() override {
    rendertest::AppGLTest::TearDown();
    midi.reset();
  }

  // The output after one frame.
  std::vector<std::uint8_t> Frame(QVDocument &document) {
    renderer->Render(*context, document);
    return qvtest::ReadTextureRGBA(*context, document.GetMasterTexture()->GetResource());
  }

  qvtest::FakeMIDIPorts ports;
  std::unique_ptr<v::PdrMIDI> midi;
  std::unique_ptr<QVRenderer> renderer;
};

TEST_F(MIDIInputSample, ANoteFromThePortsThreadLightsItsKeyAfterTheNextDelivery) {
  app->LoadStock("QV - MIDI Input.qvproj");
  app->DispatchEvents();
  QVDocument *document = app->GetCurrentDocument();
  ASSERT_NE(document, nullptr);
  document->SetSize(256, 64);
  ASSERT_EQ(ports.GetOpen(), (std::set<std::string>{"hw:1"}));

  const std::vector<std::uint8_t> before = Frame(*document);
  ASSERT_EQ(before.size(), 256u * 64u * 4u);
  ASSERT_TRUE(ports.ReceiveOnThread("hw:1", {0x90, 0x3C, 0x7F}));
  EXPECT_EQ(Frame(*document), before) << "queued until the main loop delivers";

  app->DispatchEvents();
  const std::vector<std::uint8_t> after = Frame(*document);
  ASSERT_EQ(after.size(), before.size());
  // Note 60 is the column 120..121 of the lower half (rows 32..63 from the
  // top): lit there, the rest of the row unchanged.
  const auto pixel = [](const std::vector<std::uint8_t> &image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 256 + x) * 4;
    return std::vector<int>{image[i], image[i + 1], image[i + 2]};
  };
  const int lowerRow = 48;
  EXPECT_NE(pixel(after, 120, lowerRow), pixel(before, 120, lowerRow));
  EXPECT_EQ(pixel(after, 140, lowerRow), pixel(before, 140, lowerRow));
}

} // namespace
