#include "v/v_Webcam.h"

#include <mutex>

namespace v {

namespace {

std::mutex factoryLock;

Webcam::ImplFactory &Factory() {
  static Webcam::ImplFactory factory;
  return factory;
}

} // namespace

Webcam::Webcam() {
  Webcam::ImplFactory factory;
  {
    std::lock_guard<std::mutex> guard(factoryLock);
    factory = Factory();
  }
  if (factory) {
    impl = factory(*this);
  }
  if (!impl) {
    impl = std::make_unique<WebcamImpl>(*this);
  }
}

// The implementation goes first: it may still notify this event.
Webcam::~Webcam() {
  impl.reset();
}

void Webcam::SetImplFactory(ImplFactory factory) {
  std::lock_guard<std::mutex> guard(factoryLock);
  Factory() = std::move(factory);
}

} // namespace v
