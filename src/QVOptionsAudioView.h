#pragma once

#include "v/v_GUIView.h"

namespace v {
class GUIAudioPreferences;
}

// The Audio page of the preferences: the framework's audio device panel,
// which sets up the application's audio engine (Quorvane::GetAudio, made
// from the saved set-up on first use) and stores nothing itself. While
// audio is switched off ("general.audio.enable" false) the panel has no
// engine: its controls are greyed and the section's title says that audio
// is switched off; no engine is made and no device opened. Built in an
// interface language other than English, the page first replaces the audio
// label table with that language's texts, so the panel's captions follow.
class QVOptionsAudioView : public v::GUIView {
public:
  QVOptionsAudioView();
  ~QVOptionsAudioView() override;

  v::GUIAudioPreferences *mAudioPreferences = nullptr; // owned by the tree
};
