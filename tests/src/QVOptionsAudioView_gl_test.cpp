// The Audio page of the preferences in the application: its panel sets up
// the application's engine, and while audio is switched off it has none,
// greys its controls and says so, leaving the engine at hand untouched.
#include "QVOptionsAudioView.h"

#include "QVOptionsTestSupport.h"

#include "../v/v/v_GUIWidgetTestSupport.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using AudioPage = optionstest::OptionsTest;

// Off first: the application takes its engine once, and keeps it.
TEST_F(AudioPage, ThePanelSetsUpTheApplicationsEngineOrNoneWhileAudioIsOff) {
  auto setup = audio.deviceManager->getAudioDeviceSetup();
  setup.sampleRate = 48000.0;
  ASSERT_TRUE(audio.deviceManager->setAudioDeviceSetup(setup, true).isEmpty());
  DrainAudioMessages();
  const std::string saved = audio.GetDeviceSetupXML();
  ASSERT_NE(saved.find("Out A"), std::string::npos) << saved;

  const struct {
    bool enabled;
    v::Audio *engine;
    const char *shown; // the output popup's choice
  } cases[] = {{false, nullptr, "<< none >>"}, {true, &audio, "Out A"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.enabled);
    Config().SetBool(v::Pref::GeneralAudioEnable, c.enabled);
    widgettest::Held<QVOptionsAudioView> page(new QVOptionsAudioView);
    v::GUIAudioPreferences &panel = *page->mAudioPreferences;
    EXPECT_EQ(panel.audio, c.engine);
    EXPECT_EQ(panel.outputPopup->GetSelectedTitle(), c.shown);
    for (const v::GUIView *control : {static_cast<v::GUIView *>(panel.driverPopup),
                                      static_cast<v::GUIView *>(panel.outputPopup),
                                      static_cast<v::GUIView *>(panel.testButton)})
      EXPECT_EQ(control->GetFlag(v::GUIViewFlag::Enabled), c.enabled);
    // The section's title shows only to say that audio is off.
    auto *section = dynamic_cast<v::GUISection *>(page->children.front());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->titleLabel->GetFlag(v::GUIViewFlag::Visible), !c.enabled);
    if (!c.enabled) {
      EXPECT_NE(section->titleLabel->text.find("switched off by general.audio.enable"),
                std::string::npos)
          << section->titleLabel->text;
    }
    EXPECT_EQ(audio.GetDeviceSetupXML(), saved) << "the set-up is the engine's own";
  }
}

} // namespace
