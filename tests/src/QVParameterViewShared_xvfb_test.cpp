// The device parameter views: the shared image's sender popup following the
// registry's list, and the game pad's and MIDI channel's popups; each ends
// with the texture without its "File" row.

#include "QVParameterViewShared.h"

#include "QVEditViewTexture2D.h"
#include "QVParameterGamePad.h"
#include "QVParameterMIDIChannel.h"
#include "QVParameterShared.h"
#include "QVParameterViewGamePad.h"
#include "QVParameterViewMIDIChannel.h"
#include "QVRenderTestSupport.h"
#include "QVViewTestSupport.h"

#include "qvtest_DeviceDoubles.h"

#include "v/v_GUIImage.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPopup.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using viewtest::Held;
using viewtest::Pick;

using viewtest::Titles;

bool FileRowShown(const QVEditViewTexture2D &view) {
  return view.FindView("File")->GetFlag(v::GUIViewFlag::Visible);
}

class DeviceViews : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    clients = std::make_unique<qvtest::FakeSharingClients>();
  }
  void TearDown() override {
    clients.reset();
    rendertest::RenderModelTest::TearDown();
  }
  std::unique_ptr<qvtest::FakeSharingClients> clients;
};

// The items are "None" and one per sender ("label - detail", or the label
// alone); a pick stores the sender's name, its removal clears it, and the
// sender coming back under its name does not bring the name back.
TEST_F(DeviceViews, TheServerPopupListsTheSendersAndStoresTheNamePicked) {
  QVParameterShared shared("Shared", "shared");
  Held<QVParameterViewShared> view(new QVParameterViewShared(&shared));
  v::GUIPopup &popup = *view->mPopup;
  EXPECT_EQ(Titles(popup), (std::vector<std::string>{"None"}));
  EXPECT_FALSE(FileRowShown(*view->mTextureView));

  clients->AddServer("A", "d");
  clients->AddServer("B");
  DeliverEvents();
  EXPECT_EQ(Titles(popup), (std::vector<std::string>{"None", "A - d", "B"}));
  EXPECT_EQ(popup.selectedIndex, 0);

  viewtest::EventCount settings(shared.settingsChanged);
  Pick(popup, 2);
  EXPECT_EQ(shared.GetServerName(), "B");
  Pick(popup, 2);
  EXPECT_EQ(settings.count, 1) << "the same sender again changes nothing";

  clients->RemoveServer("B");
  DeliverEvents();
  EXPECT_EQ(Titles(popup), (std::vector<std::string>{"None", "A - d"}));
  EXPECT_EQ(popup.selectedIndex, 0);
  EXPECT_EQ(shared.GetServerName(), "");

  clients->AddServer("B");
  DeliverEvents();
  EXPECT_EQ(popup.selectedIndex, 0);
  shared.SetServerName("B");
  EXPECT_EQ(popup.selectedIndex, 2) << "the model's name selects its item";
  Pick(popup, 0);
  EXPECT_EQ(shared.GetServerName(), "");
}

// The received texture goes with its sender, before the next frame; the
// size and preview of the gone image do not stay on show.
TEST_F(DeviceViews, ASenderThatGoesTakesItsSizeAndPreviewAlong) {
  auto received = std::unique_ptr<v::Texture2D>(v::Resources::GetInstance().GetTexture2D("gone"));
  clients->AddServer("B");
  clients->textures = {{"B", received.get()}};
  QVParameterShared shared("Shared", "shared");
  Held<QVParameterViewShared> view(new QVParameterViewShared(&shared));
  auto label = [&](const char *value) {
    return static_cast<v::GUILabel *>(
               view->mTextureView->FindView("Resolution")->FindView(value))
        ->text;
  };
  auto preview = [&] {
    return static_cast<v::GUIImage *>(view->mTextureView->FindView("Image")->FindView("value"))
        ->texture.Get();
  };
  Pick(*view->mPopup, 1);
  shared.Update();
  ASSERT_EQ(label("value"), "2");
  ASSERT_EQ(preview(), received.get());
  shared.GetUniform()->SetDirty(false); // drawn with it

  clients->RemoveServer("B");
  DeliverEvents();
  received.reset(); // what the registry's disposal of the sender does
  shared.Update();
  EXPECT_EQ(label("value"), "");
  EXPECT_EQ(label("value2"), "");
  EXPECT_EQ(preview(), nullptr);
}

// A pick names the sender its item was built from: a list that changed
// since the last rebuild (its events not delivered yet) is not read by
// index, and an index past the items stores no name.
TEST_F(DeviceViews, APickNamesTheSenderTheUserSaw) {
  clients->AddServer("A");
  clients->AddServer("B");
  QVParameterShared shared("Shared", "shared");
  Held<QVParameterViewShared> view(new QVParameterViewShared(&shared));
  ASSERT_EQ(Titles(*view->mPopup), (std::vector<std::string>{"None", "A", "B"}));

  // A goes; the registry lists only B until the views hear of it.
  clients->servers.erase(clients->servers.begin());
  Pick(*view->mPopup, 2);
  EXPECT_EQ(shared.GetServerName(), "B");
  view->mPopup->AddItem("stray", "");
  Pick(*view->mPopup, 3);
  EXPECT_EQ(shared.GetServerName(), "");
}

// Labels and details come from other programs: control bytes (ESC would
// start colour markup) do not reach the title, and a long one is cut.
TEST_F(DeviceViews, ServerTitlesAreCleanedAndBounded) {
  clients->AddServer("Evil\x1b" "c00ff00ff", "two\nlines");
  clients->AddServer(std::string(5000, 'n'));
  QVParameterShared shared("Shared", "shared");
  Held<QVParameterViewShared> view(new QVParameterViewShared(&shared));
  const std::vector<std::string> titles = Titles(*view->mPopup);
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[1].find('\x1b'), std::string::npos);
  EXPECT_EQ(titles[1].find('\n'), std::string::npos);
  EXPECT_NE(titles[1].find("c00ff00ff"), std::string::npos);
  EXPECT_LT(titles[2].size(), 300u);
  // The name itself is kept as the sender gave it.
  Pick(*view->mPopup, 1);
  EXPECT_EQ(shared.GetServerName(), "Evil\x1b" "c00ff00ff");
}

// A project naming a sender that is not running shows "None" and keeps
// the name; the view lets go of the registry's events when it goes.
TEST_F(DeviceViews, AnAbsentSenderShowsNoneAndTheViewGivesItsHandlersBack) {
  QVParameterShared shared("Shared", "shared");
  shared.SetServerName("Gone");
  const std::size_t before =
      clients->mServerAddedEvent.HandlerCount() + clients->mServerRemovedEvent.HandlerCount();
  {
    Held<QVParameterViewShared> view(new QVParameterViewShared(&shared));
    EXPECT_EQ(view->mPopup->selectedIndex, 0);
    EXPECT_EQ(shared.GetServerName(), "Gone");
    clients->AddServer("Gone");
    DeliverEvents();
    EXPECT_EQ(view->mPopup->selectedIndex, 1) << "back under its name";
  }
  EXPECT_EQ(clients->mServerAddedEvent.HandlerCount() +
                clients->mServerRemovedEvent.HandlerCount(),
            before);
}

// Game pad and MIDI channel: the popup shows the model's setting and a pick
// calls the setter, which announces a change only.
TEST_F(DeviceViews, GamePadAndChannelPopupsFollowTheirSetting) {
  QVParameterGamePad pad("Pad", "pad");
  Held<QVParameterViewGamePad> padView(new QVParameterViewGamePad(&pad));
  EXPECT_EQ(Titles(*padView->mPopup), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(padView->mPopup->selectedIndex, 0);
  EXPECT_FALSE(FileRowShown(*padView->mTextureView));
  viewtest::EventCount padSettings(pad.settingsChanged);
  Pick(*padView->mPopup, 0);
  EXPECT_EQ(padSettings.count, 0) << "the pad already chosen";
  Pick(*padView->mPopup, 3);
  EXPECT_EQ(pad.GetGamePad(), 3);
  EXPECT_EQ(padSettings.count, 1);
  pad.SetGamePad(1);
  EXPECT_EQ(padView->mPopup->selectedIndex, 1);

  QVParameterMIDIChannel midi("MIDI", "midi");
  Held<QVParameterViewMIDIChannel> midiView(new QVParameterViewMIDIChannel(&midi));
  const std::vector<std::string> channels = Titles(*midiView->mPopup);
  ASSERT_EQ(channels.size(), 17u);
  EXPECT_EQ(channels.front(), "Any");
  EXPECT_EQ(channels.back(), "16");
  EXPECT_EQ(midiView->mPopup->GetSelectedTitle(), "Any");
  EXPECT_FALSE(FileRowShown(*midiView->mTextureView));
  Pick(*midiView->mPopup, "16");
  EXPECT_EQ(midi.GetChannel(), 16);
  midi.SetChannel(0);
  EXPECT_EQ(midiView->mPopup->GetSelectedTitle(), "Any");
}

} // namespace
