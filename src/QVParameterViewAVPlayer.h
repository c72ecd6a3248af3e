#pragma once

#include "QVParameterView.h"

#include <string>

namespace v {
class AVPlayer;
class GUIButton;
class GUISlider;
class GUITextField;
} // namespace v

// The video parameter: "File" (the video's path and "..." for the Open
// File dialog), "Control" (play backwards, pause, play forwards), "Speed"
// (0 to 2: a slider over half the speed and the number), "Position" (0 to
// 1: a slider and the number), then the texture (without its own "File"
// row).
//
// The player holds the rate and the position; the view shows them as the
// player reports them (its event) and as the parameter's per-frame value
// event brings them, and only the speed is its own: 1 in every new view,
// used by the play buttons. Pause pauses a playing video and rewinds a
// paused one. A typed speed is clamped to 0..2 and keeps the playing
// direction (a paused video stays paused); the speed slider changes a
// playing video's rate when its drag ends, the position slider seeks on
// every move. The position texts are not rewritten while the user drags
// the slider or types into the field.
//
// "..." asks the platform's dialog for a video, naming the parameter by
// its id (the "parameter" entry); the application opens the answer.
class QVParameterViewAVPlayer : public QVParameterView {
public:
  // The parameter is a QVParameterAVPlayer.
  explicit QVParameterViewAVPlayer(QVParameter *parameter);
  ~QVParameterViewAVPlayer() override;

  // The position, every frame.
  bool OnValueChanged(void *sender, v::VoidEventArg &arg) override;
  // The player changed: the buttons show its rate, the path field its file.
  bool OnPlayerChanged(void *sender, v::VoidEventArg &arg);
  // A text field committed or a slider moved.
  bool OnEditCommitted(void *sender, v::VoidEventArg &arg);
  // On a release inside.
  bool OnButtonClicked(void *sender, bool &pressed);

  float GetSpeed() const { return speed_; }

  v::GUITextField *mPathField = nullptr;
  v::GUIButton *mBrowseButton = nullptr;
  v::GUISlider *mPositionSlider = nullptr;
  v::GUITextField *mPositionField = nullptr;
  v::GUISlider *mSpeedSlider = nullptr;
  v::GUITextField *mSpeedField = nullptr;
  v::GUIButton *mBackwardButton = nullptr;
  v::GUIButton *mPauseButton = nullptr;
  v::GUIButton *mForwardButton = nullptr;
  QVEditViewTexture2D *mTextureView = nullptr; // the last child

private:
  // The parameter's player; none without a parameter.
  v::AVPlayer *GetPlayer() const;
  void ShowSpeed();

  float speed_ = 1.0f;
  // The position text last written, reused every frame.
  std::string text_;
  // The player the handler is attached to; it lives in the parameter.
  v::AVPlayer *player_ = nullptr;
};
