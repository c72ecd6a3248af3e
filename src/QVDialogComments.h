#pragma once

#include "v/v_Event.h"
#include "v/v_GUIDialog.h"
#include "v/v_Link.h"

#include <string>

namespace v {
class GUICheckbox;
class GUITextArea;
class GUITextField;
} // namespace v

class QVDocument;

// The dialog in which the user reads and edits the current document's
// author and comment, and chooses whether it shows after a project is
// loaded ("general.comments.show"). Only its OK button shows. Main thread
// only.
//
// Rules:
// - Each attach to the GUI (each presentation) reloads both fields from the
//   application's current document, empty without one, and the check box
//   from the preference (off when absent).
// - OK stores into the document the fields were loaded from, and nothing
//   once that document is gone (another project opened while the dialog was
//   up must not take its author and comment).
// - OK stores a field only when its text, less trailing whitespace (space,
//   tab, line feed, vertical tab, form feed, carriage return; leading
//   whitespace stays), differs from the document's; the document's
//   commentsChanged event fires once for each stored field. Escape and
//   Cancel store nothing.
// - The check box writes the preference the moment it is toggled, whatever
//   button closes the dialog.
class QVDialogComments : public v::GUIDialog {
public:
  QVDialogComments();
  ~QVDialogComments() override;

  void OnAttach() override;
  bool OnButtonClicked(v::GUIView *sender, bool pressed) override;
  bool OnShowToggled(void *sender, v::VoidEventArg &);

  // The text without its trailing whitespace.
  static std::string TrimEnd(const std::string &text);

  v::GUITextField *authorField = nullptr; // owned by the tree
  v::GUITextArea *commentArea = nullptr;  // owned by the tree
  v::GUICheckbox *showCheckbox = nullptr; // owned by the tree

private:
  v::Link<QVDocument> document_; // weak: the document the fields show
};
