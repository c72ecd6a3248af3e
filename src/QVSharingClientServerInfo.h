#pragma once

#include "v/v_Event.h"

#include <string>

// One sender of shared images on this machine, as the receiver registry
// lists it. As an event it tells list views that the sender changed.
class QVSharingClientServerInfo : public v::Event<v::VoidEventArg> {
public:
  // The sender's name: the registry's key.
  std::string mName;
  // What a list shows: the same text as the name.
  std::string mDisplayName;
  // Shown after " - " when not empty.
  std::string mDetail;
};
