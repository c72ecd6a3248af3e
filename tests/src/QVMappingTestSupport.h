#pragma once

// The application's device inputs attached to the mapping engine on the
// real driver: a port of the MIDI port service (over the stand-in library)
// named "X" (identifier "x"), the OSC input socket on a free port, and the
// only pass of the document drawing one flat colour. MappingPageTest adds
// the mapping panel of a root view in a GUI of its own, drawn for real, and
// a view beside the panel tagged for the pass's Enable function (the learn
// target).

#include "QVAppGLTestSupport.h"
#include "QVDocument.h"
#include "QVMapping.h"
#include "QVMappingView.h"
#include "QVPass.h"
#include "QVRenderer.h"
#include "QVRootView.h"
#include "QVShaderStage.h"
#include "Quorvane.h"

#include "qvtest_FakeDisplay.h"
#include "qvtest_FakeMIDIPorts.h"
#include "qvtest_ReadBack.h"
#include "qvtest_UDP.h"
#include "qvtest_ViewSnapshot.h"

#include "v/v_BuiltInResources.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIList.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISplitView.h"
#include "v/v_GUITextField.h"
#include "v/v_MIDI.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace mappingtest {

// The text a list cell shows, the parts of a composite cell joined by "|".
inline std::string CellText(const v::GUIView *cell) {
  if (const auto *label = dynamic_cast<const v::GUILabel *>(cell))
    return label->text;
  if (const auto *field = dynamic_cast<const v::GUITextField *>(cell))
    return field->GetText();
  if (const auto *popup = dynamic_cast<const v::GUIPopup *>(cell))
    return popup->GetSelectedTitle();
  std::string text;
  for (const v::GUIView *part : cell->children)
    text += (text.empty() ? "" : "|") + CellText(part);
  return text;
}

// Each row's cells as text, in display order.
inline std::vector<std::vector<std::string>> RowTexts(const v::GUIList &list) {
  std::vector<std::vector<std::string>> rows;
  for (std::int32_t i = 0; const v::GUIView *row = list.GetRow(i); ++i) {
    std::vector<std::string> cells;
    for (const v::GUIView *cell : row->children)
      cells.push_back(CellText(cell));
    rows.push_back(cells);
  }
  return rows;
}

// How much of the box around a cell's light pixels they fill: drawn glyphs
// leave most of it dark (about 0.2 for a line of text), glyphs drawn as
// solid blocks (an atlas without its pixels) fill more than half of it; 0
// when nothing light is there.
inline float TextCoverage(const qvtest::ViewSnapshot &shot, const v::GUIView &cell) {
  const glm::vec2 origin = cell.ConvertPointToRoot({cell.frame.x, cell.frame.y});
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  int light = 0;
  for (float y = origin.y; y < origin.y + cell.frame.w; y += 1.0f) {
    for (float x = origin.x; x < origin.x + cell.frame.z; x += 1.0f) {
      if (shot.At(x, y).g < 0.6f)
        continue;
      ++light;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return light == 0 ? 0.0f : static_cast<float>(light) / ((right - left + 1) * (bottom - top + 1));
}

class MappingInputsTest : public rendertest::AppGLTest {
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
    BeforeAttach();
    oscPort = qvtest::FreeUDPPort();
    app->GetConfig().SetBool(v::Pref::MappingOscEnable, true);
    app->GetConfig().SetInt(v::Pref::MappingOscUdpPort, oscPort);
    app->AttachMappingInputs();
    ASSERT_NE(app->GetOSCInput(), nullptr);
    engine = app->GetMapping();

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
  // Device stand-ins the inputs attach to, made before they are.
  virtual void BeforeAttach() {}
  void BeforeTearDown() override { renderer.reset(); }
  // The port service is process-wide in the program: it outlives the
  // application here too.
  void TearDown() override {
    rendertest::AppGLTest::TearDown();
    midi.reset();
  }

  // One pass of the main loop's update, then the document's output.
  std::vector<std::uint8_t> Output() {
    app->Update();
    QVDocument *document = app->GetCurrentDocument();
    renderer->Render(*context, *document);
    return qvtest::ReadTextureRGBA(*context, document->GetMasterTexture()->GetResource());
  }

  qvtest::FakeMIDIPorts ports;
  std::unique_ptr<v::PdrMIDI> midi;
  std::unique_ptr<QVRenderer> renderer;
  QVMapping *engine = nullptr;
  QVPass *pass = nullptr;
  std::uint16_t oscPort = 0;
};

class MappingPageTest : public MappingInputsTest {
protected:
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 600;

  void SetUp() override {
    MappingInputsTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The 2D renderer's shaders and fonts, as the program's start loads them.
    v::LoadBuiltInResources();
    display = std::make_unique<qvtest::FakeDisplay>(kWidth, kHeight);
    display->SetCurrent();
    gui = display->GetGUI();
    gui->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    engine->SetGUI(gui);
    root = new QVRootView;
    panel = root->mMappingView;
    // Shown here on its own, out of the root view's pane (the root view
    // keeps its reference).
    root->mMainSplit->secondPane->RemoveView(panel);
    panel->SetVisible(true);
    panel->SetFrame({0.0f, 0.0f, 800.0f, 560.0f});
    gui->AddView(panel);
    learnTarget = new v::GUIView;
    learnTarget->tags["tag_map_target"] =
        static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(static_cast<QVMappable *>(pass)));
    learnTarget->tags["tag_map_function"] = 1;
    learnTarget->tags["tag_map_mode"] = 0;
    learnTarget->SetFlag(v::GUIViewFlag::AcceptsPointer, true);
    learnTarget->SetFrame({850.0f, 20.0f, 100.0f, 60.0f});
    gui->AddView(learnTarget);
    learnTarget->Release();
    // Laid out once, so clicks find the controls where they are drawn.
    ASSERT_TRUE(DrawGUI("mapping_start").IsValid());
  }
  void BeforeTearDown() override {
    if (engine != nullptr) {
      engine->SetLearnMode(false);
      engine->SetGUI(nullptr);
    }
    display.reset();
    if (root != nullptr)
      root->Release();
    MappingInputsTest::BeforeTearDown();
  }

  // A click of the first button on the view's centre, delivered.
  void Click(const v::GUIView *view) {
    const glm::vec2 centre = view->ConvertPointToRoot(
        {view->frame.x + view->frame.z / 2, view->frame.y + view->frame.w / 2});
    display->Press(centre.x, centre.y);
    display->Release(centre.x, centre.y);
    app->DispatchEvents();
  }
  // One frame of the GUI, read back.
  qvtest::ViewSnapshot DrawGUI(const std::string &name) {
    return qvtest::SnapshotGUI(*gui, kWidth, kHeight, *context, name);
  }

  std::unique_ptr<qvtest::FakeDisplay> display;
  v::GUI *gui = nullptr;
  QVRootView *root = nullptr; // one reference, released before the application
  QVMappingView *panel = nullptr;
  v::GUIView *learnTarget = nullptr; // held by the GUI
};

} // namespace mappingtest
