#include "QVSharingServer_SHM_LINUX.h"

#include "QVSharingTextureName_SHM_LINUX.h"

#include "v/v_Log.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v_share/v_ShareLibrary.h"

#include <Poco/Format.h>

#include <utility>

namespace {

// The name of the default device; empty without one.
std::string DeviceName() {
  v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(false);
  return device != nullptr ? device->GetName() : std::string();
}

} // namespace

QVSharingServer::QVSharingServer(const std::string &textureId, const std::string &name)
    : mName(name), mTextureId(textureId), mThread("QVSharingServer " + name),
      mLogger(v::Log::GetLogger("qv.share.QVSharingServer." + name)) {}

QVSharingServer::~QVSharingServer() {
  Stop();
}

void QVSharingServer::Start() {
  // Only the OpenGL 2 and 3 back-ends share; a running sender stays.
  const std::string device = DeviceName();
  if (device != "GL2" && device != "GL3")
    return;
  if (IsRunning())
    return;
  poco_information(mLogger, "Starting...");
  // The texture and its size, fixed until Stop.
  mTexture = v::Resources::GetInstance().GetTexture2D(mTextureId);
  mWidth = mTexture != nullptr ? static_cast<std::uint32_t>(mTexture->GetWidth()) : 0;
  mHeight = mTexture != nullptr ? static_cast<std::uint32_t>(mTexture->GetHeight()) : 0;
  mReadPixels.assign(std::size_t(mWidth) * mHeight * 4, 0);
  {
    std::lock_guard<std::mutex> guard(mFrameLock);
    mFramePixels.assign(mReadPixels.size(), 0);
    mFrameFresh = false;
  }
  mLastReadFailure.clear();
  // The thread.
  mRunning = 1;
  mThread.start(*this);
}

void QVSharingServer::Stop() {
  if (!IsRunning())
    return;
  poco_information(mLogger, "Stopping...");
  mRunning = 0;
  mThread.join();
  // The thread has ended: nothing reads the texture or the frame now.
  delete mTexture;
  mTexture = nullptr;
  mReadback.Release();
  mReadPixels.clear();
  std::lock_guard<std::mutex> guard(mFrameLock);
  mFramePixels.clear();
  mFrameFresh = false;
}

void QVSharingServer::SetTexture(const std::string &textureId) {
  const bool running = IsRunning();
  if (running)
    Stop();
  mTextureId = textureId;
  if (running)
    Start();
}

void QVSharingServer::ReadBack() {
  if (!IsRunning() || mTexture == nullptr)
    return;
  // The newest finished read goes to the thread; older ones are passed over.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool taken = false;
  while (mReadback.TakeFinished(mReadPixels.data(), mReadPixels.size(), width, height))
    taken = true;
  if (taken && width == mWidth && height == mHeight) {
    std::lock_guard<std::mutex> guard(mFrameLock);
    std::swap(mReadPixels, mFramePixels);
    mFrameFresh = true;
  }
  // Until the frame has drawn into it the texture has no image to read.
  const unsigned name = QVSharingTextureName(DeviceName(), mTexture);
  if (name == 0)
    return;
  std::string why;
  if (mReadback.Start(name, mWidth, mHeight, &why)) {
    mLastReadFailure.clear();
  } else if (!why.empty() && why != mLastReadFailure) {
    mLastReadFailure = why;
    poco_warning(mLogger, Poco::format("Cannot read the image back: %s", why));
  }
}

void QVSharingServer::run() {
  // The library object of this thread and the sender, at the size
  // fixed by Start.
  v::ShareLibrary library;
  library.CreateSender(mName, mWidth, mHeight, 0);
  // The three buffers that change hands all have the image's size.
  std::vector<std::uint8_t> sending(std::size_t(mWidth) * mHeight * 4);
  bool haveImage = false;
  // The newest image every 15 ms; rows leave the GPU bottom row first,
  // so they are turned over on the way.
  while (mRunning.load() > 0) {
    {
      std::lock_guard<std::mutex> guard(mFrameLock);
      if (mFrameFresh) {
        std::swap(sending, mFramePixels);
        mFrameFresh = false;
        haveImage = true;
      }
    }
    if (haveImage)
      library.SendPixels(sending.data(), mWidth, mHeight, true);
    Poco::Thread::sleep(15);
  }
  library.ReleaseSender();
  library.Release();
  poco_information(mLogger, "Server thread exiting");
}
