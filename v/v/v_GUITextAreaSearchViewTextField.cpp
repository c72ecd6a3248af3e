/*
 * Runs each key through the base field first, with mEditEndedEvent muted, and only then decides
 * whether the area gets the key or the event is raised. Edits reach listeners through
 * CommitIfModified, which uses mModified as its one-shot flag. Calls to the area go through
 * GetTextArea, which checks the weak link first.
 */
#include "v/v_GUITextAreaSearchViewTextField.h"

#include "v/v_GUITextArea.h"

namespace v {

namespace {

constexpr int kModCtrl = 2;
constexpr int kKeyF = 70;
constexpr int kKeyH = 72;
constexpr int kKeyEscape = 256;
constexpr int kKeyF3 = 292;

} // namespace

GUITextAreaSearchViewTextField::GUITextAreaSearchViewTextField(GUITextArea *area,
                                                               bool isFindField)
    : mTextArea(area), mIsFindField(isFindField) {
  if (area)
    mAreaAlive = &area->mSearchDismissedEvent;
}

GUITextAreaSearchViewTextField::~GUITextAreaSearchViewTextField() = default;

GUITextArea *GUITextAreaSearchViewTextField::GetTextArea() const {
  return mAreaAlive.Get() ? mTextArea : nullptr;
}

bool GUITextAreaSearchViewTextField::OnKey(const Display::KeyEventData &key) {
  if (key.action != 2)
    return true;
  // The field's own handling must not report a commit from a key.
  mEditEndedEvent.SetEnabled(false);
  GUITextField::OnKey(key);
  mEditEndedEvent.SetEnabled(true);

  // A bit test, so other modifiers may be held too: 3 & 2 is still 2.
  const bool ctrl = (key.modifiers & kModCtrl) != 0;
  if (key.key == kKeyEscape || key.key == kKeyF3 ||
      (ctrl && (key.key == kKeyF || key.key == kKeyH))) {
    GUITextArea *area = GetTextArea();
    return area ? area->OnKey(key) : true;
  }
  if (key.key == kKeyEnter || key.key == kKeyKeypadEnter) {
    // Enter notifies even when mModified is false, so an unchanged text can be submitted again.
    mEditEndedEvent.Notify(this);
    mModified = false;
    return true;
  }
  if (mIsFindField)
    CommitIfModified();
  return true;
}

void GUITextAreaSearchViewTextField::InsertText(const std::string &text) {
  GUITextField::InsertText(text);
  if (mIsFindField)
    CommitIfModified();
}

void GUITextAreaSearchViewTextField::CommitIfModified() {
  if (!mModified)
    return;
  // Cleared before notifying, so a listener that leads back here does not report the same edit
  // twice.
  mModified = false;
  mEditEndedEvent.Notify(this);
}

void GUITextAreaSearchViewTextField::OnFocusGained() {
  if (GUITextArea *area = GetTextArea())
    area->mSearchAnchor = area->GetCursorOffset();
  GUITextField::OnFocusGained();
}

void GUITextAreaSearchViewTextField::OnFocusLost() {
  // Set first, so the base's focus handling finds no difference between committed and current
  // text.
  mCommittedText = mText;
  GUITextField::OnFocusLost();
}

} // namespace v
