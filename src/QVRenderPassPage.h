#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"

class QVDocument;
class QVRenderPass;

// The common part of the inspector pages of a render pass (render state,
// render target, transforms): a page linked to a document follows that
// document's selected pass by itself, shows it while it is a render pass
// and writes to it only through its setters. It keeps no model values: it
// refreshes its controls whenever the selection or the pass's own event
// for what the page shows fires, and nothing else.
//
// A page lays its rows out top to bottom, each row as wide as the page.
// Subscriptions move with the links: the page is subscribed exactly to the
// linked document's pass-selection event and to the page's event of the
// linked render pass; it leaves both when it is re-targeted or destroyed.
// Main thread only.
class QVRenderPassPage : public v::GUIView {
public:
  ~QVRenderPassPage() override;

  // Re-targets the page and runs OnSelectedPassChanged once; the linked
  // document changes nothing, null detaches.
  void SetDocument(QVDocument *document);
  // Links the document's selected pass while it is a render pass (none
  // without a document), moves the pass subscription there, then refreshes.
  bool OnSelectedPassChanged(void *sender, v::VoidEventArg &arg);
  // The followed event of the linked pass: refreshes.
  bool OnPassChanged(void *sender, v::VoidEventArg &arg);
  // Shows the linked pass's values with setters that fire nothing.
  virtual void Refresh() = 0;

  QVDocument *GetDocument() const { return document.Get(); }
  QVRenderPass *GetRenderPass() const { return renderPass.Get(); }

  v::Link<QVDocument> document;
  v::Link<QVRenderPass> renderPass; // the selected pass when it is a render pass

protected:
  // `passEvent`: the event of a render pass the page follows.
  explicit QVRenderPassPage(v::Event<v::VoidEventArg> QVRenderPass::*passEvent);

private:
  void FollowDocument(QVDocument &shown, bool add);
  void FollowPass(QVRenderPass *pass);

  v::Event<v::VoidEventArg> QVRenderPass::*const passEvent_;
};
