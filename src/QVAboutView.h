#pragma once

#include "v/v_GUIDialogAbout.h"

#include <cstdint>
#include <string>

namespace v {
class GUITabPanel;
class GUITextAreaHTML;
} // namespace v

// The About dialog: the program's name and version in the header, and below
// it a tab panel of three text pages, each a read-only styled text area.
class QVAboutView : public v::GUIDialogAbout {
public:
  enum Page : std::int32_t { ABOUT = 0, LICENSE = 1, PRIVACY = 2, PAGE_COUNT };

  // Builds the header and the pages and selects the first page.
  QVAboutView();
  ~QVAboutView() override;

  // The text shown in the header: "<name> <version>".
  static std::string GetVersionText();

  v::GUITabPanel *tabPanel = nullptr;         // child of "content", owned by the tree
  v::GUITextAreaHTML *pages[PAGE_COUNT] = {}; // pages of the tab panel, owned by it
};
