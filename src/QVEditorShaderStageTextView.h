#pragma once

#include "v/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {
class ConfigNotification;
class GUITextArea;
} // namespace v

class QVPass;

// The code editor of one shader stage: the stage's source in a text area and,
// below it, a read-only message panel for the compiler's log.
//
// The source area is fed from the "editor." preferences when the view is
// built and again on every configuration notification of the application's
// own queue (font size at least 8, tab size 1..16, the highlighter and the
// completion word source of the application while "editor.code.highlight"
// and "editor.code.complete" are set, the view's background
// only in the display modes that split the editor from the output). It
// toggles comments with "//", indents automatically, duplicates lines and
// jumps smartly to the line start; it is editable unless the stage is
// locked. Setting "shader.eval" to a non-zero value marks the source
// changed so the next frame evaluates it.
//
// The text is the stage's source for the default device's profile; text
// that is not valid UTF-8 is shown with U+FFFD in place of the bad bytes,
// logged once per view.
//
// Ownership: both areas are children, owned through the children list. The
// pass is not owned and must outlive the view (its document's editor goes
// with the document). Main thread only.
class QVEditorShaderStageTextView : public v::GUIView {
public:
  QVEditorShaderStageTextView(QVPass *pass, std::int32_t stageType);
  ~QVEditorShaderStageTextView() override;

  // The source area's text.
  std::string GetText() const;
  void SetText(const std::string &text);
  // The source area's modified flag, set by every edit.
  bool IsSourceChanged() const;
  void SetSourceChanged(bool changed);
  // Microseconds of the framework clock at the last edit.
  std::int64_t GetLastEditTime() const;
  // The message panel's text; the panel shows while "editor.messagepanel"
  // is set, and with "editor.messagepanel.auto" only while the log is not
  // empty.
  void SetLog(const std::string &text);
  const std::string &GetLog() const { return log; }
  void SetErrorLineShown(bool shown);
  // 0-based logical line; -1 none.
  void SetErrorLine(std::int32_t line);
  // The editor's text becomes the stage's source for the default device's
  // profile. Nothing for a pass without that stage.
  void StoreSource();
  // Applies one preference to the source area and the view; keys that are
  // not the editor's change nothing.
  void ApplyPreference(const std::string &key);
  void OnConfigNotification(v::ConfigNotification *notification);

  QVPass *const pass;
  const std::int32_t stageType;
  v::GUITextArea *sourceArea;  // child
  v::GUITextArea *messageArea; // child, read-only, without undo

private:
  void ShowMessagePanel();

  std::string log;
  bool invalidTextLogged = false;
};
