#pragma once

#include "QVParameterTexture2D.h"

#include <memory>
#include <string>

namespace v {
class AVPlayer;
}

// A video file played into the texture uniform. The player decodes on its
// own threads; its newest frame reaches the texture in Update, on the main
// thread.
class QVParameterAVPlayer : public QVParameterTexture2D {
public:
  QVParameterAVPlayer(const std::string &displayName, const std::string &variableName);
  ~QVParameterAVPlayer() override;

  // The player's current file.
  const std::string &GetPath() const;
  // Unlinks the texture and opens the file, also when it is the one
  // playing (that starts it again).
  void SetPath(const std::string &path);

  // Links the player's texture and fires valueChanged every frame, since
  // the texture's content changes without the texture changing: twice in a
  // frame in which the texture object changed.
  void Update() override;

  v::AVPlayer &GetPlayer() { return *player_; }

private:
  std::unique_ptr<v::AVPlayer> player_;
};
