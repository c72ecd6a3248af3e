#pragma once

#include "v/v_GUIDialog.h"

#include <string>

namespace v {
class GUILabel;
class GUITextArea;
} // namespace v

// The dialog that shows the current document's author and comment, read
// again from the document each time the dialog is attached to the GUI
// (each time it is presented). Only its OK button shows. Main thread only.
class QVDialogComments : public v::GUIDialog {
public:
  QVDialogComments();
  ~QVDialogComments() override;

  // Takes author and comment from the application's current document;
  // empty texts without one.
  void OnAttach() override;
  // Shows the given texts.
  void SetTexts(const std::string &author, const std::string &comment);

  v::GUILabel *authorLabel = nullptr;     // owned by the tree
  v::GUITextArea *commentArea = nullptr;  // owned by the tree
};
