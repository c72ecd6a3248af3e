#include "QVSelectedPassPage.h"

#include "QVDocument.h"
#include "QVPass.h"

#include "v/v_EventHandler.h"

namespace {

using VoidHandler = v::EventHandler<QVSelectedPassPage, v::VoidEventArg>;

} // namespace

QVSelectedPassPage::~QVSelectedPassPage() = default;

void QVSelectedPassPage::DetachAll() {
  if (QVDocument *document = mDocument.Get())
    document->selectedPassChanged.RemoveHandler(
        VoidHandler(this, &QVSelectedPassPage::OnSelectionChanged));
  if (QVPass *pass = mPass.Get())
    AttachPass(*pass, false);
  mPass.Set(nullptr);
  mDocument.Set(nullptr);
}

void QVSelectedPassPage::SetDocument(QVDocument *document) {
  if (document == mDocument.Get())
    return;
  const VoidHandler selection(this, &QVSelectedPassPage::OnSelectionChanged);
  if (QVDocument *old = mDocument.Get())
    old->selectedPassChanged.RemoveHandler(selection);
  mDocument.Set(document);
  if (document != nullptr)
    document->selectedPassChanged.AddHandler(selection);
  v::VoidEventArg none;
  OnSelectionChanged(nullptr, none);
}

bool QVSelectedPassPage::OnSelectionChanged(void *, v::VoidEventArg &) {
  if (QVPass *old = mPass.Get())
    AttachPass(*old, false);
  QVDocument *document = mDocument.Get();
  mPass.Set(document != nullptr ? document->GetSelectedPass() : nullptr);
  if (QVPass *pass = mPass.Get())
    AttachPass(*pass, true);
  OnPassLinked();
  Refresh();
  return false;
}

void QVSelectedPassPage::AttachStageEvents(
    QVPass &pass, std::initializer_list<v::Event<v::ShaderStage::Type> *> events, bool attach) {
  const VoidHandler selection(this, &QVSelectedPassPage::OnPassChanged);
  const v::EventHandler<QVSelectedPassPage, v::ShaderStage::Type> stage(
      this, &QVSelectedPassPage::OnStageChanged);
  if (attach)
    pass.selectionChanged.AddHandler(selection);
  else
    pass.selectionChanged.RemoveHandler(selection);
  for (v::Event<v::ShaderStage::Type> *event : events) {
    if (attach)
      event->AddHandler(stage);
    else
      event->RemoveHandler(stage);
  }
}

bool QVSelectedPassPage::OnPassChanged(void *, v::VoidEventArg &) {
  Refresh();
  return false;
}

bool QVSelectedPassPage::OnStageChanged(void *, v::ShaderStage::Type &) {
  Refresh();
  return false;
}
