// The device services made on demand, their saved set-ups, and the state
// written at exit.
#include "Quorvane.h"

#include "QVDocument.h"
#include "QVRootView.h"

#include "v/v_Audio.h"
#include "v/v_GamePad.h"
#include "v/v_Log.h"
#include "v/v_MIDI.h"
#include "v/v_Preferences.h"
#include "v/native/v_FileSync_LINUX.h"
#include "v/native/v_RegularFile_LINUX.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Format.h>

#include "qv_Version.h"

namespace {

// Set-up files are a few lines; anything larger is no set-up of ours.
constexpr std::size_t kMaxSetupBytes = 1 << 20;

// Whether a preference switches its service on: an absent key (or one that
// holds no boolean) counts as on.
bool IsEnabled(v::Config &config, const std::string &key) {
  try {
    return config.GetBool(key, true);
  } catch (const Poco::Exception &) {
    return true;
  }
}

// The text of a saved set-up, or empty when there is none, it is no
// regular file or it cannot be read: the service then starts without it.
std::string ReadSetup(const std::string &path) {
  std::string text;
  if (v::native::ReadRegularFile(path, kMaxSetupBytes, text) != v::native::ReadResult::OK)
    return {};
  return text;
}

// Writes a set-up file through a temporary file beside it that is renamed
// over it, so a failure leaves the previous set-up, never half of one. A
// path that exists and is no regular file (a folder) is left alone.
void WriteSetup(const std::string &path, const std::string &text, Poco::Logger &logger) {
  try {
    Poco::File target(path);
    if (target.exists() && !target.isFile()) {
      poco_warning(logger, Poco::format("SaveState: '%s' is not a file; not written.", path));
      return;
    }
  } catch (const Poco::Exception &e) {
    poco_warning(logger, Poco::format("SaveState: '%s' not written: %s", path, e.displayText()));
    return;
  }
  std::string error;
  if (!v::native::ReplaceFile(path, text, &error)) {
    poco_warning(logger, Poco::format("SaveState: '%s' not written: %s", path, error));
  }
}

} // namespace

v::Audio *Quorvane::GetAudio(bool create) {
  // Without create: whichever engine exists (none is made). Once taken, the
  // engine stays for the life of the process; the preference only gates its
  // first creation.
  if (!create || audioTaken_) {
    if (v::Audio *audio = v::Audio::FindInstance())
      return audio;
    if (!create)
      return nullptr;
  }
  if (!IsEnabled(GetConfig(), v::Pref::GeneralAudioEnable))
    return nullptr;
  v::Audio::Options["deviceSetup"] = ReadSetup(GetConfPath() + "audio.cfg");
  v::Audio *audio = v::Audio::GetInstance();
  if (audio != nullptr && !audioTaken_) {
    audioTaken_ = true;
    audio->SetLooping(true);
    audio->SetSpectrumEnabled(true);
  }
  return audio;
}

v::MIDI *Quorvane::GetMIDI(bool create) {
  // Once taken, the service stays (looked up again each time, so a service
  // installed in its place is the one handed out).
  if (midiTaken_)
    return v::MIDI::GetInstance();
  if (!create || !IsEnabled(GetConfig(), v::Pref::GeneralMidiEnable))
    return nullptr;
  v::MIDI::Options["deviceSetup"] = ReadSetup(GetConfPath() + "midi.cfg");
  midiTaken_ = true;
  v::MIDI *midi = v::MIDI::GetInstance();
  // A virtual input the preferences ask for comes with the service.
  if (GetConfig().Contains(v::Pref::MappingMidiInputPort))
    ApplyMIDIInputPort(midi, true);
  return midi;
}

v::GamePads *Quorvane::GetGamePads(bool create) {
  if (!create || gamePadsTaken_)
    return mGamePads;
  if (!IsEnabled(GetConfig(), v::Pref::GeneralGamepadEnable))
    return nullptr;
  // A service put in place by SetGamePads is used as it is.
  if (mGamePads == nullptr)
    mGamePads = &v::GamePads::GetInstance();
  gamePadsTaken_ = true;
  return mGamePads;
}

void Quorvane::ApplyMIDIInputPort(v::MIDI *midi, bool onlyCreate) {
  if (midi == nullptr)
    return;
  bool wanted = false;
  try {
    wanted = GetConfig().GetBool(v::Pref::MappingMidiInputPort, false);
  } catch (const Poco::Exception &e) {
    poco_warning(mLogger,
                 Poco::format("Ignoring the preference '%s': %s",
                              std::string(v::Pref::MappingMidiInputPort), e.displayText()));
    return;
  }
  if (wanted)
    midi->CreateInput(QV_PRODUCT_NAME);
  else if (!onlyCreate)
    midi->DestroyInput(QV_PRODUCT_NAME);
}

void Quorvane::SaveState() {
  v::Config &config = GetConfig();
  // The project to open at the next start.
  if (config.GetBool(v::Pref::GeneralAutosaveload, true)) {
    if (const QVDocument *document = GetCurrentDocument())
      config.SetString(v::Pref::GeneralAutosaveloadPath, document->path);
  }

  // The device set-ups of the services that exist; a service never
  // asked for leaves its file as it was.
  if (v::Audio *audio = GetAudio(false))
    WriteSetup(GetConfPath() + "audio.cfg", audio->GetDeviceSetupXML(), mLogger);
  if (v::MIDI *midi = GetMIDI(false))
    WriteSetup(GetConfPath() + "midi.cfg", midi->GetDeviceSetupXML(), mLogger);

  // Split positions, panel heights and recent files.
  if (mRootView != nullptr)
    mRootView->SaveSplitPositions();

  // Window rectangles, windowed even while full screen.
  if (mMainDisplay != nullptr) {
    const v::Display::Frame &frame = mMainDisplay->GetWindowedFrame();
    config.SetInt(v::Pref::GeneralUiWindowPositionX, frame.x);
    config.SetInt(v::Pref::GeneralUiWindowPositionY, frame.y);
    config.SetInt(v::Pref::GeneralUiWindowSizeWidth, frame.width);
    config.SetInt(v::Pref::GeneralUiWindowSizeHeight, frame.height);
  }
  if (mOutputDisplay != nullptr) {
    const v::Display::Frame &frame = mOutputDisplay->GetWindowedFrame();
    config.SetInt(v::Pref::GeneralUiWindowOutputPositionX, frame.x);
    config.SetInt(v::Pref::GeneralUiWindowOutputPositionY, frame.y);
    config.SetInt(v::Pref::GeneralUiWindowOutputSizeWidth, frame.width);
    config.SetInt(v::Pref::GeneralUiWindowOutputSizeHeight, frame.height);
  }

  // The preference file.
  config.Save(GetConfPath() + "app.cfg");
}
