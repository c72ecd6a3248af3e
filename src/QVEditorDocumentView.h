#pragma once

#include "v/v_Event.h"
#include "v/v_GUITabPanel.h"
#include "v/v_Link.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace v {
class ConfigNotification;
class GUIButton;
} // namespace v

class QVDocument;
class QVEditorPassView;
class QVEditorShaderStageView;
class QVPass;

// The editor of one document: tab i shows pass i of the document (its page
// is the pass's QVEditorPassView), and the bar ends with a "+" button, no
// tab and without a page, that offers the application's add-pass menu
// ("Render", "Compute") below itself on a release inside it. Each pass tab
// carries a box that shows and switches the pass's enabled flag; the box is
// a target of the mapping engine's learn mode (the pass's "Enabled").
//
// The view follows the document by itself: passes added (appended
// unselected: the document's selection decides), removed (the tab whose
// page shows the pass goes), swapped and renamed, their enabled flags, and
// the selected pass; a click on a pass tab selects that pass in the
// document. "editor.tabbar" shows or hides the bar (a missing key hides it).
//
// The application walks document view -> selected tab's pass view ->
// selected stage editor to find the code in use.
//
// The document is linked weakly; the destructor takes every handler off the
// document, its passes and the add-pass menu, so neither a late model event
// nor a menu still open reaches a dead view. Main thread only.
class QVEditorDocumentView : public v::GUITabPanel {
public:
  explicit QVEditorDocumentView(QVDocument *document);
  ~QVEditorDocumentView() override;

  // Appends the tab of the pass before the "+" button (which is made anew).
  void AddPassTab(QVPass *pass);

  // The pass view at a tab index; null for the "+" and out of range.
  QVEditorPassView *GetPassView(std::size_t index) const;
  // The selected pass tab's selected stage editor; null when there is none.
  QVEditorShaderStageView *GetSelectedStageView() const;
  // The editor of stage type `type` (v::ShaderStage::Type) of the pass at
  // `passIndex`; null out of range.
  QVEditorShaderStageView *GetStageView(std::size_t passIndex, std::int32_t type) const;

  void OnConfigNotification(v::ConfigNotification *notification);

  v::Link<QVDocument> mDocument;
  v::GUIButton *mAddButton = nullptr; // the bar's last button, held by the bar

private:
  bool OnTabChanged(void *sender, v::VoidEventArg &arg);
  bool OnPassCheckbox(void *sender, v::VoidEventArg &arg);
  bool OnPassEnabledChanged(void *sender, v::VoidEventArg &arg);
  bool OnPassNameChanged(void *sender, v::VoidEventArg &arg);
  bool OnPassAdded(void *sender, QVPass *&pass);
  bool OnPassRemoved(void *sender, QVPass *&pass);
  bool OnPassesSwapped(void *sender, std::pair<std::size_t, std::size_t> &pair);
  bool OnSelectedPassChanged(void *sender, v::VoidEventArg &arg);
  bool OnAddButton(void *sender, bool &pressed);
  bool OnAddPassMenu(void *sender, v::VoidEventArg &arg);
  void SubscribePass(QVPass &pass, bool add);
  void SubscribeDocument(QVDocument &document, bool add);
  // The index of the pass in the document's list, or -1.
  std::int32_t IndexOfPass(const void *pass) const;
};
