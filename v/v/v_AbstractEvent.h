#pragma once

#include "v/v_Link.h"

namespace v {

// What an EventQueue knows of an event: something that can deliver its queued
// values. Events are link targets, so a queue holding a link to an event that
// has died finds the link empty and skips it.
class AbstractEvent : public LinkTarget<AbstractEvent> {
public:
  AbstractEvent() = default;
  AbstractEvent(const AbstractEvent &) = delete;
  AbstractEvent &operator=(const AbstractEvent &) = delete;
  ~AbstractEvent() override;

  // Delivers the values queued since the previous call.
  virtual void Dispatch() = 0;
};

} // namespace v
