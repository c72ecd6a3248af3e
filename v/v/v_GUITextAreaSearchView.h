#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"

namespace v {

class AbstractEvent;
class GUIButton;
class GUICheckbox;
class GUITextArea;
class GUITextAreaSearchViewTextField;

// The find-and-replace bar of one text area. Hidden until the area asks for
// it (Ctrl+F: the find row; Ctrl+H: the replace row as well); Escape in
// either field, the close button or the area's dismiss request hide it and
// give the focus back to the area when it was in the bar.
//
// It keeps no search state: the search text, the results and the case
// option live in the area, and the bar only calls the area's search
// operations. Showing it takes the area's selection as the search text
// without searching; typing in the find field searches after every change,
// Enter in it steps to the next result, Enter in the replace field replaces
// one. Buttons act on the press, not on the release that follows, and
// neither they nor the check box take the keyboard focus from the field.
// The check box searches again at once with the new case rule.
//
// The area is not retained: the owner keeps the area and the bar side by
// side. A weak link to one of the area's events tells the bar that the area
// is gone, so neither its destructor nor a late event touches a dead area.
// Children are held by the view tree as usual.
class GUITextAreaSearchView : public GUIView {
public:
  explicit GUITextAreaSearchView(GUITextArea *area);
  ~GUITextAreaSearchView() override;

  // The area's search request: shows the bar (the replace row only for
  // `replace`), anchors the search at the area's cursor, takes a selection
  // as the search text and focuses the find field with all of it selected.
  bool OnSearchRequested(void *sender, bool &replace);
  // Hides the bar; a focus inside it goes back to the area.
  bool OnSearchDismissed(void *sender, VoidEventArg &arg);
  // The find field searches (or steps), the replace field replaces one.
  bool OnFieldCommitted(void *sender, VoidEventArg &arg);
  // Acts on the press (true) of the five buttons only.
  bool OnButton(void *sender, bool &pressed);
  // Sets the area's case option and searches anew.
  bool OnMatchCaseToggled(void *sender, VoidEventArg &arg);

  // The area while it exists, else null.
  GUITextArea *GetTextArea() const;

  GUITextArea *mTextArea; // not retained
  GUIView *mFindRow;
  GUITextAreaSearchViewTextField *mFindField;
  GUICheckbox *mMatchCaseCheckbox;
  GUIButton *mNextButton;
  GUIButton *mPreviousButton;
  GUIButton *mCloseButton;
  GUIView *mReplaceRow;
  GUITextAreaSearchViewTextField *mReplaceField;
  GUIButton *mReplaceButton;
  GUIButton *mReplaceAllButton;

private:
  Link<AbstractEvent> mAreaAlive; // empties when the area (and its events) die
};

} // namespace v
