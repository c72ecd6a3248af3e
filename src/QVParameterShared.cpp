/*
 * Looks up the texture of the chosen sender at each update and hands it to the uniform, null
 * included. The registry's removal event clears the chosen name between updates, so the next
 * lookup runs with an empty name.
 */
#include "QVParameterShared.h"

#include "QVSharingClients.h"

#include "v/v_EventHandler.h"

using RemovedHandler = v::EventHandler<QVParameterShared, QVSharingClientServerInfo *>;

QVParameterShared::QVParameterShared(const std::string &displayName,
                                     const std::string &variableName)
    : QVParameterTexture2D(displayName, variableName),
      clients_(QVSharingClients::GetInstance(true)) {
  kind_ = 4;
  if (clients_) {
    clients_->mServerRemovedEvent.AddHandler(
        RemovedHandler(this, &QVParameterShared::OnServerRemoved));
  }
}

QVParameterShared::~QVParameterShared() {
  if (clients_) {
    clients_->mServerRemovedEvent.RemoveHandler(
        RemovedHandler(this, &QVParameterShared::OnServerRemoved));
  }
}

void QVParameterShared::SetServerName(const std::string &name) {
  if (name == serverName_) {
    return;
  }
  serverName_ = name;
  settingsChanged.Notify(this);
}

bool QVParameterShared::OnServerRemoved(void *, QVSharingClientServerInfo *&info) {
  // The empty test keeps a sender without a name from matching a parameter that has chosen none,
  // which would fire settingsChanged for no change.
  if (info && !serverName_.empty() && info->mName == serverName_) {
    serverName_.clear();
    settingsChanged.Notify(this);
  }
  return false;
}

void QVParameterShared::Update() {
  v::Texture2D *texture = clients_ ? clients_->GetTexture(serverName_) : nullptr;
  // The received texture is deleted with its sender, which empties the
  // uniform's link without marking it changed; the views would keep showing
  // the gone image's size.
  v::ShaderParameter *uniform = GetUniform();
  if (bound_ && texture == nullptr && uniform != nullptr && uniform->GetTexture() == nullptr)
    uniform->SetDirty(true);
  // Stored after the test above, which needs the previous result: the first update without a
  // texture sees true and marks the uniform, the following ones see false and do not.
  bound_ = texture != nullptr;
  SetTexture(texture);
}
