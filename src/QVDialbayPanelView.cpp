// Sections: construction; re-targeting (document, pass, stage); panel
// flags and titles; handlers; preview heights.
#include "QVDialbayPanelView.h"

#include "QVAudioPlayerView.h"
#include "QVDocument.h"
#include "QVDocumentPropertiesView.h"
#include "QVParameterPanel.h"
#include "QVParameter.h"
#include "QVParameterFactory.h"
#include "QVPass.h"
#include "QVPassPropertiesView.h"
#include "QVPassesView.h"
#include "QVPreviewResizeView.h"
#include "QVPreviewViewMaster.h"
#include "QVPreviewViewRenderPass.h"
#include "QVProjectEnums.h"
#include "QVRecorderView.h"
#include "QVRenderPassRenderStateView.h"
#include "QVRenderPassRenderTargetView.h"
#include "QVRenderPassTransformView.h"
#include "QVShaderStage.h"
#include "QVShaderStagePropertiesView.h"
#include "QVShaderStagesView.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_App.h"
#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayout.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUIPanelList.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUITabBar.h"
#include "v/v_GUITabBarButton.h"
#include "v/v_GUITheme.h"
#include "v/v_Log.h"
#include "v/v_Preferences.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

namespace {

// A preview's height: the preference's, kept within the handle's range.
constexpr double kPreviewHeight = 140.0;
constexpr float kHandleHeight = 10.0f;
// The same grey as the panel's own backgroundColor, so a preview's drag handle blends into the
// panel around it.
const glm::vec4 kPanelGrey{0.21f, 0.21f, 0.21f, 1.0f};


using PressHandler = v::EventHandler<QVDialbayPanelView, bool>;

// The tag of a panel's content while the panel waits for its page.
const char *const kPlaceholder = "placeholder";

using VoidHandler = v::EventHandler<QVDialbayPanelView, v::VoidEventArg>;
using PassHandler = v::EventHandler<QVDialbayPanelView, QVPass *>;

// A lasting empty list, so that the code below can hold a reference to a parameter list even when
// there is no document, pass or stage to take one from.
const std::vector<QVParameter *> kNoParameters;

// A scrolling page holding a top-level panel list.
v::GUIPanelList *AddListTab(QVDialbayPanelView &panel, const char *title) {
  // Views are reference counted: new gives this function one reference, the parent takes its own
  // when the view is added, and Release then gives up the first. Releasing before the view has a
  // parent would destroy it. The same pattern is used for the views built throughout the
  // constructor and its helpers.
  auto *scroll = new v::GUIScrollPanel;
  scroll->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  scroll->SetScrollbarModes(0, 2);
  auto *list = new v::GUIPanelList(0);
  // The width fills the page but the height wraps the panels, so the list grows as panels open and
  // the scroll panel around it has something to scroll.
  list->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  // One handler serves all three lists; OnPanelToggled tells them apart by the sender.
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
  // The tag belongs to this content view, not to the panel, so it goes away when a real page
  // replaces the view. ShowPage reads it to keep a panel without a page hidden.
  page->tags.SetBool(kPlaceholder, true);
  list.AddPanel(title, page);
  page->Release();
  // AddPanel appends, so the new panel is the one at the count minus one: after the third panel is
  // added, index 2 is hidden.
  list.SetPanelVisible(list.GetPanelCount() - 1, false);
}

// Puts the page into the panel in place of its placeholder and shows the
// panel; the list holds the page.
template <class Page> Page *PutPage(v::GUIPanelList &list, std::size_t index, Page *page) {
  list.SetPanelContent(index, page);
  page->Release();
  list.SetPanelVisible(index, true);
  // The concrete type is handed back so that the members can keep a typed pointer. That pointer is
  // borrowed: the page lives as long as the list keeps it.
  return page;
}

QVParameterPanel *AddParameterPanel(QVDialbayPanelView &owner, v::GUIPanelList &list) {
  auto *parameters = new QVParameterPanel;
  // The parameter panel only asks for a removal. The owner removes the parameter from the model,
  // and the model's event then refills this panel.
  parameters->removeEvent.AddHandler(v::EventHandler<QVDialbayPanelView, unsigned long long>(
      &owner, &QVDialbayPanelView::OnRemoveParameterRequested));
  list.AddPanel(QVText(kParameters), parameters);
  parameters->Release();
  return parameters;
}

} // namespace

// --- construction -----------------------------------------------------------------------

QVDialbayPanelView::QVDialbayPanelView() {
  // The order of this body matters. Theme colours come before the lists, the panels are added in
  // the order of their index constants, the pages go into panels that already exist, and the
  // header buttons need the finished headers. Nothing here has a document yet, so the body ends by
  // setting the titles for an empty state.
  name = "dialbay";

  // Frame and theme. The list colours go into the theme before the first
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
  // Hovering lightens the header by a tenth: 0.37 * 1.1 = 0.407 in each colour channel, with the
  // alpha left at 1.
  theme.SetColor("panelList.header.hover",
                 {header.r * 1.1f, header.g * 1.1f, header.b * 1.1f, header.a});

  // The three tabs.
  mProjectList = AddListTab(*this, QVText(kProject));
  // Tabs are appended, so the order of these calls is the order of the tabs, and SelectTab further
  // down picks one by its index.
  mPassList = AddListTab(*this, QVText(kPass));
  mShaderStageList = AddListTab(*this, QVText(kShaderStage));
  // The tabs share the panel's width, which is the split's share of the
  // window and does not grow with the interface scale: a title too wide for
  // its third ends in "…" rather than showing its middle cut at both ends.
  for (std::size_t i = 0; i < tabBar->GetTabButtons().size(); ++i)
    tabBar->GetTabButton(i)->label->ellipsis = true;

  // Project: preview, properties, audio player, recorder (never shown
  // here), parameters.
  AddPlaceholder(*mProjectList, QVText(kPreview));
  // A panel's position is its index, and the rest of the class reaches panels through the PROJECT_
  // constants. Adding, dropping or moving one of these calls without changing the constants would
  // put pages, flags and titles on the wrong panels.
  AddPlaceholder(*mProjectList, QVText(kProperties));
  AddPlaceholder(*mProjectList, QVText(kAudio));
  AddPlaceholder(*mProjectList, "Recorder");
  mDocumentParameters = AddParameterPanel(*this, *mProjectList);
  mDocumentProperties = PutPage(*mProjectList, PROJECT_PROPERTIES, new QVDocumentPropertiesView);
  mAudioPlayer = PutPage(*mProjectList, PROJECT_AUDIO, new QVAudioPlayerView);
  // The recorder's page is built, its panel stays hidden.
  mRecorder = new QVRecorderView;
  // SetPanelContent is used directly because PutPage would also make the panel visible.
  mProjectList->SetPanelContent(PROJECT_RECORDER, mRecorder);
  mRecorder->Release();

  // Pass and Shader Stage.
  AddPlaceholder(*mPassList, QVText(kPreview));
  // As in the project list, the order of these calls has to match the PASS_ constants. RelinkPass
  // also loops from PASS_PROPERTIES to PASS_PARAMETERS and so relies on those panels being
  // neighbours.
  AddPlaceholder(*mPassList, QVText(kPasses));
  AddPlaceholder(*mPassList, QVText(kProperties));
  AddPlaceholder(*mPassList, QVText(kRenderState));
  AddPlaceholder(*mPassList, QVText(kTransform));
  AddPlaceholder(*mPassList, QVText(kRenderTarget));
  // The parameter panel is added last because its index follows the placeholders; it gets its real
  // content at once and never waits for a page.
  mPassParameters = AddParameterPanel(*this, *mPassList);
  // The render pass inspectors; shown while a render pass is selected.
  mRenderStateView = new QVRenderPassRenderStateView;
  // Replaces the placeholder but leaves the panel hidden. RelinkPass shows the three inspectors
  // through ShowPage, which needs the placeholder tag to be gone by then.
  mPassList->SetPanelContent(PASS_RENDER_STATE, mRenderStateView);
  mRenderStateView->Release();
  mTransformView = new QVRenderPassTransformView;
  mPassList->SetPanelContent(PASS_TRANSFORM, mTransformView);
  mTransformView->Release();
  mRenderTargetView = new QVRenderPassRenderTargetView;
  mPassList->SetPanelContent(PASS_RENDER_TARGET, mRenderTargetView);
  mRenderTargetView->Release();

  AddPlaceholder(*mShaderStageList, QVText(kShaderStages));
  AddPlaceholder(*mShaderStageList, QVText(kProperties));
  mShaderStageParameters = AddParameterPanel(*this, *mShaderStageList);

  // The pass and stage pages.
  mPassesView = PutPage(*mPassList, PASS_PASSES, new QVPassesView);
  mPassProperties = PutPage(*mPassList, PASS_PROPERTIES, new QVPassPropertiesView);
  mShaderStagesView = PutPage(*mShaderStageList, STAGE_SHADER_STAGES, new QVShaderStagesView);
  mShaderStageProperties =
      PutPage(*mShaderStageList, STAGE_PROPERTIES, new QVShaderStagePropertiesView);
  // The previews, each over its drag handle.
  mProjectPreview = PutPreview(mProjectList, PROJECT_PREVIEW, new QVPreviewViewMaster,
                               v::Pref::GeneralUiDialbaypanelProjectPreviewHeight);
  mPassPreview = PutPreview(mPassList, PASS_PREVIEW, new QVPreviewViewRenderPass,
                            v::Pref::GeneralUiDialbaypanelPassPreviewHeight);

  // Header buttons, then the add-parameter menus.
  AddParameterButtons(mProjectList, PROJECT_PARAMETERS, "document");
  // The last argument becomes the end of each button's name, and OnHeaderButton reads it back to
  // find the list that the button belongs to.
  AddParameterButtons(mPassList, PASS_PARAMETERS, "pass");
  AddParameterButtons(mShaderStageList, STAGE_PARAMETERS, "shaderstage");
  AddPassButton();
  BuildAddParameterMenus();

  SelectTab(PROJECT_TAB);
  // The titles of an empty panel.
  SetCountedTitle(mProjectList, PROJECT_PARAMETERS, QVText(kParameters), 0);
  // SetDocument returns early while no document is linked, so passing it null at this point would
  // set no titles. They are written here instead, with a count of zero.
  SetCountedTitle(mPassList, PASS_PASSES, QVText(kPasses), 0);
  SetCountedTitle(mPassList, PASS_PARAMETERS, QVText(kParameters), 0);
  SetCountedTitle(mShaderStageList, STAGE_PARAMETERS, QVText(kParameters), 0);
  mPassList->SetPanelTitle(PASS_PREVIEW, Poco::format("%s - %s", std::string(QVText(kPreview)),
                                                      std::string()));
}

QVDialbayPanelView::~QVDialbayPanelView() {
  // Detaches this panel from the document, the pass and the stage, and clears the document from
  // the pages, while the lists that hold those pages still exist.
  SetDocument(nullptr);
  // A menu may still be open, held by the GUI: it must not call back here.
  const VoidHandler chosen(this, &QVDialbayPanelView::OnAddParameterChosen);
  for (v::GUIMenu *menu : {mAddParameterMenu, mBuiltInMenu, mTransformMenu, mFrameMenu,
                           mAudioMenu, mInputMenu, mConstantMenu, mIntegerMenu, mFloatMenu}) {
    // The handler is matched by its target and method, so an equal one built here finds those
    // added in BuildAddParameterMenus. Release then gives up the reference the panel has held on
    // each menu since creating it.
    menu->itemChosenEvent.RemoveHandler(chosen);
    menu->Release();
  }
  // The add-pass menu belongs to the application and can outlive this panel, so the handler is
  // taken off but the menu is not released.
  if (Quorvane *app = Quorvane::GetInstance(); app != nullptr && app->mAddPassMenu != nullptr)
    app->mAddPassMenu->itemChosenEvent.RemoveHandler(
        VoidHandler(this, &QVDialbayPanelView::OnAddPassChosen));
}

// A preview in a row container over its handle, as the panel's page. The
// height comes from its preference, clamped to the handle's range.
QVPreviewView *QVDialbayPanelView::PutPreview(v::GUIPanelList *list, std::size_t index,
                                              QVPreviewView *preview, const std::string &heightKey) {
  double height = kPreviewHeight;
  if (v::App *app = v::App::GetInstance()) {
    // A hand-edited value that is no number falls back to the default.
    try {
      // The default also covers a missing key, so the catch is needed only for a value that is
      // present but cannot be read as a number.
      height = app->GetConfig().GetDouble(heightKey, kPreviewHeight);
    } catch (const Poco::Exception &e) {
      poco_warning(v::Log::GetLogger("qv"),
                   Poco::format("QVDialbayPanelView: '%s' unreadable (%s), using the default",
                                heightKey, e.displayText()));
    }
    // Text such as "nan" can still parse as a number, and clamp would pass it through because its
    // comparisons with NaN are false. Infinity also falls back to the default here rather than to
    // the nearest end of the range.
    if (!std::isfinite(height))
      height = kPreviewHeight;
  }
  height = std::clamp(height, static_cast<double>(QVPreviewResizeView::kMinimumHeight),
                      static_cast<double>(QVPreviewResizeView::kMaximumHeight));
  auto *page = new v::GUIView;
  page->MakeRowContainer();
  preview->scaleMode = v::SCALE_FIT;
  preview->SetHeight(static_cast<float>(height));
  page->AddView(preview);
  // From here the page holds the preview. The pointer stays usable for the handle and for the
  // return value because the list in turn keeps the page.
  preview->Release();
  // The handle gets the preview it resizes, so the preview has to exist first; it is added second
  // so that it sits in the row below.
  auto *handle = new QVPreviewResizeView(preview);
  handle->SetHeight(kHandleHeight);
  handle->backgroundColor = kPanelGrey;
  page->AddView(handle);
  handle->Release();
  list->SetPanelContent(index, page);
  page->Release();
  list->SetPanelVisible(index, true);
  return preview;
}

namespace {

// A header button: its label, the label's size, its width and its name;
// its height fills the header.
v::GUIButton *HeaderButton(QVDialbayPanelView &owner, const std::string &text,
                           std::int32_t textSize, float width, const std::string &name) {
  auto *button = new v::GUIButton;
  // The name is how OnHeaderButton knows what was clicked, so it has to be one of the names tested
  // there.
  button->name = name;
  button->label->SetText(text);
  button->label->textSize = textSize;
  button->SetWidth(width);
  button->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FILL, 1.0f, 1.0f});
  button->clickedEvent.AddHandler(PressHandler(&owner, &QVDialbayPanelView::OnHeaderButton));
  return button;
}

// The add buttons' dark background; the other colours stay the theme's.
void DarkenAddButton(v::GUIButton &button) {
  button.offBackgroundColor = {0.1f, 0.1f, 0.1f, 1.0f};
  // The colour fields are plain values; UpdateColors is called after they change so that the
  // button takes them up.
  button.UpdateColors();
}

} // namespace

void QVDialbayPanelView::AddParameterButtons(v::GUIPanelList *list, std::size_t index,
                                             const std::string &scope) {
  // The buttons live in the header the list made for this panel, so the panel has to exist
  // already. Without a header nothing is added.
  v::GUIView *header = list->GetPanelHeader(index);
  if (header == nullptr)
    return;
  // The header's height when the buttons are made (25): the add button is
  // as wide, the arrows half as wide.
  const float side = header->frame.w;
  auto *group = new v::GUIView;
  // The scope must not contain an underscore: OnHeaderButton takes it from the text after the last
  // underscore of an arrow's name, so "shader_stage" would be read back as "stage".
  group->name = "param_buttons_" + scope;
  group->SetLayout(new v::GUILayoutHorizontal);
  group->SetSizeMode({v::GUISizeMode::WRAP, v::GUISizeMode::FILL, 1.0f, 1.0f});
  // Flush with the previous child: no header spacing before the group.
  group->SetMargins({0.0f, 0.0f, -header->layout->spacing.x, 0.0f});
  // The two arrows differ only in their glyph and name prefix. For the scope "pass" they are named
  // "param_expand_all_pass" and "param_collapse_all_pass".
  for (const auto &[glyph, prefix] : {std::pair{"\xE2\x96\xBC", "param_expand_all_"},
                                      std::pair{"\xE2\x96\xB2", "param_collapse_all_"}}) {
    v::GUIButton *arrow = HeaderButton(*this, glyph, 8, side / 2.0f, prefix + scope);
    // Transparent in both states, so the header shows through and only the glyph is drawn; its
    // colour goes from grey to white while the button is on.
    arrow->offBackgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
    arrow->onBackgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
    arrow->foregroundColor = {0.5f, 0.5f, 0.5f, 1.0f};
    arrow->onTextColor = {1.0f, 1.0f, 1.0f, 1.0f};
    arrow->SetFlag(v::GUIViewFlag::DrawShade, false);
    arrow->SetFlag(v::GUIViewFlag::TracksHover, false);
    arrow->UpdateColors();
    group->AddView(arrow);
    arrow->Release();
  }
  // With a header 25 high the children are 12.5, 12.5, 5 and 25 wide, 55 in all before any layout
  // spacing. The spacer keeps the add button apart from the arrows.
  auto *spacer = new v::GUIView;
  spacer->SetWidth(5.0f);
  spacer->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FILL, 1.0f, 1.0f});
  group->AddView(spacer);
  spacer->Release();
  v::GUIButton *add = HeaderButton(*this, "+", 15, side, "param_add_" + scope);
  DarkenAddButton(*add);
  group->AddView(add);
  add->Release();
  header->AddView(group);
  group->Release();
}

void QVDialbayPanelView::AddPassButton() {
  // The passes panel has no parameters to open or close, so it gets a lone add button placed
  // straight in the header.
  v::GUIView *header = mPassList->GetPanelHeader(PASS_PASSES);
  if (header == nullptr)
    return;
  v::GUIButton *add = HeaderButton(*this, "+", 15, header->frame.w, "pass_add");
  DarkenAddButton(*add);
  header->AddView(add);
  add->Release();
}

void QVDialbayPanelView::BuildAddParameterMenus() {
  // The menus that hold parameter kinds share this handler. The menu whose item was chosen arrives
  // as the sender, so no menu needs a handler of its own.
  const VoidHandler chosen(this, &QVDialbayPanelView::OnAddParameterChosen);
  const auto makeMenu = [&chosen] {
    auto *menu = new v::GUIMenu;
    // The menu's usual width, widened where a title needs more room
    // ("Previous Render Pass").
    menu->FitWidthToItems(menu->frame.z);
    menu->itemChosenEvent.AddHandler(chosen);
    return menu;
  };
  // Item names are the project file's names of the kinds.
  const auto addKinds = [](v::GUIMenu *menu,
                           std::initializer_list<std::pair<const char *, std::int32_t>> items) {
    // The title is what the user reads, while the name carries the kind. OnAddParameterChosen
    // turns the name back with ParameterKindFromString, so the titles can be reworded freely,
    // except for any that code looks up, and the numbers have to stay in step with
    // QVParameterKind.
    for (const auto &[title, kind] : items)
      menu->AddItem(title, "", ParameterKindToString(static_cast<QVParameterKind::Type>(kind)));
  };
  // The innermost menus are built first because AddSubmenuItem needs the finished menu to attach
  // to its parent.
  mTransformMenu = makeMenu();
  addKinds(mTransformMenu, {{"Model", 20}, {"Normal", 21}, {"View", 22}, {"Projection", 23},
                            {"MVP", 24}});
  mFrameMenu = makeMenu();
  // OnHeaderButton finds "Previous Render Pass" by this exact title to switch it on or off, so the
  // two strings have to change together.
  addKinds(mFrameMenu, {{"Number", 14}, {"Delta", 15}, {"Resolution", 16}, {"Previous Frame", 18},
                        {"Previous Render Pass", 19}, {"Editor", 17}});
  mAudioMenu = makeMenu();
  addKinds(mAudioMenu, {{"Sample Rate", 11}, {"Spectrum Split", 12}, {"Spectrum Full", 13}});
  mInputMenu = makeMenu();
  addKinds(mInputMenu, {{"Mouse Simple", 5}, {"MIDI Channel", 9}, {"Gamepad", 10}});
  mBuiltInMenu = makeMenu();
  addKinds(mBuiltInMenu, {{"Clock", 0}, {"Date", 1}, {"Time", 2}, {"Noise", 3}});
  mBuiltInMenu->AddSubmenuItem("Frame", mFrameMenu, "");
  mBuiltInMenu->AddSubmenuItem("Transform", mTransformMenu, "");
  mBuiltInMenu->AddSubmenuItem("Audio", mAudioMenu, "");
  mBuiltInMenu->AddSubmenuItem("Input", mInputMenu, "");
  mIntegerMenu = makeMenu();
  addKinds(mIntegerMenu, {{"Integer", 25}, {"Integer 2", 26}, {"Integer 3", 27}, {"Integer 4", 28}});
  mFloatMenu = makeMenu();
  addKinds(mFloatMenu, {{"Float", 29}, {"Float 2", 30}, {"Float 3", 31}, {"Float 4", 32},
                        {"Float 2x2", 33}, {"Float 3x3", 34}, {"Float 4x4", 35}});
  mConstantMenu = makeMenu();
  mConstantMenu->AddSubmenuItem("Integer", mIntegerMenu, "");
  mConstantMenu->AddSubmenuItem("Float", mFloatMenu, "");
  addKinds(mConstantMenu, {{"Color", 36}, {"Texture 2D", 37}, {"Video", 39}, {"Camera", 40},
                           {"Shared Image", 4}});
  // The top menu only opens the others.
  mAddParameterMenu = new v::GUIMenu;
  // This menu gets no chosen handler, since its entries just lead into submenus. Its name is used
  // all the same: OnHeaderButton stores there which list the next parameter is for.
  mAddParameterMenu->SetWidth(140.0f);
  mAddParameterMenu->AddItem(QVText(kAddParameter), "", "");
  // Item 0 is the heading added just above. Disabling it leaves it readable as a caption that
  // cannot be chosen.
  mAddParameterMenu->SetItemEnabled(0, false);
  mAddParameterMenu->AddSeparator("");
  mAddParameterMenu->AddSubmenuItem("Built-in", mBuiltInMenu, "");
  mAddParameterMenu->AddSubmenuItem("Constant", mConstantMenu, "");
}

// --- re-targeting ---------------------------------------------------------------------------

void QVDialbayPanelView::SetDocument(QVDocument *document) {
  // Setting the same document again does nothing, so expanded panels, titles and subscriptions
  // stay as they are.
  if (document == mDocument.Get())
    return;
  // The subscriptions move with the link.
  v::Relink(mDocument, document, &QVDialbayPanelView::FollowDocument, this);
  // The pages, in their tabs' order; each follows the document's
  // selection itself.
  mDocumentProperties->SetDocument(document);
  mAudioPlayer->SetDocument(document);
  mPassesView->SetDocument(document);
  mPassProperties->SetDocument(document);
  mRenderStateView->SetDocument(document);
  mTransformView->SetDocument(document);
  mRenderTargetView->SetDocument(document);
  mShaderStagesView->SetDocument(document);
  mShaderStageProperties->SetDocument(document);
  // The document's own parameters, flags and counts.
  const std::vector<QVParameter *> &parameters =
      document != nullptr ? document->GetParameters() : kNoParameters;
  // The parameter panels are created once and refilled, so changing the document replaces their
  // contents and never the panels themselves.
  mDocumentParameters->SetParameters(parameters);
  if (document != nullptr) {
    // The recorder is left out because FlagOf has no flag for it.
    for (std::size_t index : {PROJECT_PREVIEW, PROJECT_PROPERTIES, PROJECT_AUDIO,
                              PROJECT_PARAMETERS})
      ApplyFlag(mProjectList, index);
    // The pass preview's expanded state is stored in the document, not in the pass, so it is
    // applied here and does not change as the user moves between passes.
    ApplyFlag(mPassList, PASS_PREVIEW);
  }
  SetCountedTitle(mProjectList, PROJECT_PARAMETERS, QVText(kParameters), parameters.size());
  SetCountedTitle(mPassList, PASS_PASSES, QVText(kPasses),
                  document != nullptr ? document->GetPasses().size() : 0);
  // The selected pass and stage follow.
  RelinkPass();
}

void QVDialbayPanelView::FollowDocument(QVDocument &document, bool follow) {
  // Attaching and detaching go through the same function so that both cover the same events. An
  // event added here is dropped again when the document changes; one attached elsewhere would keep
  // calling this panel for a document it no longer shows.
  const VoidHandler parameters(this, &QVDialbayPanelView::OnParametersChanged);
  v::SetHandler({&document.selectedPassChanged},
                VoidHandler(this, &QVDialbayPanelView::OnSelectedPassChanged), follow);
  v::SetHandler({&document.passAdded}, PassHandler(this, &QVDialbayPanelView::OnPassAdded), follow);
  v::SetHandler({&document.passRemoved}, PassHandler(this, &QVDialbayPanelView::OnPassRemoved),
                follow);
  v::SetHandler({&document.parameterAdded, &document.parameterRemoved}, parameters, follow);
}

void QVDialbayPanelView::FollowPass(QVPass &pass, bool follow) {
  // Selecting another stage within the pass retargets only the stage tab, through RelinkStage; the
  // rest of the pass tab stays as it is.
  v::SetHandler({&pass.selectionChanged},
                VoidHandler(this, &QVDialbayPanelView::OnSelectedStageChanged), follow);
  v::SetHandler({&pass.parameterAdded, &pass.parameterRemoved},
                VoidHandler(this, &QVDialbayPanelView::OnParametersChanged), follow);
  // The name is followed because the preview's title contains it.
  v::SetHandler({&pass.nameChanged}, VoidHandler(this, &QVDialbayPanelView::OnPassRenamed),
                follow);
}

void QVDialbayPanelView::FollowStage(QVShaderStage &stage, bool follow) {
  v::SetHandler({&stage.parameterAdded, &stage.parameterRemoved},
                VoidHandler(this, &QVDialbayPanelView::OnParametersChanged), follow);
}

void QVDialbayPanelView::RelinkPass() {
  // Runs when the document or its selected pass changes. Without a document there is no pass, and
  // the code below then empties the parameters, hides the inspectors and clears the stage, so that
  // nothing of the previous pass stays on screen.
  QVDocument *document = mDocument.Get();
  QVPass *pass = document != nullptr ? document->GetSelectedPass() : nullptr;
  v::Relink(mPass, pass, &QVDialbayPanelView::FollowPass, this);
  const std::vector<QVParameter *> &parameters =
      pass != nullptr ? pass->GetParameters() : kNoParameters;
  mPassParameters->SetParameters(parameters);
  // The range also crosses the three inspectors. Their flags are applied even while a compute pass
  // keeps them hidden, since visibility is decided separately below.
  if (pass != nullptr)
    for (std::size_t index = PASS_PROPERTIES; index <= PASS_PARAMETERS; ++index)
      ApplyFlag(mPassList, index);
  // A compute pass has no render state, transforms or render target.
  const bool render = pass != nullptr && pass->GetType() == QVPass::RENDER;
  for (std::size_t index : {PASS_RENDER_STATE, PASS_TRANSFORM, PASS_RENDER_TARGET})
    ShowPage(mPassList, index, render);
  TitlePassPreview();
  SetCountedTitle(mPassList, PASS_PARAMETERS, QVText(kParameters), parameters.size());
  // Called even when there is no pass, because the stage link has to be dropped along with it.
  RelinkStage();
}

// The preview is titled with the pass's name, so a rename retitles it.
void QVDialbayPanelView::TitlePassPreview() {
  // With no pass the name is empty and the title ends after the dash, the same text the
  // constructor sets.
  const QVPass *pass = mPass.Get();
  mPassList->SetPanelTitle(PASS_PREVIEW,
                           Poco::format("%s - %s", std::string(QVText(kPreview)),
                                        pass != nullptr ? pass->GetName() : std::string()));
}

bool QVDialbayPanelView::OnPassRenamed(void *, v::VoidEventArg &) {
  TitlePassPreview();
  return false;
}

void QVDialbayPanelView::RelinkStage() {
  // Reads the linked pass, so RelinkPass has to move that link before it calls this. The pass may
  // hold no stage at its selected position, and then the tab is emptied just as it is without a
  // pass.
  QVPass *pass = mPass.Get();
  QVShaderStage *stage =
      pass != nullptr ? pass->GetShaderStage(pass->GetSelectedShaderStage()) : nullptr;
  v::Relink(mShaderStage, stage, &QVDialbayPanelView::FollowStage, this);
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
  // FlagOf fills at most one of the two pointers: a bool in a document or stage, or a byte in a
  // pass's array, where 1 means expanded and 0 collapsed. With both null nothing is written.
  if (flag != nullptr)
    *flag = expanded;
  if (byte != nullptr)
    *byte = expanded ? 1 : 0;
}

QVDialbayPanelView::ExpandedFlag QVDialbayPanelView::FlagOf(const v::GUIPanelList *list,
                                                            std::size_t index) const {
  // Maps a panel to the place in the model where its expanded state is kept. The result is empty
  // for panels without stored state, such as the lists of passes and stages, and when the owner is
  // absent. It points into the live model, so use it at once and do not keep it.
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
    // The one entry of the pass list that is kept in the document; the cases below need a selected
    // pass.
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
  // Copies the state from the model to the panel, the reverse of OnPanelToggled. An empty flag
  // leaves the panel as it is.
  const ExpandedFlag flag = FlagOf(list, index);
  if (!flag.IsEmpty())
    list->SetPanelExpanded(index, flag.Get(), false);
}

void QVDialbayPanelView::ShowPage(v::GUIPanelList *list, std::size_t index, bool shown) {
  const v::GUIView *content = list->GetPanelContent(index);
  // A panel still waiting for its page stays hidden even when asked to show, so the user never
  // opens an empty one.
  const bool hasPage = content != nullptr && !content->tags.Contains(kPlaceholder);
  list->SetPanelVisible(index, shown && hasPage);
}

void QVDialbayPanelView::SetCountedTitle(v::GUIPanelList *list, std::size_t index,
                                         const char *title, std::size_t count) {
  // The count is drawn in the colour ffffff77 set between the escape marks, so "Passes" with 3
  // reads "Passes (3)" with a fainter number. The escapes are octal because a hexadecimal one
  // would swallow the following c and f as further digits. Poco's %s needs a std::string, and %?d
  // accepts any integer type, here std::size_t.
  list->SetPanelTitle(index, Poco::format("%s \033cffffff77\033(%?d)\033c\033", std::string(title),
                                          count));
}

// --- handlers -------------------------------------------------------------------------------

bool QVDialbayPanelView::OnPanelToggled(void *sender, v::VoidEventArg &) {
  auto *list = static_cast<v::GUIPanelList *>(sender);
  if (mDocument.IsEmpty() || mPass.IsEmpty())
    return true;
  // The event carries no data, so the list's last toggled index says which panel it was. The state
  // is read back from the list, which has already changed it.
  const std::size_t index = static_cast<std::size_t>(list->lastToggledIndex);
  ExpandedFlag flag = FlagOf(list, index);
  if (!flag.IsEmpty())
    flag.Set(list->IsPanelExpanded(index));
  return true;
}

bool QVDialbayPanelView::OnRemoveParameterRequested(void *sender, unsigned long long &index) {
  const auto at = static_cast<std::size_t>(index);
  // The sender tells which of the three parameter panels asked, and the index counts within that
  // panel's own list. Only the model is changed here; its parameterRemoved event brings the view
  // up to date through OnParametersChanged.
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
  // The sender is compared with each linked object, so only the list that changed is refilled. A
  // notice from any other object matches none of them and is ignored.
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
  // The count is read afresh from the document rather than raised by one, which is why
  // OnPassRemoved can simply forward here.
  if (QVDocument *document = mDocument.Get())
    SetCountedTitle(mPassList, PASS_PASSES, QVText(kPasses), document->GetPasses().size());
  return false;
}

bool QVDialbayPanelView::OnPassRemoved(void *sender, QVPass *&pass) {
  return OnPassAdded(sender, pass);
}

bool QVDialbayPanelView::OnSelectedPassChanged(void *, v::VoidEventArg &) {
  // Also retargets the stage tab, since RelinkPass ends with RelinkStage.
  RelinkPass();
  return false;
}

bool QVDialbayPanelView::OnSelectedStageChanged(void *, v::VoidEventArg &) {
  RelinkStage();
  return false;
}

void QVDialbayPanelView::ExpandAll(QVParameterPanel *panel,
                                   const std::vector<QVParameter *> &parameters, bool expanded) {
  // Sets both the panels and the flags kept in the parameters, so the choice is still there when
  // the list is rebuilt. The size check covers a list shorter than the panel's: with 3 panels and
  // an empty list, the panels change and no parameter is touched.
  for (std::size_t i = 0; i < panel->GetPanelCount(); ++i) {
    panel->SetPanelExpanded(i, expanded, false);
    if (i < parameters.size())
      parameters[i]->uiExpanded = expanded;
  }
}

bool QVDialbayPanelView::OnHeaderButton(void *sender, bool &pressed) {
  // The event's value is false when the button is let go, and only then does the handler act.
  if (pressed)
    return true;
  auto *button = static_cast<v::GUIButton *>(sender);
  const std::string &which = button->name;
  const glm::vec2 origin = button->ConvertPointToRoot({button->frame.x, button->frame.y});
  const glm::vec4 anchor{origin.x, origin.y, button->frame.z, button->frame.w};
  Quorvane *app = Quorvane::GetInstance();
  // The application's GUI is preferred; the one this view belongs to is the fallback. With
  // neither, no menu is opened.
  v::GUI *gui = app != nullptr && app->mGUI != nullptr ? app->mGUI : GetGUI();

  if (which == "param_add_document" || which == "param_add_pass" ||
      which == "param_add_shaderstage") {
    // A document's parameter has no pass to follow or transform.
    const bool forPass = which != "param_add_document";
    // The menus are shared by the three add buttons, so these items are set on each opening;
    // otherwise a choice made for the document would still apply when the menu opens for a pass.
    mFrameMenu->SetItemEnabled(mFrameMenu->IndexOfItemWithTitle("Previous Render Pass"), forPass);
    mTransformMenu->SetEnabledRecursive(forPass);
    // Remembers the target list for OnAddParameterChosen, which is called later with a submenu as
    // its sender and could not tell otherwise.
    mAddParameterMenu->name = which;
    if (gui != nullptr)
      gui->ShowPopup(mAddParameterMenu, button, anchor, v::GUI::kPlaceBeside, false);
  } else if (which == "pass_add") {
    v::GUIMenu *menu = app != nullptr ? app->mAddPassMenu : nullptr;
    if (menu != nullptr && gui != nullptr) {
      // The menu is shared across the application, so handlers left by whoever opened it before
      // are cleared. Without this one choice could add several passes.
      menu->itemChosenEvent.RemoveAllHandlers();
      menu->itemChosenEvent.AddHandler(VoidHandler(this, &QVDialbayPanelView::OnAddPassChosen));
      gui->ShowPopup(menu, button, anchor, v::GUI::kPlaceBeside, false);
    }
  } else {
    static const std::vector<QVParameter *> none;
    QVDocument *document = mDocument.Get();
    QVPass *pass = mPass.Get();
    QVShaderStage *stage = mShaderStage.Get();
    // The remaining names belong to the arrows. "param_collapse_all_pass" gives expand false and,
    // after its last underscore, the scope "pass".
    const bool expand = which.starts_with("param_expand_all_");
    const std::string scope = which.substr(which.rfind('_') + 1);
    if (scope == "document")
      ExpandAll(mDocumentParameters, document != nullptr ? document->GetParameters() : none,
                expand);
    else if (scope == "pass")
      ExpandAll(mPassParameters, pass != nullptr ? pass->GetParameters() : none, expand);
    else if (scope == "shaderstage")
      ExpandAll(mShaderStageParameters, stage != nullptr ? stage->GetParameters() : none, expand);
  }
  return true;
}

bool QVDialbayPanelView::OnAddParameterChosen(void *sender, v::VoidEventArg &) {
  const auto *menu = static_cast<v::GUIMenu *>(sender);
  QVDocument *document = mDocument.Get();
  if (document == nullptr)
    return true;
  // The sender is the submenu that was used, and its highlighted item is the one chosen. The
  // item's name, not its title, holds the kind.
  const QVParameterKind::Type kind =
      ParameterKindFromString(menu->GetItemName(menu->highlightedIndex));
  // Nothing owns the new parameter yet. Each path below either hands it to AddParameter or deletes
  // it.
  QVParameter *parameter = CreateParameter(kind, document, mPass.Get());
  if (parameter == nullptr)
    return true;
  // The list the menu was opened for; the model's events rebuild it.
  const std::string &target = mAddParameterMenu->name;
  if (target == "param_add_document") {
    document->AddParameter(parameter);
  } else if (QVPass *pass = mPass.Get(); target == "param_add_pass" && pass != nullptr) {
    // The name and the owner are tested together, so a pass or stage that went away while the menu
    // was open falls through to the delete.
    pass->AddParameter(parameter);
  } else if (QVShaderStage *stage = mShaderStage.Get();
             target == "param_add_shaderstage" && stage != nullptr) {
    stage->AddParameter(parameter);
  } else {
    delete parameter; // its owner is gone
  }
  return true;
}

bool QVDialbayPanelView::OnAddPassChosen(void *sender, v::VoidEventArg &) {
  const auto *menu = static_cast<v::GUIMenu *>(sender);
  QVDocument *document = mDocument.Get();
  if (document == nullptr)
    return true;
  // Creating the pass is left to the application's own function. This panel then hears of it
  // through the document's passAdded event.
  Quorvane::AddChosenPass(*menu, *document);
  return true;
}

// --- preview heights ------------------------------------------------------------------------

void QVDialbayPanelView::StorePreviewHeights() {
  // Without an application there is no configuration to write to, just as PutPreview then keeps
  // its default height.
  v::App *app = v::App::GetInstance();
  if (app == nullptr)
    return;
  v::Config &config = app->GetConfig();
  // Dividing by the scale stores the height in the units PutPreview hands to SetHeight: a preview
  // 280 high at scale 2 is stored as 140 and comes back the same size at any interface scale. Both
  // previews have to exist when this runs.
  for (const auto &[preview, key] :
       {std::pair{mProjectPreview, v::Pref::GeneralUiDialbaypanelProjectPreviewHeight},
        std::pair{mPassPreview, v::Pref::GeneralUiDialbaypanelPassPreviewHeight}})
    config.SetDouble(key, static_cast<double>(preview->frame.w / preview->scale));
}
