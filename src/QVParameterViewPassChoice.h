#pragma once

#include "QVParameterView.h"

#include "v/v_Link.h"

#include <cstddef>
#include <string>
#include <utility>

namespace v {
class GUIPopup;
}

class QVDocument;
class QVPass;
class QVRenderPass;

// What the frame-resolution and previous-pass views share: the "Render
// Pass" popup, whose first item stands for no linked pass and whose other
// items are the document's passes in list order (render and compute), the
// linked one selected. The popup is rebuilt whenever the document's passes
// change (added, removed, swapped, renamed) and on the parameter's
// settings-changed event, so a pick always names the pass the user sees.
// Picking a compute pass links none. Rebuilding selects by code and so
// never changes the parameter.
//
// The view follows the document through a weak link; its destructor takes
// its handlers off the document and every pass still in it.
class QVParameterViewPassChoice : public QVParameterView {
public:
  ~QVParameterViewPassChoice() override;

  // A rebuild.
  bool OnSettingsChanged(void *sender, v::VoidEventArg &arg) override;
  // The render-pass popup was picked (derived views add their popups).
  virtual bool OnPopupChanged(void *sender, v::VoidEventArg &arg);
  bool OnPassAdded(void *sender, QVPass *&pass);
  bool OnPassRemoved(void *sender, QVPass *&pass);
  bool OnPassesSwapped(void *sender, std::pair<std::size_t, std::size_t> &passes);
  bool OnPassRenamed(void *sender, v::VoidEventArg &arg);

  void RebuildPopup();

  v::GUIPopup *mPassPopup = nullptr; // "value" of the "Render Pass" row
  v::Link<QVDocument> mDocument;

protected:
  // Adds the "Render Pass" row; firstItem is the title of "no pass".
  QVParameterViewPassChoice(QVParameter *parameter, QVDocument *document,
                            const std::string &firstItem);
  // Subscribes to the document and its passes; called once the derived
  // view's rows exist.
  void FollowPasses();
  // The parameter's pass, and the link a pick asks for.
  virtual QVRenderPass *GetLinkedPass() const = 0;
  virtual void LinkPass(QVRenderPass *pass) = 0;
  // After each rebuild.
  virtual void OnRebuilt() {}

private:
  std::string firstItem_;
};
