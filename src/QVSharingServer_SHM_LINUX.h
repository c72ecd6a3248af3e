#pragma once

#include "v_share/v_ShareReadback.h"

#include <Poco/Logger.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace v {
class Texture2D;
}

// One named sender of an image to other programs of this user. Its thread
// publishes the image every 15 ms through the sharing library.
//
// The image leaves the GPU on the main thread: each frame, ReadBack starts
// an asynchronous read of the texture (with a fence behind it) and hands
// the newest finished read to the thread, which only copies bytes. Worker
// threads get no OpenGL context of their own, since the window library
// makes contexts on the main thread only.
//
// Everything but run is main-thread only. mTexture and the image size
// change only while the thread is stopped; Stop joins the thread before it
// deletes the texture, so nothing is sent from a texture that is gone.
class QVSharingServer : public Poco::Runnable {
public:
  QVSharingServer(const std::string &textureId, const std::string &name);
  ~QVSharingServer() override;
  QVSharingServer(const QVSharingServer &) = delete;
  QVSharingServer &operator=(const QVSharingServer &) = delete;

  // Starts the thread, unless it runs or the default device is not "GL2"
  // or "GL3". The texture is taken from mTextureId now (an id without a
  // resource gives the 2 × 2 placeholder); its size holds until Stop.
  void Start();
  // Stops and joins the thread, then lets the texture go; nothing when
  // stopped.
  void Stop();
  // Records the id; a running sender restarts with the new texture.
  void SetTexture(const std::string &textureId);
  bool IsRunning() const { return mRunning.load() > 0; }
  const std::string &GetName() const { return mName; }
  const std::string &GetTextureId() const { return mTextureId; }

  // Once a frame, after the image was rendered, with the render context
  // current: passes the newest finished read to the thread and starts the
  // next one. Nothing while stopped.
  void ReadBack();

  // The thread body: announces the sender, publishes every 15 ms, withdraws.
  void run() override;

  std::string mName;
  std::string mTextureId;
  v::Texture2D *mTexture = nullptr; // owned while running
  Poco::Thread mThread;
  std::atomic<int> mRunning{0};
  Poco::Logger &mLogger;

private:
  std::uint32_t mWidth = 0;
  std::uint32_t mHeight = 0;
  v::share::ShareReadback mReadback;
  std::string mLastReadFailure; // logged once until a read starts again
  // Main thread: the read just taken from the GPU.
  std::vector<std::uint8_t> mReadPixels;
  // Handed over under mFrameLock: the newest whole image, and whether the
  // thread has not taken it yet.
  std::mutex mFrameLock;
  std::vector<std::uint8_t> mFramePixels;
  bool mFrameFresh = false;
};
