/*
 * Builds the preferences dialog by walking the Page indices in order, making each page, naming it
 * for lookups and adding its tab, so the enum, the table and the factory have to change together.
 */
#include "QVOptionsView.h"

#include "QVOptionsAudioView.h"
#include "QVOptionsEditorView.h"
#include "QVOptionsGeneralView.h"
#include "QVOptionsMIDIView.h"
#include "QVOptionsOutputView.h"
#include "QVOptionsShaderView.h"
#include "QVStrings.h"

#include "v/v_GUITabPanel.h"

namespace {

struct PageInfo {
  QVStringId title;
  const char *name;
};

// Indexed by Page: a row out of step with NewPage would put one page's title and name on another
// page's controls.
const PageInfo kPages[QVOptionsView::PAGE_COUNT] = {
    {kGeneral, "general"}, {kEditorPage, "editor"}, {kOutputPage, "output"},
    {kShader, "shader"},   {kMIDI, "midi"},         {kAudio, "audio"},
};

v::GUIView *NewPage(QVOptionsView::Page page) {
  switch (page) {
  case QVOptionsView::GENERAL:
    return new QVOptionsGeneralView;
  case QVOptionsView::EDITOR:
    return new QVOptionsEditorView;
  case QVOptionsView::OUTPUT:
    return new QVOptionsOutputView;
  case QVOptionsView::SHADER:
    return new QVOptionsShaderView;
  case QVOptionsView::MIDI:
    return new QVOptionsMIDIView;
  default:
    return new QVOptionsAudioView;
  }
}

} // namespace

QVOptionsView::QVOptionsView() {
  SetTitle(QVText(kPreferences));
  SetButtonTitle(v::GUIDialogButton::OK, QVText(kDone));
  for (std::int32_t i = 0; i < PAGE_COUNT; ++i) {
    v::GUIView *page = NewPage(static_cast<Page>(i));
    page->name = kPages[i].name;
    AddPage(QVText(kPages[i].title), page);
    // Drops the reference from new once the page has been added.
    page->Release();
  }
  tabPanel->SelectTab(GENERAL);
}

QVOptionsView::~QVOptionsView() = default;
