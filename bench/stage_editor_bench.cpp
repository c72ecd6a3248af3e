// The stage editor in use: a key typed into a 5,000-line GLSL shader with
// the highlighter on, followed by the frame that draws the editor (800 x 600:
// the code and, under it, the message panel showing a log); and one change
// of "editor.font.size" delivered through the application's notification
// queue to the editors of 20 passes of 6 stage slots each, followed by the
// frame of the one editor shown.
//
// References in the same run:
//   BM_ReferenceAreaKeystrokeFrame  the same key and frame in a bare text
//                                   area of the same size, text and
//                                   highlighter: what the editor adds is
//                                   its split view, find bar and panel
//   BM_ReferenceFontSizeOneArea     the new size given directly to one bare
//                                   area, then its frame: the least a font
//                                   change that shows does
// Ratios: BM_StageEditorKeystrokeFrame / BM_ReferenceAreaKeystrokeFrame and
// BM_StageEditorFontSizeFanOut / BM_ReferenceFontSizeOneArea.

#include "QVEditorShaderStageTextView.h"
#include "Quorvane.h"

#include "v/v_Config.h"
#include "v/v_GUITextArea.h"
#include "v/v_Graphics2D.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"
#include "v/v_SyntaxHighlightingGLSL.h"

#include "qvbench_TextScene.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const auto &kGlsl = qvbench::kGlslSample;
constexpr std::int64_t kLines = 5000;
constexpr int kPasses = 20;
constexpr int kStageSlots = 6;

// The application object the editors read their preferences from, with the
// stored defaults, the code font and a GLSL highlighter.
struct Scene : qvbench::TextScene {
  Scene() {
    app = Quorvane::GetInstance();
    if (app == nullptr)
      app = new Quorvane; // lives until the process ends, as in the program
    v::SetDefaultPreferences(app->GetConfig());
    app->mFontMono = font;
    app->mHighlighter = &glsl;
    source = qvbench::RepeatLines(kGlsl, kLines);
  }
  // A frame: the view laid out and drawn, the batch dropped.
  void Frame(v::GUIView &view) {
    view.Render(*g);
    g->Reset();
  }
  Quorvane *app = nullptr;
  v::SyntaxHighlightingGLSL glsl;
  std::string source;
};

Scene &GetScene() {
  static Scene scene;
  return scene;
}

// An 800 x 600 view, focused at the middle of the text, drawn once.
template <class View> void Prepare(View &view, v::GUITextArea &area) {
  Scene &scene = GetScene();
  view.SetFrame({0, 0, 800, 600});
  area.OnFocusGained();
  scene.Frame(view);
  area.SetCursorOffset(area.GetOffsetFromPos({0, area.mLines.size() / 2}) + 10, true);
  scene.Frame(view);
}

// A bare text area set up as the editor's code area is by the stored
// defaults (code font, size 13, highlighter, no wrap), holding the text,
// prepared as above.
v::GUITextArea *MakeBareArea(const std::string &text) {
  Scene &scene = GetScene();
  auto *area = new v::GUITextArea;
  area->SetFont(scene.font);
  area->SetFontSize(13);
  area->mHighlighter = &scene.glsl;
  area->SetWordWrap(false);
  area->SetText(text);
  Prepare(*area, *area);
  return area;
}

void BM_StageEditorKeystrokeFrame(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  auto *editor = new QVEditorShaderStageTextView(nullptr);
  editor->SetText(scene.source);
  editor->SetMessage("0:12(3): error: syntax error, unexpected NEW_IDENTIFIER");
  v::GUITextArea &code = *editor->GetTextArea();
  Prepare(*editor, code);
  for (auto _ : state) {
    code.OnTextInput("x");
    scene.Frame(*editor);
  }
  state.counters["rows"] = static_cast<double>(code.mLines.size());
  state.counters["drawn"] = static_cast<double>(code.mVisibleRows);
  editor->Release();
}
BENCHMARK(BM_StageEditorKeystrokeFrame)->Unit(benchmark::kMillisecond);

void BM_ReferenceAreaKeystrokeFrame(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  v::GUITextArea *area = MakeBareArea(scene.source);
  for (auto _ : state) {
    area->OnTextInput("x");
    scene.Frame(*area);
  }
  state.counters["rows"] = static_cast<double>(area->mLines.size());
  state.counters["drawn"] = static_cast<double>(area->mVisibleRows);
  area->Release();
}
BENCHMARK(BM_ReferenceAreaKeystrokeFrame)->Unit(benchmark::kMillisecond);

void BM_StageEditorFontSizeFanOut(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  // Every editor holds a short shader; the first one is shown.
  std::vector<QVEditorShaderStageTextView *> editors;
  for (int i = 0; i < kPasses * kStageSlots; ++i) {
    editors.push_back(new QVEditorShaderStageTextView(nullptr));
    editors.back()->SetText(qvbench::RepeatLines(kGlsl, 60));
  }
  QVEditorShaderStageTextView &shown = *editors.front();
  Prepare(shown, *shown.GetTextArea());
  v::Config &config = scene.app->GetConfig();
  v::NotificationQueue &queue = scene.app->GetNotificationQueue();
  std::int32_t size = 13;
  for (auto _ : state) {
    size = size == 13 ? 14 : 13;
    config.SetInt(v::Pref::EditorFontSize, size);
    queue.Dispatch();
    scene.Frame(shown);
  }
  if (shown.GetTextArea()->mFontSize != size || editors.back()->mMessagePanel->mFontSize != size)
    state.SkipWithError("an editor did not take the new size");
  state.counters["editors"] = static_cast<double>(editors.size());
  for (QVEditorShaderStageTextView *editor : editors)
    editor->Release();
}
BENCHMARK(BM_StageEditorFontSizeFanOut)->Unit(benchmark::kMillisecond);

void BM_ReferenceFontSizeOneArea(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  v::GUITextArea *area = MakeBareArea(qvbench::RepeatLines(kGlsl, 60));
  std::int32_t size = 13;
  for (auto _ : state) {
    size = size == 13 ? 14 : 13;
    area->SetFontSize(size);
    scene.Frame(*area);
  }
  area->Release();
}
BENCHMARK(BM_ReferenceFontSizeOneArea)->Unit(benchmark::kMillisecond);

} // namespace
