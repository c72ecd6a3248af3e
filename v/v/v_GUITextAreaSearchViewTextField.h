#pragma once

#include "v/v_GUITextField.h"
#include "v/v_Link.h"

namespace v {

class AbstractEvent;
class GUITextArea;

// A field of the find-and-replace bar. It reports its commits only where
// the bar wants them: the find field raises mEditEndedEvent after every
// edit (so the area searches while the user types) and on Enter, the
// replace field only on Enter; a focus loss never does. Escape, F3 and
// Ctrl+F / Ctrl+H go on to the area, so they dismiss the bar, step through
// the results and re-request the bar from inside the field.
//
// The area is not retained: the bar and the area sit side by side in their
// owner. The field notices through a weak link to one of the area's events
// when the area is gone, and then passes nothing on.
class GUITextAreaSearchViewTextField : public GUITextField {
public:
  GUITextAreaSearchViewTextField(GUITextArea *area, bool isFindField);
  ~GUITextAreaSearchViewTextField() override;

  // Runs the field's own key handling without letting it commit, then
  // passes the search keys on to the area or raises mEditEndedEvent as
  // described above. Answers true.
  bool OnKey(const Display::KeyEventData &key) override;
  // Remembers the area's cursor offset as the anchor of the next search.
  void OnFocusGained() override;
  // Leaves without committing.
  void OnFocusLost() override;
  // The field's insertion; the find field then commits.
  void InsertText(const std::string &text) override;

  // The area while it exists, else null.
  GUITextArea *GetTextArea() const;

  GUITextArea *mTextArea; // not retained
  bool mIsFindField;

private:
  // After an edit of the find field: mEditEndedEvent, and mModified cleared.
  void CommitIfModified();

  Link<AbstractEvent> mAreaAlive; // empties when the area (and its events) die
};

} // namespace v
