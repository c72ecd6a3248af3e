#pragma once

#include <Poco/Logger.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class QVSharingClientServerInfo;
class QVTextureCopy;
namespace v {
class Texture2D;
}

// The receiver of one foreign sender. Its thread takes the sender's newest
// image into memory every 15 ms; on the main thread Receive uploads a new
// image into the texture "<id>.tmp" and copies that, turned upright, into
// the texture "<id>" that shared-image parameters sample (<id>: the
// receiver's identity in decimal). The upload and the copy run on the one
// context, in order, so the copy never shows a half-written image. Worker
// threads get no OpenGL context of their own: the window library makes
// contexts on the main thread only.
//
// mLock guards the received image and its size between the thread and the
// main thread. Start, Stop and the destructor may run on the registry's
// thread or the main thread; Receive and the textures are main-thread only.
class QVSharingClient : public Poco::Runnable {
public:
  explicit QVSharingClient(QVSharingClientServerInfo *server);
  ~QVSharingClient() override;
  QVSharingClient(const QVSharingClient &) = delete;
  QVSharingClient &operator=(const QVSharingClient &) = delete;

  // Starts the thread unless it runs; stops and joins it.
  void Start();
  void Stop();
  bool IsRunning() const { return mThread.isRunning(); }

  // Main thread: makes the newest received image mTexture's contents; none
  // before the first image.
  void Receive();
  v::Texture2D *GetTexture() const { return mTexture; }

  // The thread body. Ends at once on a back-end other than OpenGL 2 or 3.
  void run() override;

  QVSharingClientServerInfo *mServer;    // owned by the registry
  QVTextureCopy *mTextureCopy = nullptr; // taken at the first copy
  v::Texture2D *mTexture = nullptr;      // owned; main thread
  int mWidth = 0;
  int mHeight = 0;
  Poco::Thread mThread;
  std::atomic<int> mRunning{0};
  std::mutex mLock;
  v::Texture2D *mReceivedTexture = nullptr; // owned; main thread
  Poco::Logger &mLogger;

private:
  // Guarded by mLock: the newest image (top row first) of mWidth ×
  // mHeight, and whether Receive has not taken it yet.
  std::vector<std::uint8_t> mPixels;
  bool mPixelsFresh = false;
  // Main thread: the received texture holds an image mTexture lacks.
  bool mCopyPending = false;
  // Set by Start: the largest side the device takes.
  std::int32_t mMaxSize = 0;
  std::string mId;
};
