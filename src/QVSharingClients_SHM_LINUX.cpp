/*
 * Keeps a map of senders in step with what the share library lists, with one receiver for each
 * sender. UpdateServers runs once in the constructor and then on the polling thread; it adds new
 * senders and takes missing ones out of mServers at once. The info and client of a missing sender
 * live on until the dispose event reaches OnServerDisposed, which frees both. Ownership and
 * installation are separate: made owns what GetInstance created, while installed is merely the
 * pointer callers get.
 */
#include "QVSharingClients.h"

#include "QVSharingClient_SHM_LINUX.h"

#include "v/v_App.h"
#include "v/v_EventHandler.h"
#include "v/v_EventQueue.h"
#include "v/v_Log.h"
#include "v/v_Time.h"
#include "v_share/v_ShareLibrary.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

std::atomic<QVSharingClients *> installed{nullptr};
std::mutex creationLock;
// The registry GetInstance made; it lives until DestroyInstance or the
// process's end.
std::unique_ptr<QVSharingClients> made;

using DisposeHandler = v::EventHandler<QVSharingClients, QVSharingClientServerInfo *>;

} // namespace

QVSharingClients *QVSharingClients::GetInstance(bool create) {
  if (QVSharingClients *clients = installed.load(); clients || !create) {
    return clients;
  }
  std::lock_guard<std::mutex> guard(creationLock);
  if (QVSharingClients *clients = installed.load()) {
    return clients;
  }
  // If SetInstance uninstalled a registry made here earlier, this assignment destroys that one.
  made = std::make_unique<QVSharingClients>();
  // Stored last, so callers that skip the lock get a registry whose constructor, first poll
  // included, has finished.
  installed.store(made.get());
  return made.get();
}

void QVSharingClients::DestroyInstance() {
  std::unique_ptr<QVSharingClients> registry;
  {
    std::lock_guard<std::mutex> guard(creationLock);
    // Only the move happens under creationLock; the destructor, which waits for the polling
    // thread, runs after the lock is released.
    registry = std::move(made);
  }
  // Its destructor uninstalls it when it is the one installed.
  registry.reset();
}

void QVSharingClients::SetInstance(QVSharingClients *clients) {
  installed.store(clients);
}

QVSharingClients::QVSharingClients(Inert)
    : mThread("QVSharingClients"), mLogger(v::Log::GetLogger("qv.QVSharingClients")) {
  AttachEvents();
}

QVSharingClients::QVSharingClients()
    : mThread("QVSharingClients"), mLogger(v::Log::GetLogger("qv.QVSharingClients")) {
  // The application's name marks its own senders; the events go
  // through the application's queue.
  if (v::App *app = v::App::GetInstance())
    mApplicationName = app->GetAppName();
  AttachEvents();
  // The registry's library object.
  mLibrary = std::make_unique<v::ShareLibrary>();
  // The polling thread, and one poll now.
  mRunning = 1;
  // mRunning and mLibrary must be set before this: run leaves its loop at once when mRunning is 0,
  // and UpdateServers returns early without a library.
  mThread.start(*this);
  UpdateServers();
}

void QVSharingClients::AttachEvents() {
  if (v::App *app = v::App::GetInstance()) {
    mServerAddedEvent.SetEventQueue(&app->GetEventQueue());
    mServerRemovedEvent.SetEventQueue(&app->GetEventQueue());
    mServerDisposeEvent.SetEventQueue(&app->GetEventQueue());
  }
  mServerDisposeEvent.AddHandler(DisposeHandler(this, &QVSharingClients::OnServerDisposed));
}

QVSharingClients::~QVSharingClients() {
  QVSharingClients *self = this;
  installed.compare_exchange_strong(self, nullptr);
  mRunning = 0;
  // Joined before mLock is taken, because a poll in progress needs that lock and joining under it
  // could wait forever. An inert registry never started the thread, so it has nothing to join.
  if (mThread.isRunning())
    mThread.join();
  if (mLibrary)
    mLibrary->Release();
  // Pairs still queued must not reach a registry that is gone.
  mServerAddedEvent.SetEnabled(false);
  mServerRemovedEvent.SetEnabled(false);
  mServerDisposeEvent.SetEnabled(false);
  std::lock_guard<std::recursive_mutex> guard(mLock);
  // Receivers go before infos, since each was constructed with a pointer to its info.
  for (auto &[info, client] : mClients)
    delete client;
  mClients.clear();
  for (auto &[name, info] : mServers)
    delete info;
  mServers.clear();
}

std::vector<QVSharingClientServerInfo *> QVSharingClients::GetServers() {
  std::lock_guard<std::recursive_mutex> guard(mLock);
  std::vector<QVSharingClientServerInfo *> servers;
  servers.reserve(mServers.size());
  for (const auto &[name, info] : mServers)
    servers.push_back(info);
  return servers;
}

v::Texture2D *QVSharingClients::GetTexture(const std::string &name) {
  std::lock_guard<std::recursive_mutex> guard(mLock);
  const auto server = mServers.find(name);
  if (server == mServers.end())
    return nullptr;
  // A listed sender can briefly lack a receiver: UpdateServers notifies the added event before it
  // stores the client. Without an application the handler runs inside that Notify, and a
  // GetTexture call from it ends here.
  const auto client = mClients.find(server->second);
  if (client == mClients.end())
    return nullptr;
  client->second->Receive();
  return client->second->GetTexture();
}

void QVSharingClients::StartAll() {
  std::lock_guard<std::recursive_mutex> guard(mLock);
  for (auto &[info, client] : mClients)
    client->Start();
}

void QVSharingClients::StopAll() {
  std::lock_guard<std::recursive_mutex> guard(mLock);
  for (auto &[info, client] : mClients)
    client->Stop();
}

void QVSharingClients::run() {
  // Counting starts now because the constructor does its own first poll. The clock is read again
  // after each poll, so a slow poll does not shorten the pause that follows it.
  double last = v::GetElapsedMilliseconds();
  while (mRunning.load() > 0) {
    if (v::GetElapsedMilliseconds() - last > 3000.0) {
      UpdateServers();
      last = v::GetElapsedMilliseconds();
    }
    Poco::Thread::sleep(30);
  }
}

void QVSharingClients::UpdateServers() {
  if (!mLibrary)
    return;
  // The senders known before this poll.
  std::vector<QVSharingClientServerInfo *> before = GetServers();
  // Under the lock for the whole poll.
  std::lock_guard<std::recursive_mutex> guard(mLock);
  const int count = mLibrary->GetSenderCount();
  for (int i = 0; i < count; ++i) {
    char buffer[256] = {};
    if (!mLibrary->GetSender(i, buffer, 256))
      continue;
    const std::string name = buffer;
    // The program's own senders (an unnamed program has none).
    if (!mApplicationName.empty() &&
        name.compare(0, mApplicationName.size(), mApplicationName) == 0)
      continue;
    const auto known = mServers.find(name);
    if (known == mServers.end()) {
      auto *info = new QVSharingClientServerInfo;
      info->mName = name;
      info->mDisplayName = name;
      mServers[name] = info;
      mServerAddedEvent.Notify(this, info);
      auto *client = new QVSharingClient(info);
      mClients[info] = client;
      client->Start();
    } else {
      // What remains in the list after the loop is what went away. With A and B known and the
      // library listing B and C, C gets a new info, B is struck out here, and A is left to be
      // removed. A name listed twice makes one info, as the second pass finds the first.
      std::erase(before, known->second);
    }
  }
  // The senders no longer announced.
  for (QVSharingClientServerInfo *info : before) {
    // From here GetServers and GetTexture no longer find the sender, and if the name comes back it
    // gets a fresh info and receiver.
    mServers.erase(info->mName);
    mServerRemovedEvent.Notify(this, info);
    // Notified after the removed event, so that handlers of that event still see a live info.
    mServerDisposeEvent.Notify(this, info);
  }
}

bool QVSharingClients::OnServerDisposed(void *, QVSharingClientServerInfo *&info) {
  std::lock_guard<std::recursive_mutex> guard(mLock);
  const auto found = mClients.find(info);
  if (found != mClients.end()) {
    QVSharingClient *client = found->second;
    mClients.erase(found);
    client->Stop();
    delete client;
  }
  delete info;
  return true;
}
