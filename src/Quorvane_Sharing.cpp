// Texture sharing of the application object: its senders and the
// receivers' registry.
#include "Quorvane.h"

#include "QVSharingClients.h"
#include "QVSharingServers_SHM_LINUX.h"

void Quorvane::CreateSharing() {
  // The senders follow the preferences' change notifications and the
  // documents-changed event, so they exist before the first document.
  mSharingServers = std::make_unique<QVSharingServers>();
  QVSharingClients::GetInstance(true);
}
