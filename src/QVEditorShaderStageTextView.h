#pragma once

#include "QVEditorShaderStageView.h"

#include "v/v_Event.h"
#include "v/v_Link.h"

#include <cstdint>
#include <string>

namespace v {
class ConfigNotification;
class GUISplitView;
class GUITextAreaSearchView;
} // namespace v

class QVComputePass;

// The stage editor built on the text area: the code, the find-and-replace
// bar under it, and under both, in a split view at 0.8, a read-only message
// panel with the last compile log.
//
// Layout: the view stacks exactly one child, filling it: the split view
// (code container above, message panel below) while the panel shows, the
// code container alone while it is hidden. The panel keeps its text while
// hidden.
//
// The code area is configured once from the "editor." preferences (and
// "general.displayMode") and then follows every configuration notification
// of the application's own queue, re-reading only the key it names. A key
// missing from the store reads false, 0 or the empty string; a value that
// cannot be converted is logged and leaves the setting as it was. The font
// size is used as stored at construction and raised to 8 on a later change;
// the tab width is kept to 1..16 (0 gives 1, above 16 and negative give 16).
// A padding key replaces that one side of the current padding.
//
// The code area is editable exactly while the stage is not locked (the pass
// view follows the lock later through SetEditable). A compute stage's editor
// marks its text modified when the pass's work-group size changes, so the
// next evaluation compiles it with the new size; "shader.eval" set to a
// non-zero value does the same.
//
// Ownership: the view holds one reference of its own to the split view, the
// code container and the message panel, because the container moves
// between the view and the split view's first pane. The compute pass is
// linked weakly: the handler is removed only while the pass lives. Main
// thread only.
class QVEditorShaderStageTextView : public QVEditorShaderStageView {
public:
  explicit QVEditorShaderStageTextView(QVShaderStage *stage);
  ~QVEditorShaderStageTextView() override;

  // Text that is not valid UTF-8 is shown with U+FFFD in place of the bad
  // bytes, logged once per view; the same for ReplaceText.
  void SetText(const std::string &text) override;
  void ReplaceText(const std::string &text) override;
  std::string GetText() const override;
  // Without a stage nothing; a stage without a shader resource empties the
  // editor. Loading is no edit: the modified flag stays as it was.
  void LoadSource() override;
  // Nothing without a stage or its shader resource.
  void StoreSource() override;
  bool IsModified() const override;
  std::int64_t GetModifiedTime() const override;
  std::uint64_t GetEditCount() const override;
  void SetModified(bool modified) override;
  void SetEditable(bool editable) override;
  // The panel takes the text; it then hides while "editor.messagepanel" is
  // off, and with "editor.messagepanel.auto" while the text is empty (fewer
  // than two lines, the first empty), and shows otherwise. A notice
  // (SetNotice) comes first in the panel, which shows while there is one
  // whatever the settings.
  void SetMessage(const std::string &text) override;
  void SetErrorLineEnabled(bool enabled) override;
  void SetErrorLine(std::int32_t line) override;
  v::GUITextArea *GetTextArea() const override;

  void ShowMessagePanel(bool show);
  bool IsMessagePanelShown() const;

  void OnConfigNotification(v::ConfigNotification *notification);

  v::GUISplitView *mSplitView;          // one own reference
  v::GUIView *mCodeContainer;           // one own reference
  v::GUITextArea *mCodeArea;            // held by mCodeContainer
  v::GUITextAreaSearchView *mSearchBar; // held by mCodeContainer
  v::GUITextArea *mMessagePanel;        // one own reference
  bool mMessagePanelEnabled = true;     // "editor.messagepanel"
  bool mMessagePanelAuto = false;       // "editor.messagepanel.auto"

protected:
  void NoticeChanged() override;

private:
  // The notice and the message into the panel, and the panel shown or not.
  void UpdateMessagePanel();
  std::string mMessage;
  // Sets what one key controls; other keys change nothing.
  void ApplyPreference(const std::string &key);
  bool IsMessagePanelEmpty() const;
  bool OnThreadsChanged(void *sender, v::VoidEventArg &arg);
  // The text with U+FFFD for bytes that are not UTF-8; the first time per
  // view that happens it is logged.
  std::string ValidText(const std::string &text);

  v::Link<QVComputePass> mComputePass;
  bool mInvalidTextLogged = false;
};
