#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"

class QVParameter;

// The base of the edit views embedded in parameter views (texture, sampler,
// image binding): a row container that follows one parameter through a
// weak link and redraws itself in Refresh whenever the parameter fires its
// value-changed or settings-changed event, so every view of a parameter
// shows what the parameter holds. The subscriptions are taken by Follow
// (called by the derived constructor once its rows exist) and given back
// by the destructor through the link only: a parameter that died first
// leaves nothing to remove.
class QVEditViewParameter : public v::GUIView {
public:
  ~QVEditViewParameter() override;

  // Reads the parameter into the view; returns false so that the event
  // goes on.
  virtual bool Refresh(void *sender, v::VoidEventArg &arg) = 0;

  QVParameter *GetParameter() const { return mParameter.Get(); }

  v::Link<QVParameter> mParameter;

protected:
  explicit QVEditViewParameter(QVParameter *parameter);
  // Subscribes Refresh and runs it once.
  void Follow();
};
