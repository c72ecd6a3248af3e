/*
 * Keeps an inspector page subscribed to its document's selection and to one event of the selected
 * render pass. SetDocument moves the document link, OnSelectedPassChanged moves the pass link
 * through FollowPass, and both paths end in the derived page's Refresh.
 */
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

// Only links and subscriptions are undone here. Refresh must not be reached, because the derived
// part is already destroyed.
QVRenderPassPage::~QVRenderPassPage() {
  // No handler of a page that is gone may stay on the model.
  FollowPass(nullptr);
  v::Relink(document, nullptr, &QVRenderPassPage::FollowDocument, this);
}

void QVRenderPassPage::SetDocument(QVDocument *newDocument) {
  if (!v::Relink(document, newDocument, &QVRenderPassPage::FollowDocument, this))
    return;
  v::VoidEventArg arg;
  // Called directly because the new document's selection was made before this page subscribed to
  // it.
  OnSelectedPassChanged(newDocument, arg);
}

void QVRenderPassPage::FollowDocument(QVDocument &shown, bool add) {
  v::SetHandler({&shown.selectedPassChanged},
                PageHandler(this, &QVRenderPassPage::OnSelectedPassChanged), add);
}

void QVRenderPassPage::FollowPass(QVRenderPass *pass) {
  QVRenderPass *old = renderPass.Get();
  // The old pass is unsubscribed before the link is replaced. If `pass` is the same one, its
  // handler is removed and added again, which leaves one subscription.
  if (old != nullptr)
    (old->*passEvent_).RemoveHandler(PageHandler(this, &QVRenderPassPage::OnPassChanged));
  renderPass.Set(pass);
  if (pass != nullptr)
    (pass->*passEvent_).AddHandler(PageHandler(this, &QVRenderPassPage::OnPassChanged));
}

bool QVRenderPassPage::OnSelectedPassChanged(void *, v::VoidEventArg &) {
  QVDocument *shown = document.Get();
  FollowPass(shown != nullptr ? QVRenderPass::FromPass(shown->GetSelectedPass()) : nullptr);
  // Runs without a linked pass too, so each Refresh has to handle a null pass.
  Refresh();
  return false;
}

bool QVRenderPassPage::OnPassChanged(void *, v::VoidEventArg &) {
  Refresh();
  return false;
}
