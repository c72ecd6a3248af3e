#include "QVEditorDocumentView.h"

#include "QVDocument.h"
#include "QVEditorShaderStageTextView.h"
#include "QVPass.h"
#include "QVShaderStage.h"
#include "QVUtil.h"

#include "v/v_ShaderTypes.h"

namespace {

constexpr glm::vec4 kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

void MakeSeeThrough(v::GUITabPanel &panel) {
  panel.backgroundColor = kTransparent;
  panel.pageContainer->backgroundColor = kTransparent;
}

} // namespace

QVEditorDocumentView::QVEditorDocumentView(QVDocument *document) : document(document) {
  name = "documentEditor";
  MakeSeeThrough(*this);
  if (document == nullptr)
    return;
  for (QVPass *pass : document->GetPasses()) {
    auto *stages = new v::GUITabPanel;
    stages->name = "passEditor";
    MakeSeeThrough(*stages);
    std::int32_t selected = 0;
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      if (pass->GetShaderStage(static_cast<std::size_t>(type)) == nullptr)
        continue;
      if (pass->GetSelectedShaderStage() == static_cast<std::size_t>(type))
        selected = static_cast<std::int32_t>(stages->GetTabCount());
      auto *editor =
          new QVEditorShaderStageTextView(pass->GetShaderStage(static_cast<std::size_t>(type)));
      stages->AddTab(QVUtil::GetShaderStageName(type), editor);
      editor->Release();
    }
    if (stages->GetTabCount() > 0)
      stages->SelectTab(selected);
    AddTab(pass->GetName(), stages);
    stages->Release();
  }
  if (GetTabCount() > 0)
    SelectTab(document->GetSelectedPassIndex() < GetTabCount()
                  ? static_cast<std::int32_t>(document->GetSelectedPassIndex())
                  : 0);
}

QVEditorDocumentView::~QVEditorDocumentView() = default;

QVEditorShaderStageView *QVEditorDocumentView::GetSelectedStageView() const {
  if (selectedIndex < 0)
    return nullptr;
  const auto *stages =
      dynamic_cast<v::GUITabPanel *>(GetTabView(static_cast<std::size_t>(selectedIndex)));
  if (stages == nullptr || stages->selectedIndex < 0)
    return nullptr;
  return dynamic_cast<QVEditorShaderStageView *>(
      stages->GetTabView(static_cast<std::size_t>(stages->selectedIndex)));
}

QVEditorShaderStageView *QVEditorDocumentView::GetStageView(std::size_t passIndex,
                                                             std::int32_t type) const {
  if (passIndex >= GetTabCount() || document == nullptr || passIndex >= document->GetPasses().size())
    return nullptr;
  const QVShaderStage *stage =
      document->GetPasses()[passIndex]->GetShaderStage(static_cast<std::size_t>(type));
  if (stage == nullptr)
    return nullptr;
  const auto *stages = dynamic_cast<v::GUITabPanel *>(GetTabView(passIndex));
  if (stages == nullptr)
    return nullptr;
  // A pass shows tabs only for the stages it has, so tab and type differ.
  for (std::size_t i = 0; i < stages->GetTabCount(); ++i) {
    auto *editor = dynamic_cast<QVEditorShaderStageView *>(stages->GetTabView(i));
    if (editor != nullptr && editor->mStage.Get() == stage)
      return editor;
  }
  return nullptr;
}

void QVEditorDocumentView::ShowSelection() {
  if (document == nullptr)
    return;
  const std::vector<QVPass *> &passes = document->GetPasses();
  for (std::size_t i = 0; i < passes.size() && i < GetTabCount(); ++i) {
    auto *stages = dynamic_cast<v::GUITabPanel *>(GetTabView(i));
    if (stages == nullptr)
      continue;
    for (std::size_t tab = 0; tab < stages->GetTabCount(); ++tab) {
      const auto *editor = dynamic_cast<QVEditorShaderStageView *>(stages->GetTabView(tab));
      if (editor != nullptr && editor->mStage.Get() != nullptr &&
          editor->mStage.Get() == passes[i]->GetShaderStage(passes[i]->GetSelectedShaderStage())) {
        if (stages->selectedIndex != static_cast<std::int32_t>(tab))
          stages->SelectTab(static_cast<std::int32_t>(tab));
        break;
      }
    }
  }
  const std::size_t pass = document->GetSelectedPassIndex();
  if (pass < GetTabCount() && selectedIndex != static_cast<std::int32_t>(pass))
    SelectTab(static_cast<std::int32_t>(pass));
}
