#pragma once

#include "QVParameterView.h"

#include <string>
#include <vector>

namespace v {
class GUIPopup;
}

class QVSharingClientServerInfo;

// The shared image parameter: "Server" picks the sender whose images the
// texture shows ("None", then one item per sender of the receiving
// registry, titled by its label and " - " and its detail when it has one),
// then the texture (without the "File" row).
//
// The items are rebuilt whenever the registry announces a sender that came
// or went; the sender the parameter names is selected when it is listed,
// else "None". Labels and details come from other programs: they are
// cleaned of control bytes and cut short before they become titles. A pick
// stores the name of the sender its item was built from (the list may have
// changed since), "None" the empty name.
//
// The view creates the registry when there is none; its destructor looks
// the registry up without creating one and takes its handlers off.
class QVParameterViewShared : public QVParameterView {
public:
  // The parameter is a QVParameterShared.
  explicit QVParameterViewShared(QVParameter *parameter);
  ~QVParameterViewShared() override;

  // Selects the parameter's sender when it is listed, "None" without one.
  bool OnSettingsChanged(void *sender, v::VoidEventArg &arg) override;
  bool OnPopupChanged(void *sender, v::VoidEventArg &arg);
  // A sender came or went: the items are rebuilt.
  bool OnServersChanged(void *sender, QVSharingClientServerInfo *&info);

  v::GUIPopup *mPopup = nullptr;               // "value" of the "Server" row
  QVEditViewTexture2D *mTextureView = nullptr; // the last child

private:
  void RebuildItems();

  // The names of the senders of items 1, 2, ... as the last rebuild listed
  // them.
  std::vector<std::string> names_;
};
