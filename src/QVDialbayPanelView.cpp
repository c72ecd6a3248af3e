// Sections: construction; re-targeting (document, pass, stage); panel
// flags and titles; handlers; preview heights.
#include "QVDialbayPanelView.h"

#include "QVAudioPlayerView.h"
#include "QVDocument.h"
#include "QVDocumentPropertiesView.h"
#include "QVParameterPanel.h"
#include "QVPass.h"
#include "QVRecorderView.h"
#include "QVShaderStage.h"
#include "QVStrings.h"

#include "v/v_App.h"
#include "v/v_EventHandler.h"
#include "v/v_GUILayout.h"
#include "v/v_GUIPanelList.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUITheme.h"
#include "v/v_Preferences.h"

#include <Poco/Format.h>

#include <string>
#include <vector>

namespace {

// The preference defaults; the store's values win when there is one.
constexpr double kProjectPreviewHeight = 140.0;
constexpr double kPassPreviewHeight = 140.0;

// The tag of a panel's content while the panel waits for its page.
const char *const kPlaceholder = "placeholder";

using VoidHandler = v::EventHandler<QVDialbayPanelView, v::VoidEventArg>;
using PassHandler = v::EventHandler<QVDialbayPanelView, QVPass *>;

const std::vector<QVParameter *> kNoParameters;

// A scrolling page holding a top-level panel list.
v::GUIPanelList *AddListTab(QVDialbayPanelView &panel, const char *title) {
  auto *scroll = new v::GUIScrollPanel;
  scroll->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  scroll->SetScrollbarModes(0, 2);
  auto *list = new v::GUIPanelList(0);
  list->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  list->panelToggledEvent.AddHandler(VoidHandler(&panel, &QVDialbayPanelView::OnPanelToggled));
  scroll->SetContentView(list);
  list->Release();
  panel.AddTab(title, scroll);
  scroll->Release();
  return list;
}

// A hidden panel with an empty row container, waiting for its page.
void AddPlaceholder(v::GUIPanelList &list, const std::string &title) {
  auto *page = new v::GUIView;
  page->MakeRowContainer();
  page->tags.SetBool(kPlaceholder, true);
  list.AddPanel(title, page);
  page->Release();
  list.SetPanelVisible(list.GetPanelCount() - 1, false);
}

QVParameterPanel *AddParameterPanel(QVDialbayPanelView &owner, v::GUIPanelList &list) {
  auto *parameters = new QVParameterPanel;
  parameters->removeEvent.AddHandler(v::EventHandler<QVDialbayPanelView, unsigned long long>(
      &owner, &QVDialbayPanelView::OnRemoveParameterRequested));
  list.AddPanel(QVText(kParameters), parameters);
  parameters->Release();
  return parameters;
}

} // namespace

// --- construction -----------------------------------------------------------------------

QVDialbayPanelView::QVDialbayPanelView()
    : projectPreviewHeight(kProjectPreviewHeight), passPreviewHeight(kPassPreviewHeight) {
  name = "dialbay";
  if (v::App *app = v::App::GetInstance()) {
    const v::Config &config = app->GetConfig();
    projectPreviewHeight =
        config.GetDouble(v::Pref::GeneralUiDialbaypanelProjectPreviewHeight, projectPreviewHeight);
    passPreviewHeight =
        config.GetDouble(v::Pref::GeneralUiDialbaypanelPassPreviewHeight, passPreviewHeight);
  }

  // 1. Frame and theme. The list colours go into the theme before the first
  // list exists: every panel list of the program takes them.
  backgroundColor = {0.21f, 0.21f, 0.21f, 1.0f};
  SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  layout->SetPadding({0.0f, 0.0f, 1.0f, 0.0f});
  pageContainer->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  tabBar->SetSelectedTabColor({0.37f, 0.37f, 0.37f, 1.0f});
  tabBar->tabStrip->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  tabBar->tabStrip->layout->SetDefaultSizeMode(
      {v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  v::GUITheme &theme = v::GUITheme::Instance();
  const glm::vec4 header{0.37f, 0.37f, 0.37f, 1.0f};
  theme.SetColor("panelList.background", {0.0f, 0.0f, 0.0f, 0.0f});
  theme.SetColor("panelList.header.icon", {1.0f, 1.0f, 1.0f, 0.65f});
  theme.SetColor("panelList.header.background", header);
  theme.SetColor("panelList.header.hover",
                 {header.r * 1.1f, header.g * 1.1f, header.b * 1.1f, header.a});

  // 2. The three tabs.
  mProjectList = AddListTab(*this, QVText(kProject));
  mPassList = AddListTab(*this, QVText(kPass));
  mShaderStageList = AddListTab(*this, QVText(kShaderStage));

  // 3. Project: preview, properties, audio player, recorder (never shown
  // here), parameters.
  AddPlaceholder(*mProjectList, QVText(kPreview));
  AddPlaceholder(*mProjectList, QVText(kProperties));
  AddPlaceholder(*mProjectList, QVText(kAudio));
  AddPlaceholder(*mProjectList, "Recorder");
  mDocumentParameters = AddParameterPanel(*this, *mProjectList);
  mDocumentProperties = new QVDocumentPropertiesView;
  mProjectList->SetPanelContent(PROJECT_PROPERTIES, mDocumentProperties);
  mDocumentProperties->Release();
  mProjectList->SetPanelVisible(PROJECT_PROPERTIES, true);
  mAudioPlayer = new QVAudioPlayerView;
  mProjectList->SetPanelContent(PROJECT_AUDIO, mAudioPlayer);
  mAudioPlayer->Release();
  mProjectList->SetPanelVisible(PROJECT_AUDIO, true);
  mRecorder = new QVRecorderView;
  mProjectList->SetPanelContent(PROJECT_RECORDER, mRecorder);
  mRecorder->Release();

  // 4. Pass and Shader Stage.
  AddPlaceholder(*mPassList, QVText(kPreview));
  AddPlaceholder(*mPassList, QVText(kPasses));
  AddPlaceholder(*mPassList, QVText(kProperties));
  AddPlaceholder(*mPassList, QVText(kRenderState));
  AddPlaceholder(*mPassList, QVText(kTransform));
  AddPlaceholder(*mPassList, QVText(kRenderTarget));
  mPassParameters = AddParameterPanel(*this, *mPassList);

  AddPlaceholder(*mShaderStageList, QVText(kShaderStages));
  AddPlaceholder(*mShaderStageList, QVText(kProperties));
  mShaderStageParameters = AddParameterPanel(*this, *mShaderStageList);

  SelectTab(PROJECT_TAB);
  // The titles of an empty panel.
  SetCountedTitle(mProjectList, PROJECT_PARAMETERS, QVText(kParameters), 0);
  SetCountedTitle(mPassList, PASS_PASSES, QVText(kPasses), 0);
  SetCountedTitle(mPassList, PASS_PARAMETERS, QVText(kParameters), 0);
  SetCountedTitle(mShaderStageList, STAGE_PARAMETERS, QVText(kParameters), 0);
  mPassList->SetPanelTitle(PASS_PREVIEW, Poco::format("%s - %s", std::string(QVText(kPreview)),
                                                      std::string()));
}

QVDialbayPanelView::~QVDialbayPanelView() {
  SetDocument(nullptr);
}

// --- re-targeting ---------------------------------------------------------------------------

void QVDialbayPanelView::SetDocument(QVDocument *document) {
  if (document == mDocument.Get())
    return;
  // 1-3. The subscriptions move with the link.
  if (QVDocument *old = mDocument.Get()) {
    old->selectedPassChanged.RemoveHandler(
        VoidHandler(this, &QVDialbayPanelView::OnSelectedPassChanged));
    old->passAdded.RemoveHandler(PassHandler(this, &QVDialbayPanelView::OnPassAdded));
    old->passRemoved.RemoveHandler(PassHandler(this, &QVDialbayPanelView::OnPassRemoved));
    old->parameterAdded.RemoveHandler(VoidHandler(this, &QVDialbayPanelView::OnParametersChanged));
    old->parameterRemoved.RemoveHandler(
        VoidHandler(this, &QVDialbayPanelView::OnParametersChanged));
  }
  mDocument.Set(document);
  if (document != nullptr) {
    document->selectedPassChanged.AddHandler(
        VoidHandler(this, &QVDialbayPanelView::OnSelectedPassChanged));
    document->passAdded.AddHandler(PassHandler(this, &QVDialbayPanelView::OnPassAdded));
    document->passRemoved.AddHandler(PassHandler(this, &QVDialbayPanelView::OnPassRemoved));
    document->parameterAdded.AddHandler(
        VoidHandler(this, &QVDialbayPanelView::OnParametersChanged));
    document->parameterRemoved.AddHandler(
        VoidHandler(this, &QVDialbayPanelView::OnParametersChanged));
  }
  // 4. The pages, in their order.
  mDocumentProperties->SetDocument(document);
  mAudioPlayer->SetDocument(document);
  // 5-7. The document's own parameters, flags and counts.
  const std::vector<QVParameter *> &parameters =
      document != nullptr ? document->GetParameters() : kNoParameters;
  mDocumentParameters->SetParameters(parameters);
  if (document != nullptr) {
    for (std::size_t index : {PROJECT_PREVIEW, PROJECT_PROPERTIES, PROJECT_AUDIO,
                              PROJECT_PARAMETERS})
      ApplyFlag(mProjectList, index);
    ApplyFlag(mPassList, PASS_PREVIEW);
  }
  SetCountedTitle(mProjectList, PROJECT_PARAMETERS, QVText(kParameters), parameters.size());
  SetCountedTitle(mPassList, PASS_PASSES, QVText(kPasses),
                  document != nullptr ? document->GetPasses().size() : 0);
  // 8. The selected pass and stage follow.
  RelinkPass();
}

void QVDialbayPanelView::RelinkPass() {
  if (QVPass *old = mPass.Get()) {
    old->selectionChanged.RemoveHandler(
        VoidHandler(this, &QVDialbayPanelView::OnSelectedStageChanged));
    old->parameterAdded.RemoveHandler(VoidHandler(this, &QVDialbayPanelView::OnParametersChanged));
    old->parameterRemoved.RemoveHandler(
        VoidHandler(this, &QVDialbayPanelView::OnParametersChanged));
  }
  QVDocument *document = mDocument.Get();
  QVPass *pass = document != nullptr ? document->GetSelectedPass() : nullptr;
  mPass.Set(pass);
  if (pass != nullptr) {
    pass->selectionChanged.AddHandler(
        VoidHandler(this, &QVDialbayPanelView::OnSelectedStageChanged));
    pass->parameterAdded.AddHandler(VoidHandler(this, &QVDialbayPanelView::OnParametersChanged));
    pass->parameterRemoved.AddHandler(VoidHandler(this, &QVDialbayPanelView::OnParametersChanged));
  }
  const std::vector<QVParameter *> &parameters =
      pass != nullptr ? pass->GetParameters() : kNoParameters;
  mPassParameters->SetParameters(parameters);
  if (pass != nullptr)
    for (std::size_t index = PASS_PROPERTIES; index <= PASS_PARAMETERS; ++index)
      ApplyFlag(mPassList, index);
  // A compute pass has no render state, transforms or render target.
  const bool render = pass != nullptr && pass->GetType() == QVPass::RENDER;
  for (std::size_t index : {PASS_RENDER_STATE, PASS_TRANSFORM, PASS_RENDER_TARGET})
    ShowPage(mPassList, index, render);
  mPassList->SetPanelTitle(PASS_PREVIEW,
                           Poco::format("%s - %s", std::string(QVText(kPreview)),
                                        pass != nullptr ? pass->GetName() : std::string()));
  SetCountedTitle(mPassList, PASS_PARAMETERS, QVText(kParameters), parameters.size());
  RelinkStage();
}

void QVDialbayPanelView::RelinkStage() {
  if (QVShaderStage *old = mShaderStage.Get()) {
    old->parameterAdded.RemoveHandler(VoidHandler(this, &QVDialbayPanelView::OnParametersChanged));
    old->parameterRemoved.RemoveHandler(
        VoidHandler(this, &QVDialbayPanelView::OnParametersChanged));
  }
  QVPass *pass = mPass.Get();
  QVShaderStage *stage =
      pass != nullptr ? pass->GetShaderStage(pass->GetSelectedShaderStage()) : nullptr;
  mShaderStage.Set(stage);
  if (stage != nullptr) {
    stage->parameterAdded.AddHandler(VoidHandler(this, &QVDialbayPanelView::OnParametersChanged));
    stage->parameterRemoved.AddHandler(
        VoidHandler(this, &QVDialbayPanelView::OnParametersChanged));
  }
  const std::vector<QVParameter *> &parameters =
      stage != nullptr ? stage->GetParameters() : kNoParameters;
  mShaderStageParameters->SetParameters(parameters);
  if (stage != nullptr) {
    ApplyFlag(mShaderStageList, STAGE_PROPERTIES);
    ApplyFlag(mShaderStageList, STAGE_PARAMETERS);
  }
  SetCountedTitle(mShaderStageList, STAGE_PARAMETERS, QVText(kParameters), parameters.size());
}

// --- panel flags and titles ------------------------------------------------------------------

void QVDialbayPanelView::ExpandedFlag::Set(bool expanded) {
  if (flag != nullptr)
    *flag = expanded;
  if (byte != nullptr)
    *byte = expanded ? 1 : 0;
}

QVDialbayPanelView::ExpandedFlag QVDialbayPanelView::FlagOf(const v::GUIPanelList *list,
                                                            std::size_t index) const {
  ExpandedFlag result;
  if (list == mProjectList) {
    if (QVDocument *document = mDocument.Get()) {
      switch (index) {
      case PROJECT_PREVIEW:
        result.flag = &document->uiExpandedPreviewDocument;
        break;
      case PROJECT_PROPERTIES:
        result.flag = &document->uiExpandedProperties;
        break;
      case PROJECT_AUDIO:
        result.flag = &document->uiExpandedAudio;
        break;
      case PROJECT_PARAMETERS:
        result.flag = &document->parametersUIExpanded;
        break;
      default:
        break;
      }
    }
  } else if (list == mPassList) {
    QVDocument *document = mDocument.Get();
    QVPass *pass = mPass.Get();
    switch (index) {
    case PASS_PREVIEW:
      if (document != nullptr)
        result.flag = &document->uiExpandedPreviewRenderPass;
      break;
    case PASS_PROPERTIES:
      if (pass != nullptr)
        result.byte = &pass->uiExpanded[QVPass::kExpandedProperties];
      break;
    case PASS_RENDER_STATE:
      if (pass != nullptr)
        result.byte = &pass->uiExpanded[QVPass::kExpandedRenderState];
      break;
    case PASS_TRANSFORM:
      if (pass != nullptr)
        result.byte = &pass->uiExpanded[QVPass::kExpandedTransform];
      break;
    case PASS_RENDER_TARGET:
      if (pass != nullptr)
        result.byte = &pass->uiExpanded[QVPass::kExpandedRenderTarget];
      break;
    case PASS_PARAMETERS:
      if (pass != nullptr)
        result.byte = &pass->uiExpanded[QVPass::kExpandedParameters];
      break;
    default:
      break;
    }
  } else if (list == mShaderStageList) {
    if (QVShaderStage *stage = mShaderStage.Get()) {
      if (index == STAGE_PROPERTIES)
        result.flag = &stage->uiExpanded;
      else if (index == STAGE_PARAMETERS)
        result.flag = &stage->parametersUIExpanded;
    }
  }
  return result;
}

void QVDialbayPanelView::ApplyFlag(v::GUIPanelList *list, std::size_t index) {
  const ExpandedFlag flag = FlagOf(list, index);
  if (!flag.IsEmpty())
    list->SetPanelExpanded(index, flag.Get(), false);
}

void QVDialbayPanelView::ShowPage(v::GUIPanelList *list, std::size_t index, bool shown) {
  const v::GUIView *content = list->GetPanelContent(index);
  const bool hasPage = content != nullptr && !content->tags.Contains(kPlaceholder);
  list->SetPanelVisible(index, shown && hasPage);
}

void QVDialbayPanelView::SetCountedTitle(v::GUIPanelList *list, std::size_t index,
                                         const char *title, std::size_t count) {
  list->SetPanelTitle(index, Poco::format("%s \033cffffff77\033(%?d)\033c\033", std::string(title),
                                          count));
}

// --- handlers -------------------------------------------------------------------------------

bool QVDialbayPanelView::OnPanelToggled(void *sender, v::VoidEventArg &) {
  auto *list = static_cast<v::GUIPanelList *>(sender);
  if (mDocument.IsEmpty() || mPass.IsEmpty())
    return true;
  const std::size_t index = static_cast<std::size_t>(list->lastToggledIndex);
  ExpandedFlag flag = FlagOf(list, index);
  if (!flag.IsEmpty())
    flag.Set(list->IsPanelExpanded(index));
  return true;
}

bool QVDialbayPanelView::OnRemoveParameterRequested(void *sender, unsigned long long &index) {
  const auto at = static_cast<std::size_t>(index);
  if (sender == mDocumentParameters) {
    if (QVDocument *document = mDocument.Get())
      document->RemoveParameter(at);
  } else if (sender == mPassParameters) {
    if (QVPass *pass = mPass.Get())
      pass->RemoveParameter(at);
  } else if (sender == mShaderStageParameters) {
    if (QVShaderStage *stage = mShaderStage.Get())
      stage->RemoveParameter(at);
  }
  return true;
}

bool QVDialbayPanelView::OnParametersChanged(void *sender, v::VoidEventArg &) {
  if (QVDocument *document = mDocument.Get(); document != nullptr && sender == document) {
    mDocumentParameters->SetParameters(document->GetParameters());
    SetCountedTitle(mProjectList, PROJECT_PARAMETERS, QVText(kParameters),
                    document->GetParameters().size());
  } else if (QVPass *pass = mPass.Get(); pass != nullptr && sender == pass) {
    mPassParameters->SetParameters(pass->GetParameters());
    SetCountedTitle(mPassList, PASS_PARAMETERS, QVText(kParameters), pass->GetParameters().size());
  } else if (QVShaderStage *stage = mShaderStage.Get(); stage != nullptr && sender == stage) {
    mShaderStageParameters->SetParameters(stage->GetParameters());
    SetCountedTitle(mShaderStageList, STAGE_PARAMETERS, QVText(kParameters),
                    stage->GetParameters().size());
  }
  return false;
}

bool QVDialbayPanelView::OnPassAdded(void *, QVPass *&) {
  if (QVDocument *document = mDocument.Get())
    SetCountedTitle(mPassList, PASS_PASSES, QVText(kPasses), document->GetPasses().size());
  return false;
}

bool QVDialbayPanelView::OnPassRemoved(void *sender, QVPass *&pass) {
  return OnPassAdded(sender, pass);
}

bool QVDialbayPanelView::OnSelectedPassChanged(void *, v::VoidEventArg &) {
  RelinkPass();
  return false;
}

bool QVDialbayPanelView::OnSelectedStageChanged(void *, v::VoidEventArg &) {
  RelinkStage();
  return false;
}

// --- preview heights ------------------------------------------------------------------------

void QVDialbayPanelView::StorePreviewHeights() {
  v::App *app = v::App::GetInstance();
  if (app == nullptr)
    return;
  v::Config &config = app->GetConfig();
  config.SetDouble(v::Pref::GeneralUiDialbaypanelProjectPreviewHeight, projectPreviewHeight);
  config.SetDouble(v::Pref::GeneralUiDialbaypanelPassPreviewHeight, passPreviewHeight);
}
