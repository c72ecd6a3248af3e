// The MIDI preferences page in the application over the real port service
// and the stand-in port library: one box per input but the program's own
// virtual port, a box that switches its port at the next refresh, lists
// rebuilt on every endpoint event, and handlers that are neither doubled
// nor left behind.
#include "QVOptionsMIDIView.h"

#include "QVOptionsTestSupport.h"

#include "qvtest_FakeMIDIPorts.h"

#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_MIDI.h"
#include "v/v_MIDIEndpoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace P = v::Pref;

class MIDIPreferencesPage : public optionstest::OptionsTest {
protected:
  void SetUp() override {
    optionstest::OptionsTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ports.SetInputs({{"X", "x"}, {"Y", "y"}});
    ports.SetOutputs({{"Out", "o"}});
  }
  // The port service is process-wide in the program: it outlives the
  // application (and the dialog's pages) here too.
  void TearDown() override {
    optionstest::OptionsTest::TearDown();
    midi.reset();
  }
  // The service installed and taken by the application, its ports known.
  void StartService() {
    midi = ports.MakeService();
    v::MIDI::SetInstance(midi.get());
    ASSERT_EQ(app->GetMIDI(true), midi.get());
    app->DispatchEvents();
  }
  QVOptionsMIDIView *OpenPage() { return OpenOn<QVOptionsMIDIView>("midi", QVOptionsView::MIDI); }
  // The names of a list's boxes, in order, with their ticks.
  static std::vector<std::string> Boxes(const v::GUIView &list) {
    std::vector<std::string> boxes;
    for (const v::GUIView *child : list.children) {
      const auto *box = dynamic_cast<const v::GUICheckbox *>(child);
      if (box != nullptr)
        boxes.push_back(box->name + (box->isChecked ? " on" : " off"));
    }
    return boxes;
  }
  // The text of the line a list shows in place of boxes; empty without one.
  static std::string NoneLine(const v::GUIView &list) {
    for (const v::GUIView *child : list.children)
      if (const auto *label = dynamic_cast<const v::GUILabel *>(child))
        return label->text;
    return {};
  }
  static v::GUICheckbox *Box(const v::GUIView &list, const std::string &name) {
    for (v::GUIView *child : list.children)
      if (child->name == name)
        return dynamic_cast<v::GUICheckbox *>(child);
    return nullptr;
  }
  std::size_t EndpointHandlers() const {
    return midi->EndpointAddedEvent.HandlerCount() + midi->EndpointRemovedEvent.HandlerCount() +
           midi->EndpointChangedEvent.HandlerCount();
  }

  qvtest::FakeMIDIPorts ports;
  std::unique_ptr<v::PdrMIDI> midi;
};

TEST_F(MIDIPreferencesPage, ListsEveryPortButTheProgramsOwnVirtualInput) {
  Config().SetBool(P::MappingMidiInputPort, true);
  StartService();
  ASSERT_NE(midi->FindInput("Quorvane"), nullptr) << "the application made its virtual input";
  QVOptionsMIDIView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->mVirtualInputCheckbox->isChecked);
  EXPECT_EQ(Boxes(*page->mInputsList), (std::vector<std::string>{"X on", "Y on"}));
  // The outputs are listed too, in a section that does not show.
  EXPECT_EQ(Boxes(*page->mOutputsList), (std::vector<std::string>{"Out on"}));
  EXPECT_EQ(NoneLine(*page->mInputsList), "");
  EXPECT_FALSE(page->mOutputsList->IsVisibleInTree());
  EXPECT_TRUE(page->mInputsList->IsVisibleInTree());
}

TEST_F(MIDIPreferencesPage, UntickingAnInputClosesItsPortAtTheNextRefreshAndTheListFollows) {
  StartService();
  QVOptionsMIDIView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  v::GUICheckbox *x = Box(*page->mInputsList, "X");
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(ports.GetOpen().count("x"), 1u);

  Click(x);
  EXPECT_FALSE(midi->FindInput("X")->enabled.load());
  EXPECT_EQ(ports.GetOpen().count("x"), 1u) << "open until the service refreshes";
  midi->Refresh();
  EXPECT_EQ(ports.GetOpen().count("x"), 0u);
  // The service's Changed event rebuilds the list: new boxes, X unticked.
  app->DispatchEvents();
  EXPECT_NE(Box(*page->mInputsList, "X"), x);
  EXPECT_EQ(Boxes(*page->mInputsList), (std::vector<std::string>{"X off", "Y on"}));
  EXPECT_EQ(changes->Total(), 0) << "a port switch is no preference";

  // A device that arrives shows; one that goes leaves.
  ports.SetInputs({{"Y", "y"}, {"Z", "z"}});
  midi->Refresh();
  app->DispatchEvents();
  EXPECT_EQ(Boxes(*page->mInputsList), (std::vector<std::string>{"Y on", "Z on"}));

  // When the last device goes, the list says there is none; a device
  // that comes back replaces that line with its box.
  ports.SetInputs({});
  midi->Refresh();
  app->DispatchEvents();
  EXPECT_EQ(Boxes(*page->mInputsList), std::vector<std::string>{});
  EXPECT_EQ(NoneLine(*page->mInputsList), "No MIDI inputs");
  EXPECT_EQ(page->mInputsList->children.size(), 1u);
  ports.SetInputs({{"Z", "z"}});
  midi->Refresh();
  app->DispatchEvents();
  EXPECT_EQ(Boxes(*page->mInputsList), (std::vector<std::string>{"Z on"}));
  EXPECT_EQ(NoneLine(*page->mInputsList), "");
}

TEST_F(MIDIPreferencesPage, ABoxWhosePortWentAwayChangesNothing) {
  StartService();
  QVOptionsMIDIView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  // A box named for no port, as one is between its port's removal and the
  // rebuild.
  v::GUICheckbox *stale = Box(*page->mInputsList, "Y");
  ASSERT_NE(stale, nullptr);
  stale->name = "gone";
  stale->isChecked = false;
  stale->toggledEvent.Notify(stale);
  EXPECT_TRUE(midi->FindInput("X")->enabled.load());
  EXPECT_TRUE(midi->FindInput("Y")->enabled.load());
}

TEST_F(MIDIPreferencesPage, ReopeningAddsNoHandlerAndThePageTakesItsOwnAway) {
  StartService();
  const std::size_t before = EndpointHandlers();
  OpenPage();
  EXPECT_EQ(EndpointHandlers(), before + 3);
  display->Key(GLFW_KEY_ESCAPE);
  Pump();
  OpenPage();
  EXPECT_EQ(EndpointHandlers(), before + 3);

  auto *page = new QVOptionsMIDIView;
  EXPECT_EQ(EndpointHandlers(), before + 6);
  page->Release();
  EXPECT_EQ(EndpointHandlers(), before + 3);
}

TEST_F(MIDIPreferencesPage, WithMIDISwitchedOffOnlyTheVirtualPortBoxShows) {
  Config().SetBool(P::GeneralMidiEnable, false);
  midi = ports.MakeService();
  v::MIDI::SetInstance(midi.get());
  app->DispatchEvents();
  QVOptionsMIDIView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Boxes(*page->mInputsList), std::vector<std::string>{});
  EXPECT_EQ(NoneLine(*page->mInputsList), "No MIDI inputs");
  EXPECT_EQ(midi->EndpointAddedEvent.HandlerCount(), 0u);

  // The virtual port's box stores its key and follows it.
  Click(page->mVirtualInputCheckbox);
  EXPECT_TRUE(Config().GetBool(P::MappingMidiInputPort, false));
  Config().SetBool(P::MappingMidiInputPort, false);
  Pump();
  EXPECT_FALSE(page->mVirtualInputCheckbox->isChecked);
}

} // namespace
