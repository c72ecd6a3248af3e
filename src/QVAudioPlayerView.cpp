/*
 * Shows a document's audio source and drives the application's audio engine from one set of
 * controls. Edits to the source go to the document, whose change events come back through
 * OnDocumentChanged to Refresh, which stops playback and refills the controls. Transport commands
 * go straight to the engine instead, and ShowTransport reads their effect back on the next frame.
 * The engine is shared and may not exist yet: passive paths ask for it with Engine(false), while
 * user actions that need it pass true. Handlers are attached at the end of construction, so the
 * initial values set before do not run them.
 */
#include "QVAudioPlayerView.h"

#include "QVDocument.h"
#include "QVFileNotification.h"
#include "QVStrings.h"
#include "QVUtil.h"
#include "Quorvane.h"

#include "v/v_Audio.h"
#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"
#include "v/v_NotificationQueue.h"

#include <Poco/NumberFormatter.h>

#include <cmath>

namespace {

using ValueHandler = v::EventHandler<QVAudioPlayerView, v::VoidEventArg>;
using ButtonHandler = v::EventHandler<QVAudioPlayerView, bool>;

const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// These glyphs are private-use code points spelled as UTF-8 bytes, so a label needs the icon font
// to draw them; that is what the glyph flag of Button selects.
const char *const kSettingsGlyph = "\xEE\xA6\x94"; // U+E994
const char *const kPlayGlyph = "\xEE\xA8\x9C";     // U+EA1C
const char *const kPlayingGlyph = "\xEE\xA8\x9E";  // U+EA1E
const char *const kLoopGlyph = "\xEE\xA8\xAE";     // U+EA2E

// Gives -1 when no application exists; Button then leaves the label's own font in place.
std::int32_t IconFont() {
  Quorvane *app = Quorvane::GetInstance();
  return app != nullptr ? app->mFontIcons : -1;
}

// The button comes back with its creator's reference, which the caller gives up once a parent
// holds the button.
v::GUIButton *Button(const char *text, const char *name, bool glyph) {
  auto *button = new v::GUIButton;
  button->name = name;
  button->label->SetText(text);
  if (glyph && IconFont() >= 0)
    button->label->font = IconFont();
  button->foregroundColor = kWhite;
  button->UpdateColors();
  return button;
}

// A row value: children side by side, 1 apart, as tall as the row.
v::GUIView *Across() {
  // The caller owns the returned row: it fills it, passes it to AddRow and only then releases it.
  auto *view = new v::GUIView;
  auto *layout = new v::GUILayoutHorizontal;
  layout->SetSpacing({1.0f, 0.0f});
  layout->SetDefaultSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FILL, 1.0f, 1.0f});
  view->SetLayout(layout);
  return view;
}

v::GUILabel *TimeLabel(const char *name, float width) {
  auto *label = new v::GUILabel("00:00");
  label->name = name;
  label->SetWidth(width);
  label->textAlignment = {v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE};
  label->foregroundColor = {1.0f, 1.0f, 1.0f, 0.65f};
  return label;
}

// The order matters: the parent must hold the child before the creator's reference goes, or the
// child would be destroyed here. Afterwards the tree keeps it alive, and the page's member is a
// plain pointer.
void Add(v::GUIView *parent, v::GUIView *child) {
  parent->AddView(child);
  child->Release();
}

} // namespace

std::string QVAudioPlayerView::FormatTime(double seconds) {
  // Written as a negated test so that NaN, for which every comparison is false, becomes zero along
  // with negative times; converting NaN to an integer would be undefined.
  if (!(seconds > 0.0))
    seconds = 0.0;
  // Fractions are cut, not rounded, and there is no hours field: 3725.9 gives whole 3725, minutes
  // 62 and rest 5, shown as "62:05".
  const auto whole = static_cast<long long>(seconds);
  const long long minutes = whole / 60;
  const auto rest = static_cast<long long>(seconds - 60.0 * static_cast<double>(minutes));
  return Poco::NumberFormatter::format0(static_cast<Poco::Int64>(minutes), 2) + ":" +
         Poco::NumberFormatter::format0(static_cast<Poco::Int64>(rest), 2);
}

const char *QVAudioPlayerView::VolumeGlyph(float value) {
  // The bounds are strict and tested from the top down, so exactly 0.66f takes the second glyph
  // and 0.5 does too; zero, and anything not above it, reaches the last one.
  if (value > 0.66f)
    return "\xEE\xA8\xA6"; // U+EA26
  if (value > 0.33f)
    return "\xEE\xA8\xA7"; // U+EA27
  if (value > 0.0f)
    return "\xEE\xA8\xA8"; // U+EA28
  return "\xEE\xA8\xA9";   // U+EA29
}

v::Audio *QVAudioPlayerView::Engine(bool create) {
  Quorvane *app = Quorvane::GetInstance();
  return app != nullptr ? app->GetAudio(create) : nullptr;
}

// --- construction -------------------------------------------------------------------------

QVAudioPlayerView::QVAudioPlayerView() {
  name = "audio_player";
  MakeRowContainer();

  // Source, with the audio settings.
  v::GUIView *source = Across();
  sourcePopup = new v::GUIPopup;
  sourcePopup->name = "source";
  sourcePopup->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  // The order of the items is their meaning: index 0 is the default input and index 1 the file
  // player, as Refresh and OnValue assume.
  sourcePopup->AddItem(QVText(kDefaultInput), "");
  sourcePopup->AddItem(QVText(kFilePlayer), "");
  sourcePopup->SetSelectedIndex(0);
  source->AddView(sourcePopup);
  sourcePopup->Release();
  settingsButton = Button(kSettingsGlyph, "audio_settings", true);
  settingsButton->SetWidth(24.0f);
  Add(source, settingsButton);
  AddRow(QVText(kSource), source);
  source->Release();

  // File.
  v::GUIView *file = Across();
  pathField = new v::GUITextField;
  pathField->name = "path";
  pathField->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  pathField->SetTextAlignment({v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE});
  // Too long for the row, a path shows its file name.
  pathField->mKeepEndWhenShort = true;
  file->AddView(pathField);
  pathField->Release();
  browseButton = Button("...", "browse", false);
  browseButton->SetWidth(24.0f);
  Add(file, browseButton);
  AddRow(QVText(kFile), file);
  file->Release();

  // Control: three buttons sharing the width.
  v::GUIView *control = Across();
  // Replaces the default of Across, under which children keep their own widths, so that the three
  // buttons stretch equally.
  control->layout->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  playButton = Button(kPlayGlyph, "play", true);
  loopButton = Button(kLoopGlyph, "loop", true);
  loopButton->manualState = true;
  // Matches the volume slider's starting value of 0.5 below; with no handler attached yet, nothing
  // else would bring the two into line.
  volumeButton = Button(VolumeGlyph(0.5f), "volume", true);
  for (v::GUIButton *button : {playButton, loopButton, volumeButton}) {
    button->layout->SetDefaultAlignment({v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE});
    button->layout->SetDefaultSizeMode({});
    control->AddView(button);
    button->Release();
  }
  AddRow(QVText(kControl), control);
  control->Release();

  // Position: elapsed, the bar, the length.
  v::GUIView *position = Across();
  elapsedLabel = TimeLabel("elapsed", 51.5f);
  position->AddView(elapsedLabel);
  elapsedLabel->Release();
  positionSlider = new v::GUISlider;
  positionSlider->name = "position";
  positionSlider->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  position->AddView(positionSlider);
  positionSlider->Release();
  lengthLabel = TimeLabel("length", 52.0f);
  position->AddView(lengthLabel);
  lengthLabel->Release();
  AddRow(QVText(kPosition), position);
  position->Release();

  // Rows are looked up by the same text that AddRow was given. They start hidden to agree with the
  // popup's initial index 0, and Refresh shows them for a file source.
  for (const char *row : {QVText(kFile), QVText(kControl), QVText(kPosition)})
    if (v::GUIView *view = FindView(row))
      view->SetVisible(false);

  // The volume popup, not part of the tree.
  volumePopup = new v::GUIView;
  volumePopup->name = "volume_popup";
  volumePopup->backgroundColor = {0.3f, 0.3f, 0.3f, 1.0f};
  volumePopup->SetSize({107.0f, 27.0f});
  auto *stack = new v::GUILayoutStack;
  stack->SetPadding({2.0f, 2.0f, 2.0f, 2.0f});
  stack->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  volumePopup->SetLayout(stack);
  volumeSlider = new v::GUISlider;
  volumeSlider->name = "volume";
  volumeSlider->SetValue(0.5f);
  volumePopup->AddView(volumeSlider);
  volumeSlider->Release();

  // One handler serves several controls and tells them apart by the sender pointer, so a new
  // control needs both a registration here and a branch in OnValue or OnButton.
  sourcePopup->selectionChangedEvent.AddHandler(ValueHandler(this, &QVAudioPlayerView::OnValue));
  pathField->mEditEndedEvent.AddHandler(ValueHandler(this, &QVAudioPlayerView::OnValue));
  positionSlider->valueChangedEvent.AddHandler(ValueHandler(this, &QVAudioPlayerView::OnValue));
  volumeSlider->valueChangedEvent.AddHandler(ValueHandler(this, &QVAudioPlayerView::OnValue));
  for (v::GUIButton *button : {settingsButton, browseButton, playButton, loopButton, volumeButton})
    button->clickedEvent.AddHandler(ButtonHandler(this, &QVAudioPlayerView::OnButton));

  // A page starts with looping off. The engine is not made for that: one
  // made later starts from the application's choice, which the loop button
  // then shows.
  if (v::Audio *audio = Engine(false))
    audio->SetLooping(false);
}

QVAudioPlayerView::~QVAudioPlayerView() {
  // Detached while the slider surely exists: releasing the popup may destroy it, and if something
  // else still holds the popup, its slider must not call a page that is gone.
  volumeSlider->valueChangedEvent.RemoveHandler(ValueHandler(this, &QVAudioPlayerView::OnValue));
  volumePopup->Release();
  // Linking to no document removes this page's handlers from the old one, which may outlive the
  // page.
  v::Relink(document_, nullptr, &QVAudioPlayerView::Subscribe, this);
}

// --- document -----------------------------------------------------------------------------

void QVAudioPlayerView::Subscribe(QVDocument &document, bool add) {
  // Adding and removing build the handler from the same object and method, so the removal names
  // what was added.
  v::SetHandler({&document.audioSourceTypeChanged, &document.audioFilePathChanged},
                ValueHandler(this, &QVAudioPlayerView::OnDocumentChanged), add);
}

void QVAudioPlayerView::SetDocument(QVDocument *document) {
  if (v::Relink(document_, document, &QVAudioPlayerView::Subscribe, this))
    Refresh();
}

// Also runs when the document is taken away: playback stops first, then the controls keep their
// last contents because there is nothing to read.
void QVAudioPlayerView::Refresh() {
  // Whatever plays stops: nothing plays without an engine.
  if (v::Audio *audio = Engine(false))
    audio->UnloadFile();
  QVDocument *document = document_.Get();
  if (document == nullptr)
    return;
  // Any type above 0 counts as the file player, though OnValue writes just 0 or 1.
  const bool filePlayer = document->GetAudioSourceType() > 0;
  sourcePopup->SetSelectedIndex(filePlayer ? 1 : 0);
  for (const char *row : {QVText(kFile), QVText(kControl), QVText(kPosition)})
    if (v::GUIView *view = FindView(row))
      view->SetVisible(filePlayer);
  pathField->SetText(document->GetAudioFilePath());
  // Times and bar return to zero because the file was unloaded above; ShowTransport fills them
  // again once something plays.
  elapsedLabel->SetText(FormatTime(0.0));
  lengthLabel->SetText(FormatTime(0.0));
  positionSlider->SetValue(0.0f);
}

// Nothing is painted here; the frame is used as a clock for bringing the child controls up to
// date.
void QVAudioPlayerView::Draw(v::Graphics2D &) {
  ShowTransport();
}

void QVAudioPlayerView::ShowTransport() {
  // Polling must not create the engine, or merely showing the page would start audio.
  v::Audio *audio = Engine(false);
  if (audio == nullptr)
    return;
  const bool playing = audio->transport.isPlaying();
  // When playback ends, this block is skipped and the labels keep their last times, while the play
  // glyph and loop state below are still updated.
  if (playing) {
    const double length = audio->transport.getLengthInSeconds();
    const double position = audio->transport.getCurrentPosition();
    // During a drag the bar is left alone, since writing the playing position would pull it away
    // from the pointer. At value 0.25 of a 200 second file the label previews "00:50".
    if (positionSlider->pressed) {
      elapsedLabel->SetText(FormatTime(positionSlider->value * length));
    } else {
      // A file without length leaves the bar where it is.
      if (length > 0.0)
        positionSlider->SetValue(static_cast<float>(position / length));
      elapsedLabel->SetText(FormatTime(position));
    }
    lengthLabel->SetText(FormatTime(length));
  }
  const char *glyph = playing ? kPlayingGlyph : kPlayGlyph;
  // The text is set only when it differs, so an unchanged frame leaves the label untouched.
  if (playButton->label->text != glyph)
    playButton->label->SetText(glyph);
  // The engine decides: a looping change made elsewhere shows up on the button here.
  if (loopButton->on != audio->IsLooping())
    loopButton->SetOn(audio->IsLooping());
}

// --- handlers -----------------------------------------------------------------------------

bool QVAudioPlayerView::OnValue(void *sender, v::VoidEventArg &) {
  QVDocument *document = document_.Get();
  if (sender == sourcePopup) {
    // The rows are not switched here; that follows in Refresh when the document reports the
    // change.
    if (document != nullptr)
      document->SetAudioSourceType(sourcePopup->selectedIndex > 0 ? 1 : 0);
  } else if (sender == pathField) {
    // As if the file had been chosen in the Open File dialog. Until the
    // application has taken it the field shows the file that holds: a
    // file it refuses never shows as the player's.
    if (Quorvane *app = Quorvane::GetInstance())
      app->GetNotificationQueue().Post(
          new QVFileNotification(0, pathField->mText, QVUtil::FILE_AUDIO));
    if (document != nullptr)
      pathField->SetText(document->GetAudioFilePath());
  } else if (sender == positionSlider) {
    v::Audio *audio = Engine(true);
    // Values passing by during a drag are ignored. After it, 0.5 of a 240 second file seeks to 120
    // seconds.
    if (audio != nullptr && !positionSlider->pressed)
      audio->transport.setPosition(positionSlider->value * audio->transport.getLengthInSeconds());
  } else if (sender == volumeSlider) {
    // The glyph follows the slider even when no engine can be had. The middle position, 0.5, gives
    // gain 1, and the right end gives 2.
    volumeButton->label->SetText(VolumeGlyph(volumeSlider->value));
    if (v::Audio *audio = Engine(true))
      audio->transport.setGain(volumeSlider->value * 2.0f);
  }
  return false;
}

bool QVAudioPlayerView::OnButton(void *sender, bool &pressed) {
  // The event carries the button's state, and the actions below run only when it is no longer
  // pressed.
  if (pressed)
    return true;
  Quorvane *app = Quorvane::GetInstance();
  if (sender == settingsButton) {
    if (app != nullptr)
      app->ShowAudioPreferences();
  } else if (sender == browseButton) {
    // Unlike the notification from the path field, this one names no file.
    if (app != nullptr)
      app->PostNotification(new QVFileNotification(0, "", QVUtil::FILE_AUDIO));
  } else if (sender == playButton) {
    v::Audio *audio = Engine(true);
    QVDocument *document = document_.Get();
    // The transport, not the glyph, decides between stop and start. Starting uses the document's
    // path, so text still being edited in the field is not played, and an empty path does nothing.
    if (audio != nullptr && audio->transport.isPlaying())
      audio->StopFile();
    else if (audio != nullptr && document != nullptr && !document->GetAudioFilePath().empty())
      audio->LoadFile(document->GetAudioFilePath());
  } else if (sender == loopButton) {
    // An engine made by this press starts from the application's choice:
    // the opposite of what the button showed is what the user asked for.
    v::Audio *audio = Engine(false);
    // The wish is fixed before an engine is made. With the button off and a new engine that starts
    // out looping, this still asks for true; inverting the new engine's state would switch looping
    // off.
    const bool loop = audio != nullptr ? !audio->IsLooping() : !loopButton->on;
    if (audio == nullptr)
      audio = Engine(true);
    if (audio != nullptr) {
      audio->SetLooping(loop);
      // Shows what the engine reports rather than what was requested.
      loopButton->SetOn(audio->IsLooping());
    }
  } else if (sender == volumeButton) {
    // The popup is anchored to the button's rectangle in root coordinates: the origin is
    // converted, while width and height are taken from the frame as they are.
    const glm::vec4 &frame = volumeButton->frame;
    const glm::vec2 origin = volumeButton->ConvertPointToRoot({frame.x, frame.y});
    if (app != nullptr && app->mGUI != nullptr)
      app->mGUI->ShowPopup(volumePopup, volumeButton, {origin.x, origin.y, frame.z, frame.w},
                           v::GUI::kPlaceBelow, false);
  }
  return true;
}

// Either event causes a full refresh, so changing the path also stops the file that is playing.
bool QVAudioPlayerView::OnDocumentChanged(void *, v::VoidEventArg &) {
  Refresh();
  return false;
}
