/*
 * Supplies a registry that receives nothing: it lists no servers and has no textures. GetInstance
 * makes it on the first request with create set, and SetInstance can put another registry in its
 * place. The events still get the application's queue, so handlers can be attached as usual.
 */
#include "QVSharingClients.h"

#include "v/v_App.h"
#include "v/v_EventQueue.h"
#include "v/v_Log.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {
std::atomic<QVSharingClients *> installed{nullptr};
std::mutex creationLock;
} // namespace

QVSharingClients *QVSharingClients::GetInstance(bool create) {
  if (QVSharingClients *clients = installed.load(); clients || !create) {
    return clients;
  }
  std::lock_guard<std::mutex> guard(creationLock);
  // Checked again under the lock, since another thread may have installed a registry after the
  // first load.
  if (QVSharingClients *clients = installed.load()) {
    return clients;
  }
  poco_information(v::Log::GetLogger("qv.QVSharingClients"),
                   "No shared-image receiving on this platform.");
  static std::unique_ptr<QVSharingClients> fallback;
  fallback = std::make_unique<QVSharingClients>();
  installed.store(fallback.get());
  return fallback.get();
}

void QVSharingClients::SetInstance(QVSharingClients *clients) {
  installed.store(clients);
}

QVSharingClients::QVSharingClients() {
  if (v::App *app = v::App::GetInstance()) {
    mServerAddedEvent.SetEventQueue(&app->GetEventQueue());
    mServerRemovedEvent.SetEventQueue(&app->GetEventQueue());
  }
}

QVSharingClients::~QVSharingClients() {
  QVSharingClients *self = this;
  // Clears the pointer only if it still names this object, so another installed registry stays.
  installed.compare_exchange_strong(self, nullptr);
}

std::vector<QVSharingClientServerInfo *> QVSharingClients::GetServers() {
  return {};
}

v::Texture2D *QVSharingClients::GetTexture(const std::string &) {
  return nullptr;
}
