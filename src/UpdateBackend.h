#pragma once

#include <string>

// What the updater asks of an update service: the feed to read, a one-time
// start, and a check with or without talking to the user. A back-end never
// schedules checks of its own; the updater decides when one is due.
//
// Whatever a feed says, a back-end of this program downloads nothing and
// runs nothing: the program is installed and updated by the system's
// package manager.
class UpdateBackend {
public:
  virtual ~UpdateBackend() = default;

  // The feed the next check reads; sent again before every check.
  virtual void SetFeedURL(const std::string &url) = 0;
  // Called once, after the first feed URL is set.
  virtual void Init() = 0;
  // A check that involves the user only when there is something to show.
  virtual void CheckWithoutUI() = 0;
  // An interactive check that reports its outcome to the user.
  virtual void CheckWithUI() = 0;
};
