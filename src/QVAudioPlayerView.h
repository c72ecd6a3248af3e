#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"

#include <string>

namespace v {
class Audio;
class GUIButton;
class GUILabel;
class GUIPopup;
class GUISlider;
class GUITextField;
} // namespace v

class QVDocument;

// The Dialbay panel's page that chooses where the document's audio comes
// from (the default input or a file) and plays the file: its path, play and
// stop, looping, volume, and a position bar with the elapsed time and the
// length.
//
// Rules:
// - The page keeps no playback state: the audio engine's transport is
//   shown once per frame while it plays. Without an engine (audio switched
//   off) the controls still change the document, and nothing plays.
// - Every refresh (a new document, a new source type or file path) unloads
//   the playing file; playback starts only from the play button.
// - The position slider seeks when a drag ends (or on a click); while it
//   is dragged the elapsed time previews the slider's time.
// - Volume v sets the gain 2 v and picks the volume glyph.
// Main thread only.
class QVAudioPlayerView : public v::GUIView {
public:
  // "mm:ss" of whole seconds, minutes at least two digits.
  static std::string FormatTime(double seconds);
  // The volume glyph (UTF-8) of a slider value.
  static const char *VolumeGlyph(float value);

  // When an engine exists, its looping is switched off.
  QVAudioPlayerView();
  ~QVAudioPlayerView() override;

  // Shows the document, or nothing; the linked document changes nothing.
  void SetDocument(QVDocument *document);
  QVDocument *GetDocument() const { return document_.Get(); }
  void Refresh();

  // Each frame: ShowTransport.
  void Draw(v::Graphics2D &g) override;
  // The playing file's position and length, and the play glyph; nothing
  // without an engine.
  void ShowTransport();

  // --- handlers ---
  bool OnValue(void *sender, v::VoidEventArg &arg);
  bool OnButton(void *sender, bool &pressed);
  bool OnDocumentChanged(void *sender, v::VoidEventArg &arg);

  v::GUIPopup *sourcePopup = nullptr;
  v::GUIButton *settingsButton = nullptr;
  v::GUITextField *pathField = nullptr;
  v::GUIButton *browseButton = nullptr;
  v::GUIButton *playButton = nullptr;
  v::GUIButton *loopButton = nullptr;
  v::GUIButton *volumeButton = nullptr;
  v::GUIView *volumePopup = nullptr; // one reference, released by the destructor
  v::GUISlider *volumeSlider = nullptr;
  v::GUISlider *positionSlider = nullptr;
  v::GUILabel *elapsedLabel = nullptr;
  v::GUILabel *lengthLabel = nullptr;

private:
  void Subscribe(QVDocument &document, bool add);
  // The engine, made on first use when `create`; none while audio is off.
  static v::Audio *Engine(bool create);

  v::Link<QVDocument> document_;
};
