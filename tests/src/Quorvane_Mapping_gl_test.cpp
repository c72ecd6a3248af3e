// The mapping engine's inputs attached in the application, on the real
// driver: a MIDI port of the port service (over the stand-in library), the
// OSC input socket and a scripted game pad each switch the only pass off
// through a mapping of its Enabled function, and the output changes.

#include "QVAppGLTestSupport.h"
#include "QVDocument.h"
#include "QVMapping.h"
#include "QVPass.h"
#include "QVRenderer.h"
#include "QVShaderStage.h"
#include "Quorvane.h"

#include "qvtest_DeviceDoubles.h"
#include "qvtest_FakeMIDIPorts.h"
#include "qvtest_ReadBack.h"

#include "v/v_MIDI.h"
#include "v/v_OSC.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"

#include <Poco/Net/DatagramSocket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A UDP port nobody holds at the moment of asking.
std::uint16_t FreePort() {
  Poco::Net::DatagramSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0), false);
  return probe.address().port();
}

class MappingInputs : public rendertest::AppGLTest {
protected:
  void SetUp() override {
    rendertest::AppGLTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ports.SetInputs({{"X", "x"}});
    midi = ports.MakeService();
    v::MIDI::SetInstance(midi.get());
    // The port's arrival is delivered before the inputs are attached: the
    // engine learns of it from the list, not from the event.
    app->DispatchEvents();
    pads = std::make_unique<qvtest::ScriptedGamePads>();
    pads->Connect(0, "Pad", "pad-guid");
    pads->SetInput(0, v::GamePadInput::BUTTON_A, 1.0f);
    oscPort = FreePort();
    app->GetConfig().SetBool(v::Pref::MappingOscEnable, true);
    app->GetConfig().SetInt(v::Pref::MappingOscUdpPort, oscPort);
    app->AttachMappingInputs();
    ASSERT_NE(app->GetOSCInput(), nullptr);

    renderer = std::make_unique<QVRenderer>();
    QVDocument *document = QVDocument::CreateDefault();
    document->SetSize(32, 16);
    app->AddDocument(document);
    pass = document->GetPass(0);
    // One flat colour: the picture changes only when the pass stops drawing.
    v::Resources::GetInstance().SetShaderSource(
        pass->GetShaderStage(v::ShaderStage::Fragment)->GetShaderId(),
        "#version 150\nout vec4 color;\nvoid main() { color = vec4(0.9, 0.2, 0.1, 1.0); }\n",
        "GL3");
  }
  void BeforeTearDown() override {
    renderer.reset();
    pads.reset();
  }
  void TearDown() override {
    rendertest::AppGLTest::TearDown();
    midi.reset();
  }

  // One pass of the main loop's update, then the output after one frame.
  std::vector<std::uint8_t> Frame() {
    app->Update();
    QVDocument *document = app->GetCurrentDocument();
    renderer->Render(*context, *document);
    return qvtest::ReadTextureRGBA(*context, document->GetMasterTexture()->GetResource());
  }
  // Frames until the pass is off (input from a socket arrives on its own
  // thread), at most two seconds.
  std::vector<std::uint8_t> FramesUntilThePassIsOff() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::vector<std::uint8_t> image = Frame();
    while (pass->IsEnabled() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      image = Frame();
    }
    return image;
  }

  qvtest::FakeMIDIPorts ports;
  std::unique_ptr<v::PdrMIDI> midi;
  std::unique_ptr<qvtest::ScriptedGamePads> pads;
  std::unique_ptr<QVRenderer> renderer;
  std::uint16_t oscPort = 0;
  QVPass *pass = nullptr;
};

TEST_F(MappingInputs, EachSourceSwitchesThePassOffThroughItsMapping) {
  // The test's own sender: the engine keys OSC mappings by the sender's
  // address, which the dual-stack socket sees as a mapped IPv4 address.
  Poco::Net::DatagramSocket sender(Poco::Net::SocketAddress("127.0.0.1", 0), false);
  const Poco::Net::SocketAddress seenSender("::ffff:127.0.0.1", sender.address().port());

  QVMapping *engine = app->GetMapping();
  const QVMappingTarget enabled{pass, 1, QVMappingMode::DIRECT};
  const struct {
    const char *source;
    std::function<void()> map;
    std::function<void()> move;
  } cases[] = {
      {"MIDI CC 7 = 0 on port X from the library's thread",
       [&] {
         QVMIDIMappingKey key;
         key.message = v::MIDIMessage(0, 0xB0, 7, 0);
         key.endpointName = "X";
         engine->AddMIDIMapping(key, enabled);
       },
       [&] { ASSERT_TRUE(ports.ReceiveOnThread("x", {0xB0, 7, 0})); }},
      {"OSC /pass f 0",
       [&] {
         QVOSCMappingKey key;
         key.address = "/pass";
         key.peer = seenSender;
         engine->AddOSCMapping(key, enabled);
       },
       [&] {
         v::OSCOutboundPacket packet(64);
         packet.GetStream() << osc::BeginMessage("/pass") << 0.0f << osc::EndMessage;
         sender.sendTo(packet.Data(), static_cast<int>(packet.Size()),
                       Poco::Net::SocketAddress("127.0.0.1", oscPort));
       }},
      {"game pad button A from 1 to 0",
       [&] {
         QVGamePadMappingKey key;
         key.gamePadName = "Pad";
         key.input = v::GamePadInput::BUTTON_A;
         engine->AddGamePadMapping(key, enabled);
       },
       [&] {
         pads->Then([](qvtest::ScriptedGamePads &p) {
           p.SetInput(0, v::GamePadInput::BUTTON_A, 0.0f);
         });
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.source);
    engine->RemoveMappings(pass);
    pass->SetEnabled(true);
    c.map();
    const std::vector<std::uint8_t> drawing = Frame();
    ASSERT_FALSE(drawing.empty());
    ASSERT_EQ(Frame(), drawing) << "the picture stands still while nothing moves";
    ASSERT_TRUE(pass->IsEnabled());

    c.move();
    const std::vector<std::uint8_t> after = FramesUntilThePassIsOff();
    EXPECT_FALSE(pass->IsEnabled());
    EXPECT_NE(after, drawing);
  }
}

} // namespace
