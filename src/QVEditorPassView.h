#pragma once

#include "v/v_Event.h"
#include "v/v_GUITabPanel.h"
#include "v/v_Link.h"
#include "v/v_RenderDevice.h"
#include "v/v_ShaderTypes.h"

#include <array>
#include <cstdint>
#include <string>

namespace v {
class ConfigNotification;
}

class QVEditorShaderStageView;
class QVPass;

// The page of one pass in a document's editor: a tab per shader stage slot,
// always six, tab i holding the stage editor of v::ShaderStage::Type i (an
// editor without a stage for a slot the pass does not have).
//
// Which tabs show: a render pass shows the stages the render device
// supports (Vertex and Fragment always; the tessellation pair and Geometry
// where the device runs them, ticked or not) except Compute; a compute pass
// shows Compute alone, whatever the device says; a hidden stage never
// shows. The optional stages (Tess.Control, Tess.Eval, Geometry) carry an
// "enabled" box in their tab that switches the stage through the pass (which
// may switch its partner too), every tab a padlock while its stage is locked.
//
// The view follows the pass by itself: its stage flags and its selected
// stage (selecting a stage of the document's selected pass also moves the
// keyboard focus into its code), the "general.renderer" notification (the
// supported set changes with the device) and "editor.tabbar" (a missing key
// hides the bar). A click on a tab selects that stage in the pass.
//
// The pass is linked weakly; the destructor takes every handler off the
// pass while it lives. Main thread only.
class QVEditorPassView : public v::GUITabPanel {
public:
  explicit QVEditorPassView(QVPass *pass);
  ~QVEditorPassView() override;

  // Boxes, padlocks and tab visibility as the pass and the device say, then
  // the pass's selected stage selected. A selected stage whose tab does not
  // show (hidden, or not run by the device) hands the selection to the
  // pass's nearest stage that shows, the following one on a tie, so the
  // code area always shows the stage that takes the keys.
  void RefreshTabs();
  // The editor of a stage type; null outside 0..5.
  QVEditorShaderStageView *GetStageView(std::int32_t type) const;
  // The editor of the selected tab; null while none is selected.
  QVEditorShaderStageView *GetSelectedStageView() const;

  void OnConfigNotification(v::ConfigNotification *notification);

  v::Link<QVPass> mPass;
  // The stage texts, by type, that last linked together in this pass and
  // the name of the device they linked on, for the evaluation to skip a
  // link check whose answer they already give. Empty until a set links.
  std::string mLinkedDevice;
  std::array<std::string, v::ShaderStage::kCount> mLinkedTexts;
  // What the program of those texts reads, as that link reported it.
  v::ProgramReads mLinkedReads;
  // Set when the pass switches a stage on or off: the stages that link
  // changed without an edit, so the application checks their link once
  // (Quorvane::CheckSwitchedStages). The stages that show that check's
  // failure, a bit per type.
  bool mLinkCheckDue = false;
  std::uint32_t mSwitchFailureStages = 0;

private:
  // The visible stage tab nearest to a type, -1 when none shows.
  std::int32_t NearestVisibleStage(std::int32_t type) const;
  bool OnTabChanged(void *sender, v::VoidEventArg &arg);
  bool OnEnabledToggled(void *sender, v::VoidEventArg &arg);
  bool OnStageFlagChanged(void *sender, v::ShaderStage::Type &type);
  bool OnStageEnabledChanged(void *sender, v::ShaderStage::Type &type);
  bool OnStageLockedChanged(void *sender, v::ShaderStage::Type &type);
  bool OnSelectionChanged(void *sender, v::VoidEventArg &arg);
  void Subscribe(QVPass &pass, bool add);
};
