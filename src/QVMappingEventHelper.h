#pragma once

#include "v/v_Event.h"
#include "v/v_Link.h"

class QVDocument;
class QVPass;

// Follows the application's current document and turns each structural
// change of it (passes added, removed, selected or renamed, parameters of the
// document or a pass added or removed, shader-stage parameters added) into
// one notification of `changed`, fired on the main thread at the next
// delivery of the application's event queue (at once when there is no
// application). It starts following at the first pass selection of the
// application (OnCurrentChanged) and follows no document before.
class QVMappingEventHelper {
public:
  QVMappingEventHelper();
  ~QVMappingEventHelper();
  QVMappingEventHelper(const QVMappingEventHelper &) = delete;
  QVMappingEventHelper &operator=(const QVMappingEventHelper &) = delete;

  // The followed document, or null.
  QVDocument *GetDocument() const { return document_.Get(); }

  // Follows the application's current document.
  bool OnCurrentChanged(void *sender, v::VoidEventArg &);

  v::Event<v::VoidEventArg> changed;

private:
  void Subscribe();
  void Unsubscribe();
  bool OnRelay(void *sender, v::VoidEventArg &);
  bool OnPassAdded(void *sender, QVPass *&pass);
  bool OnPassRemoved(void *sender, QVPass *&pass);
  bool OnChanged(void *sender, v::VoidEventArg &);
  void Relay();

  v::Link<QVDocument> document_; // weak: emptied when the document dies
  v::Event<v::VoidEventArg> relay_;
};
