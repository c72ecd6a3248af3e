#pragma once

#include "v/v_Event.h"
#include "v/v_GUITabPanel.h"
#include "v/v_Link.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v {
class GUIMenu;
class GUIPanelList;
} // namespace v

class QVAudioPlayerView;
class QVDocument;
class QVDocumentPropertiesView;
class QVParameter;
class QVParameterPanel;
class QVPass;
class QVPassPropertiesView;
class QVPassesView;
class QVPreviewView;
class QVRecorderView;
class QVRenderPassRenderStateView;
class QVRenderPassRenderTargetView;
class QVRenderPassTransformView;
class QVShaderStage;
class QVShaderStagePropertiesView;
class QVShaderStagesView;

// The side panel beside the editor that inspects and tweaks the current
// document: three tabs, Project, Pass and Shader Stage, each a scrolling
// list of collapsible panels. The Project tab shows the document's pages
// and parameters, the Pass tab those of the document's selected pass, the
// Shader Stage tab those of that pass's selected stage; the panel follows
// both selections by itself.
//
// Every panel keeps its index from construction on (the enums below), also
// the panels whose pages other views fill: until a page is put in with
// GUIPanelList::SetPanelContent a panel holds an empty placeholder and
// stays hidden. The Render State, Transform and Render Target panels show
// only for a render pass.
//
// Links and subscriptions move together: the panel is subscribed exactly
// to the linked document's pass and parameter-list events, the linked
// pass's stage-selection and parameter-list events and the linked stage's
// parameter-list events. The application links the current document with
// SetDocument, detaching (none) before it switches or removes documents.
//
// A panel's expanded state lives in the model (the flags the panel table
// names) and is read when the panel is re-targeted; toggling stores it
// without marking anything modified. Main thread only.
//
// Header buttons act on release. Each "Parameters" header holds expand-all
// (▼), collapse-all (▲) and add (+) buttons named "param_expand_all_",
// "param_collapse_all_" and "param_add_" followed by the list's scope
// ("document", "pass", "shaderstage"); the "Passes" header holds "pass_add",
// which shows the application's shared add-pass menu with this panel's
// handler as its only one. The add menu offers every parameter kind but 6,
// 7, 8 and 38 by its project-file name; opened for the document it disables
// what needs a pass ("Previous Render Pass" and the Transform submenu).
//
// Ownership: the lists, previews, placeholders and parameter panels belong
// to the view tree; the members are plain pointers to them. The panel holds
// one reference to each of its nine add-parameter menus (shown as popups,
// never children); the destructor takes its handlers off them and off the
// shared add-pass menu and releases them, so a menu still open chooses
// nothing.
class QVDialbayPanelView : public v::GUITabPanel {
public:
  enum Tab : std::int32_t { PROJECT_TAB = 0, PASS_TAB = 1, SHADER_STAGE_TAB = 2 };
  // Panels of the Project tab.
  enum ProjectPanel : std::size_t {
    PROJECT_PREVIEW = 0,
    PROJECT_PROPERTIES = 1,
    PROJECT_AUDIO = 2,
    PROJECT_RECORDER = 3,
    PROJECT_PARAMETERS = 4,
  };
  // Panels of the Pass tab.
  enum PassPanel : std::size_t {
    PASS_PREVIEW = 0,
    PASS_PASSES = 1,
    PASS_PROPERTIES = 2,
    PASS_RENDER_STATE = 3,
    PASS_TRANSFORM = 4,
    PASS_RENDER_TARGET = 5,
    PASS_PARAMETERS = 6,
  };
  // Panels of the Shader Stage tab.
  enum StagePanel : std::size_t {
    STAGE_SHADER_STAGES = 0,
    STAGE_PROPERTIES = 1,
    STAGE_PARAMETERS = 2,
  };

  // The tabs and their panels; the Project tab is selected. Four theme
  // colours of panel lists are set first, for every list built from then
  // on.
  QVDialbayPanelView();
  // Detaches from the document first.
  ~QVDialbayPanelView() override;

  // Shows the document, or nothing; the linked document changes nothing.
  void SetDocument(QVDocument *document);
  QVDocument *GetDocument() const { return mDocument.Get(); }

  // Writes the two previews' heights, in units of interface scale 1, to
  // their preferences. Without an application nothing is written.
  void StorePreviewHeights();

  // --- handlers (each returns whether the event's delivery stops here) ---
  // A panel of one of the three lists was toggled by a click.
  bool OnPanelToggled(void *sender, v::VoidEventArg &arg);
  // A parameter panel's confirmed removal; the index into its owner's list.
  bool OnRemoveParameterRequested(void *sender, unsigned long long &index);
  // A parameter list of the linked document, pass or stage changed.
  bool OnParametersChanged(void *sender, v::VoidEventArg &arg);
  bool OnPassAdded(void *sender, QVPass *&pass);
  bool OnPassRemoved(void *sender, QVPass *&pass);
  bool OnSelectedPassChanged(void *sender, v::VoidEventArg &arg);
  bool OnSelectedStageChanged(void *sender, v::VoidEventArg &arg);
  bool OnPassRenamed(void *sender, v::VoidEventArg &arg);
  // A header button was pressed (true, ignored) or released inside (false).
  bool OnHeaderButton(void *sender, bool &pressed);
  // An add-parameter submenu's item was chosen.
  bool OnAddParameterChosen(void *sender, v::VoidEventArg &arg);
  // The shared add-pass menu's item was chosen.
  bool OnAddPassChosen(void *sender, v::VoidEventArg &arg);

  v::Link<QVDocument> mDocument;
  v::Link<QVPass> mPass;             // the document's selected pass
  v::Link<QVShaderStage> mShaderStage; // that pass's selected stage

  v::GUIPanelList *mProjectList = nullptr;
  v::GUIPanelList *mPassList = nullptr;
  v::GUIPanelList *mShaderStageList = nullptr;
  // The Project tab's pages; the Recorder panel stays hidden.
  QVDocumentPropertiesView *mDocumentProperties = nullptr;
  QVAudioPlayerView *mAudioPlayer = nullptr;
  QVRecorderView *mRecorder = nullptr;
  QVParameterPanel *mDocumentParameters = nullptr;
  QVParameterPanel *mPassParameters = nullptr;
  QVParameterPanel *mShaderStageParameters = nullptr;
  // The inspector pages, each following the document's selection itself.
  QVPassesView *mPassesView = nullptr;
  QVPassPropertiesView *mPassProperties = nullptr;
  QVShaderStagesView *mShaderStagesView = nullptr;
  QVShaderStagePropertiesView *mShaderStageProperties = nullptr;
  // The render pass inspectors of the Pass tab.
  QVRenderPassRenderStateView *mRenderStateView = nullptr;
  QVRenderPassTransformView *mTransformView = nullptr;
  QVRenderPassRenderTargetView *mRenderTargetView = nullptr;

  QVPreviewView *mProjectPreview = nullptr; // the document's output
  QVPreviewView *mPassPreview = nullptr;    // the selected pass's colour target

  // The add-parameter menus, one reference each.
  v::GUIMenu *mAddParameterMenu = nullptr;
  v::GUIMenu *mBuiltInMenu = nullptr;
  v::GUIMenu *mTransformMenu = nullptr;
  v::GUIMenu *mFrameMenu = nullptr;
  v::GUIMenu *mAudioMenu = nullptr;
  v::GUIMenu *mInputMenu = nullptr;
  v::GUIMenu *mConstantMenu = nullptr;
  v::GUIMenu *mIntegerMenu = nullptr;
  v::GUIMenu *mFloatMenu = nullptr;

private:
  // Steps of re-targeting.
  void RelinkPass();
  void RelinkStage();
  // Add (or remove) the panel's handlers on the linked model object's
  // events; v::Relink moves them with the link.
  void FollowDocument(QVDocument &document, bool follow);
  void FollowPass(QVPass &pass, bool follow);
  void FollowStage(QVShaderStage &stage, bool follow);
  void TitlePassPreview();
  // "<title> (<count>)" with the count dimmed, as every counting title.
  void SetCountedTitle(v::GUIPanelList *list, std::size_t index, const char *title,
                       std::size_t count);
  // The model flag a panel's expanded state lives in (documents and stages
  // keep bools, passes bytes); empty for panels without one and while the
  // owner is not linked.
  struct ExpandedFlag {
    bool *flag = nullptr;
    std::uint8_t *byte = nullptr;
    bool IsEmpty() const { return flag == nullptr && byte == nullptr; }
    bool Get() const { return flag != nullptr ? *flag : byte != nullptr && *byte != 0; }
    void Set(bool expanded);
  };
  ExpandedFlag FlagOf(const v::GUIPanelList *list, std::size_t index) const;
  // Expands or collapses the panel as its flag says, without animation.
  void ApplyFlag(v::GUIPanelList *list, std::size_t index);
  // Shows a panel when asked and its page has been put in.
  void ShowPage(v::GUIPanelList *list, std::size_t index, bool shown);
  // Construction steps: a preview over its drag handle as a panel's page,
  // the header buttons, the add-parameter menus.
  QVPreviewView *PutPreview(v::GUIPanelList *list, std::size_t index, QVPreviewView *preview,
                            const std::string &heightKey);
  void AddParameterButtons(v::GUIPanelList *list, std::size_t index, const std::string &scope);
  void AddPassButton();
  void BuildAddParameterMenus();
  // Expands or collapses every parameter of a list, its flags included.
  void ExpandAll(QVParameterPanel *panel, const std::vector<QVParameter *> &parameters,
                 bool expanded);
};
