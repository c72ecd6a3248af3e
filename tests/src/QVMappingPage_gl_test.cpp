// What the mapping panel's three source pages share, drawn for real over the
// application's inputs: learn mode is one flag of the engine, and every
// page's Learn button shows it whichever page switched it.

#include "QVMappingPage.h"

#include "QVMappingGamePadView.h"
#include "QVMappingMIDIView.h"
#include "QVMappingOSCView.h"
#include "QVMappingTestSupport.h"

#include "v/v_GUITabPanel.h"

#include <array>

namespace {

class MappingPage : public mappingtest::MappingPageTest {
protected:
  std::array<QVMappingPage *, 3> Pages() const {
    return {panel->mMIDIPage, panel->mOSCPage, panel->mGamePadPage};
  }
  // The page's tab shown and laid out, then its Learn button clicked.
  void ClickLearnOn(int tab) {
    panel->SelectTab(tab);
    ASSERT_TRUE(DrawGUI("mapping_learn_" + std::to_string(tab)).IsValid());
    Click(Pages()[static_cast<std::size_t>(tab)]->mLearnButton);
  }
};

TEST_F(MappingPage, EveryLearnButtonShowsTheEnginesLearnMode) {
  const struct {
    int tab; // the page whose button is clicked
    bool learning;
  } steps[] = {{0, true}, {1, false}, {0, true}, {2, false}, {2, true}, {1, false}};
  for (const auto &step : steps) {
    SCOPED_TRACE(::testing::Message() << "Learn on tab " << step.tab);
    ClickLearnOn(step.tab);
    EXPECT_EQ(engine->IsLearnMode(), step.learning);
    for (const QVMappingPage *page : Pages())
      EXPECT_EQ(page->mLearnButton->on, step.learning) << page->name;
  }

  // Switched elsewhere (the engine itself), every button follows too; a
  // page built while learning starts lit.
  engine->SetLearnMode(true);
  for (const QVMappingPage *page : Pages())
    EXPECT_TRUE(page->mLearnButton->on) << page->name;
  QVMappingView *another = new QVMappingView;
  EXPECT_TRUE(another->mOSCPage->mLearnButton->on);
  another->Release();
  engine->SetLearnMode(false);
  for (const QVMappingPage *page : Pages())
    EXPECT_FALSE(page->mLearnButton->on) << page->name;
}

} // namespace
