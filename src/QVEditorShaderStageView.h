#pragma once

#include "v/v_GUIView.h"
#include "v/v_Link.h"

#include <cstdint>
#include <string>

namespace v {
class GUITextArea;
}

class QVShaderStage;

// What the rest of the program knows of a stage's code editor. The
// application's shader evaluation asks it whether the text changed since it
// last looked, takes the text, reports the outcome back as a marked line and
// a message, and has it store or reload the text when the render device
// changes (the source of a stage is kept per device profile):
//
// - evaluation: IsModified, GetText, SetModified(false), compile; then
//   SetErrorLineEnabled and SetErrorLine, and SetMessage with the log;
// - evaluation a second after the newest edit: GetModifiedTime;
// - the drafts, whether the user edited a text put back: GetEditCount;
// - before the device goes: StoreSource; after the new one is up, the
//   "general.renderer" notification makes each editor LoadSource itself;
// - a text the evaluation stored into the stage: MarkStored;
// - the save question: HoldsUnstoredText;
// - a watched file that changed on disk: SetText;
// - File > Load Buffer: ReplaceText;
// - the find commands and the editor image: GetTextArea.
//
// The stage is linked weakly: a pass view builds an editor for every stage
// slot, also for those its pass does not have, so it may be null from the
// start, and it reads null once the stage is gone. Main thread only.
class QVEditorShaderStageView : public v::GUIView {
public:
  ~QVEditorShaderStageView() override;

  // Replaces the whole text (which clears the undo history).
  virtual void SetText(const std::string &text) = 0;
  // Replaces the whole text as the user's edit: one undo step brings the
  // earlier text back, and the editor counts as modified.
  virtual void ReplaceText(const std::string &text) = 0;
  virtual std::string GetText() const = 0;
  // The stage's source for the current device's profile into the editor.
  virtual void LoadSource() = 0;
  // The editor's text as the stage's source for the current profile; the
  // program the device built from the previous source is kept.
  virtual void StoreSource() = 0;
  // Set by every edit; the evaluation clears it before it compiles.
  virtual bool IsModified() const = 0;
  // Microseconds of the framework clock at the last edit.
  virtual std::int64_t GetModifiedTime() const = 0;
  // How many edits the user made in it: loading a text (SetText,
  // LoadSource) is none, ReplaceText is one.
  virtual std::uint64_t GetEditCount() const = 0;
  virtual void SetModified(bool modified) = 0;
  virtual void SetEditable(bool editable) = 0;
  // The last compile log.
  virtual void SetMessage(const std::string &text) = 0;
  // The marked error line, 0-based, -1 for none. An editor that cannot mark
  // lines ignores both.
  virtual void SetErrorLineEnabled(bool) {}
  virtual void SetErrorLine(std::int32_t) {}
  virtual v::GUITextArea *GetTextArea() const = 0;

  // A text that compiled but did not link with the other stages of its pass
  // as they are stored. The evaluation tries it again with the next edit of
  // another stage of the pass, and stores it with that edit once they link:
  // a change of an interface shared by two stages is made one stage at a
  // time. Held with its compile log, the message it shows once stored.
  void HoldForLink(const std::string &text, const std::string &log);
  void ReleaseHeld();
  // The held text while the editor still shows it unedited; null otherwise.
  const std::string *GetHeldText() const;
  const std::string &GetHeldLog() const { return mHeldLog; }

  // Whether the editor shows a text its stage does not hold: an edit that
  // did not compile or link, or one not evaluated yet, which only a save
  // would keep. The text is compared with the one the editor showed when
  // it and the stage last agreed, not with the stage's source: the editor
  // shows a source with its tabs expanded and invalid bytes replaced.
  // False without a stage.
  bool HoldsUnstoredText() const;
  // The same for the editor's text the caller already took (GetText).
  bool HoldsUnstoredText(const std::string &shown) const;
  // The editor's text is now the stage's source: after the editor loaded
  // it (construction, LoadSource), stored it (StoreSource), or the
  // evaluation stored it.
  void MarkStored();

  // A warning that stays in view beside the compile messages (SetMessage
  // does not replace it) until it is taken down with an empty text.
  void SetNotice(const std::string &text);
  const std::string &GetNotice() const { return mNotice; }

  v::Link<QVShaderStage> mStage;

protected:
  explicit QVEditorShaderStageView(QVShaderStage *stage);
  // The notice changed: an editor that shows messages shows it.
  virtual void NoticeChanged() {}

private:
  std::string mNotice;
  std::string mStoredText; // GetText() at the last MarkStored
  bool mHeld = false;
  std::string mHeldText;
  std::string mHeldLog;
};
