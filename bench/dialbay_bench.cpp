// The Dialbay panel's rebuilds: a parameter panel given a list of 10, 100
// and 500 Float parameters (every panel, view and remove button made anew),
// and the whole panel re-targeted on a document switch (detached, then
// attached to the other document: its three parameter lists rebuilt).
//
//   BM_ParameterPanelSetParameters/N   QVParameterPanel::SetParameters
//   BM_ReferencePanelList/N            the reference: a plain panel list
//                                      given N panels whose content is the
//                                      same "Variable" row of two text
//                                      fields, without the parameter views'
//                                      links, subscriptions and buttons
//   BM_DialbayDocumentSwitch/N         SetDocument(none) then SetDocument
//                                      of the other document, both holding
//                                      N document parameters
//   BM_ReferenceThreeLists/N           the reference: the three reference
//                                      lists of the same sizes rebuilt
//   BM_DialbayFullSwitch/N             the same switch with N parameters in
//                                      each of the three lists (document,
//                                      selected pass, its selected stage)
//                                      and every page the panel holds
//                                      following the new document
//   BM_ReferenceThreeFullLists/N       the reference: three reference lists
//                                      of N panels each
//
// Each Float parameter gets its whole view (the header, the value field and
// the slider with its range menu, about five times the widgets of the
// reference's header row), so the ratio to the reference is what the value
// views and their links and subscriptions cost on top of a bare list.

#include "QVBuiltInResources.h"
#include "QVDialbayPanelView.h"
#include "QVDocument.h"
#include "QVParameter.h"
#include "QVParameterPanel.h"
#include "QVPass.h"
#include "QVShaderStage.h"

#include "v/v_GUIPanelList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

std::vector<std::unique_ptr<QVParameter>> MakeFloats(std::size_t count) {
  std::vector<std::unique_ptr<QVParameter>> parameters;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = "p" + std::to_string(i);
    parameters.emplace_back(new QVParameter(name, name, 29, v::ShaderParameterType::Float1));
  }
  return parameters;
}

void BuildReference(v::GUIPanelList &list, std::size_t count) {
  list.RemoveAllPanels();
  for (std::size_t i = 0; i < count; ++i) {
    auto *content = new v::GUIView;
    content->MakeRowContainer();
    content->AddTextFieldPairRow("Variable");
    list.AddPanel("p", content);
    content->Release();
  }
}

void BM_ParameterPanelSetParameters(benchmark::State &state) {
  const auto owned = MakeFloats(static_cast<std::size_t>(state.range(0)));
  std::vector<QVParameter *> list;
  for (const auto &p : owned)
    list.push_back(p.get());
  std::unique_ptr<QVParameterPanel, ViewDeleter> panel(new QVParameterPanel);
  for (auto _ : state)
    panel->SetParameters(list);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParameterPanelSetParameters)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ReferencePanelList(benchmark::State &state) {
  std::unique_ptr<v::GUIPanelList, ViewDeleter> list(new v::GUIPanelList(1));
  for (auto _ : state)
    BuildReference(*list, static_cast<std::size_t>(state.range(0)));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReferencePanelList)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// The default document with N more Float parameters in its own list.
std::unique_ptr<QVDocument> MakeDocument(std::size_t count) {
  static const bool loaded = (QVBuiltInResources::Load(), true);
  (void)loaded;
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  for (auto &parameter : MakeFloats(count))
    document->AddParameter(parameter.release());
  return document;
}

// Switches a panel between the two documents, detaching first, as the
// application does.
void SwitchDocuments(benchmark::State &state, QVDialbayPanelView &panel,
                     std::unique_ptr<QVDocument> (&documents)[2]) {
  panel.SetDocument(documents[0].get());
  int next = 1;
  for (auto _ : state) {
    panel.SetDocument(nullptr);
    panel.SetDocument(documents[next].get());
    next ^= 1;
  }
}

void BM_DialbayDocumentSwitch(benchmark::State &state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::unique_ptr<QVDocument> documents[2] = {MakeDocument(count), MakeDocument(count)};
  std::unique_ptr<QVDialbayPanelView, ViewDeleter> panel(new QVDialbayPanelView);
  SwitchDocuments(state, *panel, documents);
}
BENCHMARK(BM_DialbayDocumentSwitch)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ReferenceThreeLists(benchmark::State &state) {
  const std::unique_ptr<QVDocument> document = MakeDocument(static_cast<std::size_t>(state.range(0)));
  const QVPass *pass = document->GetSelectedPass();
  const QVShaderStage *stage = pass->GetShaderStage(pass->GetSelectedShaderStage());
  const std::size_t sizes[3] = {document->GetParameters().size(), pass->GetParameters().size(),
                                stage->GetParameters().size()};
  std::unique_ptr<v::GUIPanelList, ViewDeleter> lists[3] = {
      std::unique_ptr<v::GUIPanelList, ViewDeleter>(new v::GUIPanelList(1)),
      std::unique_ptr<v::GUIPanelList, ViewDeleter>(new v::GUIPanelList(1)),
      std::unique_ptr<v::GUIPanelList, ViewDeleter>(new v::GUIPanelList(1))};
  for (auto _ : state)
    for (int i = 0; i < 3; ++i)
      BuildReference(*lists[i], sizes[i]);
}
BENCHMARK(BM_ReferenceThreeLists)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The default document with N more Float parameters in each of its lists
// the panel shows.
std::unique_ptr<QVDocument> MakeFullDocument(std::size_t count) {
  std::unique_ptr<QVDocument> document = MakeDocument(count);
  QVPass *pass = document->GetSelectedPass();
  for (auto &parameter : MakeFloats(count))
    pass->AddParameter(parameter.release());
  QVShaderStage *stage = pass->GetShaderStage(pass->GetSelectedShaderStage());
  for (auto &parameter : MakeFloats(count))
    stage->AddParameter(parameter.release());
  return document;
}

void BM_DialbayFullSwitch(benchmark::State &state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::unique_ptr<QVDocument> documents[2] = {MakeFullDocument(count), MakeFullDocument(count)};
  std::unique_ptr<QVDialbayPanelView, ViewDeleter> panel(new QVDialbayPanelView);
  SwitchDocuments(state, *panel, documents);
  if (panel->mPassParameters->GetPanelCount() < count ||
      panel->mShaderStageParameters->GetPanelCount() < count)
    state.SkipWithError("the lists were not all shown");
}
BENCHMARK(BM_DialbayFullSwitch)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_ReferenceThreeFullLists(benchmark::State &state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::unique_ptr<v::GUIPanelList, ViewDeleter> lists[3] = {
      std::unique_ptr<v::GUIPanelList, ViewDeleter>(new v::GUIPanelList(1)),
      std::unique_ptr<v::GUIPanelList, ViewDeleter>(new v::GUIPanelList(1)),
      std::unique_ptr<v::GUIPanelList, ViewDeleter>(new v::GUIPanelList(1))};
  for (auto _ : state)
    for (auto &list : lists)
      BuildReference(*list, count);
}
BENCHMARK(BM_ReferenceThreeFullLists)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
