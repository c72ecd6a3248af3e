#pragma once

#include <string>

namespace v {

class AVPlayer;
class Texture2D;

// What a video player implementation does for its AVPlayer. This base is
// the player of a platform without video decoding: it remembers the path
// it was asked to open (so it survives a project's load and save), logs
// that it cannot play it, and never delivers a frame.
class AVPlayerImpl {
public:
  explicit AVPlayerImpl(AVPlayer &owner);
  virtual ~AVPlayerImpl();
  AVPlayerImpl(const AVPlayerImpl &) = delete;
  AVPlayerImpl &operator=(const AVPlayerImpl &) = delete;

  // The path last passed to Open, also when that open failed.
  const std::string &GetPath() const { return path_; }
  // Closes the current file and starts playing the new one; the owner's
  // event fires at the end either way.
  virtual void Open(const std::string &path);
  // The main-thread frame step: takes the newest decoded frame into the
  // texture.
  virtual void Update();
  // The player's texture, or none before the first frame. Owned by the
  // implementation.
  virtual Texture2D *GetTexture() const;
  // 0 paused, 1 normal speed, negative backwards; 0 without a file.
  virtual float GetRate() const;
  virtual void SetRate(float rate);
  // 0 start, 1 end; 0 without a file.
  virtual float GetPosition() const;
  virtual void SetPosition(float position);

protected:
  AVPlayer &owner_;
  std::string path_;
};

} // namespace v
