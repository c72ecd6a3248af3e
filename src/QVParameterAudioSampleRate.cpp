/*
 * Copies the audio device's sample rate into a float uniform, at construction and from the
 * device-change event, so no per-frame Update is needed.
 */
#include "QVParameterAudioSampleRate.h"

#include "Quorvane.h"

#include "v/v_Audio.h"
#include "v/v_EventHandler.h"

QVParameterAudioSampleRate::QVParameterAudioSampleRate(const std::string &displayName,
                                                       const std::string &variableName)
    : QVParameter(displayName, variableName, 11, v::ShaderParameterType::Float1) {
  Quorvane *app = Quorvane::GetInstance();
  audio_ = app ? app->GetAudio(true) : nullptr;
  if (!audio_) {
    return;
  }
  audio_->deviceChangedEvent.AddHandler(v::EventHandler<QVParameterAudioSampleRate, v::VoidEventArg>(
      this, &QVParameterAudioSampleRate::OnDeviceChanged));
  ReadSampleRate();
}

QVParameterAudioSampleRate::~QVParameterAudioSampleRate() {
  if (audio_) {
    // Removed through an equal handler (same object, same method); left attached, it would be
    // called on a destroyed parameter.
    audio_->deviceChangedEvent.RemoveHandler(v::EventHandler<QVParameterAudioSampleRate, v::VoidEventArg>(
        this, &QVParameterAudioSampleRate::OnDeviceChanged));
  }
}

bool QVParameterAudioSampleRate::OnDeviceChanged(void *, v::VoidEventArg &) {
  ReadSampleRate();
  return false;
}

void QVParameterAudioSampleRate::ReadSampleRate() {
  // Needs audio_ set, which holds for both callers: the constructor returns earlier without it,
  // and the handler is attached after that check.
  GetUniform()->SetFloat(static_cast<float>(audio_->GetSampleRate()));
  NotifyIfDirty();
}
