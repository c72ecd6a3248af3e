/*
 * Chains two links, document to pass, through v::Relink and its attach callbacks. SetDocument and
 * the document's selection event meet in OnSelectionChanged, which moves the pass link before
 * refreshing; the pass's own events refresh without touching either link.
 */
#include "QVSelectedPassPage.h"

#include "QVDocument.h"
#include "QVPass.h"

#include "v/v_EventHandler.h"

namespace {

using VoidHandler = v::EventHandler<QVSelectedPassPage, v::VoidEventArg>;

} // namespace

// Detaching can't wait until here: the subclass that implements the pure virtual AttachPass is
// already destroyed.
QVSelectedPassPage::~QVSelectedPassPage() = default;

void QVSelectedPassPage::DetachAll() {
  v::Relink(mDocument, nullptr, &QVSelectedPassPage::FollowDocument, this);
  v::Relink(mPass, nullptr, &QVSelectedPassPage::AttachPass, this);
}

void QVSelectedPassPage::SetDocument(QVDocument *document) {
  if (!v::Relink(mDocument, document, &QVSelectedPassPage::FollowDocument, this))
    return;
  v::VoidEventArg none;
  // Called directly, since a new document need not raise its event; a null document yields a null
  // pass.
  OnSelectionChanged(nullptr, none);
}

void QVSelectedPassPage::FollowDocument(QVDocument &document, bool follow) {
  v::SetHandler({&document.selectedPassChanged},
                VoidHandler(this, &QVSelectedPassPage::OnSelectionChanged), follow);
}

bool QVSelectedPassPage::OnSelectionChanged(void *, v::VoidEventArg &) {
  QVDocument *document = mDocument.Get();
  // The result is ignored, so the hook and Refresh run even when the same pass stays selected.
  v::Relink(mPass, document != nullptr ? document->GetSelectedPass() : nullptr,
            &QVSelectedPassPage::AttachPass, this);
  OnPassLinked();
  Refresh();
  return false;
}

void QVSelectedPassPage::AttachStageEvents(
    QVPass &pass, std::initializer_list<v::Event<v::ShaderStage::Type> *> events, bool attach) {
  v::SetHandler({&pass.selectionChanged}, VoidHandler(this, &QVSelectedPassPage::OnPassChanged),
                attach);
  // Detach with the same events as were attached, or one left out keeps its handler.
  v::SetHandler(events,
                v::EventHandler<QVSelectedPassPage, v::ShaderStage::Type>(
                    this, &QVSelectedPassPage::OnStageChanged),
                attach);
}

bool QVSelectedPassPage::OnPassChanged(void *, v::VoidEventArg &) {
  Refresh();
  return false;
}

bool QVSelectedPassPage::OnStageChanged(void *, v::ShaderStage::Type &) {
  Refresh();
  return false;
}
