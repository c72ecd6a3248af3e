#include "QVOptionsView.h"

#include "QVStrings.h"

#include "v/v_GUIAudioPreferences.h"
#include "v/v_GUITabPanel.h"

namespace {

struct PageInfo {
  QVStringId title;
  const char *name;
};

const PageInfo kPages[QVOptionsView::PAGE_COUNT] = {
    {kGeneral, "general"}, {kEditorPage, "editor"}, {kOutputPage, "output"},
    {kShader, "shader"},   {kMIDI, "midi"},         {kAudio, "audio"},
};

} // namespace

QVOptionsView::QVOptionsView() {
  SetTitle(QVText(kPreferences));
  SetButtonTitle(v::GUIDialogButton::OK, QVText(kDone));
  for (std::int32_t i = 0; i < PAGE_COUNT; ++i) {
    v::GUIView *page = i == AUDIO ? new v::GUIAudioPreferences : new v::GUIView;
    page->name = kPages[i].name;
    AddPage(QVText(kPages[i].title), page);
    page->Release();
  }
  tabPanel->SelectTab(GENERAL);
}

QVOptionsView::~QVOptionsView() = default;
