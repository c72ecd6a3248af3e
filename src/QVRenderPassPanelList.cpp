/*
 * Keeps a list of collapsible pages in step with a document and stores their open state in the
 * selected render pass. SetDocument passes the document to the pages and then applies the selected
 * pass's flags, while a header toggle writes one flag back. The toggle handler uses the panel
 * index as an index into `pages_`, so panels and entries must be added together and in the same
 * order.
 */
#include "QVRenderPassPanelList.h"

#include "QVDocument.h"
#include "QVRenderPass.h"
#include "QVRenderPassPage.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUITheme.h"

namespace {

using ListHandler = v::EventHandler<QVRenderPassPanelList, v::VoidEventArg>;

} // namespace

QVRenderPassPanelList::QVRenderPassPanelList() : v::GUIPanelList(1) {
  SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  panelToggledEvent.AddHandler(ListHandler(this, &QVRenderPassPanelList::OnPanelToggled));
}

QVRenderPassPanelList::~QVRenderPassPanelList() {
  // Only the list's own subscription is removed here; the pages drop theirs in their own
  // destructors.
  if (QVDocument *old = document.Get())
    old->selectedPassChanged.RemoveHandler(
        ListHandler(this, &QVRenderPassPanelList::OnSelectedPassChanged));
}

void QVRenderPassPanelList::TintHeader(v::GUIPanelList &list, std::size_t index) {
  static const glm::vec4 color = v::ColorFromHex("4c394c");
  if (v::GUIView *header = list.GetPanelHeader(index)) {
    header->backgroundColor = color;
    // Alpha is not scaled. In byte terms, red 76 becomes 91.2 and green 57 becomes 68.4.
    header->hoverColor = {color.r * 1.2f, color.g * 1.2f, color.b * 1.2f, color.a};
  }
}

void QVRenderPassPanelList::AddPage(QVStringId title, QVRenderPassPage *page, std::size_t flag) {
  AddPanel(QVText(title), page);
  // The panel just added is the last one, so its index is the count minus one.
  TintHeader(*this, GetPanelCount() - 1);
  pages_.push_back({title, page, flag});
  // Released last, once the panel holds the page.
  page->Release();
}

void QVRenderPassPanelList::SetDocument(QVDocument *newDocument) {
  if (newDocument == document.Get())
    return;
  if (QVDocument *old = document.Get())
    old->selectedPassChanged.RemoveHandler(
        ListHandler(this, &QVRenderPassPanelList::OnSelectedPassChanged));
  document.Set(newDocument);
  for (const Page &page : pages_)
    page.view->SetDocument(newDocument);
  if (newDocument != nullptr)
    newDocument->selectedPassChanged.AddHandler(
        ListHandler(this, &QVRenderPassPanelList::OnSelectedPassChanged));
  v::VoidEventArg arg;
  // Applies the flags of the pass that is already selected, for which no event will come.
  OnSelectedPassChanged(newDocument, arg);
}

bool QVRenderPassPanelList::OnSelectedPassChanged(void *, v::VoidEventArg &) {
  QVDocument *shown = document.Get();
  QVRenderPass *pass = shown != nullptr ? QVRenderPass::FromPass(shown->GetSelectedPass()) : nullptr;
  renderPass.Set(pass);
  if (pass == nullptr)
    return false; // the pages keep how they were
  for (const Page &page : pages_) {
    // The panel is looked up by its title text, and a page whose title is not found is skipped.
    const std::int64_t index = IndexOfPanel(QVText(page.title));
    if (index >= 0)
      SetPanelExpanded(static_cast<std::size_t>(index), pass->uiExpanded[page.flag] != 0, false);
  }
  return false;
}

bool QVRenderPassPanelList::OnPanelToggled(void *, v::VoidEventArg &) {
  QVRenderPass *pass = renderPass.Get();
  if (document.IsEmpty() || pass == nullptr)
    return true;
  const auto index = static_cast<std::size_t>(lastToggledIndex);
  // The bound also stops a negative index, which the cast would have turned into a very large one.
  if (index < pages_.size())
    pass->uiExpanded[pages_[index].flag] = IsPanelExpanded(index) ? 1 : 0;
  return true;
}
