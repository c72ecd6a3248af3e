/*
 * Dresses the tab panels and builds the mapping boxes for their buttons. Style sets the fixed
 * colours and calls ApplyTabbar, which can also be called alone to follow the preference later.
 */
#include "QVEditorTabs.h"

#include "QVMapping.h"
#include "Quorvane.h"

#include "v/v_Config.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUITabPanel.h"
#include "v/v_Log.h"
#include "v/v_Preferences.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include <cstdint>

namespace QVEditorTabs {

void Style(v::GUITabPanel &panel) {
  panel.backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  panel.pageContainer->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  ApplyTabbar(panel);
  panel.tabBar->backgroundColor = {0.0f, 0.0f, 0.0f, 0.25f};
  panel.tabBar->SetSelectedTabColor({0.37f, 0.37f, 0.37f, 1.0f});
}

void ApplyTabbar(v::GUITabPanel &panel) {
  Quorvane *app = Quorvane::GetInstance();
  try {
    // Without an application the bar is hidden. A value that does not convert throws before
    // SetVisible runs, so the bar stays as it was.
    panel.tabBar->SetVisible(app != nullptr &&
                             app->GetConfig().GetBool(v::Pref::EditorTabbar, false));
  } catch (const Poco::Exception &e) {
    poco_warning(v::Log::GetLogger("qv"), Poco::format("Editor tabs: ignoring '%s': %s",
                                                       v::Pref::EditorTabbar, e.displayText()));
  }
}

v::GUICheckbox *MakeBox(const std::string &name, const QVMappable *target, std::int8_t function) {
  auto *box = new v::GUICheckbox;
  box->name = name;
  // The address is kept as a plain number and holds no reference: it is good only while the target
  // lives.
  box->tags["tag_map_target"] = static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(target));
  box->tags["tag_map_function"] = static_cast<Poco::Int8>(function);
  box->tags["tag_map_mode"] = static_cast<int>(QVMappingMode::TOGGLE);
  box->SetSize({13.0f, 13.0f});
  box->SetMargins({0.0f, 0.0f, 5.0f, 0.0f});
  box->backgroundColor = {0.6f, 0.6f, 0.6f, 0.6f};
  box->hoverColor = {0.7f, 0.7f, 0.7f, 0.7f};
  box->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  box->SetAlignment({v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE});
  // Still carries the reference from new, which the caller releases after adding the box.
  return box;
}

} // namespace QVEditorTabs
