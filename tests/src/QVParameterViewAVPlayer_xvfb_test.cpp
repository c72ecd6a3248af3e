// The video and camera views: the transport, speed and position of a
// player as the player reports them, the "..." request for a video, and
// the camera's device and format popups following the registry and the
// capture.

#include "QVParameterViewAVPlayer.h"

#include "QVEditViewTexture2D.h"
#include "QVFileNotification.h"
#include "QVParameterAVPlayer.h"
#include "QVParameterCamera.h"
#include "QVParameterViewCamera.h"
#include "QVRenderTestSupport.h"
#include "QVViewTestSupport.h"

#include "qvtest_DeviceDoubles.h"
#include "qvtest_LogCapture.h"

#include "v/v_GUIButton.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using viewtest::Commit;
using viewtest::Held;
using viewtest::Pick;

using viewtest::Titles;

using viewtest::Click;

// The slider dragged to the value and, unless held, let go there.
void Drag(v::GUISlider &slider, float value, bool held) {
  slider.pressed = held;
  slider.SetValue(value);
  slider.valueChangedEvent.Notify(&slider);
}

class VideoView : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    parameter = std::make_unique<QVParameterAVPlayer>("Video", "video");
    player = players.last;
    view.reset(new QVParameterViewAVPlayer(parameter.get()));
  }
  void TearDown() override {
    view.reset();
    parameter.reset();
    rendertest::RenderModelTest::TearDown();
  }
  bool On(const v::GUIButton *button) const { return button->on; }

  qvtest::FakeAVPlayerFactory players;
  std::unique_ptr<QVParameterAVPlayer> parameter;
  qvtest::FakeAVPlayerImpl *player = nullptr;
  Held<QVParameterViewAVPlayer> view;
};

TEST_F(VideoView, ANewViewShowsTheSpeedOneAndThePausedPlayer) {
  EXPECT_EQ(view->mSpeedField->GetText(), "1.00");
  EXPECT_FLOAT_EQ(view->mSpeedSlider->value, 0.5f);
  EXPECT_EQ(view->mPositionField->GetText(), "0.00");
  EXPECT_TRUE(view->mSpeedSlider->showTicks);
  EXPECT_TRUE(On(view->mPauseButton));
  EXPECT_FALSE(On(view->mForwardButton));
  EXPECT_FALSE(On(view->mBackwardButton));
  EXPECT_FALSE(view->mTextureView->FindView("File")->GetFlag(v::GUIViewFlag::Visible));
  // The order of the rows, top to bottom.
  std::vector<std::string> rows;
  for (const v::GUIView *child : view->children)
    rows.push_back(child->name);
  EXPECT_EQ(rows, (std::vector<std::string>{"Variable", "File", "Control", "Speed", "Position", ""}));
}

// Forward plays at the speed, pause pauses a playing video and rewinds a
// paused one; the buttons show the rate the player reports, also when it
// refuses to play backwards.
TEST_F(VideoView, TheButtonsDriveAndShowThePlayer) {
  player->position = 0.4f;
  Click(*view->mForwardButton);
  EXPECT_EQ(player->rate, 1.0f);
  EXPECT_TRUE(On(view->mForwardButton));
  EXPECT_FALSE(On(view->mPauseButton));
  Click(*view->mPauseButton);
  EXPECT_EQ(player->rate, 0.0f);
  EXPECT_FLOAT_EQ(player->position, 0.4f);
  EXPECT_TRUE(On(view->mPauseButton));
  Click(*view->mPauseButton);
  EXPECT_EQ(player->position, 0.0f);
  EXPECT_EQ(player->seeks, (std::vector<float>{0.0f}));

  Commit(*view->mSpeedField, "0.5");
  Click(*view->mBackwardButton);
  EXPECT_EQ(player->rate, -0.5f);
  EXPECT_TRUE(On(view->mBackwardButton));
  Click(*view->mPauseButton);
  player->reverse = false;
  Click(*view->mBackwardButton);
  EXPECT_EQ(player->rates.back(), -0.5f);
  EXPECT_EQ(player->rate, 0.0f);
  EXPECT_TRUE(On(view->mPauseButton)) << "the rate the player kept";

  // A press alone does nothing.
  const std::size_t asked = player->rates.size();
  bool pressed = true;
  view->mForwardButton->clickedEvent.Notify(view->mForwardButton, pressed);
  EXPECT_EQ(player->rates.size(), asked);
}

// A typed speed is clamped to 0..2 with two decimals and keeps the
// direction; text that is no number shows the speed again.
TEST_F(VideoView, TheSpeedFieldClampsAndKeepsTheDirection) {
  Commit(*view->mSpeedField, "3");
  EXPECT_EQ(view->mSpeedField->GetText(), "2.00");
  EXPECT_FLOAT_EQ(view->mSpeedSlider->value, 1.0f);
  EXPECT_EQ(player->rate, 0.0f) << "a paused player stays paused";
  Click(*view->mForwardButton);
  EXPECT_EQ(player->rate, 2.0f);
  Commit(*view->mSpeedField, "0.25");
  EXPECT_EQ(player->rate, 0.25f);
  player->SetRate(-1.0f);
  Commit(*view->mSpeedField, "1,5");
  EXPECT_EQ(view->mSpeedField->GetText(), "2.00") << "\",\" separates thousands: 15";
  EXPECT_EQ(player->rate, -2.0f);
  qvtest::LogCapture::Get().Clear();
  Commit(*view->mSpeedField, "abc");
  EXPECT_EQ(view->mSpeedField->GetText(), "2.00");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
      "Input refused: Speed of video '" + parameter->GetDisplayName() +
      "' takes a number, not 'abc'; it stays 2.00."));
  Commit(*view->mSpeedField, "-4");
  EXPECT_EQ(view->mSpeedField->GetText(), "0.00");
  EXPECT_EQ(view->GetSpeed(), 0.0f);
}

// Dragging the speed changes the text at once and a playing video's rate
// when the drag ends; the position slider seeks on every move.
TEST_F(VideoView, SlidersSetSpeedOnReleaseAndSeekWhileMoving) {
  Click(*view->mForwardButton);
  const std::size_t asked = player->rates.size();
  Drag(*view->mSpeedSlider, 0.75f, true);
  EXPECT_EQ(view->mSpeedField->GetText(), "1.50");
  EXPECT_EQ(player->rates.size(), asked) << "not while dragging";
  Drag(*view->mSpeedSlider, 0.25f, false);
  EXPECT_EQ(view->mSpeedField->GetText(), "0.50");
  EXPECT_EQ(player->rate, 0.5f);
  Click(*view->mPauseButton);
  Drag(*view->mSpeedSlider, 1.0f, false);
  EXPECT_EQ(player->rate, 0.0f) << "a paused video stays paused";

  Drag(*view->mPositionSlider, 0.3f, true);
  Drag(*view->mPositionSlider, 0.6f, true);
  EXPECT_EQ(player->seeks, (std::vector<float>{0.3f, 0.6f}));
  // The frame's value event shows the player's position, but not in a
  // slider held by the user.
  player->position = 0.125f;
  parameter->Update();
  EXPECT_EQ(view->mPositionField->GetText(), "0.13");
  EXPECT_FLOAT_EQ(view->mPositionSlider->value, 0.6f);
  view->mPositionSlider->pressed = false;
  parameter->Update();
  EXPECT_FLOAT_EQ(view->mPositionSlider->value, 0.125f);

  Commit(*view->mPositionField, "0.5");
  EXPECT_EQ(player->position, 0.5f);
  EXPECT_EQ(view->mPositionField->GetText(), "0.50");
  qvtest::LogCapture::Get().Clear();
  Commit(*view->mPositionField, "x");
  EXPECT_EQ(player->seeks.back(), 0.5f);
  EXPECT_EQ(view->mPositionField->GetText(), "0.50");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
      "Input refused: Position of video '" + parameter->GetDisplayName() +
      "' takes a number, not 'x'; it stays 0.50."));
}

// A typed path opens in the player; "..." asks the platform's dialog for a
// video for this parameter, on a release inside only.
TEST_F(VideoView, ThePathOpensAndTheBrowseButtonAsksForAVideo) {
  v::NotificationQueue platform;
  std::vector<std::string> requests;
  struct Recorder {
    std::vector<std::string> *lines;
    void On(v::FileNotification *n) {
      const auto *file = dynamic_cast<QVFileNotification *>(n);
      lines->push_back(n->GetPath() + "|" + std::to_string(file->GetFileType()) + "|" +
                       n->GetValues().GetString("parameter", "none"));
    }
  } recorder{&requests};
  app->SetNotificationQueue(&platform);
  platform.AddObserver(
      v::NotificationHandler<Recorder, v::FileNotification>(&recorder, &Recorder::On));

  view->FindView("File")->SetVisible(true);
  Commit(*view->mPathField, "/tmp/clip.mp4");
  EXPECT_EQ(player->opened, (std::vector<std::string>{"/tmp/clip.mp4"}));
  EXPECT_EQ(view->mPathField->GetText(), "/tmp/clip.mp4");

  bool pressed = true;
  view->mBrowseButton->clickedEvent.Notify(view->mBrowseButton, pressed);
  platform.Dispatch();
  EXPECT_TRUE(requests.empty());
  Click(*view->mBrowseButton);
  platform.Dispatch();
  EXPECT_EQ(requests, (std::vector<std::string>{"|4|" + QVMakeObjectId(parameter.get())}));
  platform.RemoveAllObservers();
  app->SetNotificationQueue(nullptr);
}

class CameraView : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    webcams = std::make_unique<qvtest::FakeWebcams>();
    webcams->devices = {{"usb-1", "Front"}, {"usb-2", "Desk\x1b" "cff0000ff"}};
    camera = std::make_unique<QVParameterCamera>("Camera", "camera");
    capture = captures.last;
  }
  void TearDown() override {
    camera.reset();
    webcams.reset();
    rendertest::RenderModelTest::TearDown();
  }
  qvtest::FakeWebcamFactory captures;
  std::unique_ptr<qvtest::FakeWebcams> webcams;
  std::unique_ptr<QVParameterCamera> camera;
  qvtest::FakeWebcamImpl *capture = nullptr;
};

// The devices present follow the registry; unplugging the selected one
// falls back to "Default"; a device name's control bytes do not reach the
// title.
TEST_F(CameraView, TheDevicePopupFollowsTheCameras) {
  Held<QVParameterViewCamera> view(new QVParameterViewCamera(camera.get()));
  std::vector<std::string> titles = Titles(*view->mDevicePopup);
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[0], "Default");
  EXPECT_EQ(titles[1], "Front");
  EXPECT_EQ(titles[2].find('\x1b'), std::string::npos);
  EXPECT_FALSE(view->mTextureView->FindView("File")->GetFlag(v::GUIViewFlag::Visible));

  Pick(*view->mDevicePopup, 2);
  EXPECT_EQ(camera->GetDeviceID(), "usb-2");
  webcams->Plug({"usb-3", "Third"});
  DeliverEvents();
  EXPECT_EQ(Titles(*view->mDevicePopup).back(), "Third");
  EXPECT_EQ(view->mDevicePopup->selectedIndex, 2);

  webcams->Unplug("usb-2");
  DeliverEvents();
  EXPECT_EQ(Titles(*view->mDevicePopup),
            (std::vector<std::string>{"Default", "Front", "Third"}));
  EXPECT_EQ(view->mDevicePopup->selectedIndex, 0);
  EXPECT_EQ(camera->GetDeviceID(), "");
  Pick(*view->mDevicePopup, 0);
  EXPECT_EQ(camera->GetDeviceID(), "");
}

// The formats come from the capture; a stored format the camera does not
// offer shows selected and picking it changes nothing; "Default" stores
// no preference.
TEST_F(CameraView, TheFormatPopupShowsTheOfferedAndTheStoredFormat) {
  camera->SetFormat({640, 480, 30.0f});
  Held<QVParameterViewCamera> view(new QVParameterViewCamera(camera.get()));
  EXPECT_EQ(Titles(*view->mFormatPopup),
            (std::vector<std::string>{"Default", "640 x 480 @ 30.00"}));
  EXPECT_EQ(view->mFormatPopup->selectedIndex, 1);
  viewtest::EventCount settings(camera->settingsChanged);
  Pick(*view->mFormatPopup, 1);
  EXPECT_EQ(settings.count, 0);

  capture->Offer({{1280, 720, 30.0f}, {640, 480, 29.97f}, {320, 240, 15.0f}});
  EXPECT_EQ(Titles(*view->mFormatPopup),
            (std::vector<std::string>{"Default", "1280 x 720 @ 30.00", "640 x 480 @ 29.97",
                                      "320 x 240 @ 15.00"}));
  EXPECT_EQ(view->mFormatPopup->selectedIndex, 2) << "the nearest offered";
  Pick(*view->mFormatPopup, 1);
  EXPECT_EQ(camera->GetFormat().width, 1280);
  EXPECT_EQ(view->mFormatPopup->selectedIndex, 1);
  Pick(*view->mFormatPopup, 0);
  EXPECT_EQ(camera->GetFormat().width, 0);
  EXPECT_EQ(camera->GetFormat().frameRate, 0.0f);
  EXPECT_EQ(view->mFormatPopup->selectedIndex, 0);
}

// A refresh with the same titles keeps the popup's items (an open menu is
// not rebuilt); the view gives the registry's and the capture's handlers
// back.
TEST_F(CameraView, AnUnchangedListKeepsItsItemsAndHandlersGoBack) {
  const std::size_t before = webcams->DeviceAdded.HandlerCount() +
                             webcams->DeviceRemoved.HandlerCount() +
                             camera->GetCamera().HandlerCount();
  {
    Held<QVParameterViewCamera> view(new QVParameterViewCamera(camera.get()));
    v::GUIMenu *menu = view->mDevicePopup->menu;
    ASSERT_EQ(menu->GetItemCount(), 3);
    const v::GUIView *firstRow = menu->items.front().row;
    view->RefreshDevices();
    view->RefreshFormats();
    ASSERT_EQ(menu->GetItemCount(), 3);
    EXPECT_EQ(menu->items.front().row, firstRow);
  }
  EXPECT_EQ(webcams->DeviceAdded.HandlerCount() + webcams->DeviceRemoved.HandlerCount() +
                camera->GetCamera().HandlerCount(),
            before);
}

} // namespace
