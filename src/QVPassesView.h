#pragma once

#include "QVDocument.h"

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"

#include <vector>

class QVPass;

// The "Passes" page of the Dialbay panel's Pass tab: one row per pass of
// the document, in order. A row holds the select arrow, the kind ("R" or
// "C"), the enabled mark, the name (a click selects), move down, move up
// and delete (after the confirmation menu's OK).
//
// Both marks stay ticked; white or grey shows the state, and changes only
// when the model's event refreshes the rows, so a click asks for the
// opposite of what the mark shows. Rows are reused: rows past the pass
// count are hidden, never removed. Every control carries its pass's
// "index", rewritten at each refresh; select and name are mapping targets
// of the pass's function 2 (selected), enabled of function 1.
//
// The view follows the document's pass list, order and selection and each
// pass's name and enabled flag; a pass added or removed re-attaches it
// (SetDocument(none), then the document). Main thread only.
class QVPassesView : public v::GUIView {
public:
  QVPassesView();
  // Detaches from the document.
  ~QVPassesView() override;

  // Attaches to the document (none: every row hidden) and refreshes; the
  // linked document changes nothing.
  void SetDocument(QVDocument *document);
  // The rows from the document.
  void Refresh();

  bool OnPassAdded(void *sender, QVPass *&pass);
  bool OnPassRemoved(void *sender, QVPass *&pass);
  bool OnPassOrderChanged(void *sender, QVDocument::PassPair &pair);
  bool OnSelectedPassChanged(void *sender, v::VoidEventArg &arg);
  bool OnPassChanged(void *sender, v::VoidEventArg &arg);
  bool OnCheckboxToggled(void *sender, v::VoidEventArg &arg);
  bool OnRowButton(void *sender, bool &pressed);
  bool OnRemoveConfirmed(void *sender, v::VoidEventArg &arg);

  v::Link<QVDocument> mDocument;

private:
  v::GUIView *MakeRow();
  // Adds (or removes) the view's handlers on the document's events and its
  // passes'.
  void FollowDocument(QVDocument &document, bool follow);
  // Detaches from the passes attached before; with `attach`, attaches to
  // the document's.
  void AttachPasses(const QVDocument &document, bool attach);

  // The passes whose events reach the view; links, so a pass deleted
  // before it was detached leaves nothing behind.
  std::vector<v::Link<QVPass>> passes_;
};
