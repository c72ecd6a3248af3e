// Frame-resolution views following a document of 30 passes: 200 such views
// in a parameter panel, each subscribed to every pass's name event.
//
//   BM_PassRenameResolutionViews   one pass renamed: every view rebuilds its
//                                  "Render Pass" popup (31 items)
//   BM_ReferencePopupRebuilds      the reference: the same 200 popups
//                                  refilled directly, without events
//   BM_PanelRebuildResolutionViews the parameter panel rebuilt: 200 views
//                                  taken down (6,000 name handlers given
//                                  back) and made again
//   BM_ReferencePanelRebuildHeaders the reference: the same panel rebuilt
//                                  with 200 parameters whose views are the
//                                  header alone
//
// The ratios tell what the event fan-out and the subscriptions add to the
// popups' own work.

#include "QVBuiltInResources.h"
#include "QVDocument.h"
#include "QVParameter.h"
#include "QVParameterFrameResolution.h"
#include "QVParameterPanel.h"
#include "QVPass.h"

#include "v/v_GUIPopup.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPasses = 30;
constexpr int kViews = 200;

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

class Scene {
public:
  Scene() {
    QVBuiltInResources::Load();
    document = std::make_unique<QVDocument>();
    for (int i = 0; i < kPasses; ++i)
      document->AddRenderPass()->SetName("P" + std::to_string(i));
    for (int i = 0; i < kViews; ++i) {
      const std::string name = "r" + std::to_string(i);
      resolutions.push_back(new QVParameterFrameResolution(name, name, document.get()));
      headers.push_back(new QVParameter(name, name, 38, v::ShaderParameterType::Sampler));
    }
    panel.reset(new QVParameterPanel);
    panel->SetParameters(resolutions);
  }
  ~Scene() {
    panel.reset();
    for (QVParameter *parameter : resolutions)
      delete parameter;
    for (QVParameter *parameter : headers)
      delete parameter;
  }

  std::unique_ptr<QVDocument> document;
  std::vector<QVParameter *> resolutions; // owned
  std::vector<QVParameter *> headers;     // owned
  std::unique_ptr<QVParameterPanel, ViewDeleter> panel;
};

Scene &GetScene() {
  static Scene scene;
  return scene;
}

void BM_PassRenameResolutionViews(benchmark::State &state) {
  Scene &scene = GetScene();
  scene.panel->SetParameters(scene.resolutions);
  QVPass *pass = scene.document->GetPass(kPasses / 2);
  bool flip = false;
  for (auto _ : state) {
    pass->SetName(flip ? "X" : "Y");
    flip = !flip;
  }
  state.counters["views"] = kViews;
}
BENCHMARK(BM_PassRenameResolutionViews)->Unit(benchmark::kMicrosecond);

void BM_ReferencePopupRebuilds(benchmark::State &state) {
  Scene &scene = GetScene();
  std::vector<std::unique_ptr<v::GUIPopup, ViewDeleter>> popups;
  for (int i = 0; i < kViews; ++i)
    popups.emplace_back(new v::GUIPopup);
  for (auto _ : state) {
    for (auto &popup : popups) {
      popup->RemoveAllItems();
      popup->AddItem("Project", "");
      popup->SetSelectedIndex(0);
      for (const QVPass *pass : scene.document->GetPasses())
        popup->AddItem(pass->GetName(), "");
    }
  }
  state.counters["views"] = kViews;
}
BENCHMARK(BM_ReferencePopupRebuilds)->Unit(benchmark::kMicrosecond);

void BM_PanelRebuildResolutionViews(benchmark::State &state) {
  Scene &scene = GetScene();
  for (auto _ : state)
    scene.panel->SetParameters(scene.resolutions);
  state.counters["views"] = kViews;
}
BENCHMARK(BM_PanelRebuildResolutionViews)->Unit(benchmark::kMicrosecond);

void BM_ReferencePanelRebuildHeaders(benchmark::State &state) {
  Scene &scene = GetScene();
  for (auto _ : state)
    scene.panel->SetParameters(scene.headers);
  state.counters["views"] = kViews;
}
BENCHMARK(BM_ReferencePanelRebuildHeaders)->Unit(benchmark::kMicrosecond);

} // namespace
