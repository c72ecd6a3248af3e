#pragma once

#include "QVSharingClientServerInfo.h"

#include "v/v_Event.h"

#include <Poco/Logger.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class QVSharingClient;
namespace v {
class ShareLibrary;
class Texture2D;
} // namespace v

// The registry of the receivers of images other programs share: a thread
// looks at the list of senders every 3000 ms (at its clock every 30 ms),
// makes an info and a receiver (QVSharingClient) for each new sender and
// announces it, and announces and disposes of senders that went. The
// program's own senders (names beginning with the application's name) are
// not listed.
//
// Its events are delivered on the main thread through the application's
// event queue (sender: the registry), in the order they were first notified
// since the previous delivery; an info passed by mServerRemovedEvent is
// deleted right after that delivery, so handlers must not keep it. Infos
// and receivers are deleted on the main thread only.
//
// mLock guards both maps; it is held for a whole poll and by every public
// operation. Lock order: the registry's lock before a receiver's lock.
class QVSharingClients : public Poco::Runnable {
public:
  // The process-wide registry. With create set and none installed, the
  // receiving registry is made and installed; it lives until the process
  // ends. Without create, none until one exists.
  static QVSharingClients *GetInstance(bool create);
  // Installs a registry (none removes it). A registry removes itself when
  // it is destroyed.
  static void SetInstance(QVSharingClients *clients);
  // Destroys the registry GetInstance made, if any, with its receivers
  // and their textures; a registry installed by SetInstance stays. The
  // application calls it at exit, while its render device still exists:
  // later, at the process's end, the textures could no longer be released.
  static void DestroyInstance();

  // The receiving registry: starts the polling thread, then polls once on
  // the calling thread, so the senders present now are known at once.
  QVSharingClients();
  // Ends the polling thread, then deletes the receivers (each stops first)
  // and the infos.
  ~QVSharingClients() override;
  QVSharingClients(const QVSharingClients &) = delete;
  QVSharingClients &operator=(const QVSharingClients &) = delete;

  // The infos of every known sender.
  virtual std::vector<QVSharingClientServerInfo *> GetServers();
  // The texture of the named sender's receiver after taking in its newest
  // image; none for an unknown name (the empty one included) or before the
  // first image. Main thread only (it draws).
  virtual v::Texture2D *GetTexture(const std::string &name);
  // Start or stop every receiver (around a switch of the render device).
  virtual void StartAll();
  virtual void StopAll();

  // One look at the list of senders (the polling thread's step).
  void UpdateServers();
  void run() override;

  v::Event<QVSharingClientServerInfo *> mServerAddedEvent;
  v::Event<QVSharingClientServerInfo *> mServerRemovedEvent;

protected:
  // A registry that looks for no sender and receives nothing: for a
  // stand-in that derives from it.
  struct Inert {};
  explicit QVSharingClients(Inert);

private:
  bool OnServerDisposed(void *sender, QVSharingClientServerInfo *&info);
  void AttachEvents();

  std::string mApplicationName;
  // Owned, as are the receivers of mClients.
  std::unordered_map<std::string, QVSharingClientServerInfo *> mServers;
  std::unordered_map<QVSharingClientServerInfo *, QVSharingClient *> mClients;
  v::Event<QVSharingClientServerInfo *> mServerDisposeEvent;
  // Recursive: without an application the events are delivered at once, on
  // the thread that holds the lock for its poll.
  std::recursive_mutex mLock;
  std::atomic<int> mRunning{0};
  Poco::Thread mThread;
  Poco::Logger &mLogger;
  // The registry's own library object; none for an inert registry.
  std::unique_ptr<v::ShareLibrary> mLibrary;
};
