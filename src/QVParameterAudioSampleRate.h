#pragma once

#include "QVParameter.h"

#include <string>

namespace v {
class Audio;
}

// The sample rate of the audio device set-up (uniform FLOAT1), read at
// construction and again at every device change. Without an audio service
// at construction (audio switched off) it stays 0 for its whole life.
class QVParameterAudioSampleRate : public QVParameter {
public:
  QVParameterAudioSampleRate(const std::string &displayName, const std::string &variableName);
  ~QVParameterAudioSampleRate() override;

private:
  bool OnDeviceChanged(void *sender, v::VoidEventArg &);
  void ReadSampleRate();

  // The service the handler is attached to, which outlives the parameter.
  v::Audio *audio_ = nullptr;
};
