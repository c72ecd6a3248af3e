// The document editor of a 30-pass document: one more pass tab appended
// (AddPassTab: the pass view with its six stage editors, the pass box, the
// "+" made anew), and one "general.renderer" notification delivered through
// the application's queue (every pass view refreshes its tabs, every stage
// editor loads the new profile's source).
//
// References in the same run:
//   BM_ReferenceSixStageEditors   the six stage editors of a pass built
//                                 alone: the least a pass tab costs
//   BM_ReferenceReloadEveryEditor the 180 editors' LoadSource called
//                                 directly: the least a device change does
// Ratios: BM_DocumentViewAddPassTab / BM_ReferenceSixStageEditors and
// BM_DocumentViewRendererRefresh / BM_ReferenceReloadEveryEditor.

#include "QVBuiltInResources.h"
#include "QVDocument.h"
#include "QVEditorDocumentView.h"
#include "QVEditorPassView.h"
#include "QVEditorShaderStageTextView.h"
#include "QVPass.h"
#include "QVShaderStage.h"
#include "Quorvane.h"

#include "v/v_Config.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"

#include "qvbench_ProfileDevice.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kPasses = 30;
const char *const kProfile = "EDITORBENCH";

// The profile device is the default device while one lives; afterwards
// there is none, so the benchmarks that run after these find the process as
// they would alone.
class DeviceInUse {
public:
  DeviceInUse() {
    v::RenderDevice::SetPreferredNames({kProfile});
    if (const v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(false);
        device != nullptr && device->GetName() != kProfile)
      v::RenderDevice::DestroyDefaultRenderDevice();
    ok = v::RenderDevice::GetDefaultRenderDevice(true) != nullptr;
  }
  ~DeviceInUse() {
    v::RenderDevice::DestroyDefaultRenderDevice();
    v::RenderDevice::SetPreferredNames({});
  }
  DeviceInUse(const DeviceInUse &) = delete;
  DeviceInUse &operator=(const DeviceInUse &) = delete;
  bool ok = false;
};

// The application with its stored preferences and a device supporting every
// stage; a document of 30 render passes whose stages hold a source of 60
// lines under the device's profile, and its view.
struct Scene {
  Scene() {
    app = Quorvane::GetInstance();
    if (app == nullptr)
      app = new Quorvane; // lives until the process ends, as in the program
    v::SetDefaultPreferences(app->GetConfig());
    app->mSupportedStages = 0b111111;
    const DeviceInUse device;
    if (!device.ok)
      return;
    QVBuiltInResources::Load();
    document = std::make_unique<QVDocument>();
    std::string source;
    for (int i = 0; i < 60; ++i)
      source += "    vec3 col = 0.5 + 0.5 * cos(iTime + uv.xyx + vec3(0.0, 2.0, 4.0));\n";
    for (int i = 0; i < kPasses + 1; ++i) {
      QVPass *pass = document->AddRenderPass();
      for (int type = 0; type < v::ShaderStage::kCount; ++type)
        if (const QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type)))
          v::Resources::GetInstance().SetShaderSource(stage->GetShaderId(), source, kProfile);
    }
    // The last pass is the one appended again and again; the view shows
    // the first 30.
    extra = document->GetPasses().back();
    view = new QVEditorDocumentView(document.get());
    view->RemoveTab(static_cast<std::size_t>(kPasses));
    ready = view->GetTabCount() == kPasses + 1;
  }

  // A device that only names the profile the sources are stored under.
  qvbench::ProfileDeviceFactory factory{kProfile, 150};
  Quorvane *app = nullptr;
  std::unique_ptr<QVDocument> document;
  QVEditorDocumentView *view = nullptr; // one reference, kept until the process ends
  QVPass *extra = nullptr;
  bool ready = false;
};

Scene &GetScene() {
  static Scene *scene = new Scene; // lives until the process ends
  return *scene;
}

// Runs a benchmark's body on the scene with the profile device in use; skips
// it when either is missing.
template <class Body> void OnScene(benchmark::State &state, Body body) {
  Scene &scene = GetScene();
  const DeviceInUse device;
  if (!scene.ready || !device.ok) {
    state.SkipWithError("no document view");
    return;
  }
  body(scene);
}

void BM_DocumentViewAddPassTab(benchmark::State &state) {
  OnScene(state, [&](Scene &scene) {
    for (auto _ : state) {
      scene.view->AddPassTab(scene.extra);
      state.PauseTiming();
      scene.view->RemoveTab(static_cast<std::size_t>(kPasses));
      state.ResumeTiming();
    }
    state.counters["tabs"] = static_cast<double>(scene.view->GetTabCount());
  });
}
BENCHMARK(BM_DocumentViewAddPassTab)->Unit(benchmark::kMicrosecond);

void BM_ReferenceSixStageEditors(benchmark::State &state) {
  OnScene(state, [&](Scene &scene) {
    for (auto _ : state) {
      QVEditorShaderStageTextView *editors[v::ShaderStage::kCount];
      for (int type = 0; type < v::ShaderStage::kCount; ++type)
        editors[type] = new QVEditorShaderStageTextView(
            scene.extra->GetShaderStage(static_cast<std::size_t>(type)));
      state.PauseTiming();
      for (QVEditorShaderStageTextView *editor : editors)
        editor->Release();
      state.ResumeTiming();
    }
  });
}
BENCHMARK(BM_ReferenceSixStageEditors)->Unit(benchmark::kMicrosecond);

void BM_DocumentViewRendererRefresh(benchmark::State &state) {
  OnScene(state, [&](Scene &scene) {
    v::Config &config = scene.app->GetConfig();
    v::NotificationQueue &queue = scene.app->GetNotificationQueue();
    queue.Dispatch();
    for (auto _ : state) {
      config.NotifyChanged(v::Pref::GeneralRenderer);
      queue.Dispatch();
    }
    state.counters["editors"] = kPasses * v::ShaderStage::kCount;
  });
}
BENCHMARK(BM_DocumentViewRendererRefresh)->Unit(benchmark::kMicrosecond);

void BM_ReferenceReloadEveryEditor(benchmark::State &state) {
  OnScene(state, [&](Scene &scene) {
    for (auto _ : state) {
      for (std::size_t p = 0; p < kPasses; ++p)
        for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type)
          scene.view->GetStageView(p, type)->LoadSource();
    }
  });
}
BENCHMARK(BM_ReferenceReloadEveryEditor)->Unit(benchmark::kMicrosecond);

} // namespace
