#pragma once

#include "v/v_GUIDialogPreferences.h"

#include <cstdint>

// The preferences dialog: six pages in a fixed tab order, found again by
// index or by view name (a preferences request names its page). Every page
// stores a change the moment its control reports it and follows changes
// made anywhere else; "Done" only closes the dialog. The application makes
// it once and keeps it, so its pages stay current while it is hidden. The
// dialog's title and its one button follow the interface language chosen at
// start-up.
class QVOptionsView : public v::GUIDialogPreferences {
public:
  // Tab indices; the view names are "general", "editor", "output",
  // "shader", "midi" and "audio".
  enum Page : std::int32_t { GENERAL = 0, EDITOR, OUTPUT, SHADER, MIDI, AUDIO, PAGE_COUNT };

  // Builds every page and selects the first.
  QVOptionsView();
  ~QVOptionsView() override;
};
