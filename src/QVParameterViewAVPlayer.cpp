/*
 * Connects the rows of a video parameter to its player in both directions. Text fields and sliders
 * share one commit handler and the buttons another; each tells its source by comparing the sender
 * with the control pointers, then acts on the player found through the parameter. The other way
 * round, the player's event refreshes the buttons and the path, and the value event refreshes the
 * position. The speed is kept here as a magnitude, while its sign comes from a play button or from
 * the player's current rate.
 */
#include "QVParameterViewAVPlayer.h"

#include "QVFileNotification.h"
#include "QVInputRefusal.h"
#include "QVParameterAVPlayer.h"
#include "QVParameterViewRows.h"
#include "QVStrings.h"
#include "QVUtil.h"

#include "v/v_App.h"
#include "v/v_AVPlayer.h"
#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"
#include "v/v_Text.h"

#include <algorithm>
#include <string>

namespace {

using Self = QVParameterViewAVPlayer;
using CommitHandler = v::EventHandler<Self, v::VoidEventArg>;

// The speed slider shows speed_ / kMaxSpeed, so the initial speed of 1 sits at 0.5, the value the
// constructor gives it.
constexpr float kMaxSpeed = 2.0f;

// +1 playing forwards, -1 backwards, 0 paused.
float Direction(float rate) {
  // Multiplied with speed_ by the callers, so 0 keeps a paused video paused. NaN fails both
  // comparisons and gives 0 too.
  return rate > 0.0f ? 1.0f : rate < 0.0f ? -1.0f : 0.0f;
}

std::string TwoDecimals(float value) {
  std::string text;
  v::FixedToText(value, 2, 0, text);
  return text;
}

} // namespace

QVParameterViewAVPlayer::QVParameterViewAVPlayer(QVParameter *parameter)
    : QVParameterView(parameter) {
  const CommitHandler commit(this, &Self::OnEditCommitted);
  const v::EventHandler<Self, bool> click(this, &Self::OnButtonClicked);

  // File.
  const QVFileRow file = QVAddFileRow(*this, QVText(kFile));
  mPathField = file.path;
  mBrowseButton = file.browse;
  mPathField->mEditEndedEvent.AddHandler(commit);

  // Control.
  const QVTransportButtons transport = QVAddTransportRow(*this, QVText(kControl));
  mBackwardButton = transport.backward;
  mPauseButton = transport.pause;
  mForwardButton = transport.forward;
  for (v::GUIButton *button : {mBrowseButton, mBackwardButton, mPauseButton, mForwardButton})
    button->clickedEvent.AddHandler(click);

  // Speed and position: a ticked slider between the caption and the
  // number.
  mSpeedField = AddTextFieldRow(QVText(kSpeed));
  mSpeedSlider = QVInsertRowSlider(*this, QVText(kSpeed), 0.5f);
  SetRowFieldText(QVText(kSpeed), "1.00");
  mPositionField = AddTextFieldRow(QVText(kPosition));
  mPositionSlider = QVInsertRowSlider(*this, QVText(kPosition), 0.0f);
  SetRowFieldText(QVText(kPosition), "0.00");
  for (v::GUISlider *slider : {mSpeedSlider, mPositionSlider}) {
    slider->showTicks = true;
    slider->valueChangedEvent.AddHandler(commit);
  }
  for (v::GUITextField *field : {mSpeedField, mPositionField})
    field->mEditEndedEvent.AddHandler(commit);

  // The texture.
  mTextureView = AddTextureView(false);

  // Both handlers ignore their sender, so they can be called by hand for the first fill. With a
  // player present they use the controls at once, so all rows must exist by now.
  v::VoidEventArg none;
  OnValueChanged(nullptr, none);
  OnPlayerChanged(nullptr, none);
  // Remembered so that the destructor detaches from the very player attached to here. It stays
  // null for another kind of parameter, and then there is nothing to detach.
  player_ = GetPlayer();
  if (player_ != nullptr)
    player_->AddHandler(CommitHandler(this, &Self::OnPlayerChanged));
}

QVParameterViewAVPlayer::~QVParameterViewAVPlayer() {
  // The player lives in the parameter: gone with it.
  if (player_ != nullptr && GetParameter() != nullptr)
    player_->RemoveHandler(CommitHandler(this, &Self::OnPlayerChanged));
}

v::AVPlayer *QVParameterViewAVPlayer::GetPlayer() const {
  // A dynamic_cast of null gives null, so one test covers both a missing parameter and one of
  // another type.
  auto *video = dynamic_cast<QVParameterAVPlayer *>(GetParameter());
  return video != nullptr ? &video->GetPlayer() : nullptr;
}

bool QVParameterViewAVPlayer::OnPlayerChanged(void *, v::VoidEventArg &) {
  const v::AVPlayer *player = GetPlayer();
  if (player == nullptr)
    return false;
  const float rate = player->impl->GetRate();
  // The sign of the rate lights one button: -1.5 the backward one, 0 pause, 1 the forward one.
  mBackwardButton->SetOn(rate < 0.0f);
  mPauseButton->SetOn(rate == 0.0f);
  mForwardButton->SetOn(rate > 0.0f);
  // The path is written only while the "File" row is found and visible; otherwise the field keeps
  // its text.
  const v::GUIView *fileRow = FindView(QVText(kFile));
  if (fileRow != nullptr && fileRow->GetFlag(v::GUIViewFlag::Visible))
    mPathField->SetText(player->impl->GetPath());
  return false;
}

bool QVParameterViewAVPlayer::OnValueChanged(void *, v::VoidEventArg &) {
  const v::AVPlayer *player = GetPlayer();
  if (player == nullptr)
    return false;
  const float position = player->impl->GetPosition();
  // During a drag the knob belongs to the user, and writing the player's position would pull it
  // away. The number beside it still follows.
  if (!mPositionSlider->pressed)
    mPositionSlider->SetValue(position);
  // Compared first: a text laid out again only when it changed, and none
  // written under the user's typing.
  v::FixedToText(position, 2, 0, text_);
  if (!mPositionField->mFocused && mPositionField->mText != text_)
    mPositionField->SetText(text_);
  return false;
}

void QVParameterViewAVPlayer::ShowSpeed() {
  // A speed of 1.5 puts the slider at 0.75 and "1.50" into the field.
  mSpeedSlider->SetValue(speed_ / kMaxSpeed);
  mSpeedField->SetText(TwoDecimals(speed_));
}

bool QVParameterViewAVPlayer::OnEditCommitted(void *sender, v::VoidEventArg &) {
  v::AVPlayer *player = GetPlayer();
  auto *video = dynamic_cast<QVParameterAVPlayer *>(GetParameter());
  if (player == nullptr || video == nullptr)
    return true;
  v::AVPlayerImpl &impl = *player->impl;
  if (sender == mPositionSlider) {
    // The player may settle on another position than the one asked for, so after the drag the
    // slider takes the position read back.
    impl.SetPosition(mPositionSlider->value);
    if (!mPositionSlider->pressed)
      mPositionSlider->SetValue(impl.GetPosition());
  } else if (sender == mSpeedSlider) {
    speed_ = mSpeedSlider->value * kMaxSpeed;
    ShowSpeed();
    // The rate follows when the drag ends, for a playing video only.
    const float rate = impl.GetRate();
    // Only the size of the rate changes: with speed_ at 0.5, a video running at -1 goes to -0.5. A
    // paused one keeps its rate of 0 and gets speed_ from the next play button.
    if (!mSpeedSlider->pressed && rate != 0.0f)
      impl.SetRate(speed_ * Direction(rate));
  } else if (sender == mSpeedField) {
    float typed = 0.0f;
    // Copied before ShowSpeed overwrites the field, because the refusal reports both the typed
    // text and the text that replaced it. Unreadable text leaves speed_ alone; a typed 3 becomes 2
    // and a typed -1 becomes 0.
    const std::string text = mSpeedField->GetText();
    const bool read = v::TextToFloat(text, typed);
    if (read)
      speed_ = std::clamp(typed, 0.0f, kMaxSpeed);
    ShowSpeed();
    if (!read)
      QVRefuseInput(std::string(QVText(kSpeed)) + " of video '" + video->GetDisplayName() + "'",
                    "a number", text, mSpeedField->GetText());
    // Typing 0 stops a playing video. Once the player reports a rate of 0, Direction gives 0 as
    // well, so a later typed speed does not start it again; a play button does.
    impl.SetRate(speed_ * Direction(impl.GetRate()));
  } else if (sender == mPositionField) {
    float typed = 0.0f;
    const std::string text = mPositionField->GetText();
    const bool read = v::TextToFloat(text, typed);
    if (read)
      impl.SetPosition(typed);
    // Shows what the player reports and not what was typed, so a refused text is replaced by the
    // current position.
    mPositionField->SetText(TwoDecimals(impl.GetPosition()));
    if (!read)
      QVRefuseInput(std::string(QVText(kPosition)) + " of video '" + video->GetDisplayName() + "'",
                    "a number", text, mPositionField->GetText());
  } else if (sender == mPathField) {
    video->SetPath(mPathField->GetText());
  }
  return true;
}

bool QVParameterViewAVPlayer::OnButtonClicked(void *sender, bool &pressed) {
  // Calls with pressed set are passed over, so a click acts once, on the release.
  if (pressed)
    return true;
  QVParameter *parameter = GetParameter();
  v::AVPlayer *player = GetPlayer();
  if (parameter == nullptr || player == nullptr)
    return true;
  v::AVPlayerImpl &impl = *player->impl;
  if (sender == mBrowseButton) {
    if (v::App *app = v::App::GetInstance())
      app->PostNotification(QVParameterFileRequest("", QVUtil::FILE_VIDEO, parameter));
  } else if (sender == mPauseButton) {
    if (impl.GetRate() == 0.0f)
      impl.SetPosition(0.0f);
    else
      impl.SetRate(0.0f);
  } else if (sender == mBackwardButton) {
    // The direction is added here as a sign. With speed_ at 0, either play button sets a rate of
    // 0.
    impl.SetRate(-speed_);
  } else if (sender == mForwardButton) {
    impl.SetRate(speed_);
  }
  return true;
}
