#pragma once

#include "QVParameterTexture2D.h"

#include <string>

class QVSharingClientServerInfo;
class QVSharingClients;

// The image another program shares, bound to the texture uniform. The
// parameter names the sender it wants (the view picks it from the
// registry's list; project files keep no sender) and takes the sender's
// newest texture every frame. When that sender goes away its name is
// forgotten and the uniform becomes unbound.
class QVParameterShared : public QVParameterTexture2D {
public:
  QVParameterShared(const std::string &displayName, const std::string &variableName);
  ~QVParameterShared() override;

  const std::string &GetServerName() const { return serverName_; }
  // Written by the view when the user picks a sender; a change fires
  // settingsChanged.
  void SetServerName(const std::string &name);

  void Update() override;

private:
  bool OnServerRemoved(void *sender, QVSharingClientServerInfo *&info);

  std::string serverName_;
  // The registry the handler is attached to; it lives until the process
  // ends.
  QVSharingClients *clients_ = nullptr;
  // Whether the last update bound a texture.
  bool bound_ = false;
};
