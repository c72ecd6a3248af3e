#include "QVSharingClient_SHM_LINUX.h"

#include "QVSharingClientServerInfo.h"
#include "QVTextureCopy.h"
#include "Quorvane.h"

#include "v/v_Log.h"
#include "v/v_RenderState.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v_share/v_ShareLibrary.h"

#include <Poco/Format.h>

#include <cstdint>
#include <utility>

namespace {

// The back-end of the running application; empty without one.
std::string RendererName() {
  Quorvane *app = Quorvane::GetInstance();
  return app != nullptr ? app->GetRendererName() : std::string();
}

// A texture resource of the received images: re-made at each size.
v::Texture2D *MakeTexture(const std::string &id, int width, int height, bool keepData) {
  v::Resources &resources = v::Resources::GetInstance();
  resources.RemoveResource(id);
  resources.CreateTextureResource(id, 0, v::TextureFormat::RGB8, width, height, 3, 1, keepData, 52);
  return resources.GetTexture2D(id);
}

} // namespace

QVSharingClient::QVSharingClient(QVSharingClientServerInfo *server)
    : mServer(server), mThread("QVSharingClient"),
      mLogger(v::Log::GetLogger("qv.share.QVSharingClient")),
      mId(std::to_string(reinterpret_cast<std::uintptr_t>(this))) {}

QVSharingClient::~QVSharingClient() {
  Stop();
  delete mTexture;
  delete mReceivedTexture;
  v::Resources::GetInstance().RemoveResource(mId);
  v::Resources::GetInstance().RemoveResource(mId + ".tmp");
}

void QVSharingClient::Start() {
  if (mThread.isRunning())
    return;
  poco_information(mLogger, "Starting...");
  Quorvane *app = Quorvane::GetInstance();
  mMaxSize = app != nullptr ? app->GetDeviceCaps().MAX_TEXTURE_SIZE : 0;
  mRunning = 1;
  mThread.start(*this);
}

void QVSharingClient::Stop() {
  if (!mThread.isRunning())
    return;
  poco_information(mLogger, "Stopping...");
  mRunning = 0;
  mThread.join();
}

void QVSharingClient::run() {
  // Only the OpenGL 2 and 3 back-ends receive.
  const std::string renderer = RendererName();
  if (renderer.size() < 2 || renderer.compare(0, 2, "GL") != 0)
    return;
  poco_information(mLogger, "Client thread starting...");
  v::ShareLibrary library;
  const std::string name = mServer->mName;
  std::vector<std::uint8_t> pixels;
  unsigned width = 0;
  unsigned height = 0;
  std::uint64_t lastFrame = 0;
  bool received = false;
  bool refusedSize = false;
  while (mRunning.load() > 0) {
    unsigned w = 0;
    unsigned h = 0;
    std::uint64_t handle = 0;
    unsigned format = 0;
    if (library.GetSenderInfo(name, w, h, handle, format)) {
      // The device's largest side; a larger image is refused (once logged).
      const bool tooLarge = mMaxSize > 0 && (w > unsigned(mMaxSize) || h > unsigned(mMaxSize));
      if (tooLarge) {
        if (!refusedSize) {
          poco_warning(mLogger, Poco::format("Refusing '%s': %ux%u exceeds the largest texture "
                                             "side of the device (%d).",
                                             name, w, h, static_cast<int>(mMaxSize)));
        }
        refusedSize = true;
      } else {
        refusedSize = false;
        if (w != width || h != height) {
          // A size is only the sender's word: the memory for its frames is
          // taken once its storage is checked to hold them.
          unsigned checkedWidth = 0;
          unsigned checkedHeight = 0;
          if (!library.CheckSender(name, checkedWidth, checkedHeight) || checkedWidth != w ||
              checkedHeight != h) {
            Poco::Thread::sleep(15);
            continue;
          }
          width = w;
          height = h;
          pixels.assign(std::size_t(width) * height * 4, 0);
          received = false;
        }
        std::uint64_t frame = 0;
        unsigned rw = width;
        unsigned rh = height;
        // Top row first; Receive turns the image upright on the GPU.
        if (library.ReceivePixels(name, pixels.data(), rw, rh, false, &frame) &&
            (!received || frame != lastFrame)) {
          received = true;
          lastFrame = frame;
          std::lock_guard<std::mutex> guard(mLock);
          mWidth = static_cast<int>(width);
          mHeight = static_cast<int>(height);
          std::swap(mPixels, pixels);
          if (pixels.size() != mPixels.size())
            pixels.assign(mPixels.size(), 0);
          mPixelsFresh = true;
        }
      }
    }
    Poco::Thread::sleep(15);
  }
  library.Release();
  poco_information(mLogger, "Client thread exiting");
}

void QVSharingClient::Receive() {
  std::lock_guard<std::mutex> guard(mLock);
  if (mPixels.empty() || mWidth <= 0 || mHeight <= 0)
    return;
  // A new image goes to the GPU into the received texture.
  if (mPixelsFresh) {
    if (mReceivedTexture == nullptr || mReceivedTexture->GetWidth() != mWidth ||
        mReceivedTexture->GetHeight() != mHeight) {
      delete mReceivedTexture;
      mReceivedTexture = MakeTexture(mId + ".tmp", mWidth, mHeight, true);
    }
    if (v::TextureResource *resource = mReceivedTexture->GetResource())
      resource->SetData(mPixels.data(), mPixels.size(), false);
    mPixelsFresh = false;
    mCopyPending = true;
  }
  // The parameters' texture follows the size.
  if (mTexture == nullptr || mTexture->GetWidth() != mWidth || mTexture->GetHeight() != mHeight) {
    delete mTexture;
    mTexture = MakeTexture(mId, mWidth, mHeight, false);
    mCopyPending = true;
  }
  // Upright: the received rows are top row first. An image already
  // copied is not copied again (two parameters may ask in one frame).
  if (!mCopyPending)
    return;
  mCopyPending = false;
  if (mTextureCopy == nullptr)
    mTextureCopy = &QVTextureCopy::GetInstance();
  mTextureCopy->Copy(mReceivedTexture, mTexture, true, nullptr, v::BlendState{});
}
