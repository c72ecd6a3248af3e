#pragma once

#include "v/v_GUIView.h"

namespace v {
class GUIAudioPreferences;
}

// The Audio page of the preferences: the framework's audio device panel,
// which sets up the audio engine and stores nothing itself. Built in an
// interface language other than English, the page first replaces the audio
// label table with that language's texts, so the panel's captions follow.
class QVOptionsAudioView : public v::GUIView {
public:
  QVOptionsAudioView();
  ~QVOptionsAudioView() override;

  v::GUIAudioPreferences *mAudioPreferences = nullptr; // owned by the tree
};
