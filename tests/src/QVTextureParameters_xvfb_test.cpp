// The texture parameter's variants and options, and the parameters that
// play a video, capture a camera or receive a shared image into it.

#include "QVModelTestSupport.h"
#include "QVParameterAVPlayer.h"
#include "QVParameterCamera.h"
#include "QVParameterShared.h"
#include "QVParameterTexture2D.h"

#include "qvtest_DeviceDoubles.h"
#include "qvtest_LogCapture.h"

#include "v/v_EventHandler.h"
#include "v/v_Texture.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

// An event target whose count a test reads, or sets back to 0, directly. On ignores the sender and
// the argument, so one type serves for the three events.
struct Counter {
  int count = 0;
  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
};

// Counts the three events of a parameter.
struct Events {
  // The handlers keep the addresses of the counters in this object, so it must stay where it is
  // while the parameter can still raise events. Counting begins here: what the parameter raised
  // before this constructor ran is not seen, and the tests place it after their set-up steps for
  // that reason.
  explicit Events(QVParameter &parameter) {
    parameter.valueChanged.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&value, &Counter::On));
    parameter.settingsChanged.AddHandler(
        v::EventHandler<Counter, v::VoidEventArg>(&settings, &Counter::On));
    parameter.uniformChanged.AddHandler(
        v::EventHandler<Counter, v::VoidEventArg>(&uniform, &Counter::On));
  }
  Counter value, settings, uniform;
};

class TextureParameters : public modeltest::ModelTest {};

// The variant decides the type of the uniform: 0 gives a sampler, other values an image. A switch
// builds a new uniform and carries the linked texture and the variable name over to it.
TEST_F(TextureParameters, VariantSwitchesTheUniformTypeAndKeepsTheTexture) {
  QVParameterTexture2D parameter("Texture", "texture1");
  v::Texture2D texture(nullptr);
  parameter.SetTexture(&texture);
  Events events(parameter);

  // GetUniform is called afresh after the switch, because a pointer fetched earlier would refer to
  // the replaced uniform.
  parameter.SetVariant(1);
  EXPECT_EQ(parameter.GetUniform()->GetType(), v::ShaderParameterType::Image);
  EXPECT_EQ(parameter.GetUniform()->GetTexture(), &texture);
  EXPECT_EQ(parameter.GetVariableName(), "texture1");
  EXPECT_EQ(events.uniform.count, 1);
  EXPECT_EQ(events.settings.count, 1);
  EXPECT_EQ(events.value.count, 1) << "the new uniform holds the texture and is dirty";

  parameter.SetVariant(1);
  EXPECT_EQ(events.settings.count, 1) << "the same variant does nothing";

  // 7 is stored as given and not reduced to 1. The type stays Image, yet the number differs from
  // the current 1, so the settings event rises from 1 to 2.
  parameter.SetVariant(7);
  EXPECT_EQ(parameter.GetVariant(), 7);
  EXPECT_EQ(parameter.GetUniform()->GetType(), v::ShaderParameterType::Image);
  EXPECT_EQ(events.settings.count, 2);

  // The way back to a sampler must also keep the link, which by now has gone through the switches
  // 0 to 1, 1 to 7 and 7 to 0.
  parameter.SetVariant(0);
  EXPECT_EQ(parameter.GetUniform()->GetType(), v::ShaderParameterType::Sampler);
  EXPECT_EQ(parameter.GetUniform()->GetTexture(), &texture);
}

TEST_F(TextureParameters, OptionsReachTheLinkedTextureOnlyWhenTheyChange) {
  QVParameterTexture2D parameter("Texture", "texture1");
  v::Texture2D texture(nullptr);
  parameter.SetTexture(&texture);
  Events events(parameter);

  // A texture's own state that an equal setting must not overwrite.
  texture.SetSamplerState({5, 0, 0, 0, 3});
  // A default QVSamplerState equals what a new parameter already holds. The comparison is with the
  // parameter's own setting and not with the texture's, so nothing is raised and the texture keeps
  // its 5 and 3.
  parameter.SetSamplerState(QVSamplerState{});
  EXPECT_EQ(events.settings.count, 0);
  EXPECT_EQ(texture.GetSamplerState(), (v::SamplerState{5, 0, 0, 0, 3}));

  // One differing field is enough to write the whole state: the texture's earlier 5 and 3 become 0
  // and 2 along with the changed fourth field.
  parameter.SetSamplerState({0, 0, 0, 1, 2});
  EXPECT_EQ(events.settings.count, 1);
  EXPECT_EQ(texture.GetSamplerState(), (v::SamplerState{0, 0, 0, 1, 2}));

  // The first number is the level and the second the access, so {2, 1} must arrive as level 2 and
  // access 1. Two different numbers would expose a swap.
  parameter.SetImageParams({2, 1});
  EXPECT_EQ(events.settings.count, 2);
  EXPECT_EQ(texture.GetImageLevel(), 2);
  EXPECT_EQ(texture.GetImageAccess(), 1);
  parameter.SetImageParams({2, 1});
  EXPECT_EQ(events.settings.count, 2);
}

// The options live in the texture object, so two parameters that share one can't both have their
// way. Linking writes the options without comparing, unlike the setters, and the later link wins.
TEST_F(TextureParameters, ALinkedTextureTakesTheOptionsOfItsLastParameter) {
  QVParameterTexture2D first("Texture", "texture1");
  QVParameterTexture2D second("Texture", "texture2");
  // Both parameters get their options before a texture is linked. They have to be remembered and
  // applied by SetTexture.
  first.SetSamplerState({0, 0, 0, 0, 0});
  first.SetImageParams({1, 2});
  second.SetSamplerState({4, 1, 1, 0, 0});
  v::Texture2D shared(nullptr);

  first.SetTexture(&shared);
  EXPECT_EQ(shared.GetSamplerState(), (v::SamplerState{0, 0, 0, 0, 0}));
  EXPECT_EQ(shared.GetImageLevel(), 1);
  EXPECT_EQ(shared.GetImageAccess(), 2);

  // The image parameters of the second were never set, but its default level 0 still replaces the
  // level 1 that the first one left in the shared texture.
  second.SetTexture(&shared);
  EXPECT_EQ(shared.GetSamplerState(), (v::SamplerState{4, 1, 1, 0, 0}));
  EXPECT_EQ(shared.GetImageLevel(), 0);
}

TEST_F(TextureParameters, ImageFileBecomesTheLinkedTexture) {
  // A 2 x 1 uncompressed TGA.
  Poco::TemporaryFile file;
  // Poco deletes the temporary file's own path by itself, but not this name with the added
  // extension, hence the explicit remove at the end.
  const std::string path = file.path() + ".tga";
  {
    // The inner block ends the stream's life, so the bytes are flushed and the file is closed
    // before SetFilePath reads it.
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0};
    const unsigned char pixels[6] = {0, 0, 255, 0, 255, 0};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(header), sizeof(header));
    out.write(reinterpret_cast<const char *>(pixels), sizeof(pixels));
  }
  QVParameterTexture2D parameter("Texture", "texture1");
  // Set before the load, so the state seen on the texture below must have been handed to it when
  // the file's texture was linked.
  parameter.SetSamplerState({0, 0, 0, 0, 0});
  parameter.SetFilePath(path);
  auto *texture = dynamic_cast<v::Texture2D *>(parameter.GetUniform()->GetTexture());
  // A fatal check, since the lines below dereference the pointer.
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(parameter.GetFilePath(), path);
  EXPECT_EQ(texture->GetWidth(), 2);
  EXPECT_EQ(texture->GetHeight(), 1);
  EXPECT_EQ(texture->GetSamplerState(), (v::SamplerState{0, 0, 0, 0, 0}));

  // Clearing the log ties the message to the failed load. Such a load drops the former texture and
  // empties the path, so the parameter never shows an old image under a new name.
  qvtest::LogCapture::Get().Clear();
  parameter.SetFilePath(path + ".missing");
  EXPECT_EQ(parameter.GetUniform()->GetTexture(), nullptr);
  EXPECT_EQ(parameter.GetFilePath(), "");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("can not be read"));
  Poco::File(path).remove();
}

// The factory has to exist before the parameter, which asks for its player while it is
// constructed: players.last is already set on the line after.
TEST_F(TextureParameters, VideoReopensItsPathAndAnnouncesEveryFrame) {
  qvtest::FakeAVPlayerFactory players;
  QVParameterAVPlayer video("Video", "texture1");
  ASSERT_NE(players.last, nullptr);
  EXPECT_EQ(video.GetKind(), 39);
  Events events(video);
  v::Texture2D frame(nullptr);
  players.last->texture = &frame;

  // An equal path isn't filtered out as an equal option is. The second call opens the file again,
  // so the fake records two entries.
  video.SetPath("clip.mp4");
  video.SetPath("clip.mp4");
  EXPECT_EQ(players.last->opened, (std::vector<std::string>{"clip.mp4", "clip.mp4"}));
  EXPECT_EQ(video.GetPath(), "clip.mp4");

  // Drops what setting the paths may have raised, so that the counts below belong to Update alone.
  events.value.count = 0;
  video.Update();
  EXPECT_EQ(video.GetUniform()->GetTexture(), &frame);
  EXPECT_EQ(events.value.count, 2) << "a new texture object, then the new content";
  // With the flag cleared, an event in the next update can't stem from the link made in the first.
  // The total goes from 2 to 3 for the content alone.
  video.GetUniform()->SetDirty(false);
  video.Update();
  EXPECT_EQ(events.value.count, 3) << "the same texture: once";
  EXPECT_EQ(players.last->updates, 2);

  // Changing the path lets go of the old texture at once, so a frame of the former clip isn't
  // shown for the new one.
  video.SetPath("other.mp4");
  EXPECT_EQ(video.GetUniform()->GetTexture(), nullptr) << "unlinked until the next update";
}

// No player factory is set up in this test. The path is stored whether or not something can play
// it, and Update has to cope without a player.
TEST_F(TextureParameters, VideoWithoutDecoderKeepsItsPathAndBindsNothing) {
  QVParameterAVPlayer video("Video", "texture1");
  video.SetPath("clip.mp4");
  video.Update();
  EXPECT_EQ(video.GetPath(), "clip.mp4");
  EXPECT_EQ(video.GetUniform()->GetTexture(), nullptr);
}

// Adds a fake list of cameras and a fake capture device. The list is made after the base set-up
// and dropped before the base tear-down, so it lives wholly inside the base fixture's time; the
// capture factory is a plain member and spans the fixture's whole life.
class CameraParameter : public TextureParameters {
protected:
  void SetUp() override {
    TextureParameters::SetUp();
    webcams = std::make_unique<qvtest::FakeWebcams>();
    // The first string of a pair is the ID that SetDeviceID looks for; the second is the name.
    webcams->devices = {{"usb-1", "Front"}, {"usb-2", "Back"}};
  }
  void TearDown() override {
    webcams.reset();
    TextureParameters::TearDown();
  }
  qvtest::FakeWebcamFactory cameras;
  std::unique_ptr<qvtest::FakeWebcams> webcams;
};

// An empty ID stands for the default device. An ID that isn't in the list is turned into it before
// the comparison with the current one.
TEST_F(CameraParameter, UnknownDeviceSelectsTheDefault) {
  QVParameterCamera camera("Camera", "texture1");
  Events events(camera);
  camera.SetDeviceID("usb-9");
  EXPECT_EQ(camera.GetDeviceID(), "");
  EXPECT_EQ(events.settings.count, 0) << "already the default";
  camera.SetDeviceID("usb-2");
  EXPECT_EQ(camera.GetDeviceID(), "usb-2");
  EXPECT_EQ(events.settings.count, 1);
  camera.SetDeviceID("usb-2");
  EXPECT_EQ(events.settings.count, 1);
  // The same unknown ID as at the start, but now the selection moves from usb-2 to the default, so
  // this time it counts as a change: 1 becomes 2.
  camera.SetDeviceID("usb-9");
  EXPECT_EQ(camera.GetDeviceID(), "");
  EXPECT_EQ(events.settings.count, 2);
}

TEST_F(CameraParameter, UnpluggingTheSelectedCameraFallsBackToTheDefault) {
  QVParameterCamera camera("Camera", "texture1");
  // Selected before the counters are attached, so the one event expected at the end is the
  // fallback's.
  camera.SetDeviceID("usb-1");
  Events events(camera);

  webcams->Unplug("usb-2");
  DeliverEvents();
  EXPECT_EQ(camera.GetDeviceID(), "usb-1") << "another camera went";
  // Unplugging only queues the news. The parameter keeps its ID until DeliverEvents runs, so code
  // that reads it in between still sees the lost camera.
  webcams->Unplug("usb-1");
  EXPECT_EQ(camera.GetDeviceID(), "usb-1") << "delivered on the main thread only";
  DeliverEvents();
  EXPECT_EQ(camera.GetDeviceID(), "");
  EXPECT_EQ(events.settings.count, 1);
}

// The frame rates 30 and 29.97 differ by just 0.03. A comparison with a tolerance or in whole
// frames would take them for equal and drop the second change.
TEST_F(CameraParameter, FormatChangesAreComparedExactly) {
  QVParameterCamera camera("Camera", "texture1");
  Events events(camera);
  camera.SetFormat({1280, 720, 30.0f});
  camera.SetFormat({1280, 720, 30.0f});
  EXPECT_EQ(events.settings.count, 1);
  camera.SetFormat({1280, 720, 29.97f});
  EXPECT_EQ(events.settings.count, 2);
  EXPECT_EQ(camera.GetFormat().frameRate, 29.97f);
}

// The first Update starts the capture; constructing the parameter doesn't. Later updates must not
// start it again, so three frames give one start.
TEST_F(CameraParameter, CaptureStartsOnceAndAnnouncesEveryFrame) {
  QVParameterCamera camera("Camera", "texture1");
  ASSERT_NE(cameras.last, nullptr);
  v::Texture2D frame(nullptr);
  cameras.last->texture = &frame;
  Events events(camera);
  EXPECT_FALSE(camera.IsStarted());
  // The first pass raises the value event for the new texture object and again for its content,
  // the other two passes once each: 2 + 1 + 1 = 4. Clearing the flag in each pass keeps one
  // frame's change from running into the next.
  for (int frameIndex = 0; frameIndex < 3; ++frameIndex) {
    camera.Update();
    camera.GetUniform()->SetDirty(false);
  }
  EXPECT_TRUE(camera.IsStarted());
  EXPECT_EQ(cameras.last->starts, 1);
  EXPECT_EQ(cameras.last->updates, 3);
  EXPECT_EQ(camera.GetUniform()->GetTexture(), &frame);
  EXPECT_EQ(events.value.count, 4) << "twice in the first frame, then once a frame";
}

// The fake clients follow the same nesting as the fake camera list: made after the base set-up,
// gone before the base tear-down.
class SharedParameter : public TextureParameters {
protected:
  void SetUp() override {
    TextureParameters::SetUp();
    clients = std::make_unique<qvtest::FakeSharingClients>();
  }
  void TearDown() override {
    clients.reset();
    TextureParameters::TearDown();
  }
  std::unique_ptr<qvtest::FakeSharingClients> clients;
};

TEST_F(SharedParameter, WithoutSenderNothingIsBoundOrAnnouncedAfterTheFirstFrame) {
  QVParameterShared shared("Shared Image", "shared1");
  Events events(shared);
  shared.Update();
  EXPECT_EQ(events.value.count, 1) << "the new uniform is dirty in the first frame";
  // A new uniform starts out dirty, which accounts for the single event above. Once it is clean
  // and no sender delivers a texture, a further update has nothing to announce.
  shared.GetUniform()->SetDirty(false);
  shared.Update();
  EXPECT_EQ(shared.GetUniform()->GetTexture(), nullptr);
  EXPECT_EQ(events.value.count, 1);
}

TEST_F(SharedParameter, RemovedSenderClearsTheNameOnceAndUnbindsAtTheNextUpdate) {
  v::Texture2D received(nullptr);
  // Two senders, so that the removal of one can be told apart from the removal of the selected
  // one. The texture is borrowed from the test.
  clients->textures = {{"Painter", &received}, {"Other", nullptr}};
  QVParameterShared shared("Shared Image", "shared1");
  shared.SetServerName("Painter");
  shared.Update();
  EXPECT_EQ(shared.GetUniform()->GetTexture(), &received);
  // Attached after the link is made, so that only the effects of the removals are counted.
  Events events(shared);

  clients->RemoveServer("Other");
  DeliverEvents();
  EXPECT_EQ(shared.GetServerName(), "Painter");
  EXPECT_EQ(events.settings.count, 0);

  // Both removals are queued before either is delivered. The first one clears the name; the second
  // no longer matches it and must raise nothing, so the count stays at 1.
  clients->RemoveServer("Painter");
  clients->RemoveServer("Painter");
  DeliverEvents();
  EXPECT_EQ(shared.GetServerName(), "");
  EXPECT_EQ(events.settings.count, 1);
  EXPECT_EQ(shared.GetUniform()->GetTexture(), &received) << "until the next update";
  // Update looks the sender up again, finds none for the empty name and drops the link. Until then
  // the received texture has to stay alive.
  shared.Update();
  EXPECT_EQ(shared.GetUniform()->GetTexture(), nullptr);
}

} // namespace
