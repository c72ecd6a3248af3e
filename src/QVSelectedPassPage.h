#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"
#include "v/v_ShaderTypes.h"

#include <initializer_list>

class QVDocument;
class QVPass;

// An inspector page that shows the document's selected pass: it follows the
// document's selection, attaches its refresh handlers to the events of the
// pass it shows (the subclass says which) and refreshes on each. Setting
// the linked document changes nothing; none clears the pass link and leaves
// the controls as they were.
//
// A subclass's destructor calls DetachAll while it is still whole (the
// events it attached to are its own choice). Main thread only.
class QVSelectedPassPage : public v::GUIView {
public:
  ~QVSelectedPassPage() override;

  void SetDocument(QVDocument *document);
  // The linked pass into the controls; nothing without one.
  virtual void Refresh() = 0;

  bool OnSelectionChanged(void *sender, v::VoidEventArg &arg);
  // The pass's events: each refreshes and lets delivery go on.
  bool OnPassChanged(void *sender, v::VoidEventArg &arg);
  bool OnStageChanged(void *sender, v::ShaderStage::Type &type);

  v::Link<QVDocument> mDocument;
  v::Link<QVPass> mPass; // the document's selected pass

protected:
  // Adds (or removes) OnPassChanged and OnStageChanged on the pass's events
  // the page shows.
  virtual void AttachPass(QVPass &pass, bool attach) = 0;
  // After the pass link moved, before the refresh.
  virtual void OnPassLinked() {}
  // Attaches (or detaches) OnPassChanged to the pass's selection event (a
  // pass selected, or its stage) and OnStageChanged to the stage events.
  void AttachStageEvents(QVPass &pass,
                         std::initializer_list<v::Event<v::ShaderStage::Type> *> events,
                         bool attach);
  // Detaches from the document and the pass and clears both links.
  void DetachAll();

private:
  // Adds (or removes) OnSelectionChanged on the document's selection event.
  void FollowDocument(QVDocument &document, bool follow);
};
