#pragma once

#include "v/v_Event.h"
#include "v/v_Monitor.h"

#include <Poco/Mutex.h>

#include <cstdint>
#include <vector>

namespace v {

class EventQueue;

// The process-wide list of monitors in order of discovery, with events for
// monitors that appear or disappear. Every event is attached to the
// application's event queue, so handlers run when the application dispatches
// it: after a whole refresh, seeing the names and frames it read. A removed
// record stays valid for the monitor-removed handlers and is destroyed right
// after them. Used on the main thread.
class Monitors {
public:
  explicit Monitors(EventQueue *queue);
  virtual ~Monitors();
  Monitors(const Monitors &) = delete;
  Monitors &operator=(const Monitors &) = delete;

  // The registry; with create, made on first use as the window library's
  // implementation (which reads the monitors at once) on the queue given to
  // SetApplicationEventQueue. Null when none exists and create is false.
  static Monitors *GetInstance(bool create);
  // The queue the registry made by GetInstance attaches its events to; set
  // by the application before the first GetInstance.
  static void SetApplicationEventQueue(EventQueue *queue);

  // Re-reads the monitors.
  virtual void Refresh() {}

  std::vector<Monitor *> GetMonitors() const;

  // Whether the rectangle overlaps some monitor; touching an edge does not
  // count.
  bool IsRectVisible(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const;
  // Whether the point lies on some monitor, its right and bottom edges
  // included.
  bool IsPointVisible(std::int32_t x, std::int32_t y) const;

  // Fires monitorAdded for every present monitor, so a late listener learns
  // them.
  void AnnounceMonitors();

  Event<Monitor *> monitorAdded;
  Event<Monitor *> monitorRemoved;

protected:
  // Appends a new record and fires monitorAdded.
  Monitor *AddMonitor();
  // Takes the record out of the list, fires monitorRemoved and then the
  // release that destroys it.
  void RemoveMonitor(Monitor *monitor);

  EventQueue *GetQueue() const { return queue_; }

private:
  bool OnMonitorRelease(void *sender, Monitor *&monitor);

  std::vector<Monitor *> monitors_;
  Event<Monitor *> release_;
  mutable Poco::Mutex lock_;
  EventQueue *queue_;
};

} // namespace v
