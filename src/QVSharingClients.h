#pragma once

#include "QVSharingClientServerInfo.h"

#include "v/v_Event.h"

#include <string>
#include <vector>

namespace v {
class Texture2D;
}

// The registry of the receivers of images other programs share: it finds
// the senders, keeps one receiver for each, and announces senders that
// come and go. Its events are delivered on the main thread through the
// application's event queue (sender: the registry); an info passed by
// mServerRemovedEvent is deleted right after that delivery, so handlers
// must not keep it.
//
// The receiving implementation of a platform derives from it and installs
// itself; this base is the registry of a platform without image sharing
// and knows no sender.
class QVSharingClients {
public:
  // The process-wide registry. With create set and none installed, a base
  // registry is made and installed; it lives until the process ends.
  // Without create, none until one exists.
  static QVSharingClients *GetInstance(bool create);
  // Installs a registry (none removes it). A registry removes itself when
  // it is destroyed.
  static void SetInstance(QVSharingClients *clients);

  QVSharingClients();
  virtual ~QVSharingClients();
  QVSharingClients(const QVSharingClients &) = delete;
  QVSharingClients &operator=(const QVSharingClients &) = delete;

  // The infos of every known sender.
  virtual std::vector<QVSharingClientServerInfo *> GetServers();
  // The texture of the named sender's receiver after taking in its newest
  // image; none for an unknown name (the empty one included) or before the
  // first image. Main thread only.
  virtual v::Texture2D *GetTexture(const std::string &name);

  v::Event<QVSharingClientServerInfo *> mServerAddedEvent;
  v::Event<QVSharingClientServerInfo *> mServerRemovedEvent;
};
