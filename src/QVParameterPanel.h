#pragma once

#include "v/v_Event.h"
#include "v/v_GUIPanelList.h"

#include <vector>

class QVParameter;

// One parameter list of the project (the document's, a pass's or a shader
// stage's) as a column of collapsible panels at nesting level 1: one panel
// per parameter, titled with its display name, holding the view
// QVParameterView::Create makes for it, with a remove button ("x") at the
// end of its header.
//
// The panel keeps no list of its own: SetParameters rebuilds everything
// from the list it is given, so panel i, its header's "index" and "param"
// tags and its remove button always refer to parameter i of that list. It
// changes the model only in each parameter's uiExpanded flag (a header
// click stores the state after the toggle). A removal is asked through the
// application's confirmation menu; the confirmed index is handed to the
// list's owner through removeEvent, which does the removal.
class QVParameterPanel : public v::GUIPanelList {
public:
  QVParameterPanel();
  // Takes its handler off the confirmation menu, where a question left
  // open would otherwise keep it.
  ~QVParameterPanel() override;

  // Throws every panel away and builds one per parameter, in list order,
  // each expanded as its uiExpanded flag says.
  void SetParameters(const std::vector<QVParameter *> &parameters);

  // A header click, after the list toggled the panel.
  bool OnHeaderToggled(void *sender, v::VoidEventArg &arg);
  // A remove button: on its release inside, the confirmation menu
  // "Remove Parameter..." is shown beside it.
  bool OnRemoveButton(void *sender, bool &pressed);
  // "OK" in the confirmation menu: removeEvent with the index the menu
  // carries, when that index still names the parameter the question was
  // asked for (the list may have been rebuilt meanwhile).
  bool OnRemoveConfirmed(void *sender, v::VoidEventArg &arg);

  // Sender: this panel; the index of the parameter to remove.
  v::Event<unsigned long long> removeEvent;
};
