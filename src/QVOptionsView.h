#pragma once

#include "v/v_GUIDialogPreferences.h"

#include <cstdint>

// The preferences dialog: six pages in a fixed tab order, found again by
// index or by view name. The Audio page (tab 5) is the framework's audio
// device panel; the other pages are plain views named for their group,
// holding no controls of their own yet. The dialog's title and its one
// button follow the interface language chosen at start-up.
class QVOptionsView : public v::GUIDialogPreferences {
public:
  // Tab indices; the view names are "general", "editor", "output",
  // "shader", "midi" and "audio".
  enum Page : std::int32_t { GENERAL = 0, EDITOR, OUTPUT, SHADER, MIDI, AUDIO, PAGE_COUNT };

  // Builds every page and selects the first.
  QVOptionsView();
  ~QVOptionsView() override;
};
