#pragma once

#include "v/v_AVPlayerImpl.h"
#include "v/v_Event.h"

#include <functional>
#include <memory>

namespace v {

// The player of one video file. As an event it tells its handlers that the
// player's state changed (a file opened or failed, rate or position set).
// Every operation is the implementation's: reach it through `impl`.
class AVPlayer : public Event<VoidEventArg> {
public:
  // Makes the implementation of a new player.
  using ImplFactory = std::function<std::unique_ptr<AVPlayerImpl>(AVPlayer &owner)>;

  // The platform's player chosen by the factory; without one, a player that
  // never decodes (AVPlayerImpl).
  AVPlayer();
  ~AVPlayer() override;

  // Sets the factory of later players (an empty one restores the default).
  static void SetImplFactory(ImplFactory factory);

  // Owned; never none.
  std::unique_ptr<AVPlayerImpl> impl;
};

} // namespace v
