#pragma once

#include "v/v_GUIDialog.h"

#include <cstdint>
#include <string>

namespace v {

class GUITabPanel;

// A large dialog whose content is a tab panel ("tabPanel", tabs on the
// left) of scrollable pages, closed by its one visible button, "Done"
// (OK). Each page sits in its own scroll panel ("scrollView"); pages are
// found again by index or by their view name.
class GUIDialogPreferences : public GUIDialog {
public:
  GUIDialogPreferences();
  ~GUIDialogPreferences() override;

  // Wraps the page in a new scroll panel and adds a tab for it. The panel
  // takes its own reference; the caller keeps its own.
  void AddPage(const std::string &title, GUIView *page);
  // Selects the first tab whose page has that view name; an empty name or no
  // match changes nothing.
  void SelectPage(const std::string &name);
  // The page of the tab at the index; null out of range.
  GUIView *GetPage(std::int32_t index) const;

  GUITabPanel *tabPanel = nullptr; // child of the content, owned by the tree
};

} // namespace v
