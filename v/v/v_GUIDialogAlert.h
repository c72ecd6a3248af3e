#pragma once

#include "v/v_GUIDialog.h"

namespace v {

class GUITextArea;

// A warning box: the WARNING sign beside a read-only message. Callers set
// the title ("Warning" until then), the message through
// messageView->SetText, the button titles, and hide or widen buttons.
class GUIDialogAlert : public GUIDialog {
public:
  GUIDialogAlert();
  ~GUIDialogAlert() override;

  GUIStandardIcon *warningIcon; // child of the content, owned by the tree
  GUITextArea *messageView;     // child of the content, owned by the tree
};

} // namespace v
