/*
 * Carries the texts an editor shares with the shader evaluation: one held until its pass links,
 * the one last agreed with the stage, and the notice.
 */
#include "QVEditorShaderStageView.h"

#include "QVShaderStage.h"

QVEditorShaderStageView::QVEditorShaderStageView(QVShaderStage *stage) : mStage(stage) {}

QVEditorShaderStageView::~QVEditorShaderStageView() = default;

void QVEditorShaderStageView::HoldForLink(const std::string &text, const std::string &log) {
  mHeld = true;
  mHeldText = text;
  mHeldLog = log;
}

void QVEditorShaderStageView::ReleaseHeld() {
  mHeld = false;
  mHeldText.clear();
  mHeldLog.clear();
}

const std::string *QVEditorShaderStageView::GetHeldText() const {
  // An edit since, or a text loaded over it, makes it stale.
  if (!mHeld || IsModified() || GetText() != mHeldText)
    return nullptr;
  // Points into this view: the next HoldForLink or ReleaseHeld changes what the caller sees.
  return &mHeldText;
}

bool QVEditorShaderStageView::HoldsUnstoredText() const {
  return HoldsUnstoredText(GetText());
}

bool QVEditorShaderStageView::HoldsUnstoredText(const std::string &shown) const {
  // mStoredText starts empty, so until the first MarkStored a non-empty text counts as unstored.
  return mStage.Get() != nullptr && shown != mStoredText;
}

void QVEditorShaderStageView::MarkStored() {
  mStoredText = GetText();
}

void QVEditorShaderStageView::SetNotice(const std::string &text) {
  if (text == mNotice)
    return;
  mNotice = text;
  NoticeChanged();
}
