/*
 * Plays a video through the texture parameter: Update first lets the player bring in its newest
 * frame and then links its texture.
 */
#include "QVParameterAVPlayer.h"

#include "v/v_AVPlayer.h"

QVParameterAVPlayer::QVParameterAVPlayer(const std::string &displayName,
                                         const std::string &variableName)
    : QVParameterTexture2D(displayName, variableName), player_(std::make_unique<v::AVPlayer>()) {
  kind_ = 39;
}

QVParameterAVPlayer::~QVParameterAVPlayer() {
  player_.reset();
}

const std::string &QVParameterAVPlayer::GetPath() const {
  return player_->impl->GetPath();
}

void QVParameterAVPlayer::SetPath(const std::string &path) {
  // Unlinked before Open, so no picture of the previous file stays on the uniform.
  SetTexture(nullptr);
  player_->impl->Open(path);
}

void QVParameterAVPlayer::Update() {
  player_->impl->Update();
  SetTexture(player_->impl->GetTexture());
  valueChanged.Notify(this);
}
