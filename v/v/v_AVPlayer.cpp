/*
 * Gives each player an implementation from a process-wide factory, or the base one when the
 * factory is empty or returns none.
 */
#include "v/v_AVPlayer.h"

#include <mutex>

namespace v {

namespace {

std::mutex factoryLock;

AVPlayer::ImplFactory &Factory() {
  static AVPlayer::ImplFactory factory;
  return factory;
}

} // namespace

AVPlayer::AVPlayer() {
  AVPlayer::ImplFactory factory;
  {
    // Only the copy is locked: a factory that called SetImplFactory would otherwise deadlock.
    std::lock_guard<std::mutex> guard(factoryLock);
    factory = Factory();
  }
  if (factory) {
    impl = factory(*this);
  }
  if (!impl) {
    impl = std::make_unique<AVPlayerImpl>(*this);
  }
}

// The implementation goes first: closing its file notifies this event.
AVPlayer::~AVPlayer() {
  impl.reset();
}

void AVPlayer::SetImplFactory(ImplFactory factory) {
  std::lock_guard<std::mutex> guard(factoryLock);
  Factory() = std::move(factory);
}

} // namespace v
