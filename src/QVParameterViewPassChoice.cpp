/*
 * Keeps a popup of the document's passes in step with the document and turns a pick into a link on
 * the parameter. Each change to the pass list, a pass name or the parameter's settings leads to
 * RebuildPopup, which asks the derived view for the linked pass and selects it. A pick goes the
 * other way, through OnPopupChanged to the derived LinkPass. The derived constructor must call
 * FollowPasses last.
 */
#include "QVParameterViewPassChoice.h"

#include "QVDocument.h"
#include "QVPass.h"
#include "QVRenderPass.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIPopup.h"

namespace {

using Self = QVParameterViewPassChoice;
using VoidHandler = v::EventHandler<Self, v::VoidEventArg>;
using PassHandler = v::EventHandler<Self, QVPass *>;
using SwapHandler = v::EventHandler<Self, QVDocument::PassPair>;

} // namespace

QVParameterViewPassChoice::QVParameterViewPassChoice(QVParameter *parameter,
                                                     QVDocument *document,
                                                     const std::string &firstItem)
    : QVParameterView(parameter), mDocument(document), firstItem_(firstItem) {
  // The popup stays empty here. Filling it calls GetLinkedPass, which is pure virtual and cannot
  // be reached while this base is being built.
  mPassPopup = AddPopupRow(QVText(kRenderPass), {});
  mPassPopup->selectionChangedEvent.AddHandler(VoidHandler(this, &Self::OnPopupChanged));
}

QVParameterViewPassChoice::~QVParameterViewPassChoice() {
  // Null once the document is gone, and its events with it. Passes removed earlier were already
  // let go in OnPassRemoved.
  QVDocument *document = mDocument.Get();
  if (document == nullptr)
    return;
  document->passAdded.RemoveHandler(PassHandler(this, &Self::OnPassAdded));
  document->passRemoved.RemoveHandler(PassHandler(this, &Self::OnPassRemoved));
  document->passesSwapped.RemoveHandler(SwapHandler(this, &Self::OnPassesSwapped));
  for (QVPass *pass : document->GetPasses())
    pass->nameChanged.RemoveHandler(VoidHandler(this, &Self::OnPassRenamed));
}

void QVParameterViewPassChoice::FollowPasses() {
  // Built once, after subscribing: a build before would give the same
  // popup at twice the cost.
  if (QVDocument *document = mDocument.Get()) {
    document->passAdded.AddHandler(PassHandler(this, &Self::OnPassAdded));
    document->passRemoved.AddHandler(PassHandler(this, &Self::OnPassRemoved));
    document->passesSwapped.AddHandler(SwapHandler(this, &Self::OnPassesSwapped));
    for (QVPass *pass : document->GetPasses())
      pass->nameChanged.AddHandler(VoidHandler(this, &Self::OnPassRenamed));
  }
  // Runs without a document too, and then lists the first item alone.
  RebuildPopup();
}

void QVParameterViewPassChoice::RebuildPopup() {
  mPassPopup->RemoveAllItems();
  mPassPopup->AddItem(firstItem_, "");
  // Selected before the search, so a linked pass that is not in the list shows as no pass. Items
  // sit one past their pass: passes[2] is item 3.
  mPassPopup->SetSelectedIndex(0);
  const QVRenderPass *linked = GetLinkedPass();
  if (const QVDocument *document = mDocument.Get()) {
    const std::vector<QVPass *> &passes = document->GetPasses();
    for (std::size_t i = 0; i < passes.size(); ++i) {
      mPassPopup->AddItem(passes[i]->GetName(), "");
      if (linked != nullptr && passes[i] == linked)
        mPassPopup->SetSelectedIndex(static_cast<std::int32_t>(i + 1));
    }
  }
  OnRebuilt();
}

bool QVParameterViewPassChoice::OnSettingsChanged(void *, v::VoidEventArg &) {
  RebuildPopup();
  return false;
}

bool QVParameterViewPassChoice::OnPopupChanged(void *sender, v::VoidEventArg &) {
  if (sender != mPassPopup)
    return true;
  // Item 0 and a negative index both unlink. Item 3 is pass 2, the reverse of the shift in
  // RebuildPopup.
  const std::int32_t index = mPassPopup->selectedIndex;
  QVDocument *document = mDocument.Get();
  if (index <= 0 || document == nullptr) {
    LinkPass(nullptr);
    return true;
  }
  // A compute pass has no render target: it links nothing.
  LinkPass(dynamic_cast<QVRenderPass *>(document->GetPass(static_cast<std::size_t>(index - 1))));
  return true;
}

bool QVParameterViewPassChoice::OnPassAdded(void *, QVPass *&pass) {
  RebuildPopup();
  if (pass != nullptr)
    pass->nameChanged.AddHandler(VoidHandler(this, &Self::OnPassRenamed));
  return false;
}

// The pass must still exist when this event is raised, because its own event is used here.
bool QVParameterViewPassChoice::OnPassRemoved(void *, QVPass *&pass) {
  RebuildPopup();
  if (pass != nullptr)
    pass->nameChanged.RemoveHandler(VoidHandler(this, &Self::OnPassRenamed));
  return false;
}

// The link is compared by pointer, so the selection follows the pass: if passes 0 and 2 swap, a
// linked pass at item 1 is selected at item 3.
bool QVParameterViewPassChoice::OnPassesSwapped(void *, std::pair<std::size_t, std::size_t> &) {
  RebuildPopup();
  return false;
}

bool QVParameterViewPassChoice::OnPassRenamed(void *, v::VoidEventArg &) {
  RebuildPopup();
  return false;
}
