#include "QVRenderPassPage.h"

#include "QVDocument.h"
#include "QVRenderPass.h"

#include "v/v_EventHandler.h"

namespace {

using PageHandler = v::EventHandler<QVRenderPassPage, v::VoidEventArg>;

} // namespace

QVRenderPassPage::QVRenderPassPage(v::Event<v::VoidEventArg> QVRenderPass::*passEvent)
    : passEvent_(passEvent) {
  MakeRowContainer();
}

QVRenderPassPage::~QVRenderPassPage() {
  // No handler of a page that is gone may stay on the model.
  FollowPass(nullptr);
  if (QVDocument *old = document.Get())
    old->selectedPassChanged.RemoveHandler(
        PageHandler(this, &QVRenderPassPage::OnSelectedPassChanged));
}

void QVRenderPassPage::SetDocument(QVDocument *newDocument) {
  if (newDocument == document.Get())
    return;
  if (QVDocument *old = document.Get())
    old->selectedPassChanged.RemoveHandler(
        PageHandler(this, &QVRenderPassPage::OnSelectedPassChanged));
  document.Set(newDocument);
  if (newDocument != nullptr)
    newDocument->selectedPassChanged.AddHandler(
        PageHandler(this, &QVRenderPassPage::OnSelectedPassChanged));
  v::VoidEventArg arg;
  OnSelectedPassChanged(newDocument, arg);
}

void QVRenderPassPage::FollowPass(QVRenderPass *pass) {
  QVRenderPass *old = renderPass.Get();
  if (old != nullptr)
    (old->*passEvent_).RemoveHandler(PageHandler(this, &QVRenderPassPage::OnPassChanged));
  renderPass.Set(pass);
  if (pass != nullptr)
    (pass->*passEvent_).AddHandler(PageHandler(this, &QVRenderPassPage::OnPassChanged));
}

bool QVRenderPassPage::OnSelectedPassChanged(void *, v::VoidEventArg &) {
  QVDocument *shown = document.Get();
  FollowPass(shown != nullptr ? QVRenderPass::FromPass(shown->GetSelectedPass()) : nullptr);
  Refresh();
  return false;
}

bool QVRenderPassPage::OnPassChanged(void *, v::VoidEventArg &) {
  Refresh();
  return false;
}
